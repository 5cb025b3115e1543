#pragma once

// Source numbers of the decor library's fatal faults.
enum : int {
    kSourceDecorNode = 20033,
    kSourceDecorTree = 20036,
    kSourceDecorSurface = 20087,
};

// The fatal "Internal Error" box of a broken decor structure; never returns.
[[noreturn]] void ThrowDecorInternal(int sourceFile, int line);

#pragma once

// Source numbers of the decor kinds' faults.
enum : int {
    kSourceAnimation = 20005,
    kSourceAnimationEx = 20007,
    kSourceBuffer = 20019,
    kSourceCopy = 20031,
    kSourceImage = 20059,
    kSourceMask = 20070,
    kSourceNumber = 20078,
    kSourceOutline = 20084,
    kSourceSnapshot = 20093,
};

// The fatal "Graphic Error" box of a picture that cannot be made.
[[noreturn]] void ThrowGraphicError(int sourceFile, int line);

// Commands whose arguments come from variables are compiled again as they
// run, and a run whose values are those of the last one reuses what that
// compiled to. Every run must still act on its own values: a loop of such
// commands must move the decor exactly as the same commands written with
// constants do.
#include "CommandTestSupport.h"

#include "decor/CDecorNode.h"

#include <random>
#include <set>
#include <sstream>

namespace {
// The values of run `i` of the loop, as the script below computes them.
struct CRunValues {
    int x;
    const char* word;
    int time;
};

struct CLoopShape {
    int count, repeat, timeRepeat, a, b, m, c;
    CRunValues At(int i) const {
        const int k = i / repeat;
        static const char* const kWords[] = {"Intact", "Middle", "OutTop"};
        return {(k * a + b) % m, kWords[(k * c) % 3], ((i / timeRepeat) % 3) * 20};
    }
};

// "%" ends a percent in scripts, so the loop takes remainders by hand.
std::string LoopScript(const CLoopShape& shape) {
    std::ostringstream out;
    out << "method Main() {\n"
        << "    for (int $i = 0; $i < " << shape.count << "; $i++) {\n"
        << "        int $k = $i / " << shape.repeat << ";\n"
        << "        int $x = $k * " << shape.a << " + " << shape.b << ";\n"
        << "        operate $x -= ($x / " << shape.m << ") * " << shape.m << ";\n"
        << "        int $c = $k * " << shape.c << ";\n"
        << "        operate $c -= ($c / 3) * 3;\n"
        << "        string $w = \"Intact\";\n"
        << "        if ($c == 1) { operate $w = \"Middle\"; }\n"
        << "        if ($c == 2) { operate $w = \"OutTop\"; }\n"
        << "        int $t = $i / " << shape.timeRepeat << ";\n"
        << "        operate $t = ($t - ($t / 3) * 3) * 20;\n"
        << "        Move(to = \"a\", x = $x, y = $w, time = $t);\n"
        << "        Rotate(to = \"a\", angle = $x + 5, time = $t);\n"
        << "        wait(16);\n"
        << "    }\n"
        << "}\n";
    return out.str();
}

std::string ConstantScript(const CLoopShape& shape) {
    std::ostringstream out;
    out << "method Main() {\n";
    for (int i = 0; i < shape.count; ++i) {
        const CRunValues v = shape.At(i);
        out << "    Move(to = \"a\", x = " << v.x << ", y = \"" << v.word << "\", time = " << v.time << ");\n"
            << "    Rotate(to = \"a\", angle = " << v.x + 5 << ", time = " << v.time << ");\n"
            << "    wait(16);\n";
    }
    out << "}\n";
    return out.str();
}

// Where the decor is after each frame, bit for bit.
std::vector<std::string> Frames(const std::string& script, int frames) {
    CCommandSceneHost host(script);
    CDecorNode& node = host.AddNode("a", 10, 20);
    host.Start();
    std::vector<std::string> out;
    for (int frame = 0; frame < frames; ++frame) {
        host.RunFrame(16);
        std::ostringstream state;
        state.precision(17);
        state << node.GetX() << ' ' << node.GetY() << ' ' << node.GetAngle() << ' ' << node.GetDirection();
        out.push_back(state.str());
    }
    return out;
}

class DeferredMove : public CCommandTest {};

TEST_F(DeferredMove, EveryRunMovesByItsOwnValues) {
    for (uint32_t start = 1; start <= 12; ++start) {
        std::mt19937 random(start);
        CLoopShape shape{};
        shape.count = 30;
        shape.repeat = 1 + static_cast<int>(random() % 3);
        shape.timeRepeat = 1 + static_cast<int>(random() % 4);
        shape.a = 1 + static_cast<int>(random() % 97);
        shape.b = static_cast<int>(random() % 50);
        shape.m = 2 + static_cast<int>(random() % 200);
        shape.c = 1 + static_cast<int>(random() % 5);
        const std::vector<std::string> loop = Frames(LoopScript(shape), shape.count + 2);
        EXPECT_EQ(TakeBoxes(), "ok") << "random start " << start;
        const std::vector<std::string> constants = Frames(ConstantScript(shape), shape.count + 2);
        EXPECT_EQ(TakeBoxes(), "ok") << "random start " << start;
        EXPECT_EQ(loop, constants) << "random start " << start;
        // The values really changed along the way.
        EXPECT_GE(std::set<std::string>(loop.begin(), loop.end()).size(), 3u) << "random start " << start;
    }
}
} // namespace

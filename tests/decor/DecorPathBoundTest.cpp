// Decor paths are resolved in time linear in their length, and a path of
// more names than any real tree nests addresses nothing: a script that nests
// decors by ever longer paths used to spend the cube of the depth.
#include "core/CException.h"
#include "decor/CDecorNode.h"
#include "decor/DecorTestSupport.h"
#include "support/BoundedCost.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kDepth = 4000;
constexpr int kMaxNames = 256;

std::string Nested(int names) {
    std::string path = "n";
    for (int i = 1; i < names; ++i) path += "/n";
    return path;
}

TEST(DecorPathBound, NestingByLongerPathsStopsAtTheLimit) {
    CDecorNode root(0, 0, 0);
    root.Activate();
    ExpectBoundedCost("nesting by paths towards 4,000", [&] {
        CMessageBoxScript boxes;
        int added = 0;
        std::string path;
        // The refusal is a fatal box: the script ends there.
        for (int depth = 1; depth <= kDepth; ++depth) {
            path += depth == 1 ? "n" : "/n";
            auto node = std::make_unique<CDecorNode>(0, 0, 0);
            try {
                root.AddChild(path, node.get());
                node.release();
                ++added;
            } catch (const CException_Abort&) {
                break;
            }
        }
        if (added != kMaxNames || boxes.TakeCodes() != "20036-512") return 1;
        // The deepest decor is found by its full path, and names it.
        CDecor* deepest = root.FindByPath(Nested(kMaxNames));
        if (!deepest || deepest->GetFullName() != Nested(kMaxNames)) return 2;
        std::vector<CDecor*> found;
        root.CollectByPath(Nested(kMaxNames - 1) + "/*", found);
        if (found.size() != 1 || found[0] != deepest || !root.ExistsByPath(Nested(kMaxNames))) return 3;
        return 0;
    });
}

// Long paths of names that do not descend ("." and empty names, long names)
// cost no more than their length; past the limit they address nothing.
TEST(DecorPathBound, LongPathsAddressNothingCheaply) {
    CDecorNode root(0, 0, 0);
    root.Activate();
    CDecor* a = AddNode(root, "a");
    std::string dots;
    for (int i = 0; i < 200000; ++i) dots += "./";
    const std::string longName(1 << 20, 'x');
    ExpectBoundedCost("long paths", [&] {
        if (root.FindByPath(dots + "a") != nullptr || root.ExistsByPath(dots + "a") ||
            root.FindChild(dots + "a") != nullptr || root.DetachChild(dots + "a") != nullptr)
            return 1;
        std::vector<CDecor*> found;
        root.CollectByPath(dots + "a," + dots + "b", found);
        if (!found.empty()) return 2;
        if (root.FindByPath("a/" + longName) != nullptr || root.FindByPath("./././a") != a) return 3;
        return 0;
    });
}

} // namespace

// A decor keeps one ended action and fills it again for the next command of
// its class instead of making a new one. A filled action must behave as a
// new copy of its command would, whatever it did in its last use.
#include "CommandTestSupport.h"

#include "core/Easing.h"
#include "decor/CDecorNode.h"
#include "decor/DecorTypes.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/commands/ShakeMotions.h"
#include "script/runtime/CDecorAction.h"

#include <random>
#include <sstream>

namespace {
// Hands a command to a decor either as it is (counting the spares it
// filled) or so that it always makes a new action.
class CCommandProxy final : public CCodeNode {
public:
    CCommandProxy(const CCodeNode& inner, int* filled) : m_inner(inner), m_filled(filled) {}
    std::unique_ptr<CCodeNode> Clone() const override { return m_inner.Clone(); }
    ENodeKind Kind() const override { return m_inner.Kind(); }
    int32_t ClassId() const override { return m_inner.ClassId(); }
    std::unique_ptr<CDecorAction> MakeDecorAction() const override { return m_inner.MakeDecorAction(); }
    std::unique_ptr<CDecorAction> ReuseDecorAction(std::unique_ptr<CDecorAction>& spare) const override {
        if (!m_filled) return m_inner.MakeDecorAction();
        const bool hadSpare = spare != nullptr;
        std::unique_ptr<CDecorAction> action = m_inner.ReuseDecorAction(spare);
        if (hadSpare && !spare) ++*m_filled;
        return action;
    }

private:
    const CCodeNode& m_inner;
    int* m_filled;
};

EasingFunction RandomEasing(std::mt19937& random) {
    const auto table = GetEasingTable();
    const size_t pick = random() % (table.size() + 1);
    return pick == table.size() ? nullptr : table[pick].function;
}

// A target value of kind any: pixels (int or float), a percent or a word.
CVariant RandomTarget(std::mt19937& random, const std::vector<const char*>& words) {
    switch (random() % 4) {
    case 0: return IntValue(static_cast<int32_t>(random() % 401) - 200);
    case 1: return FloatValue(static_cast<double>(random() % 8001) / 16.0 - 250.0);
    case 2: return MakePercentVariant(static_cast<double>(random() % 301) - 100.0);
    default: return WordValue(words[random() % words.size()]);
    }
}

int32_t RandomTime(std::mt19937& random) { return random() % 4 == 0 ? 0 : static_cast<int32_t>(random() % 300); }

std::unique_ptr<CCodeNode> RandomCommand(std::mt19937& random) {
    switch (random() % 5) {
    case 0:
    case 1:
        return std::make_unique<CMoveCommand>(
            RandomTime(random), RandomTarget(random, {"Intact", "OutLeft", "InLeft", "Center", "InRight", "OnRight"}),
            RandomTarget(random, {"Intact", "OutTop", "Middle", "InBottom", "OnTop"}), random() % 2 == 0,
            random() % 2 == 0, 1 + static_cast<int32_t>(random() % 3) * 7, random() % 5 == 0, RandomEasing(random));
    case 2: {
        const auto scale = [&random]() -> CVariant {
            switch (random() % 3) {
            case 0: return MakePercentVariant(static_cast<double>(random() % 300) + 1.0);
            case 1: return FloatValue(static_cast<double>(random() % 64) + 1.0);
            default: return WordValue("Intact");
            }
        };
        return std::make_unique<CZoomCommand>(RandomTime(random), scale(), scale(), random() % 2 == 0,
                                              random() % 2 == 0, RandomEasing(random));
    }
    case 3:
        return std::make_unique<CRotateCommand>(RandomTime(random), RandomTarget(random, {"Intact"}),
                                                random() % 2 == 0, RandomEasing(random));
    default:
        return std::make_unique<COpaqueCommand>(RandomTime(random), RandomEasing(random),
                                                static_cast<double>(random() % 101) / 100.0, random() % 2 == 0);
    }
}

// What the decor shows of its actions, bit for bit.
std::string StateOf(const CDecorNode& node) {
    std::ostringstream out;
    out.precision(17);
    out << node.GetX() << ' ' << node.GetY() << ' ' << node.GetScaleX() << ' ' << node.GetScaleY() << ' '
        << node.GetAngle() << ' ' << node.GetOpacity() << ' ' << node.GetDirection();
    for (int32_t channel = kChannelAny; channel <= kChannelTempo; ++channel) {
        out << ' ' << node.IsActing(channel) << node.IsActionStarted(channel) << ':'
            << node.GetRestActionTime(channel);
    }
    return out.str();
}

TEST(ActionReuse, FilledActionsRunAsNewOnesOverRandomCommands) {
    int filled = 0;
    for (uint32_t start = 1; start <= 40; ++start) {
        std::mt19937 random(start);
        CCommandSceneHost reusing, fresh;
        CDecorNode& a = reusing.AddNode("a", 30, 40);
        CDecorNode& b = fresh.AddNode("a", 30, 40);
        for (int step = 0; step < 60; ++step) {
            const std::unique_ptr<CCodeNode> command = RandomCommand(random);
            a.ApplyCommand(CCommandProxy(*command, &filled));
            b.ApplyCommand(CCommandProxy(*command, nullptr));
            ASSERT_EQ(StateOf(a), StateOf(b)) << "random start " << start << ", command " << step;
            // Frames between commands let some actions end on their own
            // and leave others half run when the next one replaces them.
            for (int frames = static_cast<int>(random() % 3); frames > 0; --frames) {
                const uint32_t ms = random() % 120;
                reusing.RunFrameSlices({ms});
                fresh.RunFrameSlices({ms});
                ASSERT_EQ(StateOf(a), StateOf(b)) << "random start " << start << ", command " << step;
            }
        }
        EXPECT_EQ(reusing.log, fresh.log) << "random start " << start;
    }
    // The comparison means something only where spares were filled.
    EXPECT_GT(filled, 500);
}

TEST(ActionReuse, OnlyTheVeryClassFillsItsSpare) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    const CMoveCommand move(100, IntValue(50), WordValue("Intact"), false, false, 1, false, nullptr);
    const CMoveCommand other(40, IntValue(-20), IntValue(10), true, false, 1, false, nullptr);
    const CZoomCommand zoom(100, MakePercentVariant(50), WordValue("Intact"), false, false, nullptr);
    const CMoveShakeCommand shake(100, IntValue(5), IntValue(5), 1, 2, 1, 2, 10, false, nullptr, false, false);

    EXPECT_TRUE(move.MakeDecorAction()->IsReusable());
    EXPECT_TRUE(zoom.MakeDecorAction()->IsReusable());
    // A subclass that did not ask to be filled is never kept.
    EXPECT_FALSE(shake.MakeDecorAction()->IsReusable());

    std::unique_ptr<CDecorAction> spare = move.MakeDecorAction();
    spare->Begin(node);
    spare->Step(node, 70);
    CDecorAction* const kept = spare.get();
    // Another class makes its own action and leaves the spare.
    std::unique_ptr<CDecorAction> zoomAction = zoom.ReuseDecorAction(spare);
    EXPECT_NE(zoomAction.get(), kept);
    EXPECT_EQ(spare.get(), kept);
    std::unique_ptr<CDecorAction> shakeAction = shake.ReuseDecorAction(spare);
    EXPECT_EQ(spare.get(), kept);
    // The same class takes it, with the new values and nothing of the run.
    std::unique_ptr<CDecorAction> action = other.ReuseDecorAction(spare);
    EXPECT_EQ(action.get(), kept);
    EXPECT_EQ(spare, nullptr);
    EXPECT_FALSE(action->IsStarted());
    EXPECT_EQ(action->GetRestTime(), 40u);
    const auto* filledMove = dynamic_cast<const CMoveCommand*>(action.get());
    ASSERT_NE(filledMove, nullptr);
    EXPECT_EQ(filledMove->GetTargetX().GetInt(), -20);
    EXPECT_EQ(filledMove->GetTargetY().GetInt(), 10);
    EXPECT_TRUE(filledMove->IsRelativeX());
    // It runs from where the decor is now, as a new one would.
    EXPECT_DOUBLE_EQ(node.GetX(), 35.0);
    action->Begin(node);
    action->Step(node, 20);
    EXPECT_DOUBLE_EQ(node.GetX(), 25.0);
    action->Step(node, 20);
    EXPECT_DOUBLE_EQ(node.GetX(), 15.0);
    EXPECT_FALSE(action->IsRunning());
}
} // namespace

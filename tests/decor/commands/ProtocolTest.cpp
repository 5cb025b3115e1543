// The action protocol and the compiler conventions, on probe commands: the
// order of Begin, Step and the ended notices as a decor drives them, and a
// probe compiler built from the shared conventions.
#include "CommandTestSupport.h"

#include "decor/CDecorNode.h"
#include "script/compiler/CompilerSteps.h"
#include "decor/commands/CMotionCommand.h"
#include "decor/commands/CommandCompiling.h"

namespace {
using Lines = std::vector<std::string>;

// A timed position motion that writes its calls into a log and moves x from
// where it began by `distance`.
class CProbeMotion : public CTimedMotion {
public:
    // The log is borrowed and has to outlive the probe and its copies. `accept` is the answer that
    // Begin gives, which lets a test play a motion that refuses to start.
    CProbeMotion(Lines* log, std::string name, uint32_t time, int32_t kind = kCommandPosition, bool accept = true)
        : CTimedMotion(1, time, nullptr), m_log(log), m_name(std::move(name)), m_kind(kind), m_accept(accept) {}
    ENodeKind Kind() const override { return static_cast<ENodeKind>(m_kind); }
    int32_t ClassId() const override { return 1; }
    // The channel follows from the kind, so a probe made as an enter or exit motion competes with
    // others of that sort and not with position moves.
    int32_t GetChannel() const override { return m_kind == kCommandEnterExit ? kChannelEnterExit : kChannelPosition; }
    // The copy takes the log pointer along, so the running copies and their prototype write into
    // the same list.
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override {
        m_log->push_back("begin " + m_name);
        // The start is read here and not in the constructor, because the prototype knows no decor
        // yet and a replaced motion may have moved this one in the meantime.
        m_start = decor.GetX();
        return m_accept;
    }
    void Step(CDecor& decor, uint32_t milliseconds) override {
        // The tween has to advance before Interpolate reads it, otherwise the position would lag
        // one step behind. With 40 of 100 ms gone, x is the start plus 40.
        AdvanceTween(milliseconds);
        m_log->push_back("step " + m_name + " " + std::to_string(milliseconds));
        decor.SetPosition(Interpolate(m_start, m_start + 100), decor.GetY());
    }
    // Step does not read these flags. They let a test see which axes the compiler recognised.
    bool relativeX = false, relativeY = false;

private:
    Lines* m_log;
    std::string m_name;
    int32_t m_kind;
    bool m_accept;
    double m_start = 0;
};

TEST(CommandProtocol, NewMotionEndsTheOldOneBeforeItsFirstStep) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    // The probes write into the host's own log, where the ended notices also arrive, so one list
    // shows how the calls and the notices follow each other.
    const CProbeMotion first(&host.log, "first", 100);
    const CProbeMotion second(&host.log, "second", 50);
    node.ApplyCommand(first);
    host.RunFrameSlices({40});
    EXPECT_DOUBLE_EQ(node.GetX(), 40);
    node.ApplyCommand(second);
    // ApplyCommand runs Begin and a step of 0 ms at once, before any frame. The old motion's
    // notice precedes the new Begin, which then finds the decor at 40.
    EXPECT_EQ(host.log, (Lines{"begin first", "step first 0", "step first 40", "ended a 2", "begin second",
                               "step second 0"}));
    // The second starts from where the first had taken the decor.
    host.RunFrameSlices({25});
    // Half of the second motion's 50 ms has passed: 40 + 50 = 90, with 25 ms left.
    EXPECT_DOUBLE_EQ(node.GetX(), 90);
    EXPECT_TRUE(node.IsActing(kChannelPosition));
    EXPECT_EQ(node.GetRestActionTime(kChannelPosition), 25u);
    // This slice is 5 ms longer than the remaining time. The surplus must not carry x past the
    // target of 40 + 100 = 140.
    host.RunFrameSlices({30});
    EXPECT_DOUBLE_EQ(node.GetX(), 140);
    EXPECT_FALSE(node.IsActing(kChannelPosition));
    EXPECT_EQ(host.log.back(), "ended a 2");
}

TEST(CommandProtocol, TimeZeroEndsInsideApplyCommand) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a", 5, 0);
    const CProbeMotion instant(&host.log, "instant", 0);
    node.ApplyCommand(instant);
    // The step of 0 ms already completes a motion without duration, so x goes from 5 to 105 and
    // the notice is sent before ApplyCommand returns.
    EXPECT_EQ(host.log, (Lines{"begin instant", "step instant 0", "ended a 2"}));
    EXPECT_DOUBLE_EQ(node.GetX(), 105);
    EXPECT_FALSE(node.IsActing(kChannelAny));
}

TEST(CommandProtocol, PrototypeIsCopiedAndNeverRuns) {
    CCommandSceneHost host;
    CDecorNode& a = host.AddNode("a", 0, 0);
    CDecorNode& b = host.AddNode("b", 1000, 0);
    const CProbeMotion prototype(&host.log, "p", 100);
    a.ApplyCommand(prototype);
    host.RunFrameSlices({50});
    // By now the copy on "a" is halfway through. Were the prototype itself running, "b" would
    // inherit that elapsed time or the start of "a".
    b.ApplyCommand(prototype);
    host.RunFrameSlices({50});
    // Each decor runs its own copy from its own start.
    EXPECT_DOUBLE_EQ(a.GetX(), 100);
    EXPECT_DOUBLE_EQ(b.GetX(), 1050);
    // Applying the command twice has left the prototype's own clock at 0, so it can be applied
    // again at any time.
    EXPECT_EQ(prototype.GetTween().current, 0u);
    const std::unique_ptr<CCodeNode> clone = prototype.Clone();
    EXPECT_EQ(clone->Kind(), ENodeKind::kDecorMove);
    EXPECT_EQ(static_cast<const CProbeMotion&>(*clone).GetTween().current, 0u);
}

TEST(CommandProtocol, RefusedEnterExitLeavesTheRunningOneAlone) {
    CCommandSceneHost host;
    CDecorNode& node = host.AddNode("a");
    const CProbeMotion running(&host.log, "running", 100, kCommandEnterExit);
    const CProbeMotion refused(&host.log, "refused", 100, kCommandEnterExit, false);
    node.ApplyCommand(running);
    node.ApplyCommand(refused);
    // An enter or exit motion is asked by Begin before the running one is ended, unlike the
    // position motions above. After a refusal there is neither a step nor an ended notice.
    EXPECT_EQ(host.log, (Lines{"begin running", "step running 0", "begin refused"}));
    EXPECT_TRUE(node.IsActing(kChannelEnterExit));
    // The first motion goes on to its regular end, which shows that the refused one did not take
    // its place on the channel.
    host.RunFrameSlices({100});
    EXPECT_EQ(host.log.back(), "ended a 6");
}

// ---- Compiler conventions ------------------------------------------------

// "ProbeMove": to, time, relative (bool or "x"/"y"), as the motions read them.
void CompileProbeMove(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    // These values stand for arguments that the statement omits; ParseNamedArguments overwrites
    // the ones that are given. `relative` starts as the bool false, so leaving it out means
    // absolute on both axes.
    CVariant to = DefaultTarget();
    int32_t time = 0;
    CVariant relative;
    relative.SetBool(false);
    ParseNamedArguments(state, arguments,
                        {{ValueKind::kDecorPathList, kKeyTo, &to},
                         {ValueKind::kInt, kKeyTime, &time},
                         {ValueKind::kAny, kKeyRelative, &relative}});
    // The number passed along is the line that the error reports, which is how time = -1 leads to
    // 20568-152. ReadRelativeAxes gets two of them: 178 for an unknown word and 185 for a value of
    // another type.
    CheckCommandTime(time, CommandSource::kActions, 152);
    bool relativeX = false, relativeY = false;
    ReadRelativeAxes(relative, "x", "y", CommandSource::kActions, 178, 185, relativeX, relativeY);
    // This return has to follow the checks and precede the append: a check-only pass must report
    // the same errors but add nothing to the block.
    if (IsCheckOnly(state)) return;
    // The node keeps a pointer to this list and lives on in the compiled block after the function
    // has returned, so the list must be static.
    static Lines log;
    // The cast to unsigned relies on the time check above, since -1 would otherwise become a
    // duration of about 49 days.
    auto node = std::make_unique<CProbeMotion>(&log, "probe", static_cast<uint32_t>(time));
    node->relativeX = relativeX;
    node->relativeY = relativeY;
    AppendTargeted(block, to, std::move(node));
}

// "ProbeDelete": the target stays in the node, the instruction has none.
void CompileProbeDelete(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    ParseNamedArguments(state, arguments, {{ValueKind::kDecorPathList, kKeyTo, &to}});
    if (IsCheckOnly(state)) return;
    static Lines log;
    AppendUntargeted(block, std::make_unique<CProbeMotion>(&log, "delete", 0));
}

class CommandConventions : public CCommandTest {
protected:
    void SetUp() override {
        // The base class sets up first, then both names are registered, so that they are known
        // before a test compiles its statements.
        CCommandTest::SetUp();
        RegisterCommandOutsideReady("ProbeMove", CompileProbeMove);
        RegisterCommandOutsideReady("ProbeDelete", CompileProbeDelete);
    }
};

TEST_F(CommandConventions, ChecksReportTheirOwnLines) {
    struct Case {
        const char* statement;
        const char* want;
    };
    // The part before the dash tells the two sources apart: 20568 comes from the checks of the
    // compile function, 20569 from the parsing of the arguments. So 500.0 fails as a wrong type
    // for an int before the time check sees it. A list of paths with a wildcard is a valid target.
    const Case cases[] = {
        {"ProbeMove();", "ok"},
        {"ProbeMove(time = -1);", "20568-152"},
        {"ProbeMove(relative = \"z\");", "20568-178"},
        {"ProbeMove(relative = 1);", "20568-185"},
        {"ProbeMove(time = 500.0);", "20569-939"},
        {"ProbeMove(speed = 1);", "20569-743"},
        {"ProbeMove(to = \"a,b/*\", relative = \"y\");", "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.statement), c.want) << c.statement;
}

TEST_F(CommandConventions, TargetedAndUntargetedInstructions) {
    const auto commands = Commands("ProbeMove(to = \"a/b\", time = 5, relative = \"x\");\nProbeDelete(to = \"a\");");
    ASSERT_EQ(commands.size(), 2u);
    const CInstruction* move = commands[0];
    // The target travels as the instruction's operand and not in the node, so the node holds
    // nothing but the motion's own settings.
    EXPECT_EQ(move->GetOperand().GetString(), "a/b");
    const auto& node = dynamic_cast<const CProbeMotion&>(*move->GetNode());
    EXPECT_TRUE(node.relativeX);
    EXPECT_FALSE(node.relativeY);
    EXPECT_EQ(node.GetTween().total, 5u);
    // No operand: the empty string, which names nothing.
    EXPECT_TRUE(commands[1]->GetOperand().GetString().empty());
}

TEST_F(CommandConventions, RegisteredNamesAreReservedInReadyBodies) {
    // The names were registered for use outside ready bodies, so the statement is refused for its
    // place although its arguments are fine.
    EXPECT_EQ(ErrorOf("ready (time = 10) { ProbeMove(); }"), "20573-296");
}

TEST_F(CommandConventions, NonConstantArgumentsAreCheckedWhenTheStatementRuns) {
    // At compile time only the type of $t is known: the statement becomes
    // the deferred step alone, and the same compiler checks the value later.
    const auto commands = Commands("int $t = -1;\nProbeMove(time = $t);");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->GetNode()->ClassId(), kNodeExpandStep);
    CCommandSceneHost host("method Main() {\nint $t = -1;\nProbeMove(time = $t);\n}\n");
    // Boxes left from constructing the host are discarded here, so the final check sees nothing
    // but what the run reports.
    TakeBoxes();
    EXPECT_THROW(
        {
            host.Start();
            host.RunFrame(16);
        },
        CException_Abort);
    // The deferred check yields the same code as the constant time = -1 does at compile time,
    // because the same compile function runs again with the value in place.
    EXPECT_EQ(TakeBoxes(), "20568-152");
}

TEST_F(CommandConventions, DeferredStatementRunsWithEvaluatedValues) {
    CCommandSceneHost host("method Main() {\nstring $to = \"a\";\nProbeMove(to = $to, relative = \"x\");\n}\n");
    host.AddNode("a", 7, 0);
    host.Start();
    host.RunFrame(16);
    EXPECT_EQ(TakeBoxes(), "ok");
    // The probe made with time 0 moved "a" by its full distance at once.
    EXPECT_DOUBLE_EQ(host.Root().FindChild("a")->GetX(), 107);
    // The probe's own begin and step lines go to the static list in CompileProbeMove, so the
    // host's log holds the notice alone.
    EXPECT_EQ(host.log, (Lines{"ended a 2"}));
}
} // namespace

// The three command contexts hold exactly the command names of the engine's
// list: 115 in the method contexts, all compiled; 107 in the constructor
// context, where some are reserved and eight are absent.
#include "../../decor/commands/CommandTestSupport.h"

#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "stage/StageSubsystem.h"

#include <set>

namespace {
// The names in the order the tables are filled, with their entry in the
// constructor context: 'c' compiled, 'r' reserved, 'a' absent.
struct CTableName {
    const char* name;
    char constructor;
};
const CTableName kNames[] = {
    {"CreateNode", 'c'}, {"CreateColor", 'c'}, {"CreateImage", 'c'}, {"CreateText", 'c'},
    {"CreateBalloon", 'c'}, {"CreateFrame", 'c'}, {"CreateOutline", 'c'}, {"CreateLine", 'c'},
    {"CreateWindow", 'c'}, {"CreateBuffer", 'c'}, {"CreateMask", 'c'}, {"CreateMovie", 'c'},
    {"CreateAnimation", 'c'}, {"CreateAnimationEx", 'c'}, {"CreateAnimationEx2", 'c'}, {"CreateEffect", 'c'},
    {"Create3DStage", 'c'}, {"Create3DNode", 'c'}, {"Create3DModel", 'c'}, {"Create3DImage", 'c'},
    {"Create3DObject", 'c'}, {"Create3DButton", 'c'}, {"Create3DColor", 'c'}, {"Create3DAnimation", 'c'},
    {"Create3DNumber", 'c'}, {"Create3DSnapshot", 'c'}, {"CreateHit", 'c'}, {"CreateDynamicText", 'c'},
    {"CreateStaticText", 'c'}, {"CreateObject", 'c'}, {"CreateButton", 'c'}, {"CreateButtonEx", 'c'},
    {"CreateScrollBar", 'c'}, {"CreateSlider", 'c'}, {"CreateEdit", 'c'}, {"CreateSubStage", 'c'},
    {"CreateSnapshot", 'r'}, {"CreateNumber", 'c'}, {"CreateCopy", 'c'},
    {"Enter", 'r'}, {"Exit", 'r'}, {"Delete", 'r'}, {"Move", 'r'}, {"Zoom", 'r'}, {"Rotate", 'r'},
    {"RotateDirective", 'r'}, {"Opaque", 'r'}, {"Shake", 'r'}, {"MoveShake", 'r'}, {"MoveHermite", 'r'},
    {"MoveBezier", 'r'}, {"MoveBSpline", 'r'}, {"MoveHoming", 'r'}, {"Color", 'r'}, {"Tempo", 'r'},
    {"SetHitMode", 'r'}, {"SetDepth", 'r'}, {"SetBlend", 'r'}, {"SetSampling", 'r'}, {"SetFlip", 'r'},
    {"SetOrigin", 'r'}, {"Rename", 'r'}, {"Rejoin", 'r'}, {"Request", 'r'}, {"Lock", 'r'}, {"Unlock", 'r'},
    {"Transform", 'r'}, {"Transit", 'r'}, {"UniversalTransit", 'r'}, {"MapTransform", 'r'}, {"Blur", 'a'},
    {"Update", 'r'}, {"SoundLoad", 'c'}, {"SoundPlay", 'r'}, {"SoundSyncPlay", 'r'}, {"SoundUnsync", 'r'},
    {"SoundStop", 'r'}, {"SoundClear", 'r'}, {"SoundPause", 'r'}, {"SoundResume", 'r'}, {"SoundVolume", 'r'},
    {"SoundPan", 'r'}, {"SoundFrequency", 'r'}, {"SoundRepeat", 'r'}, {"SoundSwap", 'r'},
    {"SoundCreateGroup", 'a'}, {"SoundSeek", 'r'}, {"System", 'r'}, {"Draw", 'r'}, {"SetSource", 'r'},
    {"SetChip", 'r'}, {"FlipDirection", 'r'}, {"Move3D", 'r'}, {"MoveBSpline3D", 'r'}, {"Zoom3D", 'r'},
    {"Rotate3D", 'r'}, {"SetOrigin3D", 'r'}, {"TextAdd", 'r'}, {"TextClear", 'r'}, {"Focus", 'r'},
    {"SetControlGroup", 'r'}, {"PushControlGroup", 'r'}, {"PopControlGroup", 'r'}, {"SetKeyControl", 'r'},
    {"ThreadCreate", 'a'}, {"ThreadDelete", 'a'}, {"ThreadUpdate", 'a'}, {"WaitDecor", 'r'},
    {"WaitSound", 'r'}, {"WaitThread", 'a'}, {"WaitKey", 'a'}, {"Wait", 'a'}, {"Trace", 'c'},
    {"Assert", 'c'}, {"MessageBox", 'c'},
};

// Kinds whose subsystems are not built: their names are in the tables
// without a reader, so every context refuses them as reserved names. Every
// kind is built now; a kind listed here again would be refused.
const std::set<std::string> kWithoutReader = {};
// Readers of the text and control kinds land with those kinds: until then
// the name is reserved, afterwards compiled.
const std::set<std::string> kReaderWithItsKind = {"CreateDynamicText", "CreateStaticText", "CreateHit",
                                                  "CreateObject",      "CreateButton",     "CreateButtonEx",
                                                  "CreateSlider",      "CreateEdit",       "CreateSubStage"};

class CommandTables : public CCommandTest {
protected:
    void SetUp() override {
        CCommandTest::SetUp();
        InstallStageSubsystem();
    }
    // The box of a statement without arguments in the body of `context`
    // (1 a top-level method, 2 a class method, 3 a class constructor).
    std::string Outcome(int context, const std::string& name) {
        static const char* const kBodies[] = {"method Main() {\n%\n}\n", "class K {\nmethod M() {\n%\n}\n}\n",
                                              "class K {\nmethod K() {\n%\n}\n}\n"};
        std::string text = kBodies[context - 1];
        text.replace(text.find('%'), 1, name + "();");
        TakeBoxes();
        CScriptProgram program;
        program.SetSource(CPath("Script\\Main.txt"));
        try {
            CCompileContext compile(nullptr, nullptr, nullptr, kStageHostKind);
            CompileText(compile, WithCrLf(text), program);
        } catch (const CException_Abort&) {
        }
        return TakeBoxes();
    }
};

TEST_F(CommandTables, EveryContextHoldsTheListedNames) {
    static constexpr const char* kAbsent = "20573-144";
    static const char* const kReserved[] = {"20573-262", "20573-279", "20573-296"};
    ASSERT_EQ(std::size(kNames), 115u);
    int counts[3] = {0, 0, 0};
    for (const CTableName& entry : kNames) {
        const std::string name = entry.name;
        for (int context = 1; context <= 3; ++context) {
            const std::string outcome = Outcome(context, name);
            const std::string reserved = kReserved[context - 1];
            const char want = context == 3 ? entry.constructor : 'c';
            if (outcome != kAbsent) ++counts[context - 1];
            if (want == 'a') {
                EXPECT_EQ(outcome, kAbsent) << name << " in context " << context;
            } else if (want == 'r' || kWithoutReader.count(name) != 0) {
                EXPECT_EQ(outcome, reserved) << name << " in context " << context;
            } else if (kReaderWithItsKind.count(name) == 0) {
                EXPECT_NE(outcome, kAbsent) << name << " in context " << context;
                EXPECT_NE(outcome, reserved) << name << " in context " << context;
            } else {
                EXPECT_NE(outcome, kAbsent) << name << " in context " << context;
            }
        }
    }
    EXPECT_EQ(counts[0], 115);
    EXPECT_EQ(counts[1], 115);
    EXPECT_EQ(counts[2], 107);
    // Names are matched exactly; near misses are not commands.
    for (const char* other : {"move", "CreateSprite", "Sleep", "WaitTime", "CreateScrollbar"})
        for (int context = 1; context <= 3; ++context) EXPECT_EQ(Outcome(context, other), kAbsent) << other;
}
} // namespace

/*
 * Compiles small Sound scripts in memory, then checks which steps their statements turn into and
 * what those steps do to the sound manager. Compile wraps a body in a Main method and returns "ok"
 * or the codes of the message boxes shown; Steps lists the sound steps of that Main, and RunSteps
 * executes them. They share one program, so a successful Compile has to come before either of
 * them. Each test starts with wave files on disk and an initialized sound manager, and TearDown
 * puts the shared sound state back.
 */
#include "sound/SoundTestSupport.h"
#include "core/CSystemConfig.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "sound/CSoundVoice.h"
#include "sound/commands/SoundCompilers.h"
#include "sound/commands/SoundSteps.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"
#include "decor/steps/HostSteps.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

// The Sound statements compiled into sound steps and run on the run's
// sound manager.
class CSoundCompilerTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        InstallScriptCompiler();
        InstallSoundCommands();
        // One test sets this override to 0 to switch sound off. SetUp and TearDown both put -1
        // back, so that state does not leak into another test.
        SetSoundAvailableOverride(-1);
        // 48 samples for each of 3000 milliseconds: three seconds at 48000 Hz, longer than the
        // 1000 ms fade the test starts.
        std::vector<int16_t> samples(3000 * 48, 8000);
        const std::string wave = MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples));
        WriteNative("long.wav", wave);
        WriteNative("Script\\long.wav", wave);
        GetSoundManager().Initialize();
    }
    void TearDown() override {
        GetSoundManager().Shutdown();
        // This state is shared by reference, so assigning a fresh value keeps the sync plays of
        // one test out of the next.
        SyncSoundState() = CSyncSoundState{};
        SetSoundAvailableOverride(-1);
        CSoundTest::TearDown();
    }
    // Compiles `body` as the Main of "Script\Main.txt"; the box codes, or "ok".
    std::string Compile(const std::string& body) {
        const std::string text = "#version 100\r\n\r\nmethod Main() {\r\n" + WithCrLf(body) + "\r\n}\r\n";
        // A new program replaces the last one, so a block obtained earlier from Main() must not be
        // used after another Compile.
        m_program = std::make_unique<CScriptProgram>();
        m_program->SetSource(CPath("Script\\Main.txt"));
        // It has to exist before compiling starts, as the boxes are raised during CompileText and
        // their codes are read in the handler.
        CMessageBoxScript boxes;
        try {
            CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
            CompileText(context, text, *m_program);
        } catch (const CException_Abort&) {
            return boxes.TakeCodes();
        }
        return "ok";
    }
    // Needs a program that compiled with "ok", because the found method is dereferenced as it is.
    const CCodeBlock& Main() { return *m_program->GlobalClass().FindMethod("Main"); }
    // The sound steps of Main as "list:command-id", blank separated.
    std::string Steps() {
        std::string out;
        const CCodeBlock& block = Main();
        for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
            // Other node classes are passed over, so the text shows the order of the sound, unsync
            // and draw steps but not all of Main.
            const CCodeNode& node = *block.GetInstruction(i)->GetNode();
            if (node.ClassId() == kNodeSoundStep) {
                const auto& step = static_cast<const CSoundCommandStep&>(node);
                // A step with no references leaves the part before the colon empty, as in ":20013"
                // for SoundLoad.
                out += (out.empty() ? "" : " ") + step.GetReferences() + ":" + std::to_string(step.GetCommand().ClassId());
            } else if (node.ClassId() == kNodeSoundUnsyncStep) {
                out += (out.empty() ? "" : " ") + std::string("unsync");
            } else if (node.ClassId() == CDrawStep::kClassId) {
                out += (out.empty() ? "" : " ") + std::string("draw");
            }
        }
        return out;
    }
    // Executes the sound and unsync steps in order on a plain host, with no script thread. Draw
    // steps are left out although Steps lists them.
    void RunSteps() {
        CScriptHostBase host;
        const CCodeBlock& block = Main();
        for (int32_t i = 0; i < block.GetInstructionCount(); ++i) {
            const CCodeNode& node = *block.GetInstruction(i)->GetNode();
            if (node.ClassId() == kNodeSoundStep || node.ClassId() == kNodeSoundUnsyncStep) node.Execute(host);
        }
    }
    std::unique_ptr<CScriptProgram> m_program;
};

TEST_F(CSoundCompilerTest, StatementsBecomeSteps) {
    ASSERT_EQ(Compile(R"(    SoundLoad(channel = "BGM/Main", sound = "long.wav");
    SoundPlay(to = "BGM/Main", volume = 50%, pan = -50%, time = 1000);
    SoundSyncPlay(to = "BGM/Main");
    SoundUnsync();
    SoundStop(to = "BGM/Main", time = -5);
    SoundClear(to = "SE*");
    SoundPause(to = "*");
    SoundResume(to = "*");
    SoundVolume(to = "BGM/", volume = 30%, time = 200);
    SoundPan(to = "BGM/Main", pan = 10%);
    SoundFrequency(to = "BGM/Main", frequency = 80%, relative = true);
    SoundRepeat(to = "BGM/Main", repeat = false);
    SoundSwap(old = "SE/a", new = "SE/b");
    SoundCreateGroup(name = "Voice/Game", volume = 50%);
    SoundSeek(to = "BGM/Main", position = 1500);)"),
              "ok");
    // The fifteen statements give seventeen entries, because a statement can become more than one
    // step. SoundSwap lists just its old channel. The time of -5 in SoundStop compiles, whereas
    // SoundVolume refuses -1 in the next test.
    EXPECT_EQ(Steps(), ":20013 BGM/Main:20008 BGM/Main:20000 BGM/Main:20000 draw unsync BGM/Main:20001 SE*:20009 *:20002 "
                       "*:20003 BGM/:20004 BGM/Main:20005 BGM/Main:20006 BGM/Main:20007 SE/a:20011 :20012 BGM/Main:20014");

    // The first two steps load and fade in the music.
    ASSERT_EQ(Compile(R"(    SoundLoad(channel = "BGM/Main", sound = "long.wav");
    SoundPlay(to = "BGM/Main", volume = 50%, pan = -50%, time = 1000);)"),
              "ok");
    RunSteps();
    CScriptSound* music = GetSoundManager().FindSound("BGM/Main");
    // A fatal check, as the pointer is used from here on.
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->GetVoice().IsPlaying());
    EXPECT_TRUE(music->GetVoice().IsLoop()); // "Auto" in BGM
    EXPECT_DOUBLE_EQ(music->GetVolume(), 0.5);
    EXPECT_DOUBLE_EQ(music->GetPan(), -0.5);
    // The volume already holds its target of 0.5; the fade is a separate factor that starts at 0
    // and has had no time to move.
    EXPECT_DOUBLE_EQ(music->GetFadeFactor(), 0.0);
    GetSoundManager().GetRoot().Update(250);
    // 250 ms of a 1000 ms fade give 0.25.
    EXPECT_DOUBLE_EQ(music->GetFadeFactor(), 0.25);
}

TEST_F(CSoundCompilerTest, WordsAreCheckedAndNothingIsBuiltWithoutSound) {
    struct CCase {
        const char* body;
        const char* result;
    };
    // Each row is compiled as a program of its own. For repeat, an unknown word and a number out
    // of range have different codes.
    const CCase cases[] = {
        {R"(SoundLoad(channel = "SE1", sound = "a.wav", overlap = "Replay");)", "20574-98"},
        {R"(SoundLoad(channel = "SE1", sound = "a.wav", buffer = "Big");)", "20574-108"},
        {R"(SoundPlay(to = "SE1", overlap = "Reload");)", "20574-67"},
        {R"(SoundPlay(to = "SE1", repeat = "Once");)", "20574-31"},
        {R"(SoundPlay(to = "SE1", repeat = 2);)", "20574-35"},
        {R"(SoundVolume(to = "SE1", time = -1);)", "20574-355"},
        {R"(SoundPan(to = "SE1", time = -1);)", "20574-383"},
        {R"(SoundFrequency(to = "SE1", time = -1);)", "20574-411"},
        {R"(SoundSwap(old = "SE/a", new = "BGM/b");)", "20574-482"},
        {R"(SoundRepeat(to = "SE1", repeat = true);)", "ok"},
    };
    for (const CCase& c : cases) EXPECT_EQ(Compile(std::string("    ") + c.body), c.result) << c.body;
    // Sound off: the words are still checked, and no step is made.
    SetSoundAvailableOverride(0);
    EXPECT_EQ(Compile(R"(    SoundPlay(to = "SE1", overlap = "Reload");)"), "20574-67");
    ASSERT_EQ(Compile(R"(    SoundLoad(channel = "SE1", sound = "a.wav");
    SoundPlay(to = "SE1");
    SoundUnsync();)"),
              "ok");
    // Main compiled, yet it holds no sound, unsync or draw step.
    EXPECT_EQ(Steps(), "");
}

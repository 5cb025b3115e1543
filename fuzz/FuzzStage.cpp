// Runs arbitrary text as the script of a stage, whose host knows the stage
// commands (decors, controls, sounds, transitions), for a few drawn frames;
// built with QM_FUZZ_MARKUP, the text is instead the markup of a Text, a
// StaticText and a DynamicText decor of one fixed script; with
// QM_FUZZ_CREATE, a Create command and its keys. Every input must
// end in a stopped run or the program's own error box; a crash, a sanitizer
// report, an unbounded allocation or time is a finding.
#include "ArchivePacker.h"
#include "engine/CStageManager.h"
#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/Rect.h"
#include "core/Timing.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptThread.h"
#include "script/value/CCommand.h"
#include "stage/CStage.h"
#include "stage/StageSubsystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
uint32_t g_clock = 0;
uint32_t Clock() { return g_clock; }
void Sleep(uint32_t ms) { g_clock += ms; }

class CQuietSink : public CDiagnosticSink {
public:
    void Trace(const std::string&) override {}
    void AssertFailed(const std::string&, int32_t) override {}
    void MessageBox(const std::string&, const std::string&) override {}
};
CQuietSink g_sink;

void Setup() {
    char pattern[] = "/tmp/qm-fuzz-stage-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    if (std::system(("mkdir -p " + g_folder + "/Scene").c_str()) != 0) std::abort();
    SetBaseFolder(g_folder + "\\");
    SetHeadless(true);
    // Questions are declined (the diagnosis tool is never started).
    SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
    SetClockHooks(&Clock, &Sleep);
    InstallStageSubsystem();
    SetDiagnosticSink(&g_sink);
    SetInfiniteLoopStepLimit(20000);
}

#ifdef QM_FUZZ_MARKUP
// The markup as the body of a script string: line ends and tabs cannot
// stand in a literal, quotes and backslashes are escaped.
std::string Literal(const std::string& markup) {
    std::string out;
    for (char c : markup) {
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string ScriptOf(const std::string& markup) {
    const std::string text = Literal(markup);
    return "#version 604\r\nmethod Main() {\r\n"
           "    CreateText(name = \"a\", w = 300, text = \"" + text + "\");\r\n"
           "    CreateStaticText(name = \"b\", y = 200, w = 300, text = \"" + text + "\");\r\n"
           "    CreateDynamicText(name = \"c\", y = 400, w = 300, h = 200, text = \"" + text + "\");\r\n"
           "    Enter(to = \"a\");\r\n    Enter(to = \"b\");\r\n    Enter(to = \"c\");\r\n"
           "    wait 100;\r\n}\r\n";
}
#endif

#ifdef QM_FUZZ_CREATE
// The first byte picks a Create command, the rest are its keys (after the
// name): one line of a script, so line ends become blanks.
constexpr const char* kCreateCommands[] = {
    "CreateImage", "CreateColor", "CreateLine", "CreateNumber", "CreateOutline", "CreateFrame", "CreateWindow",
    "CreateCopy", "CreateBuffer", "CreateMask", "CreateSnapshot", "CreateAnimation", "CreateAnimationEx",
    "CreateAnimationEx2", "CreateEffect", "CreateText", "CreateStaticText", "CreateDynamicText", "CreateButton",
    "CreateButtonEx", "CreateSlider", "CreateEdit", "CreateHit", "CreateNode", "CreateObject", "CreateBalloon",
    "CreateMovie", "CreateSubStage", "Create3DStage", "Create3DNode", "Create3DColor", "Create3DImage",
    "Create3DNumber", "Create3DObject", "Create3DSnapshot", "Create3DAnimation", "Create3DButton", "Create3DModel",
};

std::string CreateScriptOf(const std::string& input) {
    if (input.empty()) return std::string();
    std::string keys = input.substr(1);
    for (char& c : keys)
        if (c == '\r' || c == '\n') c = ' ';
    const char* command = kCreateCommands[uint8_t(input[0]) % std::size(kCreateCommands)];
    return "#version 604\r\nmethod Main() {\r\n    CreateColor(name = \"t\", w = 40, h = 30, color = red);\r\n    " +
           std::string(command) + "(name = \"a\", " + keys + ");\r\n    Enter(to = \"a\");\r\n    wait 100;\r\n}\r\n";
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    std::string script(reinterpret_cast<const char*>(data), size);
#ifdef QM_FUZZ_MARKUP
    script = ScriptOf(script);
#endif
#ifdef QM_FUZZ_CREATE
    script = CreateScriptOf(script);
#endif
    std::FILE* file = std::fopen((g_folder + "/Scene/Main.txt").c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(script.data(), 1, script.size(), file);
    std::fclose(file);
    std::string error;
    if (!PackFolder(g_folder + "/Scene", error)) std::abort();
    ForgetArchives();

    CImage picture;
    if (picture.Create(640, 480) != 0) std::abort();
    const CDrawState identity;
    const CIntRect clip{0, 0, 640, 480};
    {
        CStageManager manager;
        try {
            manager.StartFirstStage(new CStage(CPath("Scene\\Main.txt"), CCommand("Main")));
            for (int frame = 0; frame < 6; ++frame) {
                manager.DestroyPending();
                CStageBase* stage = manager.GetCurrentStage();
                if (!stage) break;
                g_clock += 33;
                stage->PreUpdate();
                stage->UpdateFrame(33);
                if ((stage = manager.GetCurrentStage()) == nullptr) break;
                stage->PrepareDraw(identity);
                stage->Draw(picture, identity, clip);
            }
        } catch (const CException&) {
            // A refused script or a stopped run: its box has been answered.
        }
        manager.Stop();
    }
    IsAborting = false;
    return 0;
}

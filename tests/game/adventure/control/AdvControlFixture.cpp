/*
 * Builds the scripted world the layer tests play in and turns what the control does into lines
 * they can compare. Two tables are expanded into a System script whose functions each trace one
 * line; the script and the stories are written, packed and opened by a host scene. A layer is then
 * attached to that scene, and frames and requests drive it while the trace collects the calls.
 * StartScene must come before StartLayer, and both before Frames or Request are used with a layer.
 */
#include "AdvControlFixture.h"

#include "ArchivePacker.h"
#include "core/CPath.h"
#include "core/ArchiveReader.h"
#include "script/runtime/CProgramTable.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"

namespace {

// The parameters, shown and rest texts are pasted into the script as source, so each must be valid
// where it lands: a parameter list, a string expression and whole statements.
struct CTracedFunction {
    const char* name;
    const char* parameters;
    const char* shown; // the arguments as the trace shows them
    const char* rest;  // what the function does after its trace
};

// Every transition and action the control runs; each traces "@" and its
// short name with its arguments, under both spellings.
const CTracedFunction kTraced[] = {
    {"Enter", "", "\"\"", ""},
    {"EnterInstant", "", "\"\"", ""},
    {"Restart", "", "\"\"", ""},
    {"Exit", "", "\"\"", "wait 50;"},
    {"SilentAuto", "float $speed", "String($speed)", ""},
    {"ToAuto", "float $speed", "String($speed)", ""},
    {"ReverseAuto", "float $speed", "String($speed)", ""},
    {"EndAuto", "bool $reverse", "String($reverse)", ""},
    {"ToSkip", "", "\"\"", ""},
    {"EndSkip", "bool $auto, float $speed, bool $sound",
     "String($auto) + \" \" + String($speed) + \" \" + String($sound)", ""},
    {"HideBegin", "", "\"\"", ""},
    {"HideEnd", "", "\"\"", ""},
    {"SystemBegin", "bool $IsMemory, bool $IsSaveLock, bool $IsLoadLock",
     "String($IsMemory) + \" \" + String($IsSaveLock) + \" \" + String($IsLoadLock)", "wait 30;"},
    {"SystemEnd", "", "\"\"", ""},
    {"QuickSave", "", "\"\"", ""},
    {"SaveBegin", "", "\"\"", ""},
    {"SaveEnd", "", "\"\"", ""},
    {"LoadBegin", "", "\"\"", ""},
    {"LoadEnd", "", "\"\"", ""},
    {"BackLogBegin", "", "\"\"", ""},
    {"BackLogEnd", "", "\"\"", ""},
    {"ConfigBegin", "", "\"\"", ""},
    {"ConfigEnd", "", "\"\"", ""},
    {"LoadErrorEnd", "", "\"\"", ""},
};

// Each name is combined with four prefixes below, for example "DialogOK_GoTitle".
const char* const kDialogs[] = {"GoTitle", "GoGallery", "EndGame", "Restart", "QuickLoad"};

std::string TracedFunction(const std::string& name, const std::string& parameters, const std::string& shown,
                           const std::string& rest) {
    // A blank always follows the name, so a function without arguments traces "@Enter " with a
    // trailing blank, and ToAuto at speed 1 traces "@ToAuto 1.0". Both spellings share this body,
    // so the trace does not tell which one was called.
    const std::string body = "{ Trace(text = \"@" + name + " \" + " + shown + "); " + rest + " }\n";
    return "method Action_" + name + "(" + parameters + ") " + body + "method " + name + "(" + parameters + ") " +
           body;
}

} // namespace

// These are static because the factory callback has no test object to reach; SetUp resets them, as
// they outlive each test.
AdvLines AdvControlTest::systemScenes;
bool AdvControlTest::makeSystemScenes = false;

// The mode is recorded before the choice to make a scene, so refused requests are listed too.
CStage* AdvControlTest::RecordSystemScene(EAdvMode mode, CGameScene&) {
    systemScenes.push_back(std::to_string(static_cast<int32_t>(mode)));
    if (!makeSystemScenes) return nullptr;
    return new CGameScene(CPath("ZELSysMain\\Script\\Host.txt"), CCommand("Main"));
}

std::string MakeAdvSystemScript(int enterTakes) {
    std::string text = "method Main() { }\nclass CWaitIcon {\n    method CWaitIcon() { }\n}\n";
    for (const CTracedFunction& function : kTraced) {
        // The whole name is compared, so "EnterInstant" never gets the wait. With 0, "Enter" keeps
        // the table's empty rest.
        const bool enter = std::string(function.name) == "Enter" && enterTakes > 0;
        const std::string rest = enter ? "wait " + std::to_string(enterTakes) + ";" : function.rest;
        text += TracedFunction(function.name, function.parameters, function.shown, rest);
    }
    for (const char* dialog : kDialogs) {
        for (const char* step : {"DialogBegin_", "DialogOK_", "DialogCancel_", "Instant_"}) {
            text += TracedFunction(std::string(step) + dialog, "", "\"\"", "");
        }
    }
    return text;
}

// Empties the whole trace: lines without the prefix are dropped, not kept for a later call.
AdvLines CAdvTraceLines::TakeWith(const std::string& prefix) {
    AdvLines kept;
    for (const std::string& line : Take()) {
        if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    }
    return kept;
}

void AdvControlTest::SetUp() {
    CTempFolderTest::SetUp();
    InstallStageSubsystem();
    SetDiagnosticSink(&trace);
    SetAdvControlTrace(&trace);
    SetGameDataContext(&data);
    // The auto state is shared between layers, so a speed left by one test would otherwise reach
    // the next.
    CAdvLayer::SharedAutoState() = CAdvAutoState();
    systemScenes.clear();
    makeSystemScenes = false;
    SetAdvSystemSceneFactory(RecordSystemScene);
}

void AdvControlTest::TearDown() {
    // Stopped while the sinks, the factory and a data context are still installed. The calls after
    // it withdraw the pointers to this object's members before it is destroyed.
    manager.Stop();
    SetAdvSystemSceneFactory(nullptr);
    ForgetArchives();
    SetGameDataContext(nullptr);
    SetAdvControlTrace(nullptr);
    SetDiagnosticSink(nullptr);
    CTempFolderTest::TearDown();
}

void AdvControlTest::StartScene(const std::vector<std::pair<std::string, std::string>>& stories,
                                const std::string& system) {
    // An empty system text selects the generated script.
    WriteNative("ZELSysMain\\Script\\Adventure.txt", WithCrLf(system.empty() ? MakeAdvSystemScript() : system));
    WriteNative("ZELSysMain\\Script\\Host.txt", WithCrLf("method Main() { }\n"));
    for (const auto& [name, text] : stories) WriteNative("ZELSysMain\\Script\\" + name, WithCrLf(text));
    ForgetArchives();
    std::string error;
    // Packs what the folder holds now, so the System script, the host script and the stories must
    // all be written by this point.
    ASSERT_TRUE(PackFolder(Native("ZELSysMain\\Script").string(), error)) << error;
    SharedCachePurge();
    scene = new CAdvHostScene(CPath("ZELSysMain\\Script\\Host.txt"), CCommand("Main"));
    manager.StartFirstStage(scene);
}

CAdvLayer& AdvControlTest::StartLayer(const std::string& story, bool eventLayer, bool finishAtOnce) {
    layer = new CAdvLayer(CPath("ZELSysMain\\Script\\" + story), nullptr, scene, 1, CCommand("Main"));
    // The flags are set before the layer is attached, because they decide how it enters: with
    // either one set the trace shows "@EnterInstant ", with neither "@Enter ". The tests read that
    // line before any frame has run.
    if (eventLayer) layer->exitThroughScript = false;
    if (finishAtOnce) layer->finishAtOnce = true;
    layer->SetDepth(10000);
    scene->SetEventLayer(layer);
    scene->AttachToRoot("Event", layer);
    return *layer;
}

void AdvControlTest::Frames(int count, uint32_t milliseconds) {
    // Time passes in equal steps: 40 frames at the default 16 milliseconds make 640, well past a
    // story that waits 100.
    for (int i = 0; i < count; ++i) scene->UpdateFrame(milliseconds);
}

void AdvControlTest::Request(const std::string& name) {
    // The layer is asked first; only a request it does not handle goes to the scene, which records
    // it in its requests.
    if (!layer->HandleRequest(CCommand(name))) scene->ExecuteSystemOrder(CCommand(name));
}

/*
 * Formats scene events as single lines of text and passes them to one global sink. The request,
 * mode and command traces test the sink first and build their text only when one is set.
 */
#include "game/scenes/SceneTrace.h"

#include "script/value/CCommand.h"
#include "stage/CStage.h"

namespace {
SceneTraceSink g_sink = nullptr;
} // namespace

void SetSceneTraceSink(SceneTraceSink sink) { g_sink = sink; }

bool IsSceneTraceOn() { return g_sink != nullptr; }

void TraceScene(const std::string& line) {
    if (g_sink) g_sink(line);
}

std::string TraceSceneName(CStage& scene) {
    std::string name = scene.GetPath().GetFileName();
    if (name.empty()) return "stage";
    // Cuts at the last dot, so "a.b.txt" gives "a.b"; a name without a dot is kept whole.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void TraceRequest(CStage& scene, const CCommand& request) {
    if (g_sink) g_sink(TraceSceneName(scene) + " request " + request.ToText());
}

void TraceModeChange(CStage& scene, int32_t from, int32_t to, const CCommand* transition) {
    if (!g_sink) return;
    std::string line = TraceSceneName(scene) + " mode " + std::to_string(from) + " -> " + std::to_string(to);
    if (transition && !transition->GetName().empty()) line += " " + transition->ToText();
    g_sink(line);
}

void TraceDecorCommand(CStage& scene, const std::string& path, const CCommand& command) {
    if (g_sink) g_sink(TraceSceneName(scene) + " send " + path + " " + command.ToText());
}

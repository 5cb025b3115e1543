#pragma once
#include <cstdint>
#include <string>

class CCommand;
class CStage;

// What the game scenes tell a watcher (the script runner's --trace): mode
// changes, requests answered, commands sent to decors, files written. Off
// (and free) until a sink is installed; null uninstalls.
using SceneTraceSink = void (*)(const std::string& line);
void SetSceneTraceSink(SceneTraceSink sink);
bool IsSceneTraceOn();
void TraceScene(const std::string& line);
// "Title", "SelectBonus", ...: the scene's script file without its folder
// and extension; "stage" for a stage without a script.
std::string TraceSceneName(CStage& scene);
// "<scene> request <command as text>".
void TraceRequest(CStage& scene, const CCommand& request);
// "<scene> mode <from> -> <to> [function(parameters)]".
void TraceModeChange(CStage& scene, int32_t from, int32_t to, const CCommand* transition);
// "<scene> send <path> <command as text>".
void TraceDecorCommand(CStage& scene, const std::string& path, const CCommand& command);

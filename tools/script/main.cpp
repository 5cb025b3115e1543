// quenmarch-script [--check] [--game] [--trace] [--time-limit MINUTES] [--step-limit N] [--stage [--frames N] [--kill-after N | --end-after N]
//                  [--kill-timer N:MS] [--keep-user N:FOLDER ...]
//                  [--frame-ms MS] [--shot K,...] [--png DIR] [--input FILE]
//                  [--call METHOD] [--event SCRIPT[:PAGE]] [--seed N] [--marks FILE] [--profile FILE]
//                  [--continue FILE --continue-from N --continue-at TEXT [--continue-clock MS]] [--user FOLDER]]
//                  FOLDER SCRIPT
//   Copies the data folder FOLDER to a temporary folder, packs every folder
//   of the copy as the game ships them, reads "System/Data.def" and the
//   font and text-style definitions when they are there, compiles SCRIPT
//   (relative to FOLDER, e.g. "Test/Main.txt") and runs its "Main" on a bare
//   host until every thread has ended, for at most MINUTES of script time
//   (60 unless given). A script without "Main" is only compiled. With
//   --stage the script runs as the first stage instead (see StageRun.h).
//   --check only compiles SCRIPT, method bodies included, and refuses a
//   script that the game would read differently from what its author sees:
//   a line ending in LF alone (the tokenizer takes only CR LF as a line
//   end, so a "//" comment would run on to the end of the file), text that
//   is not CP932 (a UTF-8 file above all), or a file that compiles to no
//   declaration at all; it warns of decor targets that no Create of the
//   file, or of the files it includes or calls, makes. Its "Main" is not run.
//   --game treats SCRIPT as a game scene's: the game's built-ins are known
//   (and checked) before the engine's, and --stage runs it as a game scene.
//   --user FOLDER (with --stage --game) keeps the user's files in FOLDER:
//   the first game scene reads them, the last one to end writes them, so a
//   second run goes on from what the first one read and set.
//   --step-limit N: the statements one update (or one call of a function)
//   may run before the endless-loop box, 100,000,000 unless given; a test
//   lowers it to show that a script's work stays within a bound.
//   --check --adv [--dump FILE] treats SCRIPT as a story script: FOLDER's
//   story definitions are loaded, SCRIPT is compiled after
//   "ZELSysGame/Script/Instruction.txt" (its expressions seeing the game's
//   names), and --dump writes every compiled page to FILE.
// Trace prints its text and a line end on standard output; every error box
// and every other reason to stop goes to standard error, each box with its
// "[cause]" line (file, line, the cause in words and the box's code).
// Exit status: 0 done; 1 a false Assert (its message is printed); 2 an
// error box (caption and text with its code), a run-time fault, exhausted
// memory, the time limit, or arguments it cannot use (a usage error, as
// every tool here gives); 3 the data folder could not be copied. Copies
// left behind by runs that were killed are removed at the next start.
#include "AdvCheck.h"
#include "AdvSupportModules.h"
#include "EventRun.h"
#include "FlowRun.h"
#include "PlayRun.h"
#include "ArchivePacker.h"
#include "ScriptChecks.h"
#include "StageRun.h"
#include "balloon/decor/CDecorBalloon.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/ProcessRand.h"
#include "core/TextForm.h"
#include "graphics/draw/TintPainter.h"
#include "core/CException.h"
#include "core/ErrorCause.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/flow/CEpisodePlayScene.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "script/compiler/CommandTables.h"
#include "game/scenes/gallery/GalleryInstall.h"
#include "game/scenes/gallery/GalleryModule.h"
#include "game/scenes/map/MapModule.h"
#include "game/battle/scene/BattleModule.h"
#include "game/api/GameModule.h"
#include "game/api/GameSceneLink.h"
#include "game/scenes/GameScenes.h"
#include "core/NativePath.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"
#include "script/compiler/CompilerSteps.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/PersistentDeclarations.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CCommand.h"
#include "script/value/CScriptStruct.h"
#include "stage/EngineBuiltins.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "script/defs/CTextStyleTable.h"
#include "graphics/text/CFontManager.h"
#include "text/fontdefs/FontDefinitionReader.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Frames of 16 ms; a script still running after the time limit is taken to
// be stuck.
constexpr int32_t kFrameMs = 16;
constexpr int64_t kDefaultLimitMinutes = 60;
// A week of script time: far beyond any script, and the frame count stays small.
constexpr int64_t kMaxLimitMinutes = 7 * 24 * 60;
const char* const kCopyPrefix = "quenmarch-script-";

// The box the program's last handlers show; headless, it is printed on
// standard error like every other box.
void ShowStopBox(const std::string& caption, const std::string& text) {
    (void)ShowPlatformMessageBox(caption, text, MessageBoxStyle::kOkStop);
}

class CAssertFailed : public std::runtime_error {
public:
    explicit CAssertFailed(const std::string& text) : std::runtime_error(text) {}
};

class CPrintingSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override {
        std::printf("%s\n", Cp932ToUtf8(text).c_str());
        std::fflush(stdout);
        MarkPlayTrace(text);
    }
    void AssertFailed(const std::string& message, int32_t line) override {
        std::string text = "Assert failed: " + Cp932ToUtf8(message);
        if (line > 0) text += " (line " + std::to_string(line) + ")";
        throw CAssertFailed(text);
    }
    // A script's own message box is output, not an error.
    void MessageBox(const std::string& title, const std::string& message) override {
        std::printf("[%s] %s\n", Cp932ToUtf8(title).c_str(), Cp932ToUtf8(message).c_str());
        std::fflush(stdout);
    }
};

// A host with no decors, sounds or window: the script machinery alone. It
// knows the engine's built-in functions, so that scripts calling them (the
// mouse position, decor queries) compile; without a stage they answer as
// for nothing there.
class CBareHost : public CScriptHostBase {
public:
    const CModuleMap* GetModuleMap() const override { return &GetEngineBuiltins(); }
};

// The bare host of a game scene's script: the game module before the
// engine's, and the kind of a plain game scene.
class CBareGameHost : public CBareHost, public CGameSceneLink {
public:
    const CModuleMap* GetModuleMap() const override { return &GetGameBuiltins(); }
    int32_t GetSceneKind() const override { return 0; }
    const CVariant& GetSystemResult() const override { return m_systemResult; }
    // A game scene finds the story's play, share and temp variables (its
    // Data file's) before the engine's: so does a checked scene script,
    // once the story definitions are loaded.
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override {
        if (name.qualifier.empty() || name.qualifier == kGlobalQualifier) {
            CFilePathRegistry& story = GetFilePathRegistry();
            for (CScriptStruct* scope : {&story.scopes.play, &story.scopes.share, &story.temp}) {
                if (CTypedVariable* variable = scope->Find(name.name)) return variable;
            }
        }
        return CBareHost::FindGlobalVariable(name);
    }

private:
    CVariant m_systemResult;
};

// --check --game: a scene script that runs as a game scene knows the game's
// commands, as do the class blocks of the story definitions it names.
const CCommandExtension* ResolveCheckedGameCommands(const CCompileContext& context) {
    if (dynamic_cast<const CGameCompileContext*>(&context)) return &GameCommandExtension();
    if (dynamic_cast<CBareGameHost*>(context.GetHost())) return &GameCommandExtension();
    return nullptr;
}

// The bare host of a battle script: the battle's built-ins before the game's.
class CBareBattleHost : public CBareGameHost {
public:
    const CModuleMap* GetModuleMap() const override { return &GetBattleModule(); }
};

// The bare host of the story stage's support script: the story node's
// message built-ins before the game's.
class CBareSupportHost : public CBareGameHost {
public:
    const CModuleMap* GetModuleMap() const override { return &GetAdvSupportModules(); }
};

// The bare host of the gallery's script: the gallery's own built-ins before
// the game's.
class CBareGalleryHost : public CBareGameHost {
public:
    CBareGalleryHost() { RegisterGalleryModule(); }
    const CModuleMap* GetModuleMap() const override { return &GetGalleryModule(); }
};

// The bare host of the map's script: the map scene's own built-ins (its
// lists, the mix catalogue and recipes) before the game's.
class CBareMapHost : public CBareGameHost {
public:
    CBareMapHost() { RegisterMapModule(); }
    const CModuleMap* GetModuleMap() const override { return &GetMapModule(); }
};

// The temporary copy, removed when the run ends. Its name carries the
// process id, so a copy whose run was killed can be told from one in use.
class CTempCopy {
public:
    CTempCopy() {
        std::random_device random;
        m_path = fs::temp_directory_path() /
                 (kCopyPrefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random()));
    }
    ~CTempCopy() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    CTempCopy(const CTempCopy&) = delete;
    CTempCopy& operator=(const CTempCopy&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Removes the copies of runs that ended without cleaning up (a crash or a
// kill): those whose process no longer exists.
void RemoveStaleCopies() {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    if (ec) return;
    std::vector<fs::path> stale;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kCopyPrefix, 0) != 0) continue;
        const char* first = name.c_str() + std::char_traits<char>::length(kCopyPrefix);
        const char* last = name.c_str() + name.size();
        int processId = 0;
        const auto [end, error] = std::from_chars(first, last, processId);
        if (error != std::errc() || end == last || *end != '-') continue; // not one of ours
        if (!IsProcessAlive(processId)) stale.push_back(it->path());
    }
    for (const fs::path& path : stale) fs::remove_all(path, ec);
}

bool PackCopy(const fs::path& source, const fs::path& copy) {
    std::error_code ec;
    fs::copy(source, copy, fs::copy_options::recursive, ec);
    if (ec) return false;
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(copy, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory()) folders.push_back(it->path());
    }
    if (ec) return false;
    for (const fs::path& folder : folders) {
        std::string error;
        if (!PackFolder(folder.string(), error)) {
            std::fprintf(stderr, "cannot pack %s: %s\n", folder.string().c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

// The share and play variables of "System/Data.def", as the engine reads
// them when its first stage is made.
void LoadDeclarations() {
    const CPath path("System\\Data.def");
    if (ExistsInArchive(path)) LoadPersistentDeclarations(GetPersistentDeclarations(), path);
    GetShareVariables().Reset();
}

// The font table and the text styles, as the engine loads them at start-up:
// "Font.txt" replaces "Font.def" when both are there.
void LoadSystemDefinitions() {
    ClearFontDefinitions();
    for (const char* name : {"System\\Font.def", "System\\Font.txt"})
        if (ExistsInArchive(CPath(name))) LoadFontDefinitions(CPath(name));
    LoadGlobalTextStyles();
    LoadBalloonPaddingFile();
}

// --check, before the run: the file as it lies in FOLDER. Its line ends
// and its encoding are faults; decor targets no Create makes are warnings.
bool CheckFileText(const fs::path& folder, const std::string& script) {
    const fs::path file = folder / script;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s (looked for %s)\n", script.c_str(), file.string().c_str());
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const int line = FindBareLineFeed(text)) {
        std::fprintf(stderr,
                     "%s line %d ends in LF alone: scripts need CR LF line ends, or the rest of a comment "
                     "line swallows the lines after it\n",
                     script.c_str(), line);
        return false;
    }
    if (!CheckScriptEncoding(text, script)) return false;
    (void)CheckDecorTargets(text, script, folder.string());
    return true;
}

// --check, after compiling: a program with no method, function, class or
// variable is a file whose text the tokenizer never reached.
bool CheckDeclared(CScriptProgram& program, const std::string& script) {
    CScriptClass& global = program.GlobalClass();
    if (!global.Methods().empty() || !global.Functions().empty() || !program.ClassTypes().empty() ||
        global.Members().GetMemberCount() != 0 || program.GetStyles())
        return true;
    std::fprintf(stderr, "%s compiles to no declaration at all\n", script.c_str());
    return false;
}

// The method the script stood in when a fault ended it, or nothing.
std::string DescribeMethod(CScriptHostBase& host) {
    const CExecFrame* frame = host.GetExecutionStack().GetCurrent();
    if (!frame) return std::string();
    return frame->GetProgram().GetText() + " " + frame->GetMethod();
}

// A run-time fault that reached the tool: the box the program's last
// handler shows, its cause line naming the operation and its values and
// the statement's file and line (kept while the fault unwound).
void ReportFault(const CException& failure, const std::string& method) {
    std::string name;
    failure.GetName(name);
    // The box keeps the program's form (the fault's name and where it
    // stood); the cause line above it carries the operation and its values.
    std::string text = name.empty() ? std::string("script fault") : name;
    if (!method.empty()) text += " (in " + method + ")";
    SetErrorCause(failure.GetMessage().empty() ? text : failure.GetMessage());
    ShowStopBox("予期せぬエラー", text);
}

int Run(CScriptHostBase& host, const std::string& script, int64_t limitMinutes, bool check) {
    std::string path = script;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    LoadDeclarations();
    LoadSystemDefinitions();
    host.SetScriptPath(CPath(path));
    // A file without "Main" (a library that others include) only compiles.
    host.LoadProgram(CPath(path));
    CScriptProgram* program = host.GetProgramTable().Find(CPath(path));
    if (check) return program && CheckDeclared(*program, script) ? 0 : 2;
    if (!program || !program->GlobalClass().FindMethod("Main")) return 0;
    host.StartMethod(CCommand("Main"));
    const int64_t frames = limitMinutes * 60 * 1000 / kFrameMs;
    for (int64_t frame = 0; frame < frames; ++frame) {
        host.Update(frame == 0 ? 0 : kFrameMs);
        if (host.IsStopped() && !host.GetThreadList().AnyPending()) return 0;
        if (IsQuitRequested()) return 0;
    }
    std::fprintf(stderr,
                 "stopped: the script was still running after %lld min of script time "
                 "(--time-limit MINUTES allows more)\n",
                 static_cast<long long>(limitMinutes));
    return 2;
}

// Runs the script and reports how it ended. Faults that would have reached
// the program's own last handlers show the box those handlers show.
int RunReporting(CBareHost& host, const std::string& script, int64_t limitMinutes, bool check) {
    try {
        return Run(host, script, limitMinutes, check);
    } catch (const CAssertFailed& failure) {
        std::printf("%s\n", failure.what());
        return 1;
    } catch (const CException_Abort&) {
        return 2; // the box is printed already
    } catch (const CException& failure) {
        ReportFault(failure, DescribeMethod(host));
        return 2;
    }
}

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: quenmarch-script [--check [--adv [--dump FILE]]] [--game | --adv-support] [--trace] [--time-limit MINUTES] [--step-limit N]\n"
                 "                        [--stage [--frames N] [--kill-after N | --end-after N] [--kill-timer N:MS]\n"
                 "                        [--keep-user N:FOLDER ...] [--frame-ms MS]\n"
                 "                        [--shot K,...] [--png DIR] [--input FILE] [--call METHOD] [--event SCRIPT[:PAGE]] [--battle SET [--battle-speed N]] [--seed N] [--flow FILE]\n"
                 "                        [--marks FILE] [--profile FILE] [--continue FILE --continue-from N --continue-at TEXT\n"
                 "                        [--continue-clock MS]] [--user FOLDER]]\n"
                 "                        FOLDER SCRIPT\n"
                 "  FOLDER   a data folder (as the game ships it, before packing)\n"
                 "  SCRIPT   a script of it, relative to FOLDER, e.g. Test/Main.txt\n"
                 "  --check        compile only, and report line ends, text that is not CP932, decor\n"
                 "                 targets no Create makes and unknown effect names\n"
                 "  --adv          with --check: SCRIPT is a story script, compiled over FOLDER's story definitions\n"
                 "  --dump FILE    with --check --adv: write every compiled page to FILE\n"
                 "  --game         treat SCRIPT as a game scene (the game's built-ins are known)\n"
                 "  --adv-support  treat SCRIPT as the story stage's support script (the story's message\n"
                 "                 built-ins are known before the game's)\n"
                 "  --trace        with --stage: print the scenes' mode changes, requests, commands to\n"
                 "                 decors and files written\n"
                 "  --time-limit   minutes of script time before a run counts as stuck (1 to %lld, default %lld)\n"
                 "  --step-limit N statements one update (or one function call) may run before the\n"
                 "                 endless-loop box (1 to 100000000, the default)\n"
                 "  --stage        run Main as the first stage, drawing frames headless\n"
                 "  --frames N     frames to run (default 60)\n"
                 "  --kill-after N with --stage: the process kills itself (SIGKILL) after frame N, as a\n"
                 "                 crash would end it: nothing is written at the end (with --continue,\n"
                 "                 a frame of FILE's, shifted as its inputs are)\n"
                 "  --end-after N  the same frame, the run ending there as at its last frame\n"
                 "  --kill-timer N:MS  with --stage: after frame N (counted as --kill-after's) the process\n"
                 "                 kills itself (SIGKILL) MS ms of wall time later, wherever the run then is\n"
                 "                 (a run that reaches its end first waits there for the kill)\n"
                 "  --keep-user N:FOLDER  with --stage --game: after frame N (counted as --kill-after's) the\n"
                 "                 user folder is copied whole to FOLDER, made afresh (the files a kill there\n"
                 "                 would leave); may be given again for other frames\n"
                 "  --frame-ms MS  milliseconds per frame (default 16)\n"
                 "  --shot K,...   print the MD5 of these frames (1-based)\n"
                 "  --png DIR      also write them as DIR/frame-K.png (DIR must exist)\n"
                 "  --input FILE   keys and clicks to post, one \"FRAME kind ...\" a line\n"
                 "  --call METHOD  run METHOD as a plain stage instead of Main as the title\n"
                 "  --event SCRIPT[:PAGE]  with --stage --game: the game scene starts that story event\n"
                 "  --battle-script  SCRIPT is a battle's: it also knows the battle's built-ins (with --game)\n"
                 "  --battle SET   with --stage --game: SCRIPT is the battle script of a battle from SET\n"
                 "  --seed N       with --battle: the battle's seed (default 0); otherwise the number every\n"
                 "                 generator of the play starts from (the process's, and every battle's with what\n"
                 "                 the battle is),\n"
                 "                 and the run ends when the game closes its window\n"
                 "  --marks FILE   with --stage: write every trace line with its frame number to FILE\n"
                 "  --profile FILE with --stage: write the CPU time and the memory (resident, file-backed,\n"
                 "                 heap, the picture and glyph caches) at each checkpoint and at the end to FILE\n"
                 "  --continue FILE --continue-from N --continue-at TEXT  with --stage --trace: once the\n"
                 "                 --input file is played and a trace line holds TEXT, FILE's inputs after its\n"
                 "                 frame N follow, shifted to that line's frame (a play going on after a load)\n"
                 "  --continue-clock MS  with --continue: the clock reads MS from that line on (the saving\n"
                 "                 play's reading at frame N, as --marks wrote it)\n"
                 "  --battle-speed N  with --battle: the player's battle speed, 1 to 10 (default 1)\n"
                 "  --flow FILE    with --stage --game: an episode play scene on FILE is pushed over the\n"
                 "                 title as the gallery's scene replay pushes it\n"
                 "  --user FOLDER  with --stage --game: the user's files (configuration, read text, share\n"
                 "                 data, key map) are read from FOLDER and written back there at the end\n"
                 "  --check --flow FOLDER FILE  compile FILE as an episode flow over FOLDER's story definitions\n"
                 "Exit status: 0 done, 1 a false Assert, 2 an error box, a fault or bad arguments,\n"
                 "3 the folder could not be copied.\n",
                 static_cast<long long>(kMaxLimitMinutes), static_cast<long long>(kDefaultLimitMinutes));
}

// A whole decimal number from `low` to `high`, or false.
bool ParseWhole(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// "K,K,...": frame numbers from 1 on.
bool CheckShots(const std::string& text) {
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        int64_t frame = 0;
        if (end > begin && !ParseWhole(text.substr(begin, end - begin), 1, INT32_MAX, frame)) return false;
        begin = end + 1;
    }
    return true;
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "quenmarch-script: %s\n", text.c_str());
    PrintUsage(stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    int64_t limitMinutes = kDefaultLimitMinutes;
    bool stage = false;
    bool check = false;
    bool adventure = false;
    bool support = false;
    bool battleScript = false;
    std::string dumpFile;
    std::string flow;
    CStageRunOptions options;
    CEventRunOptions eventOptions;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--stage") {
            stage = true;
            continue;
        }
        if (arg == "--check") {
            check = true;
            continue;
        }
        if (arg == "--game") {
            options.game = true;
            continue;
        }
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        if (arg == "--adv") {
            adventure = true;
            continue;
        }
        if (arg == "--battle-script") {
            battleScript = options.game = true;
            continue;
        }
        if (arg == "--adv-support") {
            support = options.game = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (arg != "--time-limit" && arg != "--frames" && arg != "--frame-ms" && arg != "--shot" &&
            arg != "--png" && arg != "--input" && arg != "--call" && arg != "--dump" && arg != "--event" &&
            arg != "--battle" && arg != "--seed" && arg != "--flow" && arg != "--marks" && arg != "--profile" && arg != "--continue" &&
            arg != "--continue-from" && arg != "--continue-at" && arg != "--continue-clock" && arg != "--battle-speed" &&
            arg != "--user" && arg != "--step-limit" && arg != "--kill-after" && arg != "--end-after" &&
            arg != "--keep-user" && arg != "--kill-timer")
            return UsageError("unknown option " + arg);
        if (i + 1 >= argc) return UsageError(arg + " needs a value");
        const std::string value = argv[++i];
        int64_t number = 0;
        if (arg == "--time-limit") {
            if (!ParseWhole(value, 1, kMaxLimitMinutes, limitMinutes))
                return UsageError("--time-limit takes whole minutes from 1 to " + std::to_string(kMaxLimitMinutes) +
                                  ", not " + value);
        } else if (arg == "--step-limit") {
            if (!ParseWhole(value, 1, kInfiniteLoopSteps, number))
                return UsageError("--step-limit takes a whole number from 1 to " + std::to_string(kInfiniteLoopSteps) +
                                  ", not " + value);
            SetInfiniteLoopStepLimit(static_cast<int32_t>(number));
        } else if (arg == "--frames" || arg == "--frame-ms") {
            if (!ParseWhole(value, 0, 1000000, number))
                return UsageError(arg + " takes a whole number from 0 to 1000000, not " + value);
            (arg == "--frames" ? options.frames : options.frameMs) = static_cast<int>(number);
        } else if (arg == "--kill-after" || arg == "--end-after") {
            if (!ParseWhole(value, 1, 1000000, number))
                return UsageError(arg + " takes a frame number from 1 to 1000000, not " + value);
            options.stopAfter = static_cast<int>(number);
            options.stopByKill = arg == "--kill-after";
        } else if (arg == "--kill-timer") {
            const size_t colon = value.find(':');
            int64_t ms = 0;
            if (colon == std::string::npos || !ParseWhole(value.substr(0, colon), 1, 1000000, number) ||
                !ParseWhole(value.substr(colon + 1), 0, 3600000, ms))
                return UsageError("--kill-timer takes a frame number from 1 to 1000000 and milliseconds up to 3600000, "
                                  "as 1976:120, not " + value);
            options.killTimerFrame = static_cast<int>(number);
            options.killTimerMs = static_cast<int>(ms);
        } else if (arg == "--keep-user") {
            const size_t colon = value.find(':');
            std::error_code ec;
            const fs::path kept = colon == std::string::npos ? fs::path() : fs::absolute(value.substr(colon + 1), ec);
            if (colon == std::string::npos || !ParseWhole(value.substr(0, colon), 1, 1000000, number) || ec ||
                colon + 1 == value.size())
                return UsageError("--keep-user takes a frame number from 1 to 1000000 and a folder, as 2040:kept, not " +
                                  value);
            options.keepUser.emplace_back(static_cast<int>(number), kept.string());
        } else if (arg == "--shot") {
            if (!CheckShots(value)) return UsageError("--shot takes frame numbers from 1 on, as 1,60,120, not " + value);
            options.shots = value;
        } else if (arg == "--png") {
            std::error_code ec;
            if (!fs::is_directory(value, ec)) return UsageError("--png names no folder: " + value);
            options.pngDir = value;
        } else if (arg == "--input") {
            std::error_code ec;
            if (!fs::is_regular_file(value, ec)) return UsageError("--input names no file: " + value);
            options.inputFile = value;
        } else if (arg == "--dump") {
            dumpFile = value;
        } else if (arg == "--event") {
            if (!ParseEventOption(value, eventOptions)) return UsageError("--event takes SCRIPT[:PAGE], not " + value);
        } else if (arg == "--user") {
            std::error_code ec;
            const fs::path user = fs::absolute(value, ec);
            if (ec || value.empty()) return UsageError("--user names no folder: " + value);
            options.userFolder = user.string();
        } else if (arg == "--flow") {
            flow = value;
        } else if (arg == "--battle") {
            options.battle = Utf8ToCp932(value);
        } else if (arg == "--seed") {
            if (!ParseWhole(value, 0, UINT32_MAX, number)) return UsageError("--seed takes a whole number, not " + value);
            options.seed = static_cast<uint32_t>(number);
            options.play.seeded = true;
            options.play.seed = options.seed;
        } else if (arg == "--profile") {
            options.play.profileFile = value;
        } else if (arg == "--marks") {
            options.play.marksFile = value;
        } else if (arg == "--continue") {
            std::error_code ec;
            if (!fs::is_regular_file(value, ec)) return UsageError("--continue names no file: " + value);
            options.continueInput = value;
        } else if (arg == "--continue-from") {
            if (!ParseWhole(value, 0, INT32_MAX, number))
                return UsageError("--continue-from takes a frame number, not " + value);
            options.continueFrom = static_cast<int>(number);
        } else if (arg == "--continue-clock") {
            if (!ParseWhole(value, 0, UINT32_MAX, number))
                return UsageError("--continue-clock takes milliseconds, not " + value);
            options.continueClock = number;
        } else if (arg == "--continue-at") {
            options.continueAt = value;
        } else if (arg == "--battle-speed") {
            if (!ParseWhole(value, 1, 10, number)) return UsageError("--battle-speed takes 1 to 10, not " + value);
            options.battleSpeed = static_cast<int>(number);
        } else {
            options.call = value;
        }
    }
    // --check --flow FOLDER FILE: the flow file alone.
    const bool checkFlow = check && !flow.empty();
    if (checkFlow && positional.size() == 1) positional.insert(positional.begin(), flow);
    if (!flow.empty() && !checkFlow && (!stage || !options.game)) return UsageError("--flow goes with --stage --game, or --check");
    if (positional.size() != 2) return UsageError("FOLDER and SCRIPT are needed, and nothing else");
    if (adventure && (!check || stage)) return UsageError("--adv goes with --check (and not --stage)");
    if (!dumpFile.empty() && !adventure) return UsageError("--dump goes with --check --adv");
    if (!eventOptions.story.empty() && (!stage || !options.game)) return UsageError("--event goes with --stage --game");
    if (!options.battle.empty() && (!stage || !options.game)) return UsageError("--battle goes with --stage --game");
    // A battle run's seed is the battle's alone.
    if (!options.battle.empty()) options.play.seeded = false;
    if (!options.continueInput.empty() && (!options.trace || options.continueAt.empty()))
        return UsageError("--continue goes with --trace and --continue-at TEXT");
    if (!options.userFolder.empty() && (!stage || !options.game)) return UsageError("--user goes with --stage --game");
    if (!options.keepUser.empty() && (!stage || !options.game)) return UsageError("--keep-user goes with --stage --game");
    SetHeadless(true);
    InstallErrorCauseReporting();
    std::error_code ec;
    const fs::path folder = fs::absolute(positional[0], ec);
    if (ec || !fs::is_directory(folder)) return UsageError("FOLDER is not a folder: " + positional[0]);
    if (check && !CheckFileText(folder, positional[1])) return 2;
    RemoveStaleCopies();
    try {
        CTempCopy copy;
        if (!PackCopy(folder, copy.Path())) {
            std::fprintf(stderr, "cannot copy %s to a temporary folder\n", positional[0].c_str());
            return 3;
        }
        SetBaseFolder(NativeTextToEngine(copy.Path().string()) + "\\");
        // Headless boxes are printed on standard error; questions (the
        // diagnosis tool, the reset offers) are declined.
        SetMessageBoxResponder([](const CMessageBoxRequest& request) {
            const bool question =
                request.style == MessageBoxStyle::kYesNoError || request.style == MessageBoxStyle::kYesNoWarning;
            return static_cast<int>(question ? kAnswerNo : kAnswerOk);
        });
        // Pictures asked for with a tint are painted as in the program.
        InstallImageTintPainter();
        // Shakes and random wipes repeat run after run, so frames can be
        // compared with golden files.
        SeedProcessRand(1);
        // Balloons without a seed take the same one run after run.
        SetBalloonSeedSource([] { return int32_t(0); });
        InstallStageSubsystem();
        InstallWidgetDialogs();
        // The title's "ExecuteScript" plays a movie scene, as in the program.
        InstallGameScenes();
        InstallGalleryScenes();
        InstallGameCommands();
        // Story events the scenes start compile as in the program.
        InstallAdvCompiler();
        CPrintingSink sink;
        SetDiagnosticSink(&sink);
        if (options.game || adventure) RegisterGameModule();
        if (battleScript) RegisterBattleBuiltins();
        if (adventure) {
            CBareGameHost game;
            return CheckAdventureScript(positional[1], dumpFile, game);
        }
        if (checkFlow) {
            RegisterGameModule();
            CBareGameHost game;
            return CheckFlowScript(positional[1], game);
        }
        if (!stage) {
            CBareHost bare;
            CBareGameHost game;
            CBareSupportHost supportHost;
            CBareGalleryHost galleryHost;
            CBareMapHost mapHost;
            CBareBattleHost battle;
            std::string name = positional[1];
            for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool gallery = options.game && name == "zelsysmain/script/gallery.txt";
            const bool map = options.game && name == "zelsysgame/script/map.txt";
            if (check && options.game && !gallery && !support && HasStoryIndex()) {
                // Its creates and sound loads are checked against the story's
                // classes and ids.
                SetCommandExtensionResolver(ResolveCheckedGameCommands);
                try {
                    LoadStoryDefinitions(battleScript ? static_cast<CScriptHost&>(battle) : game);
                } catch (const CException_Abort&) {
                    return 2; // the box is printed already
                }
            }
            CBareHost& host = support        ? static_cast<CBareHost&>(supportHost)
                              : gallery      ? static_cast<CBareHost&>(galleryHost)
                              : map          ? static_cast<CBareHost&>(mapHost)
                              : battleScript ? static_cast<CBareHost&>(battle)
                              : options.game ? static_cast<CBareHost&>(game)
                                             : static_cast<CBareHost&>(bare);
            return RunReporting(host, positional[1], limitMinutes, check);
        }
        std::string path = positional[1];
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        try {
            LoadDeclarations();
            LoadSystemDefinitions();
            eventOptions.scene = path;
            eventOptions.trace = options.trace;
            InstallEventRun(eventOptions);
            if (!flow.empty()) InstallFlowRun(flow);
            // The gallery replays episode flows in the program; a game run
            // here does too, so a whole play reaches them.
            else if (options.game) InstallEpisodeFlows();
            return RunStage(path, options);
        } catch (const CAssertFailed& failure) {
            std::printf("%s\n", failure.what());
            return 1;
        } catch (const CException_Abort&) {
            return 2; // the box is printed already
        } catch (const CException& failure) {
            ReportFault(failure, std::string());
            return 2;
        }
    } catch (const std::bad_alloc&) {
        ShowStopBox("メモリエラー", "メモリの確保に失敗しました。");
        return 2;
    } catch (const std::exception& failure) {
        SetErrorCause(Utf8ToCp932(failure.what()));
        ShowStopBox("予期せぬエラー", Utf8ToCp932(failure.what()));
        return 2;
    }
}

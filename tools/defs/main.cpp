// quenmarch-defs [--check | --dump | --list TABLE | --page FILE] FOLDER
//   Loads the story registry ("FilePath.txt" with the scopes, voices and
//   the adventure tables) and the resource classes, then the definition
//   files of the data folder FOLDER ("ZELGame/Define", and
//   "ZELTolvane/Define" when present) as the game does; conditions compile
//   against the game's progress built-ins, declared.
//   --check (the default) loads them and builds, as a battle would, every
//   battle state, AI, tech evaluation and ability effect, then asks of each
//   mission whether a play can take it; --dump prints the
//   story tables, then every definition table in id order; --list TABLE
//   prints one table; --page FILE writes the roster
//   listing as a script include (CP932, CR LF) to FILE.
// Listings are printed as UTF-8. A fault prints its box on standard error.
// Exit status: 0 loaded; 2 an error box, or arguments it cannot use (the
// usage error every tool here gives); 3 an output file that cannot be
// written; 4 a mission no play can take (each named on standard error).
#include "MissionCheck.h"

#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "game/battle/BattleDefinitionCheck.h"
#include "game/battle/scene/BattleModule.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/definitions/StoryDump.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionDump.h"
#include "game/defs/DefinitionReader.h"
#include "game/defs/ProgressDeclarations.h"
#include "game/defs/RosterPage.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "script/compiler/ScriptCompiler.h"
#include "stage/StageSubsystem.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: quenmarch-defs [--check | --dump | --list TABLE | --page FILE] FOLDER\n");
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "quenmarch-defs: %s\n", text.c_str());
    PrintUsage(stderr);
    return 2;
}

void PrintUtf8(const std::string& cp932) {
    const std::string text = Cp932ToUtf8(cp932);
    std::fwrite(text.data(), 1, text.size(), stdout);
}
} // namespace

int main(int argc, char** argv) {
    std::string mode = "--check";
    std::string argument;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--check" || arg == "--dump") {
            mode = arg;
        } else if (arg == "--list" || arg == "--page") {
            if (i + 1 >= argc) return UsageError(arg + " needs a value");
            mode = arg;
            argument = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) return UsageError("one FOLDER is needed, and nothing else");
    SetHeadless(true);
    std::error_code ec;
    // "DATA/" names the same folder as "DATA"; without the trailing
    // separator the base folder would end in two.
    fs::path folder = fs::absolute(positional[0], ec).lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path()) folder = folder.parent_path();
    if (ec || !fs::is_directory(folder)) return UsageError("FOLDER is not a folder: " + positional[0]);
    SetBaseFolder(NativeTextToEngine(folder.string()) + "\\");
    // Boxes are printed on standard error; the diagnosis tool is declined.
    SetMessageBoxResponder([](const CMessageBoxRequest& request) {
        const bool question =
            request.style == MessageBoxStyle::kYesNoError || request.style == MessageBoxStyle::kYesNoWarning;
        return static_cast<int>(question ? kAnswerNo : kAnswerOk);
    });
    // Each box's cause line follows it on standard error.
    InstallErrorCauseReporting();
    // Keys the game would ignore are mostly slips of the pen: the check
    // names each on standard error without failing.
    if (mode == "--check") {
        SetUnreadKeyReport([](const std::string& text) {
            const std::string line = "[unread key] " + Cp932ToUtf8(text) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        });
    }
    InstallScriptCompiler();
    // The class blocks of the resource class files compile with the
    // engine's commands and the game's.
    InstallStageSubsystem();
    InstallGameCommands();
    CFilePathRegistry story;
    SetFilePathRegistry(&story);
    CDefinitionDatabase& database = story.definitions;
    CResourceClassRegistry& classes = GetResourceClassRegistry();
    // No game scene runs here: the episode's conditions are checked against
    // the declarations of the progress built-ins they call.
    CProgressDeclarations progress;
    try {
        LoadFilePathRegistry(story, nullptr, nullptr);
        // Voice sets of the definition files name the story's voice units.
        SetVoiceUnitTable(&story.voices);
        // The conditions chosen during battles call the battle built-ins.
        InstallBattleFunctionSource();
        const CFileDefinitions& rows = story.files;
        classes.LoadAll(rows.Get(CFileDefinitions::kResourceBack), rows.Get(CFileDefinitions::kResourceChar),
                        rows.Get(CFileDefinitions::kResourceFace), rows.Get(CFileDefinitions::kResourceSprite), nullptr);
        (void)database.LoadAll(0, &progress, nullptr);
        if (mode == "--check") CheckBattleDefinitions(database);
    } catch (const CException_Abort&) {
        return 2;
    } catch (const std::bad_alloc&) {
        (void)ShowPlatformMessageBox("メモリエラー", "メモリの確保に失敗しました。", MessageBoxStyle::kOkStop);
        return 2;
    }
    // Missions that load but that no play can take fail the check; missions
    // that show nothing are named without failing it.
    if (mode == "--check") {
        const CMissionFindings findings = CheckMissions(database, folder);
        for (const std::string& note : findings.notes) {
            const std::string line = "[mission note] " + Cp932ToUtf8(note) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        for (const std::string& fault : findings.faults) {
            const std::string line = "[mission] " + Cp932ToUtf8(fault) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        if (!findings.faults.empty()) return 4;
    }
    if (mode == "--dump") {
        PrintUtf8(DumpStory(story, classes));
        PrintUtf8(DumpDefinitions(database));
    } else if (mode == "--list") {
        std::string text;
        if (!DumpTable(database, Utf8ToCp932(argument), text)) {
            std::string tables;
            for (const std::string& name : GetDumpTableNames()) tables += (tables.empty() ? "" : ", ") + Cp932ToUtf8(name);
            return UsageError("unknown table " + argument + "; the tables are " + tables);
        }
        PrintUtf8(text);
    } else if (mode == "--page") {
        const std::string page = MakeRosterPage(database);
        std::ofstream out(argument, std::ios::binary);
        if (!out || !out.write(page.data(), static_cast<std::streamsize>(page.size()))) {
            std::fprintf(stderr, "cannot write %s\n", argument.c_str());
            return 3;
        }
    }
    return 0;
}

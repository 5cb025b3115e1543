// Any episode file is read or ends in an error box; nothing else may happen.
// A small world is in the database first (spots with and without a city, a
// unit, a country, a battle set, a mission kind) so that items can succeed,
// and conditions compile against the declared progress built-ins.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/ProgressDeclarations.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;

fs::path g_folder;

template <class Table>
auto& Add(Table& table, const std::string& id) {
    auto& record = table[id];
    record = std::make_unique<typename Table::mapped_type::element_type>();
    record->id = id;
    return *record;
}

void AddWorld(CDefinitionDatabase& database) {
    Add(database.spots, "s").name = "S";
    Add(database.spots, "c").city = "c";
    Add(database.cities, "c").spot = "c";
    Add(database.units, "u");
    Add(database.countries, "k");
    Add(database.battleSets, "b");
    Add(database.missionKinds, "q").type = 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxesQuiet(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        g_folder = fs::temp_directory_path() / ("qm-fuzz-episode-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(g_folder);
        SetBaseFolder(NativeTextToEngine(g_folder.string()) + "\\");
        InstallScriptCompiler();
        return true;
    }();
    (void)ready;
    std::ofstream(g_folder / "Episode.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CDefinitionDatabase database;
    AddWorld(database);
    CProgressDeclarations progress;
    DefinitionLoadContext context;
    context.database = &database;
    context.sceneFunctions = &progress;
    try {
        ReadEpisodeFile(database, CPath("Episode.txt"), context);
    } catch (const CException_Abort&) {
    }
    return 0;
}

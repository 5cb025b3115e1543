// Any story definition file is read or ends in an error box; nothing else
// may happen. The first byte picks the reader (voices, scopes, the table
// rows, the galleries, the resource classes); the rest is the file.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"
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

// Set once by the setup lambda below; each input then overwrites the same Story.txt in it.
fs::path g_folder;

// Each branch fills a fresh local object, so no definitions carry over from one input to the next
// through it.
void ReadStoryFile(uint8_t reader, const CPath& path) {
    using Parser = CResourceClassRegistry::EParser;
    constexpr DefinitionRowReader kRows[] = {ReadStyleRow, ReadSERow, ReadBGMRow, ReadCharacterRow,
                                             ReadMessageWindowRow, ReadEpisodeRow};
    constexpr GalleryRowReader kGalleries[] = {ReadGraphicsGalleryRow, ReadMusicGalleryRow, ReadSceneGalleryRow,
                                               ReadTrophyGalleryRow, ReadItemMixGalleryRow};
    constexpr Parser kParsers[] = {Parser::kBack, Parser::kSprite, Parser::kChar, Parser::kFace};
    // 17 is 1 + 1 + 6 + 5 + 4: voices, scopes, then the three arrays. Byte 40 gives 6, so
    // kRows[4], ReadMessageWindowRow; byte 200 gives 13, so kParsers[0], kBack. A reader added to
    // an array must also move this count, the later bounds and the offsets subtracted below, or an
    // index runs past its array.
    const int pick = reader % 17;
    if (pick == 0) {
        CVoiceDefinitions voices;
        voices.Load(path);
    } else if (pick == 1) {
        CFilePathRegistry registry;
        LoadVariableScopes(registry, path);
    } else if (pick < 8) {
        CAdvDefinitions adventure;
        ReadDefinitionTable(path, adventure, kRows[pick - 2]);
    } else if (pick < 13) {
        CGalleryDefinitions gallery;
        ReadGalleryFile(path, kGalleries[pick - 8], gallery);
    } else {
        CResourceClassRegistry classes;
        classes.LoadFile(path, kParsers[pick - 13], nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxesQuiet(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        // Two random numbers in the name keep fuzzing processes that run side by side from
        // overwriting each other's file.
        g_folder = fs::temp_directory_path() / ("qm-fuzz-story-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(g_folder);
        SetBaseFolder(NativeTextToEngine(g_folder.string()) + "\\");
        InstallScriptCompiler();
        return true;
    }();
    (void)ready;
    // Without a first byte there is no reader to pick, and size - 1 below would wrap around.
    if (size == 0) return 0;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the reader opens it. A one-byte input leaves an empty file.
    std::ofstream(g_folder / "Story.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    try {
        ReadStoryFile(data[0], CPath("Story.txt"));
    } catch (const CException&) {
        // A refused file: its box has been answered.
    }
    return 0;
}

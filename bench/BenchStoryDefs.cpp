// Loading generated story definitions beside toml++ reading the same
// records. BM_LoadStory/ours: the file index, the scopes, N/2 voice units,
// chained styles, N characters, 2N background classes and N conditional
// gallery pictures, loaded as the first game scene loads them (every
// reference and file checked, every condition compiled and run once);
// /toml: the same records as TOML, parsed and copied into plain records.
// The argument is N; the ratio of the two, and of 10N to N, is what matters.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/NativePath.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/defs/DefinitionPaths.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "script/compiler/ScriptCompiler.h"

#include <benchmark/benchmark.h>
#include <toml++/toml.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The literals are CP932 already: the definition files take them as they
// are, the TOML file gets UTF-8.
void WriteStoryFile(const fs::path& path, const std::string& cp932) {
    // Creates the missing parents first, so a file may name folders that do not exist yet. Binary
    // mode keeps each "\r\n" as written on every platform. The stream is a temporary that closes
    // at the end of its statement, so the file is complete before the next step runs.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << cp932;
}

std::string Number(int value) { return std::to_string(value); }

class CStoryFolder {
public:
    explicit CStoryFolder(int count) {
        std::random_device random;
        // The random number keeps runs of the program apart, and the count keeps the folders for
        // 2000 and 20000 apart within one run.
        m_root = fs::temp_directory_path() / ("qm-bench-story-" + std::to_string(random()) + "-" + Number(count));
        const fs::path define = m_root / "ZELEvent" / "Define";
        WriteStoryFile(m_root / "p.png", "");
        WriteStoryFile(m_root / "s.wav", "");
        // The file receives "..\\..", with the backslash escaped as the definition text needs. Two
        // levels up from ZELEvent/Define is m_root, where p.png and s.wav were written.
        const std::string base = "#base_path \"..\\\\..\"\r\n";
        std::string index;
        for (const char* row : {"ResourceBack", "ResourceChar", "ResourceSprite", "ResourceFace", "ResourceBGM",
                                "ResourceSE", "Data", "Voice", "Char", "Style", "Window", "Episode", "GalleryGraphics",
                                "GalleryMusic", "GalleryScene", "GalleryTrophy", "GalleryItemMix"}) {
            // Each row name has a file of the same name written below, some of them empty: the row
            // "Voice" goes with Voice.txt. A row added here needs its file too.
            index += std::string("\"") + row + "\", \"[ID].txt\"\r\n";
        }
        WriteStoryFile(define / "FilePath.txt", index);
        WriteStoryFile(define / "Data.txt", "share int $Seen = 0;\r\n");
        for (const char* empty : {"ResourceChar.txt", "ResourceSprite.txt", "ResourceFace.txt", "GalleryMusic.txt",
                                  "GalleryScene.txt", "GalleryTrophy.txt", "GalleryItemMix.txt"}) {
            WriteStoryFile(define / empty, "");
        }
        WriteStoryFile(define / "ResourceBGM.txt", base + "bgm id = \"M\", 曲 = \"s.wav\"\r\n");
        WriteStoryFile(define / "ResourceSE.txt", base + "se id = \"S\", 音 = \"s.wav\"\r\n");
        WriteStoryFile(define / "Window.txt", base + "window id = \"Default\", 画像 = \"p.png\"\r\n");
        WriteStoryFile(define / "Episode.txt", "char id = \"E\", シンボル = \"Common\", データロゴ = \"E\", ログロゴ = \"E\"\r\n");

        std::string toml;
        // For N = 2000 this gives 1000 units, 200 styles, 2000 characters, 4000 classes and 2000
        // pictures. The count must be 30 or more: the characters name styles S0 to S2, so styles
        // has to reach 3, and i % units needs at least one unit.
        const int units = count / 2, styles = count / 10, characters = count, classes = 2 * count, pictures = count;
        std::string voice = base + "group {\r\n\"Male\", \"s.wav\"\r\n}\r\nunit {\r\n";
        for (int i = 0; i < units; ++i) {
            const std::string id = "u" + Number(i);
            // Volumes run from 50% to 99% and then repeat. Every third unit, from u0 on, carries a
            // condition in quotes where the others have a bare true.
            voice += "\"" + id + "\", \"Male\", " + Number(50 + i % 50) + "%, \"声" + Number(i) + "\", \"p.png\", \"s.wav\", " +
                     (i % 3 ? "true" : "\"IsUseGraphics(\\\"B1\\\")\"") + "\r\n";
            // The same record for the TOML side. The volume loses its percent sign to become an
            // integer, and visible is a string in every unit, whether it holds true or a
            // condition.
            toml += "[[unit]]\nid = \"" + id + "\"\ngroup = \"Male\"\nvolume = " + Number(50 + i % 50) + "\nname = \"声" +
                    Number(i) + "\"\nplate = \"p.png\"\nsample = \"s.wav\"\nvisible = \"" +
                    (i % 3 ? "true" : "IsUseGraphics(\\\"B1\\\")") + "\"\n";
        }
        WriteStoryFile(define / "Voice.txt", voice + "}\r\n");
        // Chains of ten: each style builds on the one above it.
        std::string style;
        for (int i = 0; i < styles; ++i) {
            // S0 has no base, S1 builds on S0 and so on up to S9; S10 has none again and starts
            // the next chain. An empty base leaves the attribute out of the definition file, but
            // is written as an empty string in TOML.
            const std::string id = "S" + Number(i), based = i % 10 ? "S" + Number(i - 1) : std::string();
            // Style S25, for example, gets "size=21 color=RGB(25,40,80) speed=75".
            const std::string format = "size=" + Number(16 + i % 20) + " color=RGB(" + Number(i % 256) + ",40,80) speed=" +
                                       Number(50 + i % 100);
            style += "style id = \"" + id + "\"" + (based.empty() ? "" : ", 基底 = \"" + based + "\"") + ", 書式 = \"" +
                     format + "\"\r\n";
            toml += "[[style]]\nid = \"" + id + "\"\nbase = \"" + based + "\"\nformat = \"" + format + "\"\n";
        }
        WriteStoryFile(define / "Style.txt", style);
        // These four values are stated once for all characters. TOML has no such defaults, so the
        // loop below repeats them in every [[char]] record to keep the content equal.
        std::string chars =
            "#base_instruction char メッセージ = \"S0\", テキスト = \"S1\", 吹き出し = \"S2\", 吹き出し形状 = \"Ellipse\"\r\n";
        for (int i = 0; i < characters; ++i) {
            // The units are shared: with N = 2000, c0 and c1000 both name u0.
            const std::string id = "c" + Number(i), unit = "u" + Number(i % units);
            chars += "char id = \"" + id + "\", 分類 = \"" + unit + "\", メッセージ名 = \"[ID]\", ログ名 = \"[ID]\"\r\n";
            toml += "[[char]]\nid = \"" + id + "\"\nunit = \"" + unit + "\"\nmessage = \"S0\"\ntext = \"S1\"\nballoon = \"S2\"\n"
                    "shape = \"Ellipse\"\nplate = \"" + id + "\"\nlog = \"" + id + "\"\n";
        }
        WriteStoryFile(define / "Char.txt", chars);
        std::string back = base;
        for (int i = 0; i < classes; ++i) {
            const std::string id = "B" + Number(i);
            back += "image id = \"" + id + "\", image = \"p.png\", ox = \"Center\", oy = \"Middle\"\r\n";
            toml += "[[back]]\nid = \"" + id + "\"\nimage = \"p.png\"\nox = \"Center\"\noy = \"Middle\"\n";
        }
        WriteStoryFile(define / "ResourceBack.txt", back);
        std::string gallery = base;
        for (int i = 0; i < pictures; ++i) {
            // Picture 7 gets 0 < 2 || "7" != "x". The right half compares digits with a letter, so
            // it holds even where the left half fails, as for picture 0 with 0 < 0. The number
            // also makes each condition's text different from the others. The escaped quotes suit
            // both files.
            const std::string condition = Number(i % 7) + " < " + Number(i % 5) + " || \\\"" + Number(i) + "\\\" != \\\"x\\\"";
            gallery += "\"p.png\", \"{ " + condition + " : B" + Number(i % classes) + " }, 'p.png'\"\r\n";
            toml += "[[picture]]\nthumbnail = \"p.png\"\ncondition = \"" + condition + "\"\nclass = \"B" +
                    Number(i % classes) + "\"\nfile = \"p.png\"\n";
        }
        WriteStoryFile(define / "GalleryGraphics.txt", gallery);
        // The whole buffer is converted in one go, so everything appended to toml above has to be
        // CP932, never UTF-8.
        std::ofstream(m_root / "story.toml", std::ios::binary) << Cp932ToUtf8(toml);
    }
    ~CStoryFolder() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the program.
        fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

CStoryFolder& StoryFolderFor(int count) {
    // A folder is built on the first request for its count and then shared by both benchmarks, so
    // they read the same records. The map lives until the program exits, which keeps the returned
    // references valid and removes the folders at the end.
    static std::map<int, std::unique_ptr<CStoryFolder>> folders;
    auto& folder = folders[count];
    if (!folder) folder = std::make_unique<CStoryFolder>(count);
    return *folder;
}

// One load as the first game scene's: registry, classes, galleries.
size_t LoadStory() {
    CFilePathRegistry registry;
    // The order matters: the registry supplies the rows the classes are loaded from, and the
    // galleries take both the registry and the loaded classes. All of it is local, so each call
    // starts from empty containers.
    LoadFilePathRegistry(registry, nullptr, nullptr);
    CResourceClassRegistry classes;
    const CFileDefinitions& rows = registry.files;
    classes.LoadAll(rows.Get(CFileDefinitions::kResourceBack), rows.Get(CFileDefinitions::kResourceChar),
                    rows.Get(CFileDefinitions::kResourceFace), rows.Get(CFileDefinitions::kResourceSprite), nullptr);
    LoadGalleryDefinitions(registry, &classes, nullptr, nullptr);
    return registry.gallery.graphics.size() + classes.BackClasses().size();
}

void BM_LoadStory_ours(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static makes the setup run only once.
    static const bool ready = [] {
        SetHeadless(true);
        InstallScriptCompiler();
        return true;
    }();
    (void)ready;
    const CStoryFolder& folder = StoryFolderFor(static_cast<int>(state.range(0)));
    // The base folder is shared state and each argument has its own folder, so it is set again on
    // every entry. The path cache is cleared after it, so that no path found under the previous
    // folder is reused. This happens once per entry, not once per timed load.
    SetBaseFolder(NativeTextToEngine(folder.Root().string()) + "\\");
    ClearDefinitionPathCache();
    try {
        (void)LoadStory(); // untimed: the first load touches fresh memory and the file cache
    } catch (const CException_Abort&) {
        state.SkipWithError("the generated story does not load");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(LoadStory());
    // Items are counted in N, not in records. N = 2000 stands for 9200 records, and the TOML side
    // counts the same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct CPlainStyle {
    std::string id, base, format;
};
struct CPlainCharacter {
    std::string id, unit, message, text, balloon, shape, plate, log;
};
struct CPlainClass {
    std::string id, image, ox, oy;
};
// The member order has to match the braces in LoadStoryToml, which give the six strings first and
// the volume last.
struct CPlainUnitVoice {
    std::string id, group, name, plate, sample, visible;
    int64_t volume = 0;
};
struct CPlainPicture {
    std::string thumbnail, condition, id, file;
};

// A missing key gives an empty string, not an error.
std::string Text(const toml::table& entry, const char* key) { return entry[key].value_or(std::string()); }

size_t LoadStoryToml(const std::string& path) {
    const toml::table table = toml::parse_file(path);
    std::map<std::string, CPlainStyle> styles;
    std::map<std::string, CPlainCharacter> characters;
    std::map<std::string, CPlainClass> classes;
    std::map<std::string, CPlainUnitVoice> units;
    std::vector<CPlainPicture> pictures;
    auto each = [&](const char* name, const auto& read) {
        // A name that is absent or not an array is skipped. The elements are tables because the
        // file writes every list as [[name]] entries.
        if (const toml::array* list = table[name].as_array())
            for (const toml::node& node : *list) read(*node.as_table());
    };
    each("unit", [&](const toml::table& e) {
        CPlainUnitVoice u{Text(e, "id"), Text(e, "group"), Text(e, "name"), Text(e, "plate"), Text(e, "sample"),
                          Text(e, "visible"), e["volume"].value_or(int64_t{0})};
        // The key is copied from u.id before u is moved into the value. A repeated id would keep
        // the first record.
        units.emplace(u.id, std::move(u));
    });
    each("style", [&](const toml::table& e) {
        CPlainStyle s{Text(e, "id"), Text(e, "base"), Text(e, "format")};
        styles.emplace(s.id, std::move(s));
    });
    each("char", [&](const toml::table& e) {
        CPlainCharacter c{Text(e, "id"),      Text(e, "unit"),  Text(e, "message"), Text(e, "text"),
                          Text(e, "balloon"), Text(e, "shape"), Text(e, "plate"),   Text(e, "log")};
        characters.emplace(c.id, std::move(c));
    });
    each("back", [&](const toml::table& e) {
        CPlainClass c{Text(e, "id"), Text(e, "image"), Text(e, "ox"), Text(e, "oy")};
        classes.emplace(c.id, std::move(c));
    });
    each("picture", [&](const toml::table& e) {
        pictures.push_back({Text(e, "thumbnail"), Text(e, "condition"), Text(e, "class"), Text(e, "file")});
    });
    // For N = 2000 this is 2000 + 4000 = 6000. Returning a sum gives DoNotOptimize a result that
    // depends on the parsed data.
    return pictures.size() + classes.size();
}

void BM_LoadStory_toml(benchmark::State& state) {
    const CStoryFolder& folder = StoryFolderFor(static_cast<int>(state.range(0)));
    const std::string path = (folder.Root() / "story.toml").string();
    (void)LoadStoryToml(path); // untimed, as ours
    for (auto _ : state) benchmark::DoNotOptimize(LoadStoryToml(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The two arguments differ by a factor of ten, so a load that grows linearly shows about ten times
// the time.
BENCHMARK(BM_LoadStory_ours)->Name("BM_LoadStory/ours")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStory_toml)->Name("BM_LoadStory/toml")->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
} // namespace

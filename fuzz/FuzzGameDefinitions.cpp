// Any definition file is read or ends in an error box; nothing else may
// happen. The first byte picks the reader; the rest is the file, read with
// a small world (a skill, an attribute, a state, a tech, an item, a country)
// already in the database so that references can succeed.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/NativePath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "platform/PlatformMessageBox.h"
#include "script/compiler/ScriptCompiler.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {
namespace fs = std::filesystem;

// Writes each input, less its first byte, to f.txt and gives it to one of the definition readers,
// or hands the text straight to a list parser. Every non-empty input starts from a new database
// that LoadWorld fills from three files of its own, so entries of one input do not reach the next.
// The folder and the empty file p in it are made once, by the first call.
fs::path g_folder;

void Write(const std::string& name, const std::string& text) {
    std::ofstream(g_folder / name, std::ios::binary) << text;
}

// Offers an entry to the handlers in table order and stops at the first that returns nonzero. The
// 0 at the end tells the caller that no handler took it. ReadDefinitionFile takes this function as
// its callback, so one file can mix these entry kinds.
int ReadAny(CDefinitionDatabase& d, CCommand& e, const std::string& b, DefinitionLoadContext& c, CTextLexer& t,
            const CDefaultsTable& f) {
    using Handler = int (*)(CDefinitionDatabase&, CCommand&, const std::string&, DefinitionLoadContext&, CTextLexer&,
                            const CDefaultsTable&);
    static const Handler handlers[] = {OnSkillEntry,   OnAttributeEntry, OnBattleStateEntry, OnTechKindEntry,
                                       OnItemEntry,    OnItemMixEntry,   OnBattleKindEntry,  OnBattleBackEntry,
                                       OnBattlePanelEntry, OnBattleAIEntry, OnCountryEntry, OnBattleFieldEntry,
                                       OnUnitEntry,    OnTeamEntry};
    for (Handler handler : handlers) {
        if (handler(d, e, b, c, t, f)) return 1;
    }
    return 0;
}

// The order counts: w.txt defines attribute a and tech kind k, then the table gets one cell, 100%,
// for that one attribute, and the tech in x.txt names k as its 種類. Pictures and music point to p,
// so they find a file.
void LoadWorld(CDefinitionDatabase& database, DefinitionLoadContext& context) {
    Write("w.txt", "skill id=\"s\",名前=\"s\",画像=\"p\",アイコン=\"p\"\r\n"
                   "attribute id=\"a\",種類=\"Both\",名前=\"a\",リスト=\"p\",ピース=\"p\",ピース名前=\"p\",詳細=\"p\"\r\n"
                   "state id=\"壁\",種別=\"k\",アイコン=\"p\"\r\nstate id=\"的\",種別=\"k\",アイコン=\"p\"\r\n"
                   "tech_kind id=\"k\",系統=\"その他\",アイコン=\"p\"\r\nitem id=\"i\",名前=\"i\",アイコン=\"p\",画像=\"p\","
                   "中画像=\"p\",大画像=\"p\",シルエット=\"p\"\r\nbattle_kind id=\"b\",準備曲=\"p\",交戦曲=\"p\"\r\n"
                   "battle_back id=\"b\"\r\npanel id=\"草\"\r\nobject id=\"岩\"\r\nbattle_AI id=\"ai\",思考=@T()\r\n"
                   "country id=\"c\",名前=\"c\",旗_詳細=\"p\",旗_地図=\"p\",旗_ミニ地図=\"p\",旗_スポット=\"p\",旗_戦闘=\"p\","
                   "旗_行動順=\"p\",旗_リスト=\"p\",旗_国ターン=\"p\",国ターン演出=@T(),戦闘=\"b\"\r\n");
    Write("t.txt", "100%\r\n");
    Write("x.txt", "tech id=\"t\",名前=\"t\",種類=\"k\",効果=@Move(),演出=\"\",選択範囲=\"All\",効果範囲=\"All\",効果対象=\"All\"\r\n"
                   "●\r\n\\\r\n●\r\n\\\r\n");
    ReadDefinitionFile(database, CPath("w.txt"), context, ReadAny);
    ReadAttributeTable(database, CPath("t.txt"), context);
    ReadTechFile(database, CPath("x.txt"), context);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxesQuiet(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        std::random_device random;
        g_folder = fs::temp_directory_path() / ("qm-fuzz-defs-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(g_folder);
        Write("p", "");
        SetBaseFolder(NativeTextToEngine(g_folder.string()) + "\\");
        InstallScriptCompiler();
        return true;
    }();
    (void)ready;
    // Without this, data[0] would be read past the end and size - 1 would wrap to a huge length.
    if (size == 0) return 0;
    CDefinitionDatabase database;
    DefinitionLoadContext context;
    context.database = &database;
    try {
        LoadWorld(database, context);
        Write("f.txt", std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        // The low two bits pick the reader, so bits 0x10 and 0x20 are free to steer the default
        // case: 0x13 parses a skill level list, 0x03 clear actions with a last argument of 0, and
        // 0x23 clear actions with it set. With 0x33 the 0x10 test wins.
        switch (data[0] % 4) {
        case 0: ReadDefinitionFile(database, CPath("f.txt"), context, ReadAny); break;
        case 1: ReadTechFile(database, CPath("f.txt"), context); break;
        case 2: ReadAbilityFile(database, CPath("f.txt"), context); break;
        default: {
            const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
            std::map<std::string, int32_t> levels;
            CClearActionTable groups;
            if (data[0] & 0x10) ParseSkillLevelList(database, text, levels);
            else ParseClearActions(database, text, groups, data[0] & 0x20);
            break;
        }
        }
    } catch (const CException&) {
        // A refused file: its box has been answered.
    }
    return 0;
}

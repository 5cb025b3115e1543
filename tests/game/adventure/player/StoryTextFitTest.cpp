// Every text the sample's stories show fits where it is shown: each story
// file is compiled by the story compiler, each of its messages is played by
// the message executor into the sample's own message window (with the
// hero's name at its longest), and each choice is built by the sample's own
// choice class; the laid-out lines must stay inside the window's text box,
// the choice's single line and the name plate's room. Planted texts that do
// not fit show the check reports them.
#include "SampleStoryFixture.h"

#include "decor/DecorTypes.h"
#include "game/adventure/player/AdvChoiceExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "game/campaign/PlayerName.h"
#include "platform/PlatformText.h"
#include "script/runtime/CScriptProgram.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"
#include "text/decor/CDecorText.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CControl.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The room the sample's story stage gives its texts: the message window's
// text box, the name plate from its left edge to the window's right edge,
// and a choice's one line on its bar.
constexpr int32_t kMessageWidth = 980;
constexpr int32_t kMessageHeight = 130;
constexpr int32_t kPlateWidth = 1240 - 220;
constexpr int32_t kChoiceWidth = 560;
constexpr int32_t kChoiceLines = 1;

// The widest name the hero may be given: eight double-byte characters.
const std::string kLongestName = "鬱鬱鬱鬱鬱鬱鬱鬱";

// What a laid-out text takes: its widest line, its lines, how many of them
// lie inside the box.
struct CTextExtent {
    int32_t width = 0;
    int32_t lines = 0;
    int32_t linesInside = 0;
};

CTextExtent MeasureDynamic(const CDecorDynamicText& text, int32_t height) {
    CTextExtent extent;
    for (const CFlowLine& line : text.GetLines()) {
        if (line.items == 0 && line.box.IsEmpty()) continue;
        extent.width = std::max(extent.width, line.box.right);
        ++extent.lines;
        if (height <= 0 || line.box.bottom <= height) ++extent.linesInside;
    }
    return extent;
}

CTextExtent MeasureStatic(const CDecorText& text) {
    CTextExtent extent;
    for (const CTextLine& line : text.GetLines()) {
        if (line.items == 0) continue;
        extent.width = std::max(extent.width, line.startX + line.lengthX);
        ++extent.lines;
    }
    extent.linesInside = extent.lines;
    return extent;
}

// "FILE LINE: text overflows (N px > W px / N lines > L)" when the extent
// leaves the room, else empty.
std::string Overflow(const std::string& where, const CTextExtent& extent, int32_t width, int32_t maxLines) {
    const bool wide = extent.width > width;
    const bool tall = extent.lines > maxLines;
    if (!wide && !tall) return std::string();
    std::string out = where + ": text overflows (";
    if (wide) out += std::to_string(extent.width) + " px > " + std::to_string(width) + " px";
    if (wide && tall) out += " / ";
    if (tall) out += std::to_string(extent.lines) + " lines > " + std::to_string(maxLines);
    return out + ")";
}

// The source's lines (CP932, CR LF) and where each page starts.
struct CSourceLines {
    std::vector<std::string> lines;

    explicit CSourceLines(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string line;
        for (char c : all.str()) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty()) lines.push_back(line);
    }
    // The first line of the page (1 for "Main").
    int32_t PageLine(const std::string& page) const {
        if (page == "Main") return 1;
        const std::string head = ":page \"" + page + "\"";
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(head, 0) == 0) return static_cast<int32_t>(i) + 1;
        }
        return 1;
    }
    // The first line from `from` on that holds `piece` (`from` when none).
    int32_t Find(const std::string& piece, int32_t from) const {
        for (size_t i = static_cast<size_t>(std::max(from, 1)) - 1; i < lines.size(); ++i) {
            if (!piece.empty() && lines[i].find(piece) != std::string::npos) return static_cast<int32_t>(i) + 1;
        }
        return from;
    }
};

// The first line of a message's markup as the source spells it.
std::string FirstSourceLine(const std::string& markup) {
    const size_t end = markup.find("<BR>");
    return markup.substr(0, end);
}

// One entry of a definition file (one a line): its line and its fields.
struct CEntry {
    int32_t line = 0;
    std::map<std::string, std::string> fields;
    std::string Field(const std::string& name) const {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string() : found->second;
    }
};

// The entries of a definition file whose lines give their fields as
// `name = "text"` or `name = number`, separated by commas.
std::vector<CEntry> ReadEntries(const fs::path& file) {
    std::vector<CEntry> entries;
    const CSourceLines source(file);
    for (size_t i = 0; i < source.lines.size(); ++i) {
        const std::string& text = source.lines[i];
        if (text.rfind("//", 0) == 0 || text.find(" id = ") == std::string::npos) continue;
        CEntry entry;
        entry.line = static_cast<int32_t>(i) + 1;
        size_t at = 0;
        while ((at = text.find(" = ", at)) != std::string::npos) {
            const size_t nameBegin = text.rfind(' ', at - 1);
            const std::string name = text.substr(nameBegin + 1, at - nameBegin - 1);
            size_t valueBegin = at + 3;
            std::string value;
            if (valueBegin < text.size() && text[valueBegin] == '"') {
                const size_t close = text.find('"', valueBegin + 1);
                value = text.substr(valueBegin + 1, close == std::string::npos ? std::string::npos : close - valueBegin - 1);
            } else {
                const size_t comma = text.find(',', valueBegin);
                value = text.substr(valueBegin, comma == std::string::npos ? std::string::npos : comma - valueBegin);
            }
            entry.fields.emplace(name, value);
            at = valueBegin;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

class StoryTextFitTest : public CSampleStoryTest {
protected:
    void SetUp() override {
        CSampleStoryTest::SetUp();
        if (HasFatalFailure()) return;
        std::string name;
        ASSERT_EQ(ValidatePlayerName(kLongestName, name), EPlayerNameCheck::kValid);
        GetPlay().player.name = name;
        GetPlay().definitions = &GetDefinitions();
        GetPlay().shareCollection = &GetCollection();

        // The probe story brings the sample's message window up and waits
        // on its one message; every message checked is then played into
        // that window.
        CMessageBoxScript boxes;
        CAdvScriptNode& probe = MakeNode(kProbe, nullptr);
        probe.Start(CPath(kProbe), CCommand("Main"));
        for (int i = 0; i < 200 && !probe.FindByPath("System/Message/Text"); ++i) Frame();
        for (int i = 0; i < 60; ++i) Frame();
        ASSERT_NE(probe.FindByPath("System/Message/Text"), nullptr);
        ASSERT_EQ(boxes.TakeCodes(), "ok");
    }
    void AddToFolder(const std::string& folder) override {
        if (folder != "ZELGame/Story") return;
        for (const auto& [name, text] : kPlanted) WriteNative("ZELGame\\Story\\" + name, WithCrLf(text));
    }

    // Every text of the story file (below the data folder, "/" between
    // folders) that does not fit, one report a text.
    std::vector<std::string> CheckStory(const std::string& file, const fs::path& sourceFile) {
        std::string path = file;
        std::replace(path.begin(), path.end(), '/', '\\');
        CScriptProgram program;
        CAdvSiteTables site;
        // Conditions of the story ask the game's built-ins.
        site.host = &node->GetScriptHost();
        CMessageBoxScript boxes;
        CompileAdvScript(CPath(path), program, site);
        EXPECT_EQ(boxes.TakeCodes(), "ok") << file;
        const CSourceLines source(sourceFile);
        std::vector<std::string> faults;
        for (const auto& [page, block] : program.GlobalClass().Methods()) {
            if (!block) continue;
            int32_t cursor = source.PageLine(page);
            for (int32_t i = 0; i < block->GetInstructionCount(); ++i) {
                const CCodeNode* compiled = block->GetInstruction(i)->GetNode();
                if (const auto* message = dynamic_cast<const CAdvMessage*>(compiled)) {
                    cursor = source.Find(FirstSourceLine(message->GetText()), cursor);
                    CheckMessage(*message, file + " " + std::to_string(cursor), faults);
                } else if (const auto* select = dynamic_cast<const CAdvSelect*>(compiled)) {
                    for (const CAdvSelectChoice& choice : select->GetChoices()) {
                        const CCommandParam* given = choice.item.FindParam("text");
                        const std::string text = given ? given->GetValue()->GetString() : std::string();
                        cursor = source.Find("\"" + text + "\"", cursor);
                        CheckChoice(choice, file + " " + std::to_string(cursor), faults);
                    }
                }
            }
        }
        EXPECT_EQ(boxes.TakeCodes(), "ok") << file;
        return faults;
    }

    // The message played by its executor into the window: its words in the
    // text box, its speaker's plate within the plate's room.
    void CheckMessage(const CAdvMessage& message, const std::string& where, std::vector<std::string>& faults) {
        std::unique_ptr<CAdvInstruction> played = message.CloneExecutor();
        played->Execute(*node);
        CDecor* window = node->FindByPath("System/Message/Text");
        ASSERT_TRUE(window && window->GetClassId() == kClassDynamicText) << where;
        const auto& text = static_cast<const CDecorDynamicText&>(*window);
        const CTextExtent words = MeasureDynamic(text, kMessageHeight);
        const std::string wordsFault = Overflow(where, words, kMessageWidth, words.linesInside);
        if (!wordsFault.empty()) faults.push_back(wordsFault);
        CDecor* plate = node->FindByPath("System/Name/Image");
        if (plate && plate->GetClassId() == kClassDynamicText) {
            const CTextExtent name = MeasureDynamic(static_cast<const CDecorDynamicText&>(*plate), 0);
            const std::string plateFault = Overflow(where + " (name)", name, kPlateWidth, 1);
            if (!plateFault.empty()) faults.push_back(plateFault);
        }
        ++messages;
    }

    // The choice built by the sample's choice class as the select builds it.
    void CheckChoice(const CAdvSelectChoice& choice, const std::string& where, std::vector<std::string>& faults) {
        CCommand command(choice.item);
        command.AddIntParam("number", 0);
        command.AddIntParam("total", 1);
        command.AddBoolParam("selected", false);
        command.AddBoolParam("new", true);
        auto* control = new CControl(0, 0, 200, AdvSupportPath(), command);
        node->AddChild("System/Select/Fit", control);
        control->Activate();
        control->Show();
        CDecor* words = control->FindByPath("Words");
        ASSERT_TRUE(words && words->GetClassId() == kClassText) << where;
        auto& text = static_cast<CDecorText&>(*words);
        if (!text.IsLaidOut()) {
            text.Parse();
            text.Layout();
        }
        const std::string fault = Overflow(where, MeasureStatic(text), kChoiceWidth, kChoiceLines);
        if (!fault.empty()) faults.push_back(fault);
        node->DestroyByPath("System/Select/Fit");
        ++choices;
    }


    // A text laid out as the map's panels lay out theirs (CreateText with
    // no typing): `size` and `rimThick` as the panel's style gives them.
    CTextExtent LayOutPanelText(const std::string& text, int32_t width, int32_t size, int32_t rimThick) {
        auto* decor = new CDecorText(0, 0, 0, width, 0, text);
        decor->baseStyle.size = size;
        if (rimThick > 0) {
            decor->baseStyle.rim = 0xFF141432u;
            decor->baseStyle.rim_thick = rimThick;
        }
        decor->baseSize = size;
        decor->baseInterval = 0;
        node->AddChild("System/Fit", decor);
        decor->Activate();
        decor->Show();
        if (!decor->IsLaidOut()) {
            decor->Parse();
            decor->Layout();
        }
        const CTextExtent extent = MeasureStatic(*decor);
        node->DestroyByPath("System/Fit");
        return extent;
    }

    int messages = 0;
    int choices = 0;

    static constexpr const char* kProbe = "ZELGame\\Story\\FitProbe.txt";
    // The probe and the planted texts: a message three lines cannot hold, a
    // choice longer than its bar, a message that fits with a short name but
    // not with the longest one, and a name wider than the plate's room.
    inline static const std::vector<std::pair<std::string, std::string>> kPlanted = {
        {"FitProbe.txt", "@message_show\n@message id=\"ナレーター\"\n試し\n\\\n"},
        {"FitLong.txt",
         "@message_show\n"
         "@message id=\"旅人\"\n"
         "湖のほとりの古い遺跡には、昔の王が残した宝が眠っているという噂がある。けれど誰も確かめた者はいない。"
         "道は険しく、夜は冷える。それでも私は行くと決めたの。あなたも一緒に来てくれるなら心強いけれど、無理は言わないわ。"
         "準備ができたら声をかけて。\n"
         "\\\n"
         "@select\n"
         "-case to=\"A\", text=\"はい\"\n"
         "-case to=\"B\", text=\"いいえ、まずは村へ戻って長老に話を聞き、それから遺跡へ向かうことにする\"\n"
         "*A\n*B\n"
         "@message id=\"主人公\"\n"
         "[主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公][主人公]\n"
         "\\\n"
         "@message id=\"ナレーター\", message_name=\"湖のほとりの古い遺跡を守る番人の一族に生まれた最後の娘であり村の長老の孫にして森の奥の泉を知る者\"\n"
         "短い。\n"
         "\\\n"},
    };
};

} // namespace

TEST_F(StoryTextFitTest, EveryStoryTextOfTheSampleFitsItsWindow) {
    std::vector<std::string> faults;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(sampleData / "ZELGame/Story")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        // Engine scripts the flows play as stories of their own show no
        // message window.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (all.find("\n#version") != std::string::npos || all.rfind("#version", 0) == 0) continue;
        const std::string file = "ZELGame/Story/" + entry.path().filename().string();
        for (std::string& fault : CheckStory(file, entry.path())) faults.push_back(Cp932ToUtf8(fault));
        ++files;
    }
    EXPECT_GE(files, 8);
    // Every story speaks; the prologue offers a choice.
    EXPECT_GE(messages, 20);
    EXPECT_GE(choices, 2);
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

TEST_F(StoryTextFitTest, PlantedTextsThatDoNotFitAreNamedByFileAndLine) {
    const std::vector<std::string> faults =
        CheckStory("ZELGame/Story/FitLong.txt", Native("ZELGame\\Story\\FitLong.txt"));
    std::vector<std::string> readable;
    for (const std::string& fault : faults) readable.push_back(Cp932ToUtf8(fault));
    ASSERT_EQ(readable.size(), 4u) << ::testing::PrintToString(readable);
    // The long message: its lines run below the window's text box.
    EXPECT_EQ(readable[0].rfind("ZELGame/Story/FitLong.txt 3: text overflows (", 0), 0u) << readable[0];
    EXPECT_NE(readable[0].find(" lines > 3)"), std::string::npos) << readable[0];
    // The long choice wraps onto a second line its bar has no room for.
    EXPECT_EQ(readable[1], "ZELGame/Story/FitLong.txt 7: text overflows (2 lines > 1)");
    // The hero's name, at its longest, pushes the last message past three
    // lines.
    EXPECT_EQ(readable[2].rfind("ZELGame/Story/FitLong.txt 11: text overflows (", 0), 0u) << readable[2];
    EXPECT_NE(readable[2].find(" lines > 3)"), std::string::npos) << readable[2];
    // A name plate wider than the window: the plate stands on one line.
    EXPECT_EQ(readable[3].rfind("ZELGame/Story/FitLong.txt 14 (name): text overflows (", 0), 0u) << readable[3];
    EXPECT_NE(readable[3].find(" px > 1020 px)"), std::string::npos) << readable[3];
}

// The map's panels show the definitions' names: a mission list row "N.
// NAME（SPOT）" with, for a mission that cannot start now, why ("×" and a
// few words: the longest the script writes, a named hero's absence among
// them, gone out this turn, out of troops or away; for one that can, its
// cost in money when it has one) on one line of the list's 320 pixels at
// the mission rows' 16 pixels; a shop row "N. NAME  PRICE両" (18 pixels); a
// unit row with its values, class and reach (14 pixels); and the quest plan's
// title "NAME の編成" on the plate's 720-pixel title line (44 pixels with a
// rim of 3). Every mission (the episodes' too) and item of the sample fits;
// the sample's panels show no descriptions.
TEST_F(StoryTextFitTest, EveryNameTheMapsPanelsShowFitsItsRow) {
    // The names as the definition files give them, one entry a line.
    auto missions = ReadEntries(sampleData / "ZELGame/Define/Mission.txt");
    const auto episodes = ReadEntries(sampleData / "ZELGame/Define/Episode.txt");
    const auto items = ReadEntries(sampleData / "ZELGame/Define/Item.txt");
    const auto spots = ReadEntries(sampleData / "ZELGame/Define/Spot.txt");
    const auto heroes = ReadEntries(sampleData / "ZELGame/Define/Heroes.txt");
    ASSERT_GE(missions.size(), 10u);
    ASSERT_GE(items.size(), 10u);
    std::map<std::string, std::string> spotNames;
    for (const CEntry& spot : spots) spotNames[spot.Field("id")] = spot.Field("名前");
    std::map<std::string, std::string> heroNames;
    for (const CEntry& hero : heroes) heroNames[hero.Field("id")] = hero.Field("名前");
    // The episodes write their missions' keys in English.
    size_t episodeMissions = 0;
    for (const CEntry& episode : episodes) {
        if (episode.Field("name").empty() || episode.Field("spot").empty()) continue;
        CEntry mission = episode;
        mission.fields["名前"] = episode.Field("name");
        mission.fields["スポット"] = episode.Field("spot");
        mission.fields["英雄"] = episode.Field("unit");
        missions.push_back(mission);
        ++episodeMissions;
    }
    EXPECT_GE(episodeMissions, 2u);
    std::vector<std::string> faults;
    auto check = [&](const std::string& what, const std::string& text, int32_t width, int32_t size, int32_t rim) {
        const std::string fault = Overflow(what, LayOutPanelText(text, width, size, rim), width, 1);
        if (!fault.empty()) faults.push_back(Cp932ToUtf8(fault));
    };
    for (const CEntry& mission : missions) {
        const std::string where = "ZELGame/Define/Mission.txt " + std::to_string(mission.line);
        const std::string spot = spotNames.count(mission.Field("スポット")) ? spotNames[mission.Field("スポット")]
                                                                            : mission.Field("スポット");
        std::string name = mission.Field("名前");
        // "[Spot]" in a name stands for its spot's name.
        for (size_t at = name.find("[Spot]"); at != std::string::npos; at = name.find("[Spot]", at + spot.size()))
            name.replace(at, 6, spot);
        // Why it cannot start, as MissionRefusal words it short: the hero
        // by his title, another named unit by its name.
        std::vector<std::string> notes = {"敵の手", "行動力なし", "資金不足", "部隊なし", "技能不足"};
        std::stringstream named(mission.Field("英雄"));
        for (std::string unit; std::getline(named, unit, ',');) {
            unit.erase(0, unit.find_first_not_of(' '));
            unit.erase(unit.find_last_not_of(' ') + 1);
            if (unit.empty()) continue;
            const std::string title = unit == "主人公" || !heroNames.count(unit) ? unit : heroNames[unit];
            for (const char* why : {"出陣済", "の兵0", "不在"}) notes.push_back(title + why);
        }
        for (const std::string& note : notes) check(where + " " + note, "99&. " + name + "（" + spot + "）×" + note, 320, 16, 0);
        // A mission that can start and costs money says how much instead.
        if (!mission.Field("資金").empty())
            check(where + " cost", "99&. " + name + "（" + spot + "） 資金" + mission.Field("資金"), 320, 16, 0);
        check(where + " (plan)", name + " の編成", 720, 44, 3);
    }
    for (const CEntry& item : items) {
        check("ZELGame/Define/Item.txt " + std::to_string(item.line),
              "99&. " + item.Field("名前") + "  " + item.Field("価格") + "両", 320, 18, 0);
    }
    // A unit's row (14 pixels): its name, three-digit troops, two-digit
    // values, its class and its reach; the hero's by his default name.
    for (const CEntry& hero : heroes) {
        const std::string name = hero.Field("id") == "主人公" ? std::string("主人公") : hero.Field("名前");
        for (const char* unitClass : {"剣士", "射手"}) {
            check("ZELGame/Define/Heroes.txt " + std::to_string(hero.line) + " " + unitClass,
                  "99&. " + name + " 兵999 攻99 防99 速99 " + unitClass + " 射程9", 320, 14, 0);
        }
    }
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    // The check itself: a name twice the row's width is reported.
    EXPECT_EQ(Cp932ToUtf8(Overflow("row", LayOutPanelText("99&. 湖のほとりの古い遺跡を守る番人の一族の最後の娘", 320, 18, 0), 320, 1)),
              "row: text overflows (2 lines > 1)");
}

// The note strip under the shop's and the mixing's plates (PlateNote of
// MapShop.txt): two lines of 730 pixels at the plate's label style (22
// pixels, a rim of 2). Every note the scripts write there fits, for every
// item of the sample and the most money a play can hold.
TEST_F(StoryTextFitTest, EveryNoteOfTheShopAndTheMixingFitsItsStrip) {
    constexpr int32_t kNoteWidth = 730;
    constexpr int32_t kNoteLines = 2;
    const auto items = ReadEntries(sampleData / "ZELGame/Define/Item.txt");
    ASSERT_GE(items.size(), 10u);
    const std::string money = "99999999";
    std::vector<std::string> notes = {"持ち物がありません。店で材料を買ってください",
                                      "材料になる品なし（組み合わせは一覧参照）"};
    for (const CEntry& item : items) {
        const std::string name = item.Field("名前");
        notes.push_back(name + " を買いました。残りの資金は " + money + "両です");
        notes.push_back(name + " を売りました。資金は " + money + "両になりました");
        notes.push_back(name + "と組める品がありません（一覧参照）");
    }
    std::vector<std::string> faults;
    for (const std::string& note : notes) {
        const std::string fault = Overflow(note, LayOutPanelText(note, kNoteWidth, 22, 2), kNoteWidth, kNoteLines);
        if (!fault.empty()) faults.push_back(Cp932ToUtf8(fault));
    }
    std::string all;
    for (const std::string& fault : faults) all += fault + "\n";
    EXPECT_TRUE(faults.empty()) << all;
    // One line holds about thirty characters: forty take the second line,
    // ninety run past the strip and are reported.
    std::string forty, ninety;
    for (int i = 0; i < 40; ++i) forty += "資";
    for (int i = 0; i < 90; ++i) ninety += "資";
    EXPECT_EQ(LayOutPanelText(forty, kNoteWidth, 22, 2).lines, 2);
    EXPECT_EQ(Cp932ToUtf8(Overflow("note", LayOutPanelText(ninety, kNoteWidth, 22, 2), kNoteWidth, kNoteLines)),
              "note: text overflows (3 lines > 2)");
}

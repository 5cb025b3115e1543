/*
 * Writes short definition tables into a temporary folder, reads them into one CAdvDefinitions
 * through a chosen row reader, and compares the codes of the message boxes shown, or "ok", with
 * the expected ones. Where a table reads without a box, the tests go on to fetch its entries with
 * the Find methods and check their fields. Entries stay in the shared definitions from one read to
 * the next, so a test that reads again clears them first wherever old ids would count as
 * duplicates. The style test works out its expected values separately, in a small struct, while it
 * generates the table text.
 */
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"
#include "game/adventure/definitions/StoryTestSupport.h"
#include "script/defs/CTextStyleTable.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// m_adv points to m_voices, so m_voices is declared first: members are destroyed in reverse order,
// and the pointer's target outlives its user.
class AdvDefinitionsTest : public CStoryTest {
protected:
    // The base SetUp has to run first, since it prepares the folder, the script compiler and the
    // media files. The one unit carries the id that the 主人公 rows below use as their id and 分類.
    void SetUp() override {
        CStoryTest::SetUp();
        CVoiceUnitDefinition unit;
        unit.id = "主人公";
        m_voices.AddUnit(unit);
        m_adv.voices = &m_voices;
    }
    // The path is the same for each call, so a new table replaces the last one on disk. Nothing is
    // cleared in m_adv here, which lets a test fill part of it beforehand; clearing is left to the
    // caller.
    std::string Read(const std::vector<std::string>& lines, DefinitionRowReader reader) {
        Write("Def\\T.txt", lines);
        return Codes([&] { ReadDefinitionTable(CPath("Def\\T.txt"), m_adv, reader); });
    }
    CVoiceDefinitions m_voices;
    CAdvDefinitions m_adv;
};

// One row per box of the table reader and the entry readers: the text, its
// reader, the code of its first box.
TEST_F(AdvDefinitionsTest, EachFaultOfTheTablesShowsItsBox) {
    struct CCase {
        std::vector<std::string> lines;
        DefinitionRowReader reader;
        const char* first;
    };
    const std::string styles = "style id = \"S\"";
    // The last case shows what a "," at a line's end does when another row follows: the list goes
    // on, "se" is read as a key, and "id" stands where "=" should. Hence the same code as the bare
    // "se id". The style case with 基底 shows that a base has to stand above the row that uses it.
    const CCase cases[] = {
        {{"#base_path 3"}, ReadSERow, "40045-598"},
        {{"#base_instruction \"se\""}, ReadSERow, "40045-607"},
        {{"#include \"x\""}, ReadSERow, "40045-622"},
        {{"# 5"}, ReadSERow, "40045-627"},
        {{"{ se id = \"a\" }"}, ReadSERow, "40045-658"},
        {{"bgm id = \"a\", 曲 = \"../Snd/a.wav\""}, ReadSERow, "40045-653"},
        {{"se id = \"a\", 5 = 3"}, ReadSERow, "40045-683"},
        {{"se id"}, ReadSERow, "40045-696"},
        {{"se id = \"a\", 音 = \"../Snd/a.wav\","}, ReadSERow, "ok"}, // a trailing "," at the very end
        {{"se id = \"a\", 音 = ("}, ReadSERow, "20584"}, // the compiler's own box first
        {{"se id = \"a\", 音 = \"../Snd/a.wav\"", "se id = \"a\", 音 = \"../Snd/b.ogg\""}, ReadSERow, "40045-194"},
        {{"bgm id = \"a\", 曲 = \"../Snd/a.wav\"", "bgm id = \"a\", 曲 = \"../Snd/a.wav\""}, ReadBGMRow, "40045-236"},
        {{"window id = \"w\", 画像 = \"../Pic/A.png\"", "window id = \"w\", 画像 = \"../Pic/A.png\""},
         ReadMessageWindowRow, "40045-357"},
        {{styles, styles}, ReadStyleRow, "40045-455"},
        {{"style id = \"T\", 基底 = \"Later\"", "style id = \"Later\""}, ReadStyleRow, "40045-113"},
        {{"char id = \"x\", シンボル = \"Rare\""}, ReadEpisodeRow, "40045-408"},
        {{"char id = \"x\""}, ReadEpisodeRow, "40045-408"},
        {{"char id = \"x\", シンボル = \"Common\"", "char id = \"x\", シンボル = \"Common\""}, ReadEpisodeRow, "40045-403"},
        {{"se id = \"a\", 音 = \"../Snd/none.wav\""}, ReadSERow, "40047-105"},
        {{"se id = \"a\", 音 = \"../Snd/a.wav\",", "se id = \"b\""}, ReadSERow, "40045-696"},
    };
    for (const CCase& c : cases) {
        // Many cases share the id "a" or "x". Without this call an entry left by one case would
        // turn up as a duplicate in a later one.
        m_adv.Clear();
        const std::string codes = Read(c.lines, c.reader);
        // Just the expected number of characters is compared, so boxes after the first do not
        // matter. It also allows a short expectation: "20584" is matched on its five characters,
        // whatever follows them.
        EXPECT_EQ(codes.substr(0, std::string(c.first).size()), c.first) << c.lines.front();
        if (std::string(c.first) != "ok") {
            // FirstBoxText refers to the boxes of the latest Codes call, so it has to be asked
            // before the next Read replaces them.
            EXPECT_NE(FirstBoxText().find("T.txt"), std::string::npos) << c.lines.front();
        }
    }
}

// Starts from a row that reads "ok" and spoils one value per case: the unknown style "X" in each
// of the three style keys in turn, then the unknown shape "Blob". Each code can thus be tied to
// one key.
TEST_F(AdvDefinitionsTest, CharacterChecksRunInTheirOrder) {
    // The style is put in directly, without reading a style table. This is why the loop empties
    // the characters alone: a full Clear would be expected to take "S" away too, and the good row
    // would then fail.
    m_adv.styles.emplace("S", std::make_unique<CStyleDefinition>(DefaultStoryStyle()));
    // The text ends with ", " so that a case's remaining keys can be joined straight on.
    const std::string head = "char id = \"主人公\", 分類 = \"主人公\", メッセージ名 = \"主人公\", ログ名 = \"[ID]\", ";
    struct CCase {
        std::string rest;
        const char* first;
    };
    const CCase cases[] = {
        {"メッセージ = \"S\", テキスト = \"S\", 吹き出し = \"S\", 吹き出し形状 = \"Ellipse\"", "ok"},
        {"メッセージ = \"X\", テキスト = \"S\", 吹き出し = \"S\", 吹き出し形状 = \"Ellipse\"", "40045-304"},
        {"メッセージ = \"S\", テキスト = \"X\", 吹き出し = \"S\", 吹き出し形状 = \"Ellipse\"", "40045-306"},
        {"メッセージ = \"S\", テキスト = \"S\", 吹き出し = \"X\", 吹き出し形状 = \"Ellipse\"", "40045-308"},
        {"メッセージ = \"S\", テキスト = \"S\", 吹き出し = \"S\", 吹き出し形状 = \"Blob\"", "40045-310"},
    };
    for (const CCase& c : cases) {
        m_adv.characters.clear();
        const std::string codes = Read({head + c.rest}, ReadCharacterRow);
        // The text up to the first space is the first code. With a single box, or with "ok", find
        // returns npos and substr takes the whole string, so this is an exact comparison and not a
        // prefix one.
        EXPECT_EQ(codes.substr(0, codes.find(' ')), c.first) << c.rest;
    }
    m_adv.characters.clear();
    EXPECT_EQ(Read({"char id = \"旅人\", 分類 = \"旅人\""}, ReadCharacterRow).substr(0, 9), "40045-302");
    m_adv.characters.clear();
    const std::string good = head + std::string(cases[0].rest);
    // The first copy of the row is accepted and the second meets its id, so a first code of
    // 40045-300 also shows that the row itself had no earlier fault.
    EXPECT_EQ(Read({good, good}, ReadCharacterRow).substr(0, 9), "40045-300");
    // A name without "." stays a text; one with "." is a picture's full path.
    m_adv.characters.clear();
    ASSERT_EQ(Read({"char id = \"主人公\", 分類 = \"主人公\", メッセージ名 = \"../Pic/[ID].png\", ログ名 = \"[ID]\", "
                    "メッセージ = \"S\", テキスト = \"S\", 吹き出し = \"S\", 吹き出し形状 = \"Ellipse\""},
                   ReadCharacterRow),
              "ok");
    const CCharacterDefinition& hero = m_adv.FindCharacter("主人公");
    EXPECT_TRUE(hero.messageName.picture);
    // The stored path starts with the temporary folder, which differs from run to run, so the test
    // looks for its tail. "[ID]" has become 主人公, and the "/" of the table a "\".
    EXPECT_NE(hero.messageName.value.find("Pic\\主人公.png"), std::string::npos) << hero.messageName.value;
    EXPECT_FALSE(hero.logName.picture);
    EXPECT_EQ(hero.logName.value, "主人公");
    EXPECT_EQ(Codes([&] { (void)m_adv.FindCharacter("誰"); }), "40045-122");
}

TEST_F(AdvDefinitionsTest, BaseInstructionsFillAndMergeTheRowsDefaults) {
    // A later instruction for the same kind of row wins key by key: 音 goes from "[ID].wav" to
    // "b.ogg". Row "a" gives no 音 and gets b.ogg; had the first instruction stayed, it would be
    // a.wav. Row "b" writes its own 音, which beats both.
    ASSERT_EQ(Read({"#base_path \"../Snd\"", "#base_instruction se 音 = \"[ID].wav\", x = 1",
                    "#base_instruction se 音 = \"b.ogg\"", "se id = \"a\"", "se id = \"b\", 音 = \"a.wav\""},
                   ReadSERow),
              "ok");
    EXPECT_EQ(m_adv.FindSE("a").file.GetFileName(), "b.ogg");
    EXPECT_EQ(m_adv.FindSE("b").file.GetFileName(), "a.wav");
    // "[ID]" takes the row's id; the base folder is beside the file, never
    // inside the previous one.
    m_adv.Clear();
    ASSERT_EQ(Read({"#base_path \"../Pic\"", "#base_path \"../Snd\"", "se id = \"a\", 音 = \"[ID].wav\""}, ReadSERow),
              "ok");
    EXPECT_EQ(m_adv.FindSE("a").file.GetFileName(), "a.wav");
    // The id "z" is in none of the tables, and each kind of lookup answers with its own code,
    // which tells a maintainer which table was asked.
    EXPECT_EQ(Codes([&] { (void)m_adv.FindSE("z"); }), "40045-95");
    EXPECT_EQ(Codes([&] { (void)m_adv.FindBGM("z"); }), "40045-104");
    EXPECT_EQ(Codes([&] { (void)m_adv.FindMessageWindow("z"); }), "40045-131");
    EXPECT_EQ(Codes([&] { (void)m_adv.FindEpisode("z"); }), "40045-140");
}

// The style fold written again here: defaults, then the base's fields, then
// the keys given.
struct CFold {
    // These initial values are what a row with neither 基底 nor 書式 must come out as. If the reader's
    // defaults change, they have to change here as well.
    std::string face = "G";
    int32_t size = 32;
    uint32_t color = 0xFFFFFFFFu;
    int32_t rimThick = 1;
    int32_t interval = 100;
    int32_t lineSpace = 8;
};

TEST_F(AdvDefinitionsTest, RandomStyleChainsFoldAsWrittenOut) {
    // The fixed seed makes a failure repeatable, as the standard fixes the sequence std::mt19937
    // gives for a seed.
    std::mt19937 random(62);
    for (int round = 0; round < 20; ++round) {
        m_adv.Clear();
        std::vector<std::string> lines;
        std::vector<CFold> folds;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            CFold fold;
            std::string line = "style id = \"S" + std::to_string(i) + "\"";
            // Testing i > 0 first keeps random() % i from dividing by zero. The base is drawn from
            // 0 to i - 1, because a style may build just on rows above it.
            if (i > 0 && random() % 3 != 0) {
                const int base = static_cast<int>(random() % i);
                // Copying the finished fold of the base carries a whole chain along. If S0 sets
                // size 12 and S1 is based on it without a size, S1 starts from 12 and not from 32.
                fold = folds[base];
                line += ", 基底 = \"S" + std::to_string(base) + "\"";
            }
            std::string format;
            if (random() % 2) {
                fold.size = static_cast<int32_t>(random() % 80);
                format += " size=" + std::to_string(fold.size);
            }
            if (random() % 2) {
                fold.face = random() % 2 ? "M" : "Serif";
                // The 書式 value is itself a quoted string in the table, so the quotes around the
                // face name must reach the file as \".
                format += " face=\\\"" + fold.face + "\\\"";
            }
            if (random() % 2) {
                const uint32_t red = random() % 256;
                // Red sits in bits 16 to 23 under a full alpha byte: red 255 gives 0xFFFF0000, and
                // red 0 gives 0xFF000000, which still differs from the white default.
                fold.color = 0xFF000000u | (red << 16);
                format += " color=RGB(" + std::to_string(red) + ",0,0)";
            }
            if (random() % 2) {
                fold.rimThick = static_cast<int32_t>(random() % 9);
                format += " rim_thick=" + std::to_string(fold.rimThick);
            }
            if (random() % 2) {
                fold.interval = static_cast<int32_t>(random() % 500);
                format += " interval=" + std::to_string(fold.interval);
            }
            if (random() % 2) {
                fold.lineSpace = static_cast<int32_t>(random() % 40);
                format += " line_space=" + std::to_string(fold.lineSpace);
            }
            // With no option drawn the key is left out altogether, so the row must keep the base's
            // values, or the defaults, unchanged.
            if (!format.empty()) line += ", 書式 = \"" + format + "\"";
            lines.push_back(line);
            folds.push_back(fold);
        }
        ASSERT_EQ(Read(lines, ReadStyleRow), "ok") << lines.back();
        for (int i = 0; i < count; ++i) {
            const CStyleDefinition& style = m_adv.FindStyle("S" + std::to_string(i));
            const CFold& fold = folds[i];
            EXPECT_EQ(style.style.face, fold.face);
            EXPECT_EQ(style.style.size, fold.size);
            EXPECT_EQ(style.style.color, fold.color);
            EXPECT_EQ(style.style.rim_thick, fold.rimThick);
            EXPECT_EQ(style.style.interval, fold.interval);
            EXPECT_EQ(style.lineSpace, fold.lineSpace);
        }
    }
    m_adv.Clear();
    ASSERT_EQ(Read({"style id = \"Plain\""}, ReadStyleRow), "ok");
    const CStyleDefinition& plain = m_adv.FindStyle("Plain");
    EXPECT_EQ(plain.style.face, "G");
    EXPECT_EQ(plain.style.size, 32);
    EXPECT_EQ(plain.style.color, 0xFFFFFFFFu);
    // The fields speed and rubySize are not part of CFold, so the random rounds above do not cover
    // them.
    EXPECT_EQ(plain.style.speed, 100);
    EXPECT_EQ(plain.rubySize, 8);
}

TEST_F(AdvDefinitionsTest, AHugeFormatTextEndsQuickly) {
    // The loop appends eight characters at a time until the text holds 1,048,576, which makes
    // 131,072 repeats of the same option.
    std::string format;
    while (format.size() < (1u << 20)) format += "size=12 ";
    EXPECT_EQ(Read({"style id = \"Big\", 書式 = \"" + format + "\""}, ReadStyleRow), "ok");
    EXPECT_EQ(m_adv.FindStyle("Big").style.size, 12);
}

} // namespace

/*
 * Checks the settings from text to disk: parsing and formatting in memory, then the setters and
 * Assign with the messages they post, then loading and saving real files. Most tests start from
 * Defaults() and change a few fields or lay text over it with Parsed(), so a field that still has
 * its default shows that a line was not read. ConfigTest puts a recording window behind the
 * process-wide main window link and compares its messages in order. ConfigFileTest works in a
 * temporary folder and forgets the archives before and after each test.
 */
#include "TempFolder.h"

#include "ArchivePacker.h"
#include "core/ArchiveReader.h"
#include "core/CSystemConfig.h"
#include "core/CTokenStreamLexer.h"
#include "core/ErrorBox.h"
#include "core/MainWindowLink.h"
#include "core/Rect.h"
#include "core/EngineMessages.h"
#include "support/MessageBoxScript.h"
#include "support/RecordingWindowLink.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
using CRecordingWindow = CRecordingWindowLink;
using Msg = CRecordingWindow::Message;

// The expected 1280 and 720 throughout the tests come from this size; change it and the layout and
// clamping tables must follow.
CSystemSettings Defaults() {
    CSystemSettings s;
    const CScreenSize size{1280, 720};
    CSystemConfig::SetDefaults(s, &size);
    return s;
}

// Text is laid over the defaults, so a field the parser does not reach keeps its default. The
// tests use this to see where reading ended.
CSystemSettings Parsed(const std::string& text) {
    CSystemSettings s = Defaults();
    CSystemConfig::ParseText(s, text);
    return s;
}

// After the loop start stands just behind the last CR LF. "a\r\nb\r\n" gives two lines and start
// 6, the text's size; "a\r\nb" stops at start 3 of 4 and fails the expectation, and the unfinished
// "b" is not returned.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return lines;
}

// The column of "=" with tab stops of 8.
size_t EqualsColumn(const std::string& line) {
    size_t column = 0;
    for (char c : line) {
        if (c == '=')
            return column;
        // A tab goes to the next multiple of 8, and by a full 8 when already on one. "PosX" ends
        // at column 4 and its three tabs lead to 8, 16 and 24; "IsCancelScreenSave" ends at 18, so
        // one tab is enough.
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
    }
    // A line without "=" gives npos, which can never equal the expected column.
    return std::string::npos;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { SetMainWindowLink(&window); }
    // The link points at a member of the fixture, so it has to be cleared before the fixture is
    // destroyed.
    void TearDown() override { SetMainWindowLink(nullptr); }
    CRecordingWindow window;
};
} // namespace

TEST(CSystemConfig, WrittenLayout) {
    const std::string text = CSystemConfig::FormatText(Defaults());
    // The first LF must belong to the first CR LF; a lone LF before it would be found earlier and
    // break the equality.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    const std::vector<std::string> lines = SplitCrLf(text);
    // 45 entries, 4 headings and 3 blank lines between the sections. Stopping here on a wrong
    // count keeps the fixed indexes below, up to 51, inside the vector.
    ASSERT_EQ(lines.size(), 45u + 4u + 3u);
    EXPECT_EQ(lines[0], "// System Config");
    EXPECT_EQ(lines[1], "PosX\t\t\t= -10000");
    EXPECT_EQ(lines[3], "Width\t\t\t= 1280");
    EXPECT_EQ(lines[6], "IsCancelScreenSave\t= true");
    EXPECT_EQ(lines[12], "BaseFPS\t\t\t= 60");
    EXPECT_EQ(lines[19], "IsLockWindowSize\t= true");
    EXPECT_EQ(lines[20], "IsTopMost\t\t= false");
    EXPECT_EQ(lines[21], "");
    EXPECT_EQ(lines[22], "// Graphic Config");
    EXPECT_EQ(lines[26], "");
    EXPECT_EQ(lines[27], "// Sound Config");
    EXPECT_EQ(lines[28], "IsUseSound\t\t= true");
    EXPECT_EQ(lines[39], "BGMVolume\t\t= 30");
    EXPECT_EQ(lines[40], "");
    EXPECT_EQ(lines[41], "// Screen Config");
    EXPECT_EQ(lines[47], "FullVirtualMode\t\t= 1");
    EXPECT_EQ(lines[51], "FullVirtualH\t\t= 720");
    // Every entry's "=" stands in column 24, followed by one space.
    for (const std::string& line : lines) {
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        EXPECT_EQ(EqualsColumn(line), 24u) << line;
        EXPECT_NE(line.find("= "), std::string::npos) << line;
    }
}

TEST(CSystemConfig, ReadingClampsAndStops) {
    // The member pointer lets one table check different fields. Some texts appear twice to check
    // two effects of one reading: "ScreenMode = 3" is stored as mode 6 and also sets FullBpp to
    // 24. In the rows about where reading stops, a wanted BaseFPS of 60 or MasterVolume of 30 is
    // the untouched default.
    struct Case { const char* text; int32_t CSystemSettings::*field; int32_t want; };
    const Case cases[] = {
        {"BaseFPS = 120", &CSystemSettings::BaseFPS, 60},
        {"BaseFPS = 0", &CSystemSettings::BaseFPS, 1},
        {"BaseFPS=-5", &CSystemSettings::BaseFPS, 1},
        {"ScreenMode = 3", &CSystemSettings::ScreenMode, 6},
        {"ScreenMode = 3", &CSystemSettings::FullBpp, 24},
        {"ScreenMode = 9", &CSystemSettings::ScreenMode, 1},
        {"FullMode = 1", &CSystemSettings::FullMode, 0},
        {"FullMode = 4", &CSystemSettings::FullMode, 6},
        {"FullMode = 5", &CSystemSettings::FullMode, 5},
        {"MasterVolume = 150", &CSystemSettings::MasterVolume, 100},
        {"SEVolume = -1", &CSystemSettings::SEVolume, 0},
        {"FullDisplay = 4", &CSystemSettings::FullDisplay, 1},
        {"FullChange = 4", &CSystemSettings::FullChange, 4},
        {"FullBpp = 8", &CSystemSettings::FullBpp, 0},
        {"FullVirtualMode = 6", &CSystemSettings::FullVirtualMode, 1},
        {"FullVirtualX = -40000", &CSystemSettings::FullVirtualX, -32768},
        {"FullVirtualW = 40000", &CSystemSettings::FullVirtualW, 32767},
        {"Width = 70000", &CSystemSettings::Width, 65535},
        {"Width = 0", &CSystemSettings::Width, 1280}, // a usable size, not 0
        {"Height = -3", &CSystemSettings::Height, 720},
        {"PosX = -20", &CSystemSettings::PosX, -20},
        {"PosY = x", &CSystemSettings::PosY, 0}, // unreadable numbers read as 0
        // Comments, blanks and line ends are free between tokens.
        {"/* a\r\n b */ PosX // c\r\n =\t\r\n 7", &CSystemSettings::PosX, 7},
        // Reading stops at an unknown key: Foo's value becomes the next key.
        {"PosX = 1\r\nPosY = 2\r\nFoo = 1\r\nBaseFPS = 30", &CSystemSettings::PosY, 2},
        {"PosX = 1\r\nPosY = 2\r\nFoo = 1\r\nBaseFPS = 30", &CSystemSettings::BaseFPS, 60},
        // A key without "=" ends reading.
        {"PosX 5\r\nBaseFPS = 30", &CSystemSettings::BaseFPS, 60},
        // Keys are case-sensitive.
        {"basefps = 30\r\nBaseFPS = 20", &CSystemSettings::BaseFPS, 60},
        // A lone LF is no blank: reading ends there.
        {"BaseFPS = 30\nMasterVolume = 5", &CSystemSettings::MasterVolume, 30},
        {"BaseFPS = 30\nMasterVolume = 5", &CSystemSettings::BaseFPS, 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.text).*c.field, c.want) << c.text;

    // Only the lower-case "true" gives true here; "yes" and "TRUE" read as false and are not
    // errors.
    EXPECT_FALSE(Parsed("IsAutoPause = yes").IsAutoPause);
    EXPECT_TRUE(Parsed("IsAutoPause = true").IsAutoPause);
    EXPECT_FALSE(Parsed("IsDiagnosis = TRUE").IsDiagnosis);
    EXPECT_EQ(Parsed(""), Defaults());

    // Without a screen size there is nothing to derive the sizes from, and they come out as 0.
    CSystemSettings noSize;
    CSystemConfig::SetDefaults(noSize, nullptr);
    EXPECT_EQ(noSize.Width, 0);
    EXPECT_EQ(noSize.FullVirtualH, 0);
}

// The values chosen are ones that reading keeps as they are. A value it corrects, such as a
// BaseFPS of 120, would come back as 60 and the comparison would fail.
TEST(CSystemConfig, ReadModifyWriteRoundTrip) {
    CSystemSettings s = Defaults();
    s.PosX = 12;
    s.PosY = -7;
    s.IsAutoMute = true;
    s.IsAntiText = false;
    s.ScreenMode = 5;
    s.FullMode = 5;
    s.FullBpp = 32;
    s.FullVirtualX = -100;
    s.SystemVolume = 0;
    const std::string text = CSystemConfig::FormatText(s);
    EXPECT_EQ(Parsed(text), s);
    // Read, change one value, write: only that line differs.
    CSystemSettings again = Parsed(text);
    EXPECT_EQ(CSystemConfig::FormatText(again), text);
    again.BGMVolume = 99;
    std::string want = text;
    // The old line holds the default volume and the exact tabs. If either changes, find returns
    // npos and replace throws std::out_of_range instead of reporting a plain mismatch.
    const std::string oldLine = "BGMVolume\t\t= 30\r\n";
    want.replace(want.find(oldLine), oldLine.size(), "BGMVolume\t\t= 99\r\n");
    EXPECT_EQ(CSystemConfig::FormatText(again), want);
}

TEST_F(ConfigTest, SettersAnnounceOnlyRealChanges) {
    CSystemConfig config;
    CSystemConfig::SetDefaults(config.settings, nullptr);
    config.SetSEVolume(120);
    config.SetSEVolume(100);
    config.SetBaseFPS(60);  // unchanged
    config.SetBaseFPS(500); // clamps to 60: unchanged
    config.SetBaseFPS(30);
    config.SetPlayBGM(true); // unchanged
    config.SetPlayBGM(false);
    config.SetFullBpp(8); // no clamp
    // Eight calls, four messages. SetSEVolume(120) is clamped to 100 before it is posted, so the
    // following 100 is no change. FullBpp goes out as 8, although the parser turns the same 8 into
    // 0.
    EXPECT_EQ(window.messages, (std::vector<Msg>{{1035, 100, false}, {1000, 30, false},
                                                 {1032, 0, false}, {1022, 8, false}}));
    EXPECT_EQ(config.settings.SEVolume, 100);
    window.messages.clear();

    // Puts FullBpp back to 0 so that the 16 set by the next mode change counts as a change; the
    // message of this step itself is dropped.
    config.SetFullBpp(0);
    window.messages.clear();
    config.SetScreenMode(2);
    // Mode 2 is translated into 16 bits and mode 6. The depth is announced before the mode, and
    // FullMode takes the 6 without a message of its own.
    EXPECT_EQ(window.messages, (std::vector<Msg>{{1022, 16, false}, {1020, 6, true}}));
    EXPECT_EQ(config.settings.ScreenMode, 6);
    EXPECT_EQ(config.settings.FullMode, 6);
    window.messages.clear();
    config.SetScreenMode(6); // already
    config.SetScreenMode(1);
    EXPECT_EQ(window.messages, (std::vector<Msg>{{1020, 1, true}}));
    EXPECT_EQ(config.settings.ScreenMode, 1);
    // Going back to window mode leaves FullMode at the last full-screen mode.
    EXPECT_EQ(config.settings.FullMode, 6);
    window.messages.clear();
    config.SetScreenMode(0); // not a mode: window mode, already set
    EXPECT_TRUE(window.messages.empty());

    // Without a window the value is still stored.
    SetMainWindowLink(nullptr);
    config.SetMasterVolume(7);
    EXPECT_EQ(config.settings.MasterVolume, 7);
}

TEST_F(ConfigTest, AssignAppliesFieldByField) {
    CSystemConfig config;
    config.settings = Defaults();
    CSystemSettings edited = config.settings;
    edited.PosX = 10;
    edited.PosY = 20;
    edited.Width = 0;
    edited.Height = 70000;
    edited.BaseFPS = 30;
    edited.IsTopMost = true;
    edited.IsSyncReflesh = true;
    edited.FullDisplay = 2;
    edited.FullVirtualY = 5;
    edited.FullVirtualW = 640;
    edited.FullVirtualH = 360;
    edited.ScreenMode = 4;
    edited.IsNoiseCut = false;
    edited.IsPlaySE = false;
    edited.VoiceVolume = 55;
    config.Assign(edited);
    // The order is the one in which Assign goes through the fields, not the order of the edits
    // above, so moving a step in Assign breaks this comparison. ScreenMode 4 is translated as the
    // setter does it: 1022 with 32, then 1020 with 6.
    EXPECT_EQ(window.messages, (std::vector<Msg>{
                                   {1000, 30, false}, {1002, 1, false}, {1016, 1, false},
                                   {1023, 2, true}, {1026, 0, true}, {1027, 0, true},
                                   {1022, 32, false}, {1020, 6, true}, {1001, 0, false},
                                   {1030, 0, false}, {1036, 55, false}}));
    EXPECT_EQ(config.settings.PosX, 10);
    EXPECT_EQ(config.settings.PosY, 20);
    // Assign clamps to 1..65535, so 0 becomes 1 here, whereas the parser answers "Width = 0" with
    // the default width.
    EXPECT_EQ(config.settings.Width, 1);
    EXPECT_EQ(config.settings.Height, 65535);
    EXPECT_EQ(config.settings.FullMode, 6);
    window.messages.clear();
    // Assigning the corrected values again must be silent: the clamped sizes and mode 6 are stable
    // and are not taken for changes.
    config.Assign(config.settings);
    EXPECT_TRUE(window.messages.empty());
}

class ConfigFileTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ForgetArchives();
    }
    void TearDown() override {
        ForgetArchives();
        // The flag is process-wide and keeps save boxes from showing. Left set, it would leave a
        // later test waiting for a box that never comes.
        IsSaveErrorQuiet = false;
        CTempFolderTest::TearDown();
    }
};

TEST_F(ConfigFileTest, DefaultsFromTheArchiveThenTheUserFile) {
    const std::string defaults = "BaseFPS = 30\r\nMasterVolume = 80\r\n";
    // The archive stands for the folder of its name: "System\DefaultConfig.ini" is the entry
    // DefaultConfig.ini in System.dat. The loose file below gives another BaseFPS, 10, so reading
    // it by mistake would show.
    const std::vector<uint8_t> archive =
        BuildArchive("System.dat", {{"DefaultConfig.ini", std::vector<uint8_t>(defaults.begin(), defaults.end())}});
    WriteNative("System.dat", std::string(archive.begin(), archive.end()));
    WriteNative("System\\DefaultConfig.ini", "BaseFPS = 10\r\n"); // loose: never read
    WriteNative("save\\Config.ini", "MasterVolume = 5\r\n");

    CSystemSettings s = Defaults();
    ASSERT_EQ(CSystemConfig::LoadDefaults(s), 0);
    EXPECT_EQ(s.BaseFPS, 30);
    ASSERT_EQ(CSystemConfig::Load(s, "save\\Config.ini"), 0);
    // The layers add up: the archive lowered BaseFPS from 60 to 30, and the user file, which names
    // only MasterVolume, leaves that 30 alone.
    EXPECT_EQ(s.BaseFPS, 30);
    EXPECT_EQ(s.MasterVolume, 5);

    const CSystemSettings before = s;
    EXPECT_EQ(CSystemConfig::Load(s, "save\\Missing.ini"), 1);
    EXPECT_EQ(s, before);
    // Forgetting the archives makes LoadDefaults look for System.dat anew. The loose file is still
    // there, so the result 1 also shows that it is no fallback.
    ForgetArchives();
    std::filesystem::remove(Native("System.dat"));
    EXPECT_EQ(CSystemConfig::LoadDefaults(s), 1);
}

TEST_F(ConfigFileTest, SavedThroughATemporaryFileWithCrLf) {
    WriteNative("save\\Config.ini", "old");
    CSystemConfig config;
    config.settings = Defaults();
    // Written straight to the field, past the setter and its clamp, so Save has to correct it, in
    // the object as well as in the file.
    config.settings.MasterVolume = 250; // normalised before writing
    ASSERT_EQ(config.Save("save\\Config.ini"), 0);
    EXPECT_EQ(config.settings.MasterVolume, 100);
    const std::string written = ReadNative("save\\Config.ini");
    EXPECT_EQ(written, CSystemConfig::FormatText(config.settings));
    EXPECT_FALSE(std::filesystem::exists(Native("save\\Config.ini.tmp")));
    CSystemSettings back = Defaults();
    ASSERT_EQ(CSystemConfig::Load(back, "save\\Config.ini"), 0);
    EXPECT_EQ(back, config.settings);

    // Outside the user-data folder nothing can be created: the save box.
    CMessageBoxScript boxes;
    EXPECT_EQ(config.Save("Config.ini"), 1);
    // Stops the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().caption, "Save Error");
    EXPECT_NE(boxes.Shown().back().text.find("20444-572"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Native("Config.ini")));
}

TEST_F(ConfigFileTest, TokenFileThroughTheFileLayer) {
    std::vector<CTokenRecord> records = {{1, 129, "a"}, {1, 133, "="}, {1, 128, "1"}};
    const std::vector<uint8_t> image = BuildTokenSetImage(records);
    const std::vector<uint8_t> archive = BuildArchive("Script.dat", {{"Main.tkn", image}});
    WriteNative("Script.dat", std::string(archive.begin(), archive.end()));
    CTokenStreamLexer stream;
    // The folder part selects Script.dat and the rest names the entry; the records must come back
    // equal and in order.
    ASSERT_EQ(LoadTokenSet(stream, "Script\\Main.tkn"), 0);
    EXPECT_EQ(stream.Records(), records);
    // The archive is there but has no such entry, which is reported as a file that cannot be read.
    EXPECT_EQ(LoadTokenSet(stream, "Script\\Other.tkn"), TokenSetCode::kCannotRead);
}

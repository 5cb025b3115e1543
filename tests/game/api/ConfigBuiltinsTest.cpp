/*
 * Checks the script built-ins for the game configuration, the system settings, voices, play
 * statistics and the gallery. The fixture puts a recording window in place of the main one, so a
 * test can compare both the value a setter stored and the messages it sent. Voice tests call
 * AddVoices first, because the units, groups and sample paths they name come from there. System
 * settings are global, so the fixture saves them before each test and puts them back afterwards.
 * The statistics test drives time through g_now instead of the real clock.
 */
#include "GameApiFixture.h"

#include "core/CSystemConfig.h"
#include "core/Timing.h"
#include "support/RecordingWindowLink.h"

#include <climits>

namespace {

using CRecordingWindow = CRecordingWindowLink;
using Msg = CRecordingWindow::Message;

// A voice unit; a condition makes it hidden unless the condition holds.
CVoiceUnitDefinition Unit(const char* id, int32_t group, const char* namePlate, const char* sample,
                          const char* condition = nullptr) {
    CVoiceUnitDefinition unit;
    unit.id = unit.name = id;
    unit.group = group;
    unit.namePlate = CPath(namePlate);
    unit.sample = CPath(sample);
    unit.visible = condition == nullptr;
    // A string must not be assigned from a null pointer, so the text is copied only when a
    // condition was given. Otherwise it stays empty and visible alone decides.
    if (condition) unit.condition = condition;
    return unit;
}

// Fixture that isolates each test from the global window link and the global system settings. Both
// outlive a single test, so SetUp and TearDown have to stay a matched pair.
class ConfigTest : public CGameApiTest {
protected:
    void SetUp() override {
        CGameApiTest::SetUp();
        // The copy is taken before the test body runs, so whatever a test writes to the settings
        // can be undone.
        m_savedSystem = GetSystemConfig().settings;
        SetMainWindowLink(&m_window);
    }
    void TearDown() override {
        // m_window is a member and dies with the fixture, so the global link must let go of it
        // first.
        SetMainWindowLink(nullptr);
        GetSystemConfig().settings = m_savedSystem;
        CGameApiTest::TearDown();
    }

    // Three voiced units, one per group, and one hidden by a condition.
    void AddVoices() {
        CVoiceDefinitions& voices = m_story.voices;
        // Groups 1 and 2 get a sample but Other gets none, which is how a known group without a
        // sample is reached in the settings page test.
        voices.groups = {{1, CPath("Voice\\Male.ogg")}, {2, CPath("Voice\\Female.ogg")}};
        voices.types = {{kBackgroundVoiceType, CPath("Voice\\Back.ogg")}};
        voices.AddUnit(Unit("勇者", voice_group::kMale, "Name\\勇者.png", "Voice\\勇者.ogg"));
        voices.AddUnit(Unit("姫", voice_group::kFemale, "Name\\姫.png", "Voice\\姫.ogg"));
        voices.AddUnit(Unit("謎の声", voice_group::kOther, "", "", "GetTurn() >= 3"));
        // 7 is not the number of a voice group. The unit can still be listed by its id, but
        // GetVoiceVolume finds no group for it and ends in box 40217-170.
        voices.AddUnit(Unit("壊れた", 7, "", ""));
    }

    CRecordingWindow m_window;
    CSystemSettings m_savedSystem;
};

TEST_F(ConfigTest, GameSettingsAreStoredAndEverySetterTellsTheWindow) {
    // The setters hold a value to a range instead of refusing it: a message speed of 0.05 becomes
    // 0.1, an action speed of 12.5 becomes 10, and a negative wait or battle speed becomes 0.
    Run({
        {"GetConfig_MessageSpeed()", "float 1.000000"},
        {"SetConfig_MessageSpeed(0.05)", "void"},
        {"GetConfig_MessageSpeed()", "float 0.100000"},
        {"SetConfig_ActionSpeed(12.5)", "void"},
        {"GetConfig_ActionSpeed()", "float 10.000000"},
        {"SetConfig_AutoWait(-0.5)", "void"},
        {"GetConfig_AutoWait()", "float 0.000000"},
        {"SetConfig_BattleSpeed(-1.0)", "void"},
        {"GetConfig_BattleSpeed()", "float 0.000000"},
        {"SetConfig_BattleSpeed(0.3)", "void"},
        {"GetConfig_BattleSpeed()", "float 0.300000"},
        // The voice modes are stored as given.
        {"SetConfig_VoicePlay(7)", "void"},
        {"GetConfig_VoicePlay()", "7"},
        {"SetConfig_VoiceWait(-2)", "void"},
        {"GetConfig_VoiceWait()", "-2"},
        {"GetConfig_WindowOpaque()", "percent 100.000000"},
        {"GetConfig_MissionAuto()", "false"},
        {"SetConfig_MissionAuto(true)", "void"},
        {"GetConfig_MissionAuto()", "true"},
    });
    // The table holds eight setter rows, battle speed being set twice. Each sends the same plain
    // notice, and the getters send nothing.
    EXPECT_EQ(m_window.messages, std::vector<Msg>(8, Msg{0, 0, false}));

    // Each switch reads back what its setter stored in its own field of the
    // configuration, and no other.
    const std::pair<const char*, bool CGameConfig::*> kSwitches[] = {
        {"SystemEffect", &CGameConfig::IsSystemEffect}, {"ADVEffect", &CGameConfig::IsADVEffect},
        {"PageWait", &CGameConfig::IsPageWait},         {"AutoSkip", &CGameConfig::IsAutoSkip},
        {"FullSkip", &CGameConfig::IsFullSkip},         {"ShortSkipAll", &CGameConfig::IsShortSkipAll},
        {"VoiceContinue", &CGameConfig::IsVoiceContinue}, {"HideControl", &CGameConfig::IsHideControl},
        {"HideArrow", &CGameConfig::IsHideArrow},       {"SimpleControl", &CGameConfig::IsSimpleControl},
        {"MissionCheck", &CGameConfig::IsMissionCheck}, {"BattleDetail", &CGameConfig::IsBattleDetail},
        {"MissionAuto", &CGameConfig::missionAuto}};
    // Getter and setter names are built from the table entry and the stored value is read through
    // the member pointer, so a new switch needs just one more row.
    for (const auto& [name, field] : kSwitches) {
        const std::string get = std::string("GetConfig_") + name + "()";
        // Writing the opposite of the current value makes the change visible whatever the default
        // is.
        const bool flipped = !(m_user.config.*field);
        // A copy of the whole configuration, taken before the setter runs, is the reference for
        // the fields that must not move.
        const CGameConfig before = m_user.config;
        m_window.messages.clear();
        const std::string set = std::string("SetConfig_") + name + "(" + (flipped ? "true" : "false") + ")";
        // Setting the same value again still tells the window.
        Run({{set.c_str(), "void"}, {get.c_str(), flipped ? "true" : "false"}, {set.c_str(), "void"}});
        EXPECT_EQ(m_window.messages, std::vector<Msg>(2, Msg{0, 0, false})) << name;
        EXPECT_EQ(m_user.config.*field, flipped) << name;
        // Catches a setter wired to the wrong field, which its own getter would miss if both
        // shared the mistake.
        for (const auto& [other, otherField] : kSwitches) {
            if (otherField != field) {
                EXPECT_EQ(m_user.config.*otherField, before.*otherField) << name << " " << other;
            }
        }
    }
    // The script's speed lasts until the file is read again, which holds it
    // to its own range.
    m_user.config.Clamp();
    // The script was allowed to go down to 0.1, as set above. Clamp has a higher floor and lifts
    // that to 0.5.
    EXPECT_EQ(m_user.config.MessageSpeed, 0.5);
}

TEST_F(ConfigTest, TheCursorSwitchIsTheSystemsAndAnnouncesOnlyChanges) {
    GetSystemConfig().settings.IsHideCursor = false;
    Run({
        {"GetConfig_HideMouse()", "false"},
        {"SetConfig_HideMouse(true)", "void"},
        {"SetConfig_HideMouse(true)", "void"},
        {"GetConfig_HideMouse()", "true"},
        {"SetConfig_HideMouse(false)", "void"},
    });
    // Three calls give two messages, since the second true changes nothing. The middle number
    // carries the new value, 1 for hidden and 0 for shown.
    EXPECT_EQ(m_window.messages, (std::vector<Msg>{{1014, 1, false}, {1014, 0, false}}));
    EXPECT_FALSE(GetSystemConfig().settings.IsHideCursor);
    // Without a window the value is still stored, and nothing is sent.
    SetMainWindowLink(nullptr);
    Run({{"SetConfig_HideMouse(true)", "void"}, {"SetConfig_SystemEffect(false)", "void"}});
    EXPECT_TRUE(GetSystemConfig().settings.IsHideCursor);
    // The two messages are those from before the window was detached.
    EXPECT_EQ(m_window.messages.size(), 2u);
}

TEST_F(ConfigTest, VoiceGroupsTypesAndUnitEntries) {
    AddVoices();
    m_user.config.ResetValues(&m_story.voices.allUnits);
    // The reset gives the defined units an entry. Removing this one sets up the case of a defined
    // unit without an entry, while 勇者 keeps its default one.
    m_user.config.voices.erase("姫");
    // A unit's volume is its group's volume times its own, or 0 when either switch is off. For 姫
    // the group stands at 1.5: without an entry the result is 1.5 x 1, after the first setter
    // creates a zeroed entry it is 0, and with the unit at 0.5 it is 0.75. The rows depend on each
    // other, as 謎の声 is silent because Other was switched off near the top.
    Run({
        {"GetConfig_VoiceGroupPlay(\"Male\")", "true"},
        {"SetConfig_VoiceGroupVolume(\"Female\", 1.5)", "void"}, // stored unchecked
        {"GetConfig_VoiceGroupVolume(\"Female\")", "float 1.500000"},
        {"GetConfig_VoiceGroupVolume(\"Male\")", "float 1.000000"},
        {"SetConfig_VoiceGroupPlay(\"Other\", false)", "void"},
        {"GetConfig_VoiceGroupPlay(\"Other\")", "false"},
        {"GetConfig_VoiceGroupPlay(\"Male\")", "true"},
        {"GetConfig_VoiceGroupPlay(\"male\")", "box 40217-120"},
        {"SetConfig_VoiceGroupVolume(\"Boys\", 0.5)", "box 40217-120"},
        {"SetConfig_VoiceTypeVolume(\"Background\", 0.25)", "void"},
        {"GetConfig_VoiceTypeVolume(\"Background\")", "float 0.250000"},
        {"GetConfig_VoiceTypePlay(\"Background\")", "true"},
        {"SetConfig_VoiceTypePlay(\"Back\", false)", "box 40217-140"},
        // Without an entry a unit plays at full volume; a setter makes the
        // entry all zero first, whatever the id.
        {"GetConfig_VoiceDetailPlay(\"姫\")", "false"},
        {"GetConfig_VoiceDetailVolume(\"姫\")", "float 1.000000"},
        {"GetVoiceVolume(\"姫\")", "float 1.500000"},
        {"SetConfig_VoiceDetailPlay(\"姫\", true)", "void"},
        {"GetConfig_VoiceDetailVolume(\"姫\")", "float 0.000000"},
        {"GetVoiceVolume(\"姫\")", "float 0.000000"},
        {"SetConfig_VoiceDetailVolume(\"姫\", 0.5)", "void"},
        {"GetVoiceVolume(\"姫\")", "float 0.750000"},
        {"SetConfig_VoiceDetailPlay(\"姫\", false)", "void"},
        {"GetVoiceVolume(\"姫\")", "float 0.000000"},
        {"SetConfig_VoiceDetailVolume(\"誰でもない\", 0.5)", "void"},
        {"GetConfig_VoiceDetailPlay(\"誰でもない\")", "false"},
        // The group's switch silences its units.
        {"SetConfig_VoiceDetailVolume(\"勇者\", 0.5)", "void"},
        {"GetVoiceVolume(\"勇者\")", "float 0.500000"},
        {"SetConfig_VoiceGroupPlay(\"Male\", false)", "void"},
        {"GetVoiceVolume(\"勇者\")", "float 0.000000"},
        {"GetVoiceVolume(\"謎の声\")", "float 0.000000"},
        {"GetVoiceVolume(\"壊れた\")", "box 40217-170"},
        {"GetVoiceVolume(\"誰でもない\")", "box 40064-92"},
    });
    // Nine setter calls succeed. The two that name an unknown group or type end in a box and send
    // no message.
    EXPECT_EQ(m_window.messages.size(), 9u);
    // Setting the volume created the entry for an id no unit has, and its play switch kept the
    // zeroed value.
    EXPECT_EQ(m_user.config.voices.at("誰でもない"), (CVoiceSetting{false, 0.5}));
}

TEST_F(ConfigTest, VoiceDefinitionsOfTheSettingsPage) {
    AddVoices();
    // Places follow the order of AddUnit, from 0 to 3. A known name without a sample and an
    // unknown name fail with different codes: Other gives 40064-83, Child 40064-427.
    Run({
        {"GetVoiceDetailNum()", "4"},
        {"GetVoiceDetailID(0)", "\"勇者\""},
        {"GetVoiceDetailID(3)", "\"壊れた\""},
        {"GetVoiceDetailID(4)", "box 40218-230"},
        {"GetVoiceDetailID(-1)", "box 40218-230"},
        {"GetVoiceDetailName(\"姫\")", "path Name\\姫.png"},
        {"GetVoiceSamplePath_Unit(\"勇者\")", "path Voice\\勇者.ogg"},
        {"GetVoiceSamplePath_Unit(\"誰\")", "box 40064-92"},
        {"GetVoiceSamplePath_Group(\"Female\")", "path Voice\\Female.ogg"},
        {"GetVoiceSamplePath_Group(\"Other\")", "box 40064-83"},
        {"GetVoiceSamplePath_Group(\"Child\")", "box 40064-427"},
        {"GetVoiceSamplePath_Type(\"Background\")", "path Voice\\Back.ogg"},
        {"GetVoiceSamplePath_Type(\"Male\")", "box 40064-413"},
    });
    // The same units are the ones the definition files' voice sets may name.
    const CVoiceUnitTable& table = m_story.voices;
    EXPECT_TRUE(table.HasVoiceUnit("姫"));
    EXPECT_FALSE(table.HasVoiceUnit("誰"));
    // With the list empty, Background is still a valid type name but has no sample, so the code
    // differs from the one for the unknown type Male.
    m_story.voices.types.clear();
    Run({{"GetVoiceSamplePath_Type(\"Background\")", "box 40064-73"}});
}

// A hidden unit's condition runs in the calling scene with its built-ins,
// compiled at the first ask and kept.
TEST_F(ConfigTest, AHiddenUnitsConditionIsCompiledOnceAndEvaluatedEachTime) {
    AddVoices();
    // On turn 1 the condition GetTurn() >= 3 is false, yet asking is enough to compile it, which
    // the next checks rely on.
    m_play.turn = 1;
    Run({{"IsVoiceDetailVisible(\"勇者\")", "true"}, {"IsVoiceDetailVisible(\"謎の声\")", "false"}});
    CVoiceUnitDefinition& hidden = m_story.voices.FindUnit("謎の声");
    // An assertion that stops the test, because the root taken next would mean nothing for an
    // empty expression.
    ASSERT_FALSE(hidden.compiledCondition.IsEmpty());
    const CExprNode* kept = hidden.compiledCondition.GetRoot();
    // Text that cannot compile proves the point: if the condition were compiled again, the next
    // call would end in box 40217-202 instead of true.
    hidden.condition = "this no longer compiles (";
    m_play.turn = 3;
    Run({{"IsVoiceDetailVisible(\"謎の声\")", "true"}});
    // The same root node means the tree was kept. The answer went from false to true because the
    // evaluation, not the compilation, is repeated.
    EXPECT_EQ(hidden.compiledCondition.GetRoot(), kept);

    // Two codes are told apart: 40217-202 for text that does not compile to one typed expression,
    // 40217-205 for a valid expression whose result is not a bool.
    const struct {
        const char* condition;
        const char* want;
    } kFaults[] = {
        {"GetTurn()", "box 40217-205"},   // not a bool
        {"GetTurn() 3", "box 40217-202"},  // not one expression
        {"NoSuchCall(1)", "box 40217-202"}, // does not type
    };
    for (const auto& fault : kFaults) {
        // The kept tree has to be dropped first, or the new text would never be read.
        hidden.compiledCondition = CExpression();
        hidden.condition = fault.condition;
        Run({{"IsVoiceDetailVisible(\"謎の声\")", fault.want}});
    }
    Run({{"IsVoiceDetailVisible(\"誰\")", "box 40064-92"}});

    // "false" in the definitions leaves the condition empty: never visible, no box.
    hidden.compiledCondition = CExpression();
    // The unit is still marked not visible, so the empty text has to be recognised before any
    // attempt to compile it.
    hidden.condition.clear();
    Run({{"IsVoiceDetailVisible(\"謎の声\")", "false"}});
}

TEST_F(ConfigTest, InitializeConfigResetsTheGameAndAnnouncesTheSystemsChangesInOrder) {
    AddVoices();
    CSystemSettings& system = GetSystemConfig().settings;
    system.MasterVolume = 30;  // unchanged: no message
    system.SEVolume = 10;
    system.BGMVolume = 99;
    system.VoiceVolume = 100;
    system.SystemVolume = 0;
    // Three of the five play switches start off. They account for the three messages with value 1
    // at the end of the expected list, and the two that are already on send none.
    system.IsPlayMaster = false;
    system.IsPlaySE = true;
    system.IsPlayBGM = false;
    system.IsPlayVoice = true;
    system.IsPlaySystem = false;
    CGameConfig& config = m_user.config;
    config.MessageSpeed = 5;
    config.IsAutoSkip = true;
    config.maleGroup = {false, 0.25};
    // An entry for an id outside the definitions. The reset rebuilds the entries from the four
    // units of AddVoices, so this one must be gone.
    config.voices["古い"] = {false, 0.0};
    config.WindowOpaque = 0.5; // not a value InitializeConfig resets
    // Also left alone by the reset, so it must still be false afterwards.
    config.IsCautionSave = false;
    Run({{"InitializeConfig()", "void"}});
    // The vectors compare element by element, so the order counts: the game's notice first, then
    // the volumes, then the switches.
    EXPECT_EQ(m_window.messages, (std::vector<Msg>{{0, 0, false},
                                                  {1035, 60, false},
                                                  {1037, 30, false},
                                                  {1038, 50, false},
                                                  {1029, 1, false},
                                                  {1032, 1, false},
                                                  {1033, 1, false}}));
    EXPECT_EQ(config.MessageSpeed, 1.0);
    EXPECT_FALSE(config.IsAutoSkip);
    EXPECT_EQ(config.maleGroup, CVoiceSetting());
    EXPECT_EQ(config.voices.size(), 4u);
    EXPECT_EQ(config.voices.count("古い"), 0u);
    EXPECT_EQ(config.voices.at("姫"), CVoiceSetting());
    EXPECT_EQ(config.WindowOpaque, 0.5);
    EXPECT_FALSE(config.IsCautionSave);
    // Everything at its default now: once more sends the game's notice only.
    m_window.messages.clear();
    Run({{"InitializeConfig()", "void"}});
    EXPECT_EQ(m_window.messages, (std::vector<Msg>{{0, 0, false}}));
}

// The clock hook is a lambda without captures, so the time it returns has to live at namespace
// scope.
uint32_t g_now = 0;

TEST_F(ConfigTest, PlayStatisticsCountWholeSecondsAndSaturate) {
    SetClockHooks([] { return g_now; }, nullptr);
    CPlayRecord& record = m_user.current;
    CShareData& share = m_user.share;
    share.BootNum = 3;
    share.SaveNum = 14;
    share.LoadNum = 15;
    // Three different numbers, so a built-in that reads its neighbour's counter fails.
    Run({{"BootNum()", "3"}, {"SaveNum()", "14"}, {"LoadNum()", "15"}});

    // Times are in milliseconds: stored is what earlier sessions added up, start is the tick at
    // which the running session began, and seconds is the whole number expected.
    struct Case {
        int32_t stored;
        uint32_t start;
        uint32_t now;
        int32_t seconds;
    };
    // Running time is now minus start in unsigned 32-bit arithmetic, which stays right across a
    // wrap: 200 - 4294967000 gives 496, and 500 + 496 = 996 ms is still 0 seconds. The sum stops
    // at INT32_MAX, so the largest answer is 2147483647 / 1000 = 2147483.
    const Case kCases[] = {
        {0, 0, 1999, 1},                             // a second counts once complete
        {999, 1000, 2000, 1},                        // stored and running add up
        {500, 4294967000u, 200, 0},                  // the clock wrapped: 496 ms running
        {1000, 4294967000u, 1200, 2},                // 1000 + 1496
        {INT32_MAX - 10, 0, 4000000000u, 2147483},   // the sum saturates
        {INT32_MAX, 5, 5, 2147483},
    };
    // The same figures go into the current record and the shared total, because both built-ins
    // must follow the same rule on their own fields.
    for (const Case& c : kCases) {
        g_now = c.now;
        record.playTime = c.stored;
        record.startTick = c.start;
        share.PlayTimeTotal = c.stored;
        share.playTimeTick = c.start;
        const std::string want = std::to_string(c.seconds);
        Run({{"PlayTime()", want.c_str()}, {"PlayTimeTotal()", want.c_str()}});
    }
    record.playTime = 0;
    share.PlayTimeTotal = 7000;
    share.playTimeTick = g_now;
    // Now the two differ, which shows that each reads its own record. Both start ticks equal the
    // clock, so just the stored time counts.
    Run({{"PlayTime()", "0"}, {"PlayTimeTotal()", "7"}});
}

TEST_F(ConfigTest, GalleryMarksOnlyWhatTheGalleryTracks) {
    CGalleryDefinitions& gallery = m_story.gallery;
    // While the gallery collects, the names asked about are tracked and unmet.
    gallery.collecting = true;
    // A bare name is tracked as an id, a path as a file under a key that ignores case. The
    // backslashes are escaped twice, once for C++ and once for the script's own string.
    Run({
        {"IsUseGraphics(\"ev01\")", "false"},
        {"IsUseGraphics(\"Image\\\\CG\\\\Ev02.PNG\")", "false"},
        {"IsUseMusic(\"bgm01\")", "false"},
        {"IsUseMusic(\"Sound\\\\Theme.ogg\")", "false"},
    });
    EXPECT_EQ(gallery.graphicsIds, std::set<std::string>{"ev01"});
    EXPECT_EQ(gallery.graphicsFiles, std::set<std::string>{CPath("image\\cg\\ev02.png").GetKeyString()});
    EXPECT_EQ(gallery.musicIds, std::set<std::string>{"bgm01"});
    EXPECT_EQ(gallery.musicFiles.size(), 1u);
    // From here on asking no longer adds names, so ev99 and ev03.png remain untracked and setting
    // them leaves no mark.
    gallery.collecting = false;
    Run({
        {"IsUseGraphics(\"ev01\")", "false"},
        {"SetUseGraphics(\"ev01\")", "void"},
        {"SetUseGraphics(\"ev99\")", "void"}, // not tracked: not marked
        {"SetUseGraphics(\"Image\\\\CG\\\\ev02.png\")", "void"},
        {"SetUseGraphics(\"Image\\\\CG\\\\ev03.png\")", "void"},
        {"SetUseMusic(\"bgm01\")", "void"},
        {"IsUseGraphics(\"ev01\")", "true"},
        {"IsUseGraphics(\"ev99\")", "false"},
        {"IsUseGraphics(\"image\\\\cg\\\\EV02.png\")", "true"},
        {"IsUseGraphics(\"Image\\\\CG\\\\ev03.png\")", "false"},
        {"IsUseMusic(\"bgm01\")", "true"},
        {"IsUseGraphics(\"bgm01\")", "false"}, // the two galleries keep apart
        {"IsUseMusic(\"Sound\\\\Theme.ogg\")", "false"},
        {"SetUseMusic(\"sound\\\\theme.OGG\")", "void"},
        {"IsUseMusic(\"Sound\\\\Theme.ogg\")", "true"},
    });
    EXPECT_EQ(m_user.share.graphicsIds, std::set<std::string>{"ev01"});
    // The one file is ev02.png, stored once although it was marked and asked about in different
    // case.
    EXPECT_EQ(m_user.share.graphicsFiles.size(), 1u);
}

// A context without the per-user records or the story data.
class CBareContext : public CGameDataContext {
public:
    // Three getters are passed on to the full context. The user records and the story keep the
    // base class's answer, which the rows below show to be none.
    explicit CBareContext(CGameDataContext& full) : m_full(full) {}
    CPlayData& GetPlay() override { return m_full.GetPlay(); }
    CShareCollection& GetCollection() override { return m_full.GetCollection(); }
    CDefinitionDatabase& GetDefinitions() override { return m_full.GetDefinitions(); }

private:
    // Held by reference, so the wrapped context has to outlive this one.
    CGameDataContext& m_full;
};

TEST_F(ConfigTest, WithoutUserDataOrStoryTheCommonBuiltinsEndInTheirBox) {
    // The fixture is itself a full data context, so it can be wrapped directly.
    CBareContext bare(*this);
    SetGameDataContext(&bare);
    // Missing user records give code 60 and a missing story 65. Built-ins that need neither go on
    // working, as the turn still comes through the forwarded play data.
    Run({
        {"GetConfig_MessageSpeed()", "box 40217-60"},
        {"BootNum()", "box 40217-60"},
        {"GetVoiceDetailNum()", "box 40217-65"},
        {"GetConfig_HideMouse()", "false"}, // the system's, always there
        {"GetTurn()", "1"},
    });
}

} // namespace

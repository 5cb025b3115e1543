#include "sound/SoundTestSupport.h"

#include "core/CSystemConfig.h"
#include "game/api/GameDataStore.h"
#include "game/scenes/VoicePlayback.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Strings = std::vector<std::string>;

// The owner of the line as the tests set it.
class CTestControl : public CAdvControl {
public:
    bool IsSkip() const override { return skipping; }
    bool IsAuto() const override { return autoMode; }
    double GetAutoSpeed() const override { return speed; }
    bool skipping = false;
    bool autoMode = false;
    double speed = 1.0;
};

// Three characters on units of the three groups (base volumes 0.8, 0.5,
// 1.0), each unit with a setting; two voice files of 500 and 1200 ms.
class VoicePlaybackTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        m_saved = GetSystemConfig().settings;
        CSystemSettings& s = GetSystemConfig().settings;
        s.MasterVolume = s.VoiceVolume = 100;
        s.IsPlayMaster = s.IsPlayVoice = s.IsUseSound = true;
        s.IsAutoMute = false;
        SetSoundAvailableOverride(1);
        for (const auto& [id, group, volume] : {std::tuple{"姫", voice_group::kFemale, 0.8},
                                                 std::tuple{"爺", voice_group::kMale, 0.5},
                                                 std::tuple{"猫", voice_group::kOther, 1.0}}) {
            CVoiceUnitDefinition unit;
            unit.id = id;
            unit.group = group;
            unit.volume = volume;
            data.story.voices.AddUnit(unit);
            data.user.config.voices[id] = CVoiceSetting{true, 0.5};
        }
        for (const auto& [character, unit] : {std::pair<const char*, const char*>{"千早", "姫"}, {"源内", "爺"}, {"タマ", "猫"}}) {
            auto definition = std::make_unique<CCharacterDefinition>();
            definition->id = character;
            definition->voiceClass = unit;
            data.story.adventure.characters.emplace(character, std::move(definition));
        }
        CGameConfig& config = data.user.config;
        config.maleGroup = {true, 0.5};
        config.femaleGroup = {true, 1.0};
        config.otherGroup = {true, 0.25};
        SetGameDataContext(&data);
        sounds.Initialize();
        sounds.GetVoiceGroup()->CreateGroup("System", false, 4, 1.0);
        WriteTone("short.wav", 500);
        WriteTone("long.wav", 1200);
    }
    void TearDown() override {
        SetGameDataContext(nullptr);
        sounds.Shutdown();
        SetSoundAvailableOverride(-1);
        GetSystemConfig().settings = m_saved;
        CSoundTest::TearDown();
    }
    CSoundGroup& System() { return *sounds.GetVoiceGroup()->FindChildGroup("System"); }
    // A sound still playing from an earlier line, at handle 9.
    void EarlierVoice() {
        System().LoadSound(9, CPath("long.wav"));
        System().PlaySound(9, false, 1.0, 0.0, 1.0);
    }
    // The handles of the group's sounds that play, with their volumes.
    std::map<int, double> Playing() {
        std::map<int, double> playing;
        for (int handle = 0; handle < 10; ++handle) {
            CScriptSound* sound = System().GetSound(handle);
            if (sound && sound->IsPlayingFlag()) playing[handle] = sound->GetVolume();
        }
        return playing;
    }
    int32_t Play(const CAdvControl* control, const Strings& characters, const Strings& files) {
        return StartVoicePlayback(&sounds, control, characters, files);
    }

    CGameDataStore data;
    CSoundManager sounds;
    CSystemSettings m_saved;
};

// The volume rule, unit by unit: the base volume without the settings; with
// them, setting × base × group while both play, else silent.
TEST_F(VoicePlaybackTest, VolumeRuleTable) {
    struct Case {
        const char* unit;
        std::function<void(CGameConfig&)> change;
        bool apply;
        double expected;
    };
    const Case cases[] = {
        {"姫", nullptr, false, 0.8},
        {"姫", [](CGameConfig& c) { c.femaleGroup.play = false; }, false, 0.8},
        {"姫", nullptr, true, 0.5 * 0.8 * 1.0},
        {"爺", nullptr, true, 0.5 * 0.5 * 0.5},
        {"猫", nullptr, true, 0.5 * 1.0 * 0.25},
        {"爺", [](CGameConfig& c) { c.voices["爺"].volume = 1.0; }, true, 1.0 * 0.5 * 0.5},
        {"姫", [](CGameConfig& c) { c.femaleGroup.play = false; }, true, 0.0},
        {"姫", [](CGameConfig& c) { c.maleGroup.play = false; }, true, 0.4}, // another group's switch
        {"姫", [](CGameConfig& c) { c.voices["姫"].play = false; }, true, 0.0},
        {"姫", [](CGameConfig& c) { c.voices.erase("姫"); }, true, 0.0}, // no setting: silent
        {"猫", [](CGameConfig& c) { c.otherGroup.volume = 0.0; }, true, 0.0},
    };
    for (const Case& c : cases) {
        CGameConfig config = data.user.config;
        if (c.change) c.change(config);
        EXPECT_DOUBLE_EQ(ComputeVoiceVolume(data.story, config, c.unit, c.apply), c.expected) << c.unit;
    }
    CMessageBoxScript boxes;
    data.story.voices.units["猫"].group = 7;
    EXPECT_THROW(ComputeVoiceVolume(data.story, data.user.config, "猫", true), CException_Abort);
    EXPECT_THROW(ComputeVoiceVolume(data.story, data.user.config, "犬", false), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "40203-2488 40064-92");
}

// A line read with its owner: both voices start at their volumes in their
// handles (the "None" and empty entries start none), the answer is the
// longest, and the voice of the line before is stopped.
TEST_F(VoicePlaybackTest, ALinePlaysItsVoicesAtTheirVolumes) {
    const CTestControl control;
    EarlierVoice();
    EXPECT_EQ(Play(&control, {"千早", "源内", "タマ", "タマ"}, {"short.wav", "long.wav", "None", ""}), 1200);
    EXPECT_EQ(Playing(), (std::map<int, double>{{0, 0.4}, {1, 0.125}}));
    EXPECT_EQ(System().GetSound(9), nullptr);
}

// Whether the line's voices play, by the owner and the voice mode. A line
// no voice of which would be heard leaves the earlier voice playing.
TEST_F(VoicePlaybackTest, TheOwnerAndTheVoiceModeDecide) {
    struct Case {
        const char* what;
        int32_t voicePlay;
        CTestControl control;
        std::function<void(CGameConfig&)> change;
        int32_t systemVolume;
        int32_t length;     // the answer
        bool earlierPlays;  // the earlier line's voice still plays
    };
    const auto control = [](bool skipping, bool autoMode, double speed) {
        CTestControl c;
        c.skipping = skipping;
        c.autoMode = autoMode;
        c.speed = speed;
        return c;
    };
    const Case cases[] = {
        {"always", 3, control(false, false, 1), nullptr, 100, 1200, false},
        {"skipping", 3, control(true, false, 1), nullptr, 100, 0, false},
        {"mode none", 1, control(false, false, 1), nullptr, 100, 0, false},
        {"fast auto", 2, control(false, true, 2), nullptr, 100, 0, false},
        {"auto at speed 1", 2, control(false, true, 1), nullptr, 100, 1200, false},
        {"not auto", 2, control(false, false, 2), nullptr, 100, 1200, false},
        {"all silent", 3, control(false, false, 1),
         [](CGameConfig& c) { c.maleGroup.play = c.femaleGroup.play = false; }, 100, 0, true},
        {"one audible", 3, control(false, false, 1), [](CGameConfig& c) { c.maleGroup.play = false; }, 100, 500,
         false},
        {"system voice volume 0", 3, control(false, false, 1), nullptr, 0, 0, false},
    };
    const CGameConfig start = data.user.config;
    for (const Case& c : cases) {
        data.user.config = start;
        data.user.config.VoicePlay = c.voicePlay;
        GetSystemConfig().settings.VoiceVolume = c.systemVolume;
        if (c.change) c.change(data.user.config);
        System().Clear();
        EarlierVoice();
        EXPECT_EQ(Play(&c.control, {"千早", "源内"}, {"short.wav", "long.wav"}), c.length) << c.what;
        EXPECT_EQ(System().GetSound(9) != nullptr, c.earlierPlays) << c.what;
    }
    CMessageBoxScript boxes;
    data.user.config.VoicePlay = 4;
    EXPECT_THROW(Play(&cases[0].control, {"千早"}, {"short.wav"}), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "40203-2385");
}

// The backlog's replay (no owner): with the log's detail switch off each
// voice plays at its unit's own volume, its group switched off or not; on,
// the settings apply as for a line read.
TEST_F(VoicePlaybackTest, AReplayAppliesTheSettingsByTheLogSwitch) {
    data.user.config.femaleGroup.play = false;
    data.user.config.IsDetailLogVoice = false;
    EXPECT_EQ(Play(nullptr, {"千早", "源内"}, {"short.wav", "long.wav"}), 1200);
    EXPECT_EQ(Playing(), (std::map<int, double>{{0, 0.8}, {1, 0.5}}));
    data.user.config.IsDetailLogVoice = true;
    EXPECT_EQ(Play(nullptr, {"千早", "源内"}, {"long.wav", "short.wav"}), 500);
    EXPECT_EQ(Playing(), (std::map<int, double>{{1, 0.125}}));
}

// Without sound output nothing plays and no voice is offered; lists that
// do not pair, a missing "System" group and an unknown character are
// faults with their boxes.
TEST_F(VoicePlaybackTest, NoSoundAndFaults) {
    EXPECT_TRUE(HasPlayableVoice({"千早", "源内"}, {"None", "short.wav"}));
    EXPECT_FALSE(HasPlayableVoice({"千早", "源内"}, {"None", ""}));
    EXPECT_FALSE(HasPlayableVoice({}, {}));
    // A line without a voice, as the backlog keeps every unvoiced line.
    EXPECT_FALSE(HasPlayableVoice({"千早"}, {}));
    SetSoundAvailableOverride(0);
    EXPECT_FALSE(HasPlayableVoice({"千早"}, {"short.wav"}));
    EXPECT_EQ(Play(nullptr, {"千早"}, {"short.wav"}), 0);
    SetSoundAvailableOverride(1);
    EXPECT_EQ(Play(nullptr, {}, {}), 0);

    CMessageBoxScript boxes;
    EXPECT_THROW(HasPlayableVoice({"千早"}, {"short.wav", "long.wav"}), CException_Abort);
    EXPECT_THROW(Play(nullptr, {"千早"}, {"short.wav", "long.wav"}), CException_Abort);
    EXPECT_THROW(Play(nullptr, {"誰"}, {"short.wav"}), CException_Abort);
    EXPECT_TRUE(Playing().empty());
    sounds.GetVoiceGroup()->DeleteChildGroups();
    EXPECT_THROW(Play(nullptr, {"千早"}, {"short.wav"}), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "40203-2313 40203-2341 40045-122 40203-2351");
}

} // namespace

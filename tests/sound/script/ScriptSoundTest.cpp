/*
 * Checks how script commands and settings reach the voices of the offline device. A test loads
 * sounds into the standard groups, sends commands to them by reference through the manager, and
 * then moves time on. Step advances fades through the group tree, while Pull makes the device play
 * samples; neither does the other's work. Volumes pass down from the root through the groups to a
 * sound and end as one value on its voice. Settings, the synchronised sound and the clock flag are
 * global, so the fixture puts them back after each test.
 */
#include "sound/SoundTestSupport.h"
#include "engine/EngineServices.h"
#include "core/CSystemConfig.h"
#include "core/SjisString.h"
#include "sound/CSoundVoice.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"
#include "script/runtime/CCommandBatch.h"
#include "script/runtime/CScriptHostBase.h"
#include "sound/commands/SoundSteps.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

// The script sound layer on the offline device: factors, groups, the
// manager's settings, references and the command objects.
class CScriptSoundTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        // Saved before the values below overwrite it. TearDown puts this copy back, so a test may
        // change settings freely.
        m_saved = GetSystemConfig().settings;
        CSystemSettings& s = GetSystemConfig().settings;
        s.MasterVolume = 100;
        s.SEVolume = s.BGMVolume = s.VoiceVolume = s.SystemVolume = 100;
        s.IsPlayMaster = s.IsPlaySE = s.IsPlayBGM = s.IsPlayVoice = s.IsPlaySystem = true;
        s.IsAutoMute = false;
        s.IsSyncable = true;
        s.IsUseSound = true;
        SetSoundAvailableOverride(-1);
        WriteTone("short.wav", 500);
        WriteTone("long.wav", 3000);
    }
    void TearDown() override {
        // The manager goes first, while the settings and the sound device it was made with still
        // stand. The base class is torn down last.
        m_manager.reset();
        SyncSoundState() = CSyncSoundState{};
        IsSoundClock = false;
        // A test may have forced sound off with 0. The override is set to -1 here and in SetUp, so
        // that does not carry over to the next test.
        SetSoundAvailableOverride(-1);
        GetSystemConfig().settings = m_saved;
        CSoundTest::TearDown();
    }
    // Created on first use, so a test can change the settings before its first call and have
    // Initialize pick them up.
    CSoundManager& Manager() {
        if (!m_manager) {
            m_manager = std::make_unique<CSoundManager>();
            m_manager->Initialize();
        }
        return *m_manager;
    }
    // The group must be a direct child of the root, as the result of the search is used unchecked.
    // The sound belongs to its group, and the reference ends when the sound is cleared or
    // replaced.
    CScriptSound& Loaded(const std::string& group, const std::string& name, const char* file = "long.wav") {
        CSoundGroup& g = *Manager().GetRoot().FindChildGroup(group);
        g.LoadSound(name, file);
        return *g.FindSound(name);
    }
    void Apply(const std::string& list, const CSoundCommand& command) { Manager().ApplyCommandToList(list, command); }
    void Step(uint32_t ms) { Manager().GetRoot().Update(ms); }

    std::unique_ptr<CSoundManager> m_manager;
    CSystemSettings m_saved;
};

TEST_F(CScriptSoundTest, VolumeFactorsMultiplyAndEqualValuesPushNothing) {
    CScriptSound& s = Loaded("Other", "a", "short.wav");
    // The voice gets 2000 log10 of the product of all factors, cut towards zero: 0.5 gives
    // -602.06, so -602.
    s.SetVolume(0.5);
    EXPECT_EQ(s.GetVoice().GetVolume(), -602);
    s.SetLoadVolume(0.8);
    EXPECT_EQ(s.GetVoice().GetVolume(), -795); // 2000 log10(0.4) = -795.88
    // The product becomes 0.5 × 0.8 × (0.00001 / 0.4) = 0.00001, which is exactly the floor of
    // -10000. There the sound is muted as well.
    s.SetFadeFactor(0.00001 / 0.4);
    EXPECT_EQ(s.GetVoice().GetVolume(), -10000);
    EXPECT_TRUE(s.GetSound().IsMuted());
    s.SetFadeFactor(1);
    // The product is 0.000013, or -9772: very quiet, but above the floor, so the mute is lifted.
    s.SetVolume(0.000013 / 0.8);
    EXPECT_EQ(s.GetVoice().GetVolume(), -9772);
    EXPECT_FALSE(s.GetSound().IsMuted());
    // An equal value does not even reach the voice.
    s.GetVoice().SetVolume(-1234);
    s.SetVolume(0.000013 / 0.8);
    EXPECT_EQ(s.GetVoice().GetVolume(), -1234);
    // What pan leaves for the other side is 1 - 0.5, and 2000 log10(0.5) is 602 hundredths of a
    // decibel. At -1 nothing is left, so the value stops at the limit.
    s.SetPan(0.5);
    EXPECT_EQ(s.GetVoice().GetPan(), 602);
    s.SetPan(-1);
    EXPECT_EQ(s.GetVoice().GetPan(), -10000);
    EXPECT_EQ(s.SetFrequency(1.5), 0); // clamped to 1, the value it had
    EXPECT_EQ(s.GetFrequencyFactor(), 1.0);
}

TEST_F(CScriptSoundTest, SettingsReachNewSoundsAndChangesPushDown) {
    // Set before the manager exists, so they have to arrive through its start: 0.5 × 0.8 = 0.4, or
    // -795.
    GetSystemConfig().settings.MasterVolume = 50;
    GetSystemConfig().settings.SEVolume = 80;
    CScriptSound& s = Loaded("SE", "a", "short.wav");
    EXPECT_DOUBLE_EQ(s.GetGroupVolume(), 0.4);
    EXPECT_EQ(s.GetVoice().GetVolume(), -795);
    // With the master at 1 only the 0.8 of the group is left: 2000 log10(0.8) = -193.8. The sound
    // was loaded before the change, so the new value has to travel down to it.
    Manager().OnMessage(nullptr, WM_APP + 1, SettingNumber::kMasterVolume, 100);
    EXPECT_EQ(s.GetVoice().GetVolume(), -193);
    Manager().OnMessage(nullptr, WM_APP + 1, SettingNumber::kIsPlaySE, 0);
    EXPECT_TRUE(s.IsMutedFlag());
    EXPECT_TRUE(s.GetVoice().IsMuted());
    Manager().OnMessage(nullptr, WM_APP + 1, SettingNumber::kIsPlaySE, 1);
    EXPECT_FALSE(s.GetVoice().IsMuted());
    // A fader on "SE" overwrites the setting at its next step.
    Apply("SE/", CSoundFadeCommand(0.5, false, 100, nullptr));
    Manager().OnMessage(nullptr, WM_APP + 1, SettingNumber::kSEVolume, 100);
    EXPECT_DOUBLE_EQ(Manager().GetSEGroup()->GetOwnVolume(), 1.0);
    // The fader works from the 0.8 it began with, not from the 1.0 just set: half of the way to
    // 0.5 is 0.8 - 0.15 = 0.65.
    Step(50);
    EXPECT_DOUBLE_EQ(Manager().GetSEGroup()->GetOwnVolume(), 0.8 - 0.15);
    EXPECT_TRUE(Manager().GetSEGroup()->IsBusy(kSoundActionVolume));
    Step(50);
    EXPECT_DOUBLE_EQ(s.GetGroupVolume(), 0.5);
    EXPECT_FALSE(Manager().GetSEGroup()->IsBusy(kSoundActionAll));
}

TEST_F(CScriptSoundTest, AutoMuteFollowsActivationAndLeavesTheRoot) {
    GetSystemConfig().settings.IsAutoMute = true;
    GetSystemConfig().settings.IsPlayBGM = false;
    CSoundManager& m = Manager();
    m.OnMessage(nullptr, WM_ACTIVATE, WA_INACTIVE, 0);
    // 2 to 6 are the five standard groups: SE, BGM, Voice, System and Other.
    for (int t = 2; t <= 6; ++t) EXPECT_TRUE(m.GetGroup(t)->IsMuted()) << t;
    m.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_FALSE(m.GetSEGroup()->IsMuted());
    // Coming back to the front lifts the automatic mute only. BGM is switched off in the settings
    // and stays silent.
    EXPECT_TRUE(m.GetBGMGroup()->IsMuted());
    EXPECT_FALSE(m.GetOtherGroup()->IsMuted());
    // The high word of the parameter is the minimised flag, and it outweighs the active state in
    // the low word.
    m.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE | (1u << 16), 0); // minimised
    EXPECT_TRUE(m.GetSEGroup()->IsMuted());
    EXPECT_FALSE(m.GetRoot().IsMuted());
    // With the setting off, activation no longer touches the groups, so SE keeps the mute it got
    // while minimised.
    GetSystemConfig().settings.IsAutoMute = false;
    m.OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(m.GetSEGroup()->IsMuted());
}

TEST_F(CScriptSoundTest, GroupOperations) {
    CSoundGroup& se = *Manager().GetSEGroup();
    // A numbered sound is stored under its number as a name, hence "SE/0".
    se.LoadSound(0, "short.wav");
    CScriptSound& s = *se.GetSound(0);
    EXPECT_EQ(s.GetFullName(), "SE/0");
    // Twice in one frame plays once; stopped and 17 ms later it plays again.
    se.PlaySound(0, false, 1, 0, 1);
    se.StopSound(0);
    se.PlaySound(0, false, 1, 0, 1);
    EXPECT_FALSE(s.GetVoice().IsPlaying());
    Step(17);
    se.PlaySound(0, false, 1, 0, 1);
    EXPECT_TRUE(s.GetVoice().IsPlaying());

    se.CreateSound("b");
    // There is no "a" yet, so the swap amounts to a rename, and the sound's own name has to follow
    // its new place.
    se.SwapSounds("a", "b");
    EXPECT_FALSE(se.HasSound("b"));
    ASSERT_TRUE(se.HasSound("a"));
    EXPECT_EQ(se.FindSound("a")->GetName(), "a");

    GetSystemConfig().settings.VoiceVolume = 50;
    Manager().OnMessage(nullptr, WM_APP + 1, SettingNumber::kVoiceVolume, 50);
    Manager().GetVoiceGroup()->SetMute(true);
    // A new group takes over the type, mute and volume of its parent, and passes them to sounds
    // created in it later: 0.5 × 1.0 = 0.5.
    CSoundGroup& game = Manager().GetVoiceGroup()->CreateGroup("Game", false, 0, 1.0);
    EXPECT_EQ(game.GetType(), 4);
    EXPECT_EQ(game.GetPath(), "Voice/Game");
    game.CreateSound("x");
    EXPECT_TRUE(game.FindSound("x")->IsMutedFlag());
    EXPECT_DOUBLE_EQ(game.FindSound("x")->GetGroupVolume(), 0.5);
    EXPECT_EQ(Manager().FindSound("Voice/Game/x"), game.FindSound("x"));

}

TEST_F(CScriptSoundTest, FatalCodesOfGroupsAndReferences) {
    struct CCase {
        std::function<void()> run;
        const char* code;
    };
    CSoundGroup& se = *Manager().GetSEGroup();
    // The name "g" has to be taken beforehand, for the two cases that create a sound or a group of
    // that name again.
    se.CreateGroup("g", false, 0, 1);
    const CCase cases[] = {
        {[&] { se.CreateSound(""); }, "20590-523"},
        {[&] { se.CreateSound("g"); }, "20590-525"},
        {[&] { se.CreateGroup("g", false, 0, 1); }, "20590-843"},
        {[&] { se.PlaySound("none", false, 1, 0, 1); }, "20590-625"},
        {[&] { (void)se.IsBusy(6); }, "20590-981"},
        {[&] { (void)Manager().IsListBusy("BGM01", 1); }, "20592-358"},
        {[&] { (void)Manager().IsListBusy("SEx", 1); }, "20592-366"},
        {[&] { (void)Manager().IsListBusy(",SE/a", 1); }, "20592-387"},
        {[&] { (void)Manager().IsListBusy("Other*", 1); }, "20592-387"},
        {[&] { Loaded("SE", "t", "short.wav").Play(true); }, "20586-242"},
    };
    for (const CCase& c : cases) {
        // A new recorder for each case, so a code left from one case cannot satisfy the next.
        CMessageBoxScript boxes;
        EXPECT_THROW(c.run(), CException_Abort) << c.code;
        EXPECT_NE(boxes.TakeCodes().find(c.code), std::string::npos) << c.code;
    }
}

TEST_F(CScriptSoundTest, ReferencesNameNodesInOrder) {
    struct CCase {
        const char* item;
        int32_t type;
        const char* rest;
    };
    // The type comes from the leading group name, whose case does not matter, and the rest is what
    // follows it, without the slash. A number may follow the name directly: "SYSTEM12" is type 5
    // with rest "12". "*" alone belongs to the root, type 1.
    const CCase parsed[] = {{"*", 1, "*"},       {"BGM/Main", 3, "Main"}, {"SE/", 2, ""},
                            {"Voice/G/x", 4, "G/x"}, {"Other/a", 6, "a"}, {"VOICE*", 4, "*"},
                            {"SYSTEM12", 5, "12"},   {"BGM0", 3, "0"},    {"BGM00", 3, "00"}};
    for (const CCase& c : parsed) {
        int32_t type = 0;
        std::string rest;
        ParseSoundReference(c.item, type, rest);
        EXPECT_EQ(type, c.type) << c.item;
        EXPECT_EQ(rest, c.rest) << c.item;
    }

    CSoundGroup& se = *Manager().GetSEGroup();
    // Created out of order on purpose for the checks below, which expect the sounds sorted by
    // name.
    for (const char* n : {"a", "ab", "a1", "b"}) se.CreateSound(n);
    se.CreateGroup("ag", false, 0, 1).CreateSound("x");
    auto names = [&](const std::string& rest) {
        // ForEach takes a plain callback with a context pointer, so the lambda captures nothing
        // and the string is passed as context. Groups are written in brackets and the rest of a
        // path after a slash.
        std::string out;
        se.ForEach(rest, [](CSoundGroup&, CSoundNode& node, const std::string& name, const std::string& sub, void* c) {
            *static_cast<std::string*>(c) += (node.IsGroup() ? "[" + name + "]" : name) + (sub.empty() ? "" : "/" + sub) + " ";
            return 0;
        }, &out);
        return out;
    };
    EXPECT_EQ(names("a*"), "a a1 ab [ag] ");
    EXPECT_EQ(names("*"), "[ag] a a1 ab b ");
    // Neighbouring items in the same group are joined into one visit with the rest "x,y".
    EXPECT_EQ(names("ag/x,ag/y,b"), "[ag]/x,y b ");
    // The group itself becomes an empty item in the joined list, which is why the rest is ",x".
    EXPECT_EQ(names("ag,ag/x"), "[ag]/,x ");
    EXPECT_EQ(names("."), "[.] ");
    // A name that does not exist is skipped without an error.
    EXPECT_EQ(names("missing,b"), "b ");
    std::string order;
    Manager().GetRoot().ForEach("*", [](CSoundGroup&, CSoundNode&, const std::string& name, const std::string&, void* c) {
        *static_cast<std::string*>(c) += name + " ";
        return 0;
    }, &order);
    EXPECT_EQ(order, "BGM Other SE System Voice ");

    // "*" walks the standard groups in their own order, BGM first.
    std::string visited;
    CSoundFadeCommand fade(0.5, false, 0, nullptr);
    Manager().ApplyCommandToList("*", fade);
    // Each own volume is still 1.0 and is written as "10", five times over.
    for (int t = 2; t <= 6; ++t) visited += IntToString(static_cast<int>(Manager().GetGroup(t)->GetOwnVolume() * 10));
    EXPECT_EQ(visited, "1010101010"); // "*" names the nodes inside the groups, not the groups
    EXPECT_DOUBLE_EQ(se.FindChildGroup("ag")->GetOwnVolume(), 0.5);
    EXPECT_DOUBLE_EQ(se.FindSound("a")->GetVolume(), 0.5);

    // ".." climbs from "ag" to its parent, so the volume lands on SE.
    Manager().ApplyCommandToList("SE/ag/..", CSoundFadeCommand(0.25, false, 0, nullptr));
    EXPECT_DOUBLE_EQ(se.GetOwnVolume(), 0.25);
    // An empty list means the root itself.
    Manager().ApplyCommandToList("", CSoundFadeCommand(0.75, false, 0, nullptr));
    EXPECT_DOUBLE_EQ(Manager().GetRoot().GetOwnVolume(), 0.75);
    EXPECT_FALSE(Manager().IsListBusy("", kSoundActionAll));
    EXPECT_EQ(Manager().GetListRestTime("", kSoundActionAll), 0u);
    EXPECT_EQ(Manager().FindSound("SE/ag/x"), se.FindChildGroup("ag")->FindSound("x"));
    EXPECT_EQ(Manager().FindSound("*"), nullptr);
}

TEST_F(CScriptSoundTest, TimedCommandsFadeAndStop) {
    CScriptSound& a = Loaded("SE", "a");
    CScriptSound& b = Loaded("SE", "b");
    // SoundVolume: time 0 sets at once and is never busy.
    Apply("SE/a", CSoundFadeCommand(0.6, false, 0, nullptr));
    EXPECT_DOUBLE_EQ(a.GetVolume(), 0.6);
    EXPECT_FALSE(Manager().IsListBusy("SE/a", kSoundActionVolume));
    // A relative change: 0.6 - 0.5 = 0.1 is the target, and half of the 500 ms leads to 0.35.
    Apply("SE/a", CSoundFadeCommand(-0.5, true, 500, nullptr));
    Step(250);
    EXPECT_DOUBLE_EQ(a.GetVolume(), 0.35);
    Step(250);
    EXPECT_DOUBLE_EQ(a.GetVolume(), 0.1);
    // Pan and volume run side by side. The rest time over all actions is the longest one, 300,
    // while a single action reports its own.
    Apply("SE/a", CSoundPanCommand(-1, false, 300, nullptr));
    Apply("SE/a", CSoundFadeCommand(1, false, 200, nullptr));
    EXPECT_EQ(Manager().GetListRestTime("SE/a", kSoundActionAll), 300u);
    EXPECT_EQ(Manager().GetListRestTime("SE/a", kSoundActionVolume), 200u);

    // SoundPlay with a 1000 ms fade-in; a SoundStop of 500 ms replaces it.
    CSoundPlayParameters play;
    // The fade-in works on the fade factor alone, from 0 to 1, and leaves the volume of 0.5 to
    // itself. After 400 of 1000 ms the factor is 0.4.
    play.timeMs = 1000;
    play.volume = 0.5;
    Apply("SE/b", CSoundPlayCommand(play));
    EXPECT_TRUE(b.GetVoice().IsPlaying());
    EXPECT_DOUBLE_EQ(b.GetFadeFactor(), 0.0);
    Step(400);
    EXPECT_DOUBLE_EQ(b.GetFadeFactor(), 0.4);
    EXPECT_EQ(Manager().GetListRestTime("SE/a,SE/b", kSoundActionAll), 0xFFFFFFFFu);
    // The fade-out starts from the 0.4 reached so far, not from 1, so half of its time leaves 0.2.
    // Only when it reaches 0 does the voice stop.
    Apply("SE/b", CSoundStopCommand(500, nullptr));
    Step(250);
    EXPECT_DOUBLE_EQ(b.GetFadeFactor(), 0.2);
    EXPECT_TRUE(Manager().IsListBusy("SE/b", kSoundActionPlay));
    Step(250);
    EXPECT_DOUBLE_EQ(b.GetFadeFactor(), 0.0);
    EXPECT_FALSE(b.GetVoice().IsPlaying());
    EXPECT_FALSE(b.IsPlayingFlag());

    // Continue leaves a playing sound alone; Replay restarts it.
    play.timeMs = 0;
    play.overlap = kOverlapReplay;
    // The stop left the fade factor at 0. A new start without a fade has to bring it back to 1, or
    // the sound would stay silent.
    Apply("SE/b", CSoundPlayCommand(play));
    EXPECT_DOUBLE_EQ(b.GetFadeFactor(), 1.0);
    EXPECT_DOUBLE_EQ(b.GetVolume(), 0.5);
    play.overlap = kOverlapContinue;
    play.volume = 0.9;
    // The new volume of 0.9 is ignored together with the rest of the command, because the sound is
    // already playing.
    Apply("SE/b", CSoundPlayCommand(play));
    EXPECT_DOUBLE_EQ(b.GetVolume(), 0.5);
    play.overlap = kOverlapReplay;
    Apply("SE/b", CSoundPlayCommand(play));
    EXPECT_DOUBLE_EQ(b.GetVolume(), 0.9);
    // SoundStop with time 0 stops at once and leaves the fade factor.
    b.SetFadeFactor(0.7);
    Apply("SE/b", CSoundStopCommand(0, nullptr));
    EXPECT_FALSE(b.GetVoice().IsPlaying());
    EXPECT_DOUBLE_EQ(b.GetFadeFactor(), 0.7);
}

TEST_F(CScriptSoundTest, InstantCommandsAndAutoModes) {
    CScriptSound& music = Loaded("BGM", "m");
    CScriptSound& effect = Loaded("SE", "e");
    Manager().GetBGMGroup()->CreateGroup("Sub", false, 0, 1).LoadSound("s", "long.wav");
    // Auto repeat depends on the standard group the sound is under: BGM loops, also in its
    // subgroups, and SE does not.
    Apply("BGM*,SE/e", CSoundRepeatCommand(kRepeatAuto));
    EXPECT_TRUE(music.GetVoice().IsLoop());
    EXPECT_FALSE(effect.GetVoice().IsLoop());
    Apply("BGM/Sub/*", CSoundRepeatCommand(kRepeatAuto));
    EXPECT_TRUE(Manager().FindSound("BGM/Sub/s")->GetVoice().IsLoop());
    EXPECT_EQ(CSoundSeekCommand(0).ClassId(), 20014);
    EXPECT_EQ(CSoundRepeatCommand(1).ClassId(), 20007);

    // Auto load of the file a BGM sound holds leaves it playing untouched.
    CSoundPlayParameters play;
    Apply("BGM/m", CSoundPlayCommand(play));
    music.SetVolume(0.3);
    Apply("BGM/m", CSoundLoadFileCommand("long.wav", kOverlapAuto, kBufferAuto, 1.0));
    EXPECT_TRUE(music.GetVoice().IsPlaying());
    EXPECT_DOUBLE_EQ(music.GetVolume(), 0.3);
    // In "SE" the same load stops a static sound and resets its own volume,
    // while a fade factor left by a fade-out stays.
    CScriptSound& shortOne = Loaded("SE", "s", "short.wav");
    Apply("SE/s", CSoundPlayCommand(play));
    shortOne.SetVolume(0.3);
    shortOne.SetFadeFactor(0);
    Apply("SE/s", CSoundLoadFileCommand("short.wav", kOverlapAuto, kBufferAuto, 1.0));
    EXPECT_FALSE(shortOne.GetVoice().IsPlaying());
    EXPECT_DOUBLE_EQ(shortOne.GetVolume(), 1.0);
    EXPECT_DOUBLE_EQ(shortOne.GetFadeFactor(), 0.0);

    // Seek sets the next start; pause and resume follow the voice.
    Apply("SE/e", CSoundSeekCommand(1500));
    EXPECT_EQ(effect.GetPendingStart(), 1500);
    Apply("SE/e", CSoundPlayCommand(play));
    EXPECT_EQ(effect.GetPendingStart(), 0);
    EXPECT_EQ(effect.GetVoice().GetPositionInPass(), 1500u);
    Apply("SE/e", CSoundPauseCommand());
    EXPECT_FALSE(effect.IsPlayingFlag());
    Apply("SE/e", CSoundResumeCommand());
    EXPECT_TRUE(effect.IsPlayingFlag());

    // SoundLoad's two steps: the name, then the file; SoundClear deletes it.
    Apply("", CSoundNameCommand("BGM/Title"));
    Apply("BGM/Title", CSoundLoadFileCommand("long.wav", kOverlapAuto, kBufferAuto, 1.0));
    ASSERT_NE(Manager().FindSound("BGM/Title"), nullptr);
    EXPECT_TRUE(Manager().FindSound("BGM/Title")->GetSound().IsLoaded());
    Apply("", CSoundNameCommand("SE3"));
    EXPECT_NE(Manager().FindSound("SE3"), nullptr);
    // A nested group gets the type of its standard group, here 3 for BGM.
    Apply("", CSoundCreateGroupCommand("BGM/Sub/Deep", 0.5));
    EXPECT_EQ(Manager().GetBGMGroup()->FindChildGroup("Sub")->FindChildGroup("Deep")->GetType(), 3);
    Apply("BGM/Title,SE3", CSoundClearCommand());
    EXPECT_EQ(Manager().FindSound("BGM/Title"), nullptr);
    EXPECT_EQ(Manager().FindSound("SE3"), nullptr);
    Apply("SE/e", CSoundSwapCommand("f"));
    EXPECT_NE(Manager().FindSound("SE/f"), nullptr);

    // A preloaded sound takes the target's place when its step runs.
    CSoundPreloadCommand preload(CSoundLoadFileCommand("short.wav", kOverlapReplay, kBufferAuto, 1.0));
    // Reads the file ahead of time without touching "SE/f". Running the command hands the sound
    // over, so it holds nothing afterwards.
    preload.Preload();
    Apply("SE/f", preload);
    EXPECT_FALSE(preload.HasPreloaded());
    // 500 ms is the length of short.wav, which proves that the 3000 ms sound was replaced. The
    // sound is looked up anew, as the old one gave up its place.
    EXPECT_EQ(Manager().FindSound("SE/f")->GetVoice().GetLength(), 500u);
}

TEST_F(CScriptSoundTest, SynchronisedSoundDrivesTheClock) {
    CScriptSound& music = Loaded("BGM", "m");
    CSoundPlayParameters play;
    play.sync = true;
    Apply("BGM/m", CSoundPlayCommand(play));
    EXPECT_TRUE(SyncSoundState().active);
    EXPECT_EQ(SyncSoundState().name, "BGM/m");
    EXPECT_TRUE(IsSoundClock);
    // The clock is read from the samples played, so 250 ms of output make the position 250.
    Pull(48 * 250);
    uint32_t position = 0;
    ASSERT_NE(Manager().FindSound("BGM/m"), nullptr);
    ASSERT_TRUE(music.GetVoice().IsPlaying());
    ASSERT_TRUE(ReadSyncSoundClock(position, Manager()));
    EXPECT_EQ(position, 250u);
    // Another sound's release leaves the state; the sound's own stop ends it.
    Loaded("BGM", "n").ReleaseSync();
    EXPECT_TRUE(SyncSoundState().active);
    music.Stop();
    EXPECT_FALSE(SyncSoundState().active);
    EXPECT_FALSE(IsSoundClock);
    EXPECT_FALSE(ReadSyncSoundClock(position, Manager()));

    // With the setting off the play command's wish to synchronise is ignored.
    GetSystemConfig().settings.IsSyncable = false;
    Apply("BGM/m", CSoundPlayCommand(play));
    EXPECT_FALSE(SyncSoundState().active);
}

TEST_F(CScriptSoundTest, NothingHappensWithoutSound) {
    // The group is fetched while sound is still available, so the manager starts up normally and
    // only the later calls see it missing.
    CSoundGroup& se = *Manager().GetSEGroup();
    SetSoundAvailableOverride(0);
    se.CreateSound("a");
    EXPECT_FALSE(se.HasSound("a"));
    EXPECT_EQ(se.GetSound(0), nullptr);
    Manager().ApplyCommandToList("", CSoundCreateGroupCommand("X", 1));
    EXPECT_EQ(Manager().GetRoot().FindChildGroup("X"), nullptr);
    // A direct call still makes the group, since it returns a reference and callers need something
    // to work with.
    EXPECT_EQ(se.CreateGroup("g", false, 0, 1).GetPath(), "SE/g");
}

namespace {
// A host for steps that need none of its services.
class CBareHost : public CScriptHostBase {};
} // namespace

TEST_F(CScriptSoundTest, StepsRunOnTheRunsManagerAndPreloadInBatches) {
    // Steps work on the program's own manager, not on the fixture's. TearDown does not reach it,
    // so the test starts it here and shuts it down at the end.
    CSoundManager& manager = GetSoundManager();
    manager.Initialize();
    CBareHost host;
    CSoundCommandStep name("", std::make_unique<CSoundNameCommand>("SE/a"));
    CSoundCommandStep load("SE/a", std::make_unique<CSoundLoadFileCommand>("short.wav", kOverlapAuto, kBufferAuto, 1.0));
    name.Execute(host);
    // In a ready block the load is read ahead and put in place when it runs.
    GetSystemConfig().settings.IsReadyable = true;
    CCodeBlock block;
    // The block takes a copy, because the same step is collected a second time below.
    CCommandBatch::Collect(host, block, "", CInstruction("", load.Clone()));
    ASSERT_EQ(block.GetInstructionCount(), 1);
    const CCodeNode& prepared = *block.GetInstruction(0)->GetNode();
    // The pending part holds the work that can be done ahead. Collecting alone loads nothing; Load
    // reads the file, and only Execute puts the sound into the group.
    ASSERT_NE(prepared.GetPending(), nullptr);
    EXPECT_FALSE(manager.FindSound("SE/a")->GetSound().IsLoaded());
    EXPECT_EQ(prepared.GetPending()->Load(), 0);
    prepared.Execute(host);
    ASSERT_NE(manager.FindSound("SE/a"), nullptr);
    EXPECT_EQ(manager.FindSound("SE/a")->GetVoice().GetLength(), 500u);
    // Without batching the step goes into the block as it is.
    GetSystemConfig().settings.IsReadyable = false;
    CCodeBlock plain;
    CCommandBatch::Collect(host, plain, "", CInstruction("", load.Clone()));
    EXPECT_EQ(plain.GetInstruction(0)->GetNode()->GetPending(), nullptr);

    manager.GetSEGroup()->LoadSound("m", "long.wav");
    CSoundPlayParameters play;
    play.sync = true;
    // Virtual play is not allowed while the sound is synchronised, as the clock needs its real
    // position. Ending the synchronisation allows it again.
    CSoundCommandStep("SE/m", std::make_unique<CSoundPlayCommand>(play)).Execute(host);
    EXPECT_TRUE(SyncSoundState().active);
    EXPECT_FALSE(manager.FindSound("SE/m")->GetVoice().IsVirtualPlayAllowed());
    CSoundUnsyncStep().Execute(host);
    EXPECT_FALSE(SyncSoundState().active);
    EXPECT_FALSE(IsSoundClock);
    EXPECT_TRUE(manager.FindSound("SE/m")->GetVoice().IsVirtualPlayAllowed());
    manager.Shutdown();
}

// A read that fails on the streaming thread is kept for the main thread.
// Sounds that go away meanwhile (a stage ending, the program closing) never
// throw it from their destructors; the frame's report shows it once.
TEST_F(CScriptSoundTest, AStreamingFaultOutlivesItsSoundAndIsReportedOnce) {
    // The file is 3000 ms long at 48 samples of two bytes a millisecond. Cut to the 44 bytes of
    // header and 2500 ms, it lacks the last half second, which pulling all 3000 ms runs into.
    CScriptSound& sound = Loaded("BGM", "m");
    sound.Play(false);
    // The file loses its end while it plays: the refill reads short.
    std::filesystem::resize_file(Native("long.wav"), 44 + 2500 * 48 * 2);
    (void)Pull(3000 * 48);
    CMessageBoxScript boxes;
    // The sound goes away with the fault still waiting. A throw from a destructor would end the
    // program, so the fault has to stay behind for the report.
    EXPECT_NO_THROW(m_manager.reset());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_THROW(ReportStreamingFault(), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sound Error");
    // The first report has used the fault up, so this one shows no second box.
    EXPECT_NO_THROW(ReportStreamingFault());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

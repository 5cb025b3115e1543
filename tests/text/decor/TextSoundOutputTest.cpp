#include "sound/SoundTestSupport.h"
#include "TextDecorTestSupport.h"
#include "core/CSystemConfig.h"
#include "sound/CSound.h"
#include "sound/CSoundVoice.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "support/CSceneTestHost.h"
#include "text/decor/CDecorText.h"
#include "text/decor/TextSoundOutput.h"

#include <gtest/gtest.h>

#include <memory>

// Typing sounds through a host's sound manager: a manager of the test's own
// on the offline sound device stands in for the run's.
class TextSoundOutputTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        m_saved = GetSystemConfig().settings;
        CSystemSettings& s = GetSystemConfig().settings;
        s.MasterVolume = s.SEVolume = 100;
        s.IsPlayMaster = s.IsPlaySE = true;
        s.IsAutoMute = false;
        s.IsUseSound = true;
        SetSoundAvailableOverride(-1);
        for (const char* name : {"Type.wav", "Bell.wav"}) {
            std::vector<int16_t> samples(48 * 300, 6000);
            WriteNative(name, MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples)));
        }
        manager = std::make_unique<CSoundManager>();
        manager->Initialize();
    }
    void TearDown() override {
        manager.reset();
        SetSoundAvailableOverride(-1);
        GetSystemConfig().settings = m_saved;
        CSoundTest::TearDown();
    }
    CScriptSound* Channel() { return manager->GetSEGroup()->GetSound(0); }

    std::unique_ptr<CSoundManager> manager;
    CSystemSettings m_saved;
};

TEST_F(TextSoundOutputTest, UsesSeHandleZero) {
    CSoundManagerTextOutput output(*manager);
    output.SetVolume(0.5); // nothing to set yet
    EXPECT_EQ(Channel(), nullptr);
    output.Load(CPath("Type.wav"));
    CScriptSound* sound = Channel();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetSound().GetPath().GetText(), "Type.wav");
    output.SetVolume(0.5);
    output.SetPan(-0.5);
    output.SetFrequency(0.5);
    output.Play();
    EXPECT_TRUE(sound->IsPlayingFlag());
    EXPECT_TRUE(sound->GetVoice().IsPlaying());
    EXPECT_DOUBLE_EQ(sound->GetVolume(), 0.5);
    EXPECT_DOUBLE_EQ(sound->GetPan(), -0.5);
    EXPECT_DOUBLE_EQ(sound->GetFrequencyFactor(), 0.5);

    // The same sound again keeps playing where it is until stopped and
    // played; another sound replaces it on the same handle.
    output.Load(CPath("Type.wav"));
    EXPECT_EQ(Channel(), sound);
    EXPECT_TRUE(sound->GetVoice().IsPlaying());
    output.Stop();
    EXPECT_FALSE(sound->IsPlayingFlag());
    EXPECT_FALSE(sound->GetVoice().IsPlaying());
    output.Load(CPath("Bell.wav"));
    EXPECT_EQ(Channel()->GetSound().GetPath().GetText(), "Bell.wav");
    output.Play();
    EXPECT_TRUE(Channel()->GetVoice().IsPlaying());
}

TEST_F(TextSoundOutputTest, SilentWithoutSoundOutput) {
    SetSoundAvailableOverride(0);
    CSoundManagerTextOutput output(*manager);
    output.Load(CPath("Type.wav"));
    output.Play();
    output.Stop();
    SetSoundAvailableOverride(1);
    EXPECT_EQ(Channel(), nullptr);
}

// A host that answers its sound manager and no channel of its own: the
// Text decor types through the manager's SE handle 0.
TEST_F(TextSoundOutputTest, TextDecorTypesThroughTheHostsManager) {
    class CManagerHost : public CSceneTestHost {
    public:
        explicit CManagerHost(CSoundManager& manager) : CSceneTestHost(320, 120, 0xFF204060u), m_manager(manager) {}
        CSoundManager* GetSoundManager() override { return &m_manager; }

    private:
        CSoundManager& m_manager;
    } host(*manager);
    auto made = MakeText("abc<SOUND src='Bell.wav'>");
    made->baseStyle.sound = CPath("Type.wav");
    CDecorText* text = made.release();
    host.Root().AddChild("text", text);
    text->Activate();
    text->Show();
    ASSERT_NE(Channel(), nullptr);
    EXPECT_EQ(Channel()->GetSound().GetPath().GetText(), "Type.wav");
    EXPECT_TRUE(Channel()->GetVoice().IsPlaying());
    host.RunFrame(1000); // the rest of the glyphs, then the tag's sound
    EXPECT_EQ(Channel()->GetSound().GetPath().GetText(), "Bell.wav");
    EXPECT_TRUE(Channel()->GetVoice().IsPlaying());
}

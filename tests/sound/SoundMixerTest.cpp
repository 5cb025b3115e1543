/*
 * Tests the mixer wrapper against a fake platform mixer whose lines live in a global map. The
 * factory hook makes each mixer open on the fake, and the test changes the map to set ranges,
 * values and switches or to take a line away. It checks the percent, the mute state and the error
 * code for each way a query can fail.
 */
#include "platform/PlatformMixer.h"
#include "sound/CSoundMixer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct CFakeLine {
    int64_t minimum;
    int64_t maximum;
    int64_t value;
    bool hasSwitch;
    bool on;
};

// Shared by all fakes, so a change here is seen at once by a mixer that is already open.
std::map<std::string, CFakeLine> g_lines;

class CFakeMixer : public CPlatformMixer {
public:
    bool GetVolumeRange(const std::string& element, int64_t& minimum, int64_t& maximum) override {
        auto it = g_lines.find(element);
        if (it == g_lines.end()) return false;
        minimum = it->second.minimum;
        maximum = it->second.maximum;
        return true;
    }
    bool GetVolume(const std::string& element, int64_t& value) override {
        auto it = g_lines.find(element);
        if (it == g_lines.end()) return false;
        value = it->second.value;
        return true;
    }
    bool GetSwitch(const std::string& element, bool& on) override {
        auto it = g_lines.find(element);
        // A line without a switch answers like a missing line, while its volume can still be read.
        if (it == g_lines.end() || !it->second.hasSwitch) return false;
        on = it->second.on;
        return true;
    }
};

} // namespace

TEST(CSoundMixer, PercentMuteAndErrors) {
    SetPlatformMixerFactory([] { return std::make_unique<CFakeMixer>(); });
    struct Case { int64_t minimum, maximum, value; uint32_t percent; };
    // The percent is the value's place within the range: 43 of 87 is 49.4 and reads 49, and 0
    // between -100 and 100 reads 50.
    const Case cases[] = {{0, 65535, 0, 0}, {0, 65535, 65535, 100}, {0, 65535, 32768, 50},
                          {0, 87, 43, 49}, {-100, 100, 0, 50}};
    for (const Case& c : cases) {
        // The switch is off, which must read as muted.
        g_lines = {{"Master", {c.minimum, c.maximum, c.value, true, false}}};
        CSoundMixer mixer;
        mixer.SetComponentType(4);
        ASSERT_EQ(mixer.Open(), 0);
        uint32_t percent = 999;
        ASSERT_EQ(mixer.GetVolumePercent(percent), 0);
        EXPECT_EQ(percent, c.percent) << c.value;
        uint32_t muted = 9;
        ASSERT_EQ(mixer.GetMute(muted), 0);
        EXPECT_EQ(muted, 1u);
    }
    g_lines = {{"PCM", {0, 10, 5, false, true}}};
    CSoundMixer wave;
    uint32_t value = 0;
    // The codes follow the order of setup: -1 before Open, then -2 while no component type has
    // been set.
    EXPECT_EQ(wave.GetVolumePercent(value), -1);
    ASSERT_EQ(wave.Open(), 0);
    EXPECT_EQ(wave.GetVolumePercent(value), -2);
    wave.SetComponentType(4104);
    // Type 4104 reaches the "PCM" line, which has no switch, so the mute query fails while the
    // volume, 5 of 10, succeeds.
    EXPECT_EQ(wave.GetMute(value), -3);
    EXPECT_EQ(wave.GetVolumePercent(value), 0);
    EXPECT_EQ(value, 50u);
    g_lines.clear();
    // The line vanished after Open, so the failure comes from the query itself.
    EXPECT_EQ(wave.GetVolumePercent(value), -10);

    // A factory that returns no mixer stands for a platform without one: Open fails and later
    // queries answer as if never opened.
    SetPlatformMixerFactory([] { return std::unique_ptr<CPlatformMixer>(); });
    CSoundMixer none;
    none.SetComponentType(4);
    EXPECT_EQ(none.Open(), -1);
    EXPECT_EQ(none.GetMute(value), -1);
    // The factory is global; without this reset later tests would keep the empty one.
    SetPlatformMixerFactory(nullptr);
}

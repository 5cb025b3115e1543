/*
 * Turns a component type into a named mixer line and reads that line's volume and mute state. Open
 * gets the mixer and forgets the controls found before. The first read of each value looks up its
 * control, and later reads reuse that result until the next Open. A lookup error goes back to the
 * caller unchanged, while a value that cannot be read gives -10.
 */
#include "sound/CSoundMixer.h"

#include "platform/PlatformMixer.h"

namespace {
std::function<std::unique_ptr<CPlatformMixer>()> g_factory;
constexpr uint32_t kSpeakers = 4;
constexpr uint32_t kWaveOut = 4104;
} // namespace

void SetPlatformMixerFactory(std::function<std::unique_ptr<CPlatformMixer>()> factory) {
    g_factory = std::move(factory);
}

CSoundMixer::CSoundMixer() = default;
CSoundMixer::~CSoundMixer() = default;

int CSoundMixer::Open() {
    m_mixer = g_factory ? g_factory() : OpenPlatformMixer();
    m_volumeControl = m_muteControl = -1;
    return m_mixer ? 0 : -1;
}

const char* CSoundMixer::LineName() const {
    if (m_componentType == kSpeakers) return "Master";
    if (m_componentType == kWaveOut) return "PCM";
    return nullptr;
}

int CSoundMixer::FindVolume() {
    if (m_volumeControl != -1) return 0;
    if (!m_mixer) return -1;
    if (!LineName()) return -2;
    int64_t low = 0;
    int64_t high = 0;
    // The range is shifted to start at 0: only the distance matters.
    if (!m_mixer->GetVolumeRange(LineName(), low, high) || high <= low || high - low > UINT32_MAX) return -3;
    m_volumeMinimum = 0;
    m_volumeMaximum = static_cast<uint32_t>(high - low);
    m_volumeOffset = low;
    m_volumeControl = 0;
    return 0;
}

int CSoundMixer::FindMute() {
    if (m_muteControl != -1) return 0;
    if (!m_mixer) return -1;
    if (!LineName()) return -2;
    bool on = false;
    if (!m_mixer->GetSwitch(LineName(), on)) return -3;
    m_muteControl = 1;
    return 0;
}

int CSoundMixer::GetVolumePercent(uint32_t& percent) {
    if (const int code = FindVolume(); code != 0) return code;
    int64_t value = 0;
    if (!m_mixer->GetVolume(LineName(), value)) return -10;
    const int64_t shifted = value - m_volumeOffset;
    // The control can report a value outside the range found earlier; it counts as unreadable, so
    // the percentage stays within 0 to 100.
    if (shifted < 0 || shifted > m_volumeMaximum) return -10;
    const uint64_t span = m_volumeMaximum - m_volumeMinimum;
    // Adding half the span rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67.
    // FindVolume refuses an empty range, so span is not 0.
    percent = static_cast<uint32_t>((static_cast<uint64_t>(shifted) * 100 + span / 2) / span);
    return 0;
}

int CSoundMixer::GetMute(uint32_t& value) {
    if (const int code = FindMute(); code != 0) return code;
    bool on = false;
    if (!m_mixer->GetSwitch(LineName(), on)) return -10;
    // The switch is on while sound passes, the reverse of mute.
    value = on ? 0 : 1;
    return 0;
}

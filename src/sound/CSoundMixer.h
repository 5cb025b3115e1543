#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class CPlatformMixer;

// Reads the volume and mute switch of one line of the system mixer; never
// changes them. Component types: 4 the speakers ("Master"), 4104 the wave
// output ("PCM").
class CSoundMixer {
public:
    CSoundMixer();
    virtual ~CSoundMixer();

    void SetComponentType(uint32_t type) { m_componentType = type; }
    // 0; −1 when there is no mixer.
    int Open();
    // 0 with the volume in whole percent (rounded); −1 not open, −2 no such
    // line, −3 the line has no such control, −10 the value cannot be read.
    int GetVolumePercent(uint32_t& percent);
    // 0 with 1 when muted, 0 when not; errors as above.
    int GetMute(uint32_t& value);

private:
    int FindVolume();
    int FindMute();
    const char* LineName() const;

    uint32_t m_componentType = 0;
    std::unique_ptr<CPlatformMixer> m_mixer;
    uint32_t m_volumeMinimum = 0;
    uint32_t m_volumeMaximum = 0;
    int64_t m_volumeOffset = 0;
    int32_t m_volumeControl = -1;
    int32_t m_muteControl = -1;
};

// Test hook: how the mixer is opened (null restores the system's).
void SetPlatformMixerFactory(std::function<std::unique_ptr<CPlatformMixer>()> factory);

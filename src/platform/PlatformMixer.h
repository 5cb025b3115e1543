#pragma once
#include <cstdint>
#include <memory>
#include <string>

// Read-only access to the system's audio mixer (ALSA's simple mixer on the
// default card). Elements are named "Master" (the speakers) and "PCM" (the
// wave output).
class CPlatformMixer {
public:
    virtual ~CPlatformMixer() = default;
    // The volume range of a playback element; false when it has none.
    virtual bool GetVolumeRange(const std::string& element, int64_t& minimum, int64_t& maximum) = 0;
    // The first channel's volume.
    virtual bool GetVolume(const std::string& element, int64_t& value) = 0;
    // The playback switch (true = sound on); false when it has none.
    virtual bool GetSwitch(const std::string& element, bool& on) = 0;
};

// Null when there is no mixer.
std::unique_ptr<CPlatformMixer> OpenPlatformMixer();

/*
 * Reads playback volume and switch state from ALSA's simple mixer. The factory opens the mixer
 * once, and each query then looks its element up again by name through Find, so no element pointer
 * is kept between calls. A query that fails returns false and leaves the caller's output variables
 * untouched.
 */
#include "platform/PlatformMixer.h"

#include <alsa/asoundlib.h>

namespace {

class CAlsaMixer : public CPlatformMixer {
public:
    ~CAlsaMixer() override {
        // Also runs when Open fails after the handle was created, so a half-finished setup is
        // closed here.
        if (m_handle) snd_mixer_close(m_handle);
    }
    bool Open() {
        if (snd_mixer_open(&m_handle, 0) < 0) {
            m_handle = nullptr;
            return false;
        }
        // The order matters: the card is attached first, then the simple element class is
        // registered, and only then does loading fill in the elements that Find searches.
        return snd_mixer_attach(m_handle, "default") >= 0 &&
               snd_mixer_selem_register(m_handle, nullptr, nullptr) >= 0 && snd_mixer_load(m_handle) >= 0;
    }
    bool GetVolumeRange(const std::string& element, int64_t& minimum, int64_t& maximum) override {
        snd_mixer_elem_t* e = Find(element);
        long low = 0;
        long high = 0;
        if (!e || !snd_mixer_selem_has_playback_volume(e) ||
            snd_mixer_selem_get_playback_volume_range(e, &low, &high) < 0)
            return false;
        minimum = low;
        maximum = high;
        return true;
    }
    bool GetVolume(const std::string& element, int64_t& value) override {
        snd_mixer_elem_t* e = Find(element);
        long v = 0;
        if (!e || snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0) return false;
        value = v;
        return true;
    }
    bool GetSwitch(const std::string& element, bool& on) override {
        snd_mixer_elem_t* e = Find(element);
        int v = 0;
        if (!e || !snd_mixer_selem_has_playback_switch(e) ||
            snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0)
            return false;
        on = v != 0;
        return true;
    }

private:
    // Returns null when no element has this name with index 0. The id lives on the stack and needs
    // no freeing.
    snd_mixer_elem_t* Find(const std::string& element) {
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, element.c_str());
        // Values may have changed since the mixer was loaded.
        snd_mixer_handle_events(m_handle);
        return snd_mixer_find_selem(m_handle, id);
    }
    snd_mixer_t* m_handle = nullptr;
};

} // namespace

std::unique_ptr<CPlatformMixer> OpenPlatformMixer() {
    auto mixer = std::make_unique<CAlsaMixer>();
    if (!mixer->Open()) return nullptr;
    return mixer;
}

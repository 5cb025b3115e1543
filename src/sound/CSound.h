#pragma once
#include "core/CPath.h"

#include <memory>

class CSoundDecoder;
class CSoundVoice;

// One loaded sound file: picks the decoder by extension and the voice by
// kind and length, and owns both. Owners drive playback through the voice.
class CSound {
public:
    CSound();
    virtual ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // 0 loaded; 1 empty path; 2 no decoder for the extension (or a sequence
    // file that could not be read or names no sound); 3 the file could not
    // be opened or holds no sample. With reportErrors, 1 and 2 are the fatal
    // "Sound Error" and 3 shows the load error box first.
    [[nodiscard]] int Load(const CPath& path, bool forceStatic, bool reportErrors);
    void Unload();

    CSoundVoice& GetVoice() { return *m_voice; }
    bool IsLoaded() const { return m_loaded; }
    bool IsStreamed() const { return m_streamed; }
    bool IsMuted() const { return m_muted; }
    void SetMutedFlag(bool muted) { m_muted = muted; }
    const CPath& GetPath() const { return m_path; }
    CSoundDecoder* GetDecoder() const { return m_decoder.get(); }

private:
    std::unique_ptr<CSoundVoice> m_voice;
    std::unique_ptr<CSoundDecoder> m_decoder;
    bool m_loaded = false;
    CPath m_path;
    bool m_muted = false;
    bool m_streamed = false;
};

// Open code for a sequence whose jumps lie outside its sound or lead
// nowhere.
constexpr int kSequenceJumpOutside = 211;
// Open code for a sound that holds no sample frame.
constexpr int kSoundWithoutSamples = 212;

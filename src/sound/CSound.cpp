/*
 * Loads a sound by choosing a decoder from the extension and then a voice from the kind and length
 * of the sound. The voice works on a plain pointer to the decoder, so it is closed before the
 * decoder is replaced or freed. A null voice stands in whenever nothing is loaded, which keeps
 * GetVoice usable.
 */
#include "sound/CSound.h"

#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundSequence.h"
#include "sound/CStaticVoice.h"
#include "sound/CStreamVoice.h"

namespace {
constexpr int kSourceFile = 10520;
// A sound of exactly 2000 ms is streamed, one of 1999 ms is static; forceStatic overrides this,
// but not for sequences.
constexpr uint32_t kStreamMinMs = 2000;
} // namespace

CSound::CSound() : m_voice(std::make_unique<CNullVoice>()) {}

CSound::~CSound() {
    m_voice->Close();
    m_voice.reset();
    m_decoder.reset();
}

void CSound::Unload() {
    if (m_voice) {
        m_voice->Close();
        m_voice = std::make_unique<CNullVoice>();
    }
    m_decoder.reset();
    m_loaded = false;
}

int CSound::Load(const CPath& path, bool forceStatic, bool reportErrors) {
    if (path.GetText().empty()) {
        if (reportErrors) ThrowSoundError(kSourceFile, 40, 0);
        return 1;
    }
    m_path = path;
    // From here on the earlier sound is gone, even if the new one fails to load. An empty path
    // returns sooner and leaves it in place.
    if (m_loaded) Unload();

    // For a sequence, the decoder opens whatever path this holds after the parse, not the txt
    // file's own.
    CPath working = path;
    std::unique_ptr<CSoundSequence> sequence;
    std::unique_ptr<CSoundDecoder> decoder;
    if (working.GetExtension() == "txt") {
        decoder = ParseSoundSequence(path, working, sequence);
    } else {
        decoder = CreateSoundDecoder(working.GetExtension());
    }
    if (!decoder) {
        if (reportErrors) ThrowSoundError(kSourceFile, 55, 0);
        return 2;
    }
    int code = decoder->Open(working);
    // A sound without one whole frame has nothing any voice could play.
    if (code == 0 && (decoder->GetBlockAlign() <= 0 || decoder->GetTotalBytes() < decoder->GetBlockAlign()))
        code = kSoundWithoutSamples;
    // Jumps are checked against the length in frames: 88200 bytes at a block align of 4 are 22050
    // frames.
    if (code == 0 && sequence && decoder->GetBlockAlign() > 0 &&
        !sequence->AreJumpsInside(decoder->GetTotalBytes() / decoder->GetBlockAlign()))
        code = kSequenceJumpOutside;
    if (code != 0) {
        // The old voice goes too: a failed load leaves the sound empty.
        m_voice->Close();
        m_voice = std::make_unique<CNullVoice>();
        if (reportErrors) ReportLoadError(kSourceFile, 63, static_cast<uint32_t>(code), working.GetFullString());
        return 3;
    }
    // The new voice is made before the old one goes, so the shared device
    // keeps a reference throughout.
    std::unique_ptr<CSoundVoice> voice;
    if (sequence) {
        voice = std::make_unique<CSequenceVoice>(std::move(sequence));
        m_streamed = true;
    } else if (decoder->GetLength() >= kStreamMinMs && !forceStatic) {
        voice = std::make_unique<CStreamVoice>();
        m_streamed = true;
    } else {
        voice = std::make_unique<CStaticVoice>();
        m_streamed = false;
    }
    // The old voice is closed and replaced while its decoder still exists; the assignment to
    // m_decoder then frees that decoder.
    m_voice->Close();
    m_voice = std::move(voice);
    m_decoder = std::move(decoder);
    m_voice->Open(m_decoder.get());
    // The mute flag belongs to the sound and outlasts its voices, so it is passed on to each newly
    // loaded one.
    m_voice->SetMute(m_muted);
    m_loaded = true;
    return 0;
}

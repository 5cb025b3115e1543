// Feeds arbitrary bytes to the wave reader (a whole file, then every PCM
// byte read) or, built with QM_FUZZ_SEQUENCE, to the sound sequence reader
// beside a small valid wave file. Every input must end in a result code or
// the program's own error box (CException_Abort); a crash, a sanitizer
// report or any other exception is a finding.
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/TokenSet.h"
#include "platform/PlatformAudio.h"
#include "platform/PlatformMessageBox.h"
#include "sound/CSound.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundVoice.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

void Write(const std::string& name, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen((g_folder + "/" + name).c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void Setup() {
    char pattern[] = "/tmp/qm-fuzz-sound-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    SetBaseFolder(g_folder + "\\");
    InitDefaultTokenSet();
    SetMessageBoxResponder([](const CMessageBoxRequest&) { return kAnswerNo; });
    SetSoundOutputFactory([] { return CreateOfflineAudio(); });
    SetStreamingThreadEnabled(false);
    AcquireSoundDevice();
    // A 2.5 s silent 8 kHz wave for the sequences to name.
    std::string wave = "RIFF";
    const uint32_t bytes = 8000 * 2 * 5 / 2;
    auto put = [&wave](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) wave.push_back(static_cast<char>(v >> (8 * i)));
    };
    put(36 + bytes, 4);
    wave += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    wave += "data";
    put(bytes, 4);
    wave.append(bytes, '\0');
    Write("m.wav", reinterpret_cast<const uint8_t*>(wave.data()), wave.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
#ifdef QM_FUZZ_SEQUENCE
    Write("s.txt", data, size);
    CSound sound;
    try {
        if (sound.Load("s.txt", false, false) == 0) {
            sound.GetVoice().Play();
            for (int i = 0; i < 30; ++i) TickStreamingVoices();
        }
    } catch (const CException_Abort&) {
        IsAborting = false;
    }
#else
    Write("f.wav", data, size);
    CWaveDecoder decoder;
    if (decoder.Open("f.wav") == 0) {
        static uint8_t buffer[4096];
        while (decoder.Read(buffer, sizeof buffer) != 0) {
        }
    }
#endif
    return 0;
}

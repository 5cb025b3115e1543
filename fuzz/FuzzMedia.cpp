// Feeds arbitrary bytes to the decoders of compressed sound: an Ogg Vorbis
// file (QM_FUZZ_OGG), the audio of an AVI file or of an MPEG program stream
// (QM_FUZZ_CONTAINER "avi" or "mpeg"). The decoder reads the whole sound,
// then the sound is loaded and played as the engine would (a static voice
// or a streaming one, refilled by hand). Every input must end in a result
// code or the program's own error box (CException_Abort); a crash, a
// sanitizer report or any other exception is a finding.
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
#include <memory>
#include <string>
#include <unistd.h>

namespace {

#ifdef QM_FUZZ_OGG
constexpr const char* kName = "f.ogg";
#else
constexpr const char* kName = QM_FUZZ_CONTAINER[0] == 'a' ? "f.avi" : "f.mpg";
#endif

std::string g_folder;

void Setup() {
    char pattern[] = "/tmp/qm-fuzz-media-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    SetBaseFolder(g_folder + "\\");
    InitDefaultTokenSet();
    SetHeadless(true);
    SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
    SetSoundOutputFactory([] { return CreateOfflineAudio(); });
    SetStreamingThreadEnabled(false);
    AcquireSoundDevice();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    std::FILE* file = std::fopen((g_folder + "/" + kName).c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::unique_ptr<CSoundDecoder> decoder = CreateSoundDecoder(CPath(kName).GetExtension());
    if (decoder->Open(kName) == 0) {
        // At most a few seconds of PCM: a long claim is read in part.
        static uint8_t buffer[1 << 16];
        for (int i = 0; i < 64 && decoder->Read(buffer, sizeof buffer) != 0; ++i) {
        }
        decoder->Seek(decoder->GetTotalBytes() / 2);
        (void)decoder->Read(buffer, 4096);
    }
    CSound sound;
    try {
        if (sound.Load(kName, size > 0 && data[0] & 1, true) == 0) {
            CSoundVoice& voice = sound.GetVoice();
            voice.Play();
            int16_t out[2 * 4800];
            for (int i = 0; i < 25; ++i) {
                GetSharedSoundDevice()->GetAudio()->Pull(out, 4800);
                TickStreamingVoices();
            }
            voice.PlayFrom(1500);
            (void)voice.GetElapsed();
            ReportStreamingFault();
        }
    } catch (const CException_Abort&) {
        IsAborting = false;
    }
    return 0;
}

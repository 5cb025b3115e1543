/*
 * Owns the shared sound device, counted by references, and the periodic thread that refills
 * streaming voices. Voices register themselves, each tick refills them under the registry lock,
 * and those that report an end are dropped. Faults met while streaming are stored and raised later
 * by ReportStreamingFault, outside the tick. The silent buffer at the end manages one mixer buffer
 * of its own.
 */
#include "sound/CSoundDevice.h"

#include "core/ErrorBox.h"
#include "sound/CStreamVoice.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

constexpr int kSourceFile = 10521;
constexpr uint32_t kRefillPeriodMs = 100;

int g_references = 0;
std::unique_ptr<CSoundDevice> g_device;
SoundOutputFactory g_outputFactory;

// The streaming voices and the thread that refills them. The registry lock
// is held for a whole tick, so unregistering waits for a tick in progress.
std::mutex g_streamLock;
// Plain pointers without ownership: a voice must be unregistered before it is destroyed.
std::vector<CStreamVoice*> g_streamVoices;
bool g_threadEnabled = true;
std::unique_ptr<CPeriodicThread> g_thread;

void StreamTick(void*) { TickStreamingVoices(); }

// The first fault not yet reported; later ones are dropped, as the report
// of the first ends the run.
struct CStoredFault {
    std::atomic<bool> kept{false};
    std::atomic<int> sourceFile{0};
    std::atomic<int> line{0};
    std::atomic<int32_t> code{0};
};
CStoredFault g_fault;
// Deferrals are made and ended on the main thread only.
int g_faultDeferrals = 0;

void StopStreamingThread() { g_thread.reset(); }

} // namespace

void ThrowSoundError(int sourceFile, int line, uint32_t errorNumber) {
    ThrowFatalError(sourceFile, line, errorNumber, "Sound Error", "サウンド処理中に不正な処理を行いました");
}

// The mutex keeps two storing threads from mixing their fields. The kept flag is set last, so a
// reader that sees it also sees the complete fault.
void StoreStreamingFault(int sourceFile, int line, int32_t code) {
    static std::mutex storing;
    std::lock_guard<std::mutex> lock(storing);
    if (g_fault.kept.load()) return;
    g_fault.sourceFile = sourceFile;
    g_fault.line = line;
    g_fault.code = code;
    g_fault.kept.store(true);
}

void ReportStreamingFault() {
    // During a deferral the fault stays stored and is raised by a later call.
    if (g_faultDeferrals > 0 || !g_fault.kept.load()) return;
    const int sourceFile = g_fault.sourceFile.load();
    const int line = g_fault.line.load();
    const int32_t code = g_fault.code.load();
    // Cleared before raising, since the call below may not come back here.
    g_fault.kept.store(false);
    ThrowSoundError(sourceFile, line, static_cast<uint32_t>(code));
}

CSoundFaultDeferral::CSoundFaultDeferral() { ++g_faultDeferrals; }
CSoundFaultDeferral::~CSoundFaultDeferral() { --g_faultDeferrals; }

CSoundDevice::CSoundDevice() { m_creationResult = Create(); }

CSoundDevice::~CSoundDevice() {
    // The refill thread ends before the audio output it plays into is released.
    StopStreamingThread();
    m_audio.reset();
}

int CSoundDevice::Create() {
    m_audio.reset();
    if (g_outputFactory) {
        m_audio = g_outputFactory();
    } else {
        int error = 0;
        m_audio = CreateSdlAudio(error);
    }
    return m_audio ? 0 : 2;
}

void AcquireSoundDevice() {
    // The first reference creates the device; later ones share it, whether or not its creation
    // succeeded.
    if (g_references++ == 0) CreateSharedSoundDevice();
}

void ReleaseSoundDevice() {
    // A release without a matching acquire is ignored, so the count does not go negative.
    if (g_references <= 0) return;
    if (--g_references == 0) {
        StopStreamingThread();
        g_device.reset();
    }
}

void CreateSharedSoundDevice() {
    // The old device is destroyed before the new one is constructed, so the two do not exist side
    // by side. Its destructor also stops the refill thread, which the next registration starts
    // again.
    g_device.reset();
    g_device = std::make_unique<CSoundDevice>();
}

CSoundDevice* GetSharedSoundDevice() { return g_device.get(); }
int GetSoundDeviceReferenceCount() { return g_references; }

void SetSoundOutputFactory(SoundOutputFactory factory) { g_outputFactory = std::move(factory); }

// Enabling does not start the thread by itself; the next registered voice does. With it disabled,
// voices are refilled by calling TickStreamingVoices directly.
void SetStreamingThreadEnabled(bool enabled) {
    g_threadEnabled = enabled;
    if (!enabled) StopStreamingThread();
}

void TickStreamingVoices() {
    // RefillTick runs under this lock, which is not recursive, so it must not register or
    // unregister a voice: that would deadlock. Returning false is how a voice leaves.
    std::lock_guard<std::mutex> lock(g_streamLock);
    // A voice that ended or failed leaves the thread, as its timer would.
    g_streamVoices.erase(std::remove_if(g_streamVoices.begin(), g_streamVoices.end(),
                                        [](CStreamVoice* voice) { return !voice->RefillTick(); }),
                         g_streamVoices.end());
}

void RegisterStreamingVoice(CStreamVoice* voice) {
    {
        std::lock_guard<std::mutex> lock(g_streamLock);
        // A voice already in the list is not added twice, or it would be refilled twice per tick.
        if (std::find(g_streamVoices.begin(), g_streamVoices.end(), voice) == g_streamVoices.end())
            g_streamVoices.push_back(voice);
    }
    if (g_threadEnabled && !g_thread)
        g_thread = std::make_unique<CPeriodicThread>(kRefillPeriodMs, &StreamTick, nullptr);
}

void UnregisterStreamingVoice(CStreamVoice* voice) {
    // Once this returns, no tick is still using the voice, so its owner may destroy it.
    std::lock_guard<std::mutex> lock(g_streamLock);
    g_streamVoices.erase(std::remove(g_streamVoices.begin(), g_streamVoices.end(), voice),
                         g_streamVoices.end());
}

// --- silent buffer -------------------------------------------------------------

CSilentSoundBuffer::~CSilentSoundBuffer() {
    if (m_buffer) {
        m_buffer->Stop();
        if (m_audio) m_audio->GetMixer().ReleaseBuffer(m_buffer);
    }
    m_created = 0;
}

int CSilentSoundBuffer::Create(CPlatformAudio& audio) {
    // On a repeated call the old buffer goes back through the audio object that made it, before
    // m_audio is replaced.
    if (m_created && m_buffer) {
        m_buffer->Stop();
        m_audio->GetMixer().ReleaseBuffer(m_buffer);
        m_buffer.reset();
    }
    CPcmFormat format;
    format.channels = 2;
    format.rate = 22050;
    format.bits = 16;
    format.blockAlign = 4;
    int error = 0;
    // A new buffer is silence already.
    m_buffer = audio.GetMixer().CreateBuffer(format, 88200, error);
    if (!m_buffer) ThrowSoundError(kSourceFile, 98, static_cast<uint32_t>(error));
    m_audio = &audio;
    m_created = 1;
    return 1;
}

void CSilentSoundBuffer::Play() {
    if (m_created) m_buffer->Play(true);
}

void CSilentSoundBuffer::Stop() {
    if (m_created) m_buffer->Stop();
}

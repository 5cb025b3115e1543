/*
 * Mixes PCM buffers into 16-bit stereo, plays the result through SDL, and runs a callback
 * periodically on a thread of its own. Owners create buffers, fill them between Lock and Unlock
 * and start them with Play; Mix, called on the device's thread, adds up the playing ones and moves
 * their cursors. The two sides share atomics and a published list of buffers instead of a mutex,
 * and a sequence counter lets owners wait until a running mix has ended. Cursors and steps are
 * 32.32 fixed point: the frame in the upper half, the fraction in the lower.
 */
#include "platform/PlatformAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// 64 MiB; CreateBuffer refuses a larger size as an invalid parameter.
constexpr uint32_t kMaxBufferBytes = 64u << 20;
// Frames summed per pass; Mix splits longer requests.
constexpr uint32_t kChunkFrames = 1024;

// Turns hundredths of a decibel into a linear factor: -600 gives 10^-0.3, about 0.5. The lowest
// setting is true silence rather than a very small factor, and values above 0 do not amplify.
float DecibelGain(int hundredths) {
    if (hundredths <= kAudioVolumeMin) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// One sample of channel `c` of frame `i`, in 16-bit scale.
template <int Bits, int Channels>
inline float Sample(const uint8_t* bytes, uint32_t i, int c) {
    if constexpr (Bits == 8) {
        // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        return static_cast<float>((static_cast<int>(bytes[i * Channels + c]) - 128) * 256);
    } else {
        int16_t v;
        // Copied bytewise because the address is that of a byte array and need not suit an int16_t
        // read.
        std::memcpy(&v, bytes + (static_cast<size_t>(i) * Channels + c) * 2, 2);
        return static_cast<float>(v);
    }
}

// Adds `n` frames of one buffer into `acc` (interleaved stereo), linear
// interpolation between neighbouring frames. Returns false when a buffer
// without looping ran out (its cursor is then left at 0).
template <int Bits, int Channels>
bool MixInto(const uint8_t* bytes, uint32_t frames, uint64_t& pos, uint64_t step, bool loop,
             float gainLeft, float gainRight, float* acc, uint32_t n) {
    const uint64_t end = static_cast<uint64_t>(frames) << 32;
    constexpr float kFraction = 1.0f / 4294967296.0f;
    for (uint32_t k = 0; k < n; ++k) {
        // The frame index is not checked, so pos must be below end on entry; the wrap at the
        // loop's foot and the clamp in SetPlayCursor keep it so.
        const uint32_t i = static_cast<uint32_t>(pos >> 32);
        const float f = static_cast<float>(static_cast<uint32_t>(pos)) * kFraction;
        uint32_t next = i + 1;
        // The last frame blends into the first when looping, for a seam without a jump; otherwise
        // it blends with itself, so nothing is read past the buffer.
        if (next == frames) next = loop ? 0 : i;
        const float l0 = Sample<Bits, Channels>(bytes, i, 0);
        const float l1 = Sample<Bits, Channels>(bytes, next, 0);
        const float left = l0 + (l1 - l0) * f;
        // A mono buffer feeds the same sample to both sides, which then differ only by their
        // gains.
        float right = left;
        if constexpr (Channels == 2) {
            const float r0 = Sample<Bits, Channels>(bytes, i, 1);
            const float r1 = Sample<Bits, Channels>(bytes, next, 1);
            right = r0 + (r1 - r0) * f;
        }
        acc[2 * k] += left * gainLeft;
        acc[2 * k + 1] += right * gainRight;
        pos += step;
        if (pos >= end) {
            if (!loop) {
                pos = 0;
                return false;
            }
            // A remainder, not a subtraction, since one step can span a short buffer more than
            // once; the fraction carries over the seam.
            pos %= end;
        }
    }
    return true;
}

using MixFn = bool (*)(const uint8_t*, uint32_t, uint64_t&, uint64_t, bool, float, float, float*,
                       uint32_t);
// Indexed by (bits == 16) * 2 + (channels == 2).
constexpr MixFn kMixers[] = {MixInto<8, 1>, MixInto<8, 2>, MixInto<16, 1>, MixInto<16, 2>};
static_assert(std::size(kMixers) == 4);

// The product is taken in floating point, because the counter times 10^9 could overflow 64 bits.
uint64_t SteadyNs() { return SDL_GetPerformanceCounter() * 1000000000.0 / SDL_GetPerformanceFrequency(); }

} // namespace

// CreateBuffer lets only such formats through, and Mix relies on it when it picks one of the four
// mixers. The block must be exactly one frame: 16-bit stereo needs a blockAlign of 4.
bool CPcmFormat::IsPlayable() const {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) &&
           rate >= kAudioFrequencyMin && rate <= kAudioFrequencyMax &&
           blockAlign == channels * bits / 8;
}

// --- mixer -------------------------------------------------------------------

struct CAudioMixer::CState {
    // The owners' side: the buffers that exist, changed under the list lock,
    // which the mixer never takes (the device's thread must not wait for an
    // owner that allocates).
    std::mutex listLock;
    // Shares ownership of the buffers, so one stays alive until ReleaseBuffer even if its creator
    // drops its own pointer.
    std::vector<std::shared_ptr<CAudioBuffer>> buffers;
    // The mixer's side: an unchanging copy of the list, replaced whole. An
    // old copy is freed only once no mix can still be reading it.
    std::atomic<const std::vector<CAudioBuffer*>*> mixList{nullptr};
    // Owns the vector that mixList points to; replacing it frees the old copy, so that must come
    // after WaitForMix.
    std::unique_ptr<std::vector<CAudioBuffer*>> published;
    // Odd while a mix runs; owners wait on it to know that the mix that was
    // running when they looked has ended.
    std::atomic<uint64_t> mixSequence{0};
    // Two floats a frame. There is one such scratch array for the mixer, so two calls of Mix must
    // not overlap.
    float acc[kChunkFrames * 2];
    // While this is null, no time is recorded and play cursors are not interpolated.
    uint64_t (*clock)() = nullptr;
    std::atomic<uint64_t> lastMixNs{0};
    std::atomic<uint32_t> lastMixFrames{0};

    // Gives the mixer a fresh copy of `buffers`; the caller holds the list
    // lock. Returns once the mixer can no longer see the old copy.
    void Publish() {
        auto next = std::make_unique<std::vector<CAudioBuffer*>>();
        next->reserve(buffers.size());
        for (const auto& b : buffers) next->push_back(b.get());
        // The order matters: the new list is made visible first, then a mix that may hold the old
        // one is waited out, and only then is the old one freed.
        mixList.store(next.get());
        WaitForMix();
        published = std::move(next);
    }
    // Waits for the end of the mix running now, if any. Sequentially
    // consistent with the mixer's start: a change stored before the call is
    // seen by every mix that begins after the call returns.
    void WaitForMix() const {
        // An even count means no mix is running. If it reads 7, the wait ends once the count moves
        // on to 8, even if another mix starts right after.
        const uint64_t at = mixSequence.load();
        if ((at & 1) == 0) return;
        while (mixSequence.load() == at) std::this_thread::yield();
    }
};

CAudioMixer::CAudioMixer() : m_state(std::make_unique<CState>()) {
    m_state->buffers.reserve(64);
    // Publishes an empty list, because Mix dereferences mixList without a null test.
    m_state->Publish();
}
CAudioMixer::~CAudioMixer() = default;

// The pointer is a plain field, so it must be set before another thread starts to mix; Open does
// so before it unpauses the device.
void CAudioMixer::SetClock(uint64_t (*nowNs)()) { m_state->clock = nowNs; }

std::shared_ptr<CAudioBuffer> CAudioMixer::CreateBuffer(const CPcmFormat& format, uint32_t size,
                                                        int& error) {
    error = kAudioOk;
    // The format is tested first, which keeps a blockAlign of 0 from reaching the remainder below.
    // The size must be one or more whole frames: 6 bytes of 16-bit stereo are refused, as 6 % 4 is
    // 2.
    if (!format.IsPlayable() || size < format.blockAlign || size > kMaxBufferBytes ||
        size % format.blockAlign != 0) {
        error = kAudioInvalidParam;
        return nullptr;
    }
    std::shared_ptr<CAudioBuffer> buffer(new (std::nothrow) CAudioBuffer(*this, format, size));
    // Either allocation can fail without throwing: the object itself, or the samples that its
    // constructor asks for.
    if (!buffer || !buffer->m_bytes) {
        error = kAudioOutOfMemory;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_state->listLock);
    m_state->buffers.push_back(buffer);
    m_state->Publish();
    return buffer;
}

void CAudioMixer::ReleaseBuffer(const std::shared_ptr<CAudioBuffer>& buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(m_state->listLock);
    auto& list = m_state->buffers;
    // The caller's pointer keeps the buffer alive until Publish returns; from then on the mixer
    // has no pointer to it and the last owner may let go.
    list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
    m_state->Publish();
}

void CAudioMixer::WaitForMix() const { m_state->WaitForMix(); }

// Writes frames * 2 samples to `out`, silence included when nothing plays.
void CAudioMixer::Mix(int16_t* out, uint32_t frames) {
    CState& s = *m_state;
    // Raised before the list is loaded, so an owner that swaps the list either sees this mix as
    // running and waits, or this mix sees the new list.
    s.mixSequence.fetch_add(1);
    const std::vector<CAudioBuffer*>& list = *s.mixList.load();
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunkFrames);
        std::fill(s.acc, s.acc + n * 2, 0.0f);
        for (CAudioBuffer* b : list) {
            if (!b->m_playing.load()) continue;
            (void)b->m_published.load(std::memory_order_acquire);
            uint64_t start = b->m_cursor.load(std::memory_order_acquire);
            // The mixer advances a local copy, leaving the shared cursor alone until the pass for
            // this buffer is done.
            uint64_t pos = start;
            const int index = (b->m_format.bits == 16 ? 2 : 0) + (b->m_format.channels == 2 ? 1 : 0);
            const bool more = kMixers[index](b->m_bytes.get(), b->m_frames, pos,
                                             b->m_step.load(std::memory_order_relaxed),
                                             b->m_loop.load(std::memory_order_relaxed),
                                             b->m_gainLeft.load(std::memory_order_relaxed),
                                             b->m_gainRight.load(std::memory_order_relaxed), s.acc, n);
            // A cursor moved by the owner during the mix is kept.
            if (b->m_cursor.compare_exchange_strong(start, pos, std::memory_order_acq_rel)) {
                // After a successful exchange `start` still holds the position before this pass,
                // which GetPlayCursor uses as the origin for interpolation.
                b->m_cursorAtMix.store(start, std::memory_order_release);
                // The end of a buffer counts only if the cursor was not moved meanwhile; a buffer
                // rewound by its owner during the pass goes on playing.
                if (!more) {
                    bool playing = true;
                    b->m_playing.compare_exchange_strong(playing, false);
                }
            }
        }
        for (uint32_t k = 0; k < n * 2; ++k) {
            // Loud buffers can add up beyond 16 bits; clamping before the cast flattens the peaks
            // instead of letting them wrap.
            const float v = std::clamp(s.acc[k], -32768.0f, 32767.0f);
            out[k] = static_cast<int16_t>(std::lrint(v));
        }
        out += n * 2;
        frames -= n;
        // Stored before the time, whose release order makes this count visible to a reader that
        // has acquired the time.
        s.lastMixFrames.store(n, std::memory_order_relaxed);
        s.lastMixNs.store(s.clock ? s.clock() : 0, std::memory_order_release);
    }
    // Makes the count even again, which lets the owners in WaitForMix go on.
    s.mixSequence.fetch_add(1, std::memory_order_release);
}

uint64_t CAudioMixer::InterpolatedFrames() const {
    const CState& s = *m_state;
    // UINT32_MAX stands for "no clock"; GetPlayCursor then reports the stored cursor as it is.
    if (!s.clock) return UINT32_MAX;
    const uint64_t at = s.lastMixNs.load(std::memory_order_acquire);
    const uint64_t now = s.clock();
    // Ten milliseconds give a hundredth of kMixRate. A mix may finish on another thread around the
    // clock reading, so a time not later than the mix counts as 0 instead of underflowing.
    const uint64_t elapsed = now > at ? (now - at) * kMixRate / 1000000000u : 0;
    return std::min<uint64_t>(elapsed, s.lastMixFrames.load(std::memory_order_relaxed));
}

// --- buffer --------------------------------------------------------------------

CAudioBuffer::CAudioBuffer(CAudioMixer& mixer, const CPcmFormat& format, uint32_t size)
    : m_mixer(mixer), m_format(format), m_size(size), m_frames(size / format.blockAlign),
      m_bytes(new (std::nothrow) uint8_t[size]) {
    // Starts as silence, which is 128 for unsigned 8-bit samples and 0 for 16-bit ones.
    if (m_bytes) std::memset(m_bytes.get(), format.bits == 8 ? 128 : 0, size);
    // Source frames for each output frame: a rate of half kMixRate gives 2^31, a step of 0.5.
    m_step.store((static_cast<uint64_t>(format.rate) << 32) / kMixRate);
}

CAudioBuffer::~CAudioBuffer() = default;

// Treats the buffer as a ring and takes no mutex. With a size of 100, offset 80 and 30 bytes, the
// first part is 20 bytes at 80 and the second 10 bytes at 0. A refused request leaves both parts
// null and empty.
bool CAudioBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t*& first, uint32_t& firstBytes,
                        uint8_t*& second, uint32_t& secondBytes) {
    first = second = nullptr;
    firstBytes = secondBytes = 0;
    if (bytes > m_size || offset >= m_size) return false;
    first = m_bytes.get() + offset;
    firstBytes = std::min(bytes, m_size - offset);
    if (firstBytes < bytes) {
        second = m_bytes.get();
        secondBytes = bytes - firstBytes;
    }
    return true;
}

// Pairs with the acquiring load of m_published in Mix: a mix that sees the new count also sees the
// bytes written before it.
void CAudioBuffer::Unlock() { m_published.fetch_add(1, std::memory_order_release); }

void CAudioBuffer::Play(bool loop) {
    m_loop.store(loop, std::memory_order_relaxed);
    // Makes the interpolation span zero, so the cursor stands still until the first mix instead of
    // running on from an earlier play.
    m_cursorAtMix.store(m_cursor.load());
    m_playing.store(true, std::memory_order_release);
}

void CAudioBuffer::Stop() {
    m_playing.store(false);
    // Once this returns, no mix is still reading the samples for this play. It must not be called
    // from inside a mix, which would wait for itself.
    m_mixer.WaitForMix();
}

bool CAudioBuffer::IsPlaying() const { return m_playing.load(std::memory_order_acquire); }

uint32_t CAudioBuffer::GetPlayCursor() const {
    const uint64_t cursor = m_cursor.load(std::memory_order_acquire);
    uint64_t pos = cursor;
    if (m_playing.load(std::memory_order_acquire)) {
        const uint64_t interpolated = m_mixer.InterpolatedFrames();
        if (interpolated != UINT32_MAX) {
            // Between the cursor at the last mix and the cursor after it,
            // never beyond: the bytes ahead may still be read.
            const uint64_t end = static_cast<uint64_t>(m_frames) << 32;
            const uint64_t at = m_cursorAtMix.load(std::memory_order_acquire);
            // A cursor below the earlier one has wrapped: with 10 frames, from 8 to 2 is 2 + 10 -
            // 8 = 4 frames.
            const uint64_t span = cursor >= at ? cursor - at : cursor + end - at;
            const uint64_t moved = std::min(span, interpolated * m_step.load(std::memory_order_relaxed));
            pos = (at + moved) % end;
        }
    }
    // Drops the fraction and returns the byte offset of a whole frame.
    return static_cast<uint32_t>(pos >> 32) * m_format.blockAlign;
}

void CAudioBuffer::SetPlayCursor(uint32_t offset) {
    // Rounds down to a whole frame and stops at the last one, so the mixer starts inside the
    // buffer: offset 10 with 4-byte frames is frame 2.
    const uint64_t frame = std::min<uint64_t>(offset / m_format.blockAlign, m_frames - 1);
    m_cursor.store(frame << 32, std::memory_order_release);
    // Both cursors move together, or the next reading would interpolate from the old place.
    m_cursorAtMix.store(frame << 32, std::memory_order_release);
}

void CAudioBuffer::UpdateGains() {
    float left = DecibelGain(m_volume.load());
    float right = left;
    const int pan = m_pan.load();
    // Panning only lowers the far side: a pan of 1000 multiplies the left gain by 10^-0.5, about
    // 0.32, and leaves the right at the volume's gain.
    if (pan > 0) left *= DecibelGain(-pan);
    if (pan < 0) right *= DecibelGain(pan);
    m_gainLeft.store(left, std::memory_order_relaxed);
    m_gainRight.store(right, std::memory_order_relaxed);
}

int CAudioBuffer::SetVolume(int volume) {
    // Volumes run from kAudioVolumeMin up to 0, the loudest; a value out of range is refused and
    // the old one stays.
    if (volume < kAudioVolumeMin || volume > 0) return kAudioInvalidParam;
    m_volume.store(volume);
    UpdateGains();
    return kAudioOk;
}

int CAudioBuffer::GetVolume() const { return m_volume.load(); }

int CAudioBuffer::SetPan(int pan) {
    if (pan < -kAudioPanMax || pan > kAudioPanMax) return kAudioInvalidParam;
    m_pan.store(pan);
    UpdateGains();
    return kAudioOk;
}

int CAudioBuffer::GetPan() const { return m_pan.load(); }

int CAudioBuffer::SetFrequency(uint32_t hz) {
    // 0 is accepted and stands for the format's own rate, which GetFrequency then reports in its
    // place.
    if (hz != 0 && (hz < kAudioFrequencyMin || hz > kAudioFrequencyMax)) return kAudioInvalidParam;
    m_frequency.store(hz);
    const uint32_t rate = hz == 0 ? m_format.rate : hz;
    // A playing buffer takes the new step at its next pass, with its cursor unchanged.
    m_step.store((static_cast<uint64_t>(rate) << 32) / kMixRate, std::memory_order_relaxed);
    return kAudioOk;
}

uint32_t CAudioBuffer::GetFrequency() const {
    const uint32_t hz = m_frequency.load();
    return hz == 0 ? m_format.rate : hz;
}

// --- devices -------------------------------------------------------------------

namespace {

// Drives the mixer from SDL's audio thread. Open may fail halfway; the destructor undoes just the
// parts that were reached.
class CSdlAudio : public CPlatformAudio {
public:
    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        m_initialised = true;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kMixRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &CSdlAudio::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // With no changes allowed, SDL converts for the hardware itself, so the callback can count
        // on 16-bit stereo at kMixRate.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) return false;
        m_mixer.SetClock(&SteadyNs);
        // The device opens paused, so the callback does not run until this line, when the clock is
        // already in place.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }
    ~CSdlAudio() override {
        // Closing ends the callbacks while the inherited mixer still exists, as base members are
        // destroyed after this body.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        if (m_initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Does nothing, since the device's thread asks for the sound itself.
    void Pull(int16_t*, uint32_t) override {}

private:
    static void Callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<CSdlAudio*>(userdata);
        // A stereo frame of 16-bit samples is 4 bytes, so 4096 bytes are 1024 frames.
        self->m_mixer.Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
    }
    SDL_AudioDeviceID m_device = 0;
    bool m_initialised = false;
};

class COfflineAudio : public CPlatformAudio {};

} // namespace

std::unique_ptr<CPlatformAudio> CreateSdlAudio(int& error) {
    auto audio = std::make_unique<CSdlAudio>();
    // On failure the unique_ptr destroys the half-opened object, which closes whatever Open had
    // started.
    if (!audio->Open()) {
        error = kAudioNoDevice;
        return nullptr;
    }
    error = kAudioOk;
    return audio;
}

std::unique_ptr<CPlatformAudio> CreateOfflineAudio() { return std::make_unique<COfflineAudio>(); }

// --- periodic thread -------------------------------------------------------------

struct CPeriodicThread::CState {
    std::mutex lock;
    std::condition_variable wake;
    // Read and written under `lock`, so a stop cannot slip in between the thread's test and its
    // wait.
    bool stop = false;
    std::thread thread;
};

CPeriodicThread::CPeriodicThread(uint32_t periodMs, void (*tick)(void*), void* context)
    : m_state(std::make_unique<CState>()) {
    CState* s = m_state.get();
    // Captures the state by address; this holds because the destructor joins the thread before the
    // state is freed.
    s->thread = std::thread([s, periodMs, tick, context] {
        std::unique_lock<std::mutex> lock(s->lock);
        while (!s->stop) {
            // The wait comes first, so the first tick falls after a period. The tick's own time
            // adds to the interval: 10 ms with a 3 ms tick repeats about every 13 ms.
            s->wake.wait_for(lock, std::chrono::milliseconds(periodMs));
            if (s->stop) break;
            // The tick runs without the lock, so the destructor can set the stop flag while a tick
            // is still busy.
            lock.unlock();
            tick(context);
            lock.lock();
        }
    });
}

CPeriodicThread::~CPeriodicThread() {
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    // Waits for a running tick to finish, after which `context` is no longer used. The object must
    // therefore not be destroyed from within its own tick.
    if (m_state->thread.joinable()) m_state->thread.join();
}

bool CPeriodicThread::IsRunning() const { return m_state->thread.joinable(); }

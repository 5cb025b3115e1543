#pragma once
#include "sound/CSoundSequence.h"
#include "sound/CBufferVoice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CAudioBuffer;
class CPlatformAudio;
class CSoundSequence;
class CSoundJump;

// Plays a long sound through a 2000 ms ring buffer that the streaming
// thread refills every 100 ms. With a sequence attached it is the sequence
// voice: its fill follows the sequence's jumps and it never ends by itself.
//
// Threads: the streaming thread enters only RefillTick, which try-locks the
// voice and skips the tick when the main thread holds it. The main thread
// locks the voice for everything that touches the buffer or the decoder. A
// failed read on the streaming thread silences the voice and is reported
// as the "Sound Error" by the next main-thread call on the voice or the
// next frame (see StoreStreamingFault).
class CStreamVoice : public CBufferVoice {
public:
    CStreamVoice();
    explicit CStreamVoice(std::unique_ptr<CSoundSequence> sequence);
    ~CStreamVoice() override;

    bool Open(CSoundDecoder* decoder) override;
    bool Close() override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetMute(bool mute) override;
    void SetMuteRestart(bool mute) override;
    void PlayFrom(uint32_t ms) override;
    int SetVolume(int volume) override;
    int SetFrequency(int hz) override;
    int SetLoop(bool loop) override;
    int SetVirtualPlay(bool allowed) override;
    bool IsPrimed() override { return m_primed; }
    bool IsPlaying() override;
    uint32_t GetPositionInPass() override;
    uint32_t GetElapsed() override;
    uint32_t GetLength() override;
    int GetLevels(uint32_t frames, uint16_t* left, uint16_t* right) override;
    int GetLevel(uint16_t& left, uint16_t& right) override;

    // One refill on the streaming thread; false when the voice is done with
    // the thread (it ended or failed).
    bool RefillTick();
    const CSoundSequence* GetSequence() const { return m_sequence.get(); }

protected:
    // A sequence voice never plays virtually: its fill follows the jumps.
    bool CanPlayVirtually() const override { return CBufferVoice::CanPlayVirtually() && !m_sequence; }
    void StopBuffer() override;
    void SeekAndPlay() override;
    uint32_t ElapsedUnlocked() override { return ElapsedLocked(); }

private:
    friend int64_t FillFromSequence(CStreamVoice& voice, int64_t bytes);

    void CheckFailure();
    bool Refill();
    int64_t Fill(int64_t bytes);
    int64_t FillPlain(int64_t bytes);
    bool LockAtWriteCursor(int64_t bytes, uint8_t* (&regions)[2], uint32_t (&sizes)[2]);
    bool WriteDecoded(int64_t bytes);
    // After a short read: true when the data ended cleanly before the
    // header's total, the length and the end then pulled in to it.
    bool EndedShort();
    bool WriteSilence(int64_t bytes);
    void RewindDecoder();
    // Empties the buffer and fills it again from the decoder's position.
    void FillFromStart();
    void Prime();
    void PositionAt(uint32_t ms);
    void StartBuffer();
    uint32_t ElapsedLocked();
    void CreateBuffer();
    // Silences the voice and keeps the fault for CheckFailure.
    void MarkFailed(int line, int32_t code);

    uint32_t m_bufferMs = 2000;
    int64_t m_bufferBytes = 0;
    int64_t m_writeCursor = 0;
    bool m_primed = false;
    // Changed together under the counter lock, so the clock never sees
    // one without the other.
    std::mutex m_counterLock;
    int64_t m_bytesWritten = 0;
    int64_t m_writeCursorSnapshot = 0;

    std::unique_ptr<CSoundSequence> m_sequence;
    const CSoundJump* m_currentJump = nullptr;
    // In front of the decoder of a sequence voice.
    std::unique_ptr<CSoundDecoder> m_replay;

    // Held by the main thread for every change, try-locked by the refill.
    std::mutex m_lock;
    std::atomic<bool> m_failed{false};
};

// The streaming kind that follows a sequence.
class CSequenceVoice : public CStreamVoice {
public:
    explicit CSequenceVoice(std::unique_ptr<CSoundSequence> sequence)
        : CStreamVoice(std::move(sequence)) {}
};

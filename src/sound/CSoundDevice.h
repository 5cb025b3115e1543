#pragma once
#include "platform/PlatformAudio.h"

#include <cstdint>
#include <functional>
#include <memory>

class CStreamVoice;

// The one output device that every voice plays through. It exists while
// anything holds a reference (every voice, the engine, the diagnosis).
class CSoundDevice {
public:
    CSoundDevice();
    virtual ~CSoundDevice();
    CSoundDevice(const CSoundDevice&) = delete;
    CSoundDevice& operator=(const CSoundDevice&) = delete;

    // Opens the output; called once by the constructor. 0 success; 2 the
    // audio output could not be opened.
    int Create();
    int GetCreationResult() const { return m_creationResult; }
    // Null when the device could not be opened: voices then stay closed.
    CPlatformAudio* GetAudio() const { return m_audio.get(); }

private:
    std::unique_ptr<CPlatformAudio> m_audio;
    int m_creationResult = 0;
};

void AcquireSoundDevice();
void ReleaseSoundDevice();
// Replaces the shared device by a new one (the first reference does this).
void CreateSharedSoundDevice();
// The shared device, null while nobody holds a reference.
CSoundDevice* GetSharedSoundDevice();
int GetSoundDeviceReferenceCount();

// Test hook: how a device opens its output (null restores the SDL device).
// A factory may return null to stand for a device that failed.
using SoundOutputFactory = std::function<std::unique_ptr<CPlatformAudio>()>;
void SetSoundOutputFactory(SoundOutputFactory factory);

// Streaming voices are refilled every 100 ms by one thread of ours. Tests
// switch the thread off and call TickStreamingVoices themselves, in step
// with the frames they pull from the offline output.
void SetStreamingThreadEnabled(bool enabled);
void TickStreamingVoices();
void RegisterStreamingVoice(CStreamVoice* voice);
// After the call the thread never enters the voice again (a tick running in
// it has ended).
void UnregisterStreamingVoice(CStreamVoice* voice);

// A second of silence played in a loop while the noise-cut setting is on,
// so that the output never falls silent between sounds.
class CSilentSoundBuffer {
public:
    CSilentSoundBuffer() = default;
    virtual ~CSilentSoundBuffer();
    // Makes the buffer (stopping an old one); 1. A fatal "Sound Error" when
    // the buffer cannot be made.
    int Create(CPlatformAudio& audio);
    void Play();
    void Stop();
    bool IsCreated() const { return m_created != 0; }

private:
    int32_t m_created = 0;
    CPlatformAudio* m_audio = nullptr;
    std::shared_ptr<CAudioBuffer> m_buffer;
};

// A fault of the streaming thread (a read that came short) is kept here
// until the main thread reports it: at its next call on the failed voice or
// at the next frame, whichever comes first, and only once.
void StoreStreamingFault(int sourceFile, int line, int32_t code);
// The fatal "Sound Error" of a kept fault, which is then forgotten; returns
// when none is kept or while a CSoundFaultDeferral lives.
void ReportStreamingFault();
// While one lives, ReportStreamingFault keeps the fault for later: for
// destructors, which must not throw.
class CSoundFaultDeferral {
public:
    CSoundFaultDeferral();
    ~CSoundFaultDeferral();
    CSoundFaultDeferral(const CSoundFaultDeferral&) = delete;
    CSoundFaultDeferral& operator=(const CSoundFaultDeferral&) = delete;
};

// The fatal "Sound Error" box (never returns).
[[noreturn]] void ThrowSoundError(int sourceFile, int line, uint32_t errorNumber);

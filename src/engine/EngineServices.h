#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CEngineDisplay;

// What the layers below the application need of the running engine, owned
// here so they need not know the engine itself. The engine sets and reads
// them; without an engine (tools, tests) they keep their defaults.

// Clocks other subsystems may drive: while a movie plays it paces the
// stage; while the synchronised sound plays, time follows its position.
extern bool IsMovieClock;
extern bool IsSoundClock;
// At least 64 MB of physical memory (read by the glyph caches).
extern bool IsLargeMemory;

// The display of the running engine, null when none runs.
CEngineDisplay* GetCurrentDisplay();
void SetCurrentDisplay(CEngineDisplay* display);

// Where the sound clock's position comes from: the play position in
// milliseconds of the named sound, false when it is not playing. Installed
// by the sound subsystem; without it the sound clock stops at once.
using SoundClockReader = bool (*)(const std::string& name, uint32_t& positionMs);
void SetSoundClockReader(SoundClockReader reader);
void SetSoundClockName(const std::string& name);
// Milliseconds the synchronised sound moved since the last reading (0 when
// it moved back); false when no reader is installed or the sound is not
// playing.
bool ReadSoundClockStep(uint32_t& stepMs);

// What the subsystems above the shell do at the engine's fixed points: load
// their system definitions when the first stage is made, and release their
// run-wide caches at shutdown. Run in the order added.
struct CEngineSubsystem {
    void (*loadSystemDefinitions)() = nullptr;
    void (*shutdown)() = nullptr;
};
void AddEngineSubsystem(const CEngineSubsystem& subsystem);
const std::vector<CEngineSubsystem>& GetEngineSubsystems();

// The off-screen frame size, from "System/Setting.txt" when the "System"
// archive holds it.
struct COffScreenSetting {
    int32_t OffScreenWidth = 1280;
    int32_t OffScreenHeight = 720;
};
COffScreenSetting& GetOffScreenSetting();

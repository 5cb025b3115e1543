/*
 * Holds process-wide state through which other layers reach the running engine: display, clocks,
 * subsystem callbacks and off-screen size. The sound clock turns absolute play positions from an
 * installed reader into steps.
 */
#include "engine/EngineServices.h"

bool IsMovieClock = false;
bool IsSoundClock = false;
bool IsLargeMemory = false;

namespace {

CEngineDisplay* g_currentDisplay = nullptr;
SoundClockReader g_soundClockReader = nullptr;
std::string g_soundClockName;
uint32_t g_lastSoundPosition = 0;

std::vector<CEngineSubsystem>& Subsystems() {
    // Built on first use, so a subsystem can be added even during static initialisation.
    static std::vector<CEngineSubsystem> subsystems;
    return subsystems;
}

} // namespace

CEngineDisplay* GetCurrentDisplay() { return g_currentDisplay; }
void SetCurrentDisplay(CEngineDisplay* display) { g_currentDisplay = display; }

void SetSoundClockReader(SoundClockReader reader) { g_soundClockReader = reader; }
void SetSoundClockName(const std::string& name) {
    g_soundClockName = name;
    // A new sound is measured from 0, so its first step is its whole position.
    g_lastSoundPosition = 0;
}

bool ReadSoundClockStep(uint32_t& stepMs) {
    uint32_t position = 0;
    if (!g_soundClockReader || !g_soundClockReader(g_soundClockName, position)) return false;
    // Read as signed, a move from 500 back to 200 is -300; it is reported as 0 and counting
    // continues from 200.
    const auto step = static_cast<int32_t>(position - g_lastSoundPosition);
    g_lastSoundPosition = position;
    stepMs = step < 0 ? 0 : static_cast<uint32_t>(step);
    return true;
}

void AddEngineSubsystem(const CEngineSubsystem& subsystem) { Subsystems().push_back(subsystem); }
const std::vector<CEngineSubsystem>& GetEngineSubsystems() { return Subsystems(); }

COffScreenSetting& GetOffScreenSetting() {
    static COffScreenSetting setting;
    return setting;
}

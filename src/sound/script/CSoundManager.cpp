/*
 * Ties the sound tree to the configuration and the main window. Initialize registers the listener,
 * puts the master settings on the root and builds the standard groups below it from one table.
 * After that OnMessage turns window activation and setting changes into SetMute and SetVolume
 * calls on those groups, and Shutdown empties the tree and unregisters. Since volumes multiply
 * down the tree, master 50 and BGM 80 give 0.5 × 0.8 = 0.4.
 */
#include "sound/script/CSoundManager.h"

#include "core/MainWindowLink.h"
#include "core/CSystemConfig.h"
#include "sound/CSoundVoice.h"

namespace {
using namespace SettingNumber;
constexpr UINT kConfigChanged = WM_APP + 1;

struct CStandardGroup {
    const char* name;
    int32_t type;
};
constexpr CStandardGroup kStandardGroups[] = {{"SE", 2}, {"BGM", 3}, {"Voice", 4}, {"System", 5}, {"Other", 6}};

// Whether the group of that type plays by the settings ("Other" always).
bool IsPlayedBySettings(const CSystemSettings& s, int32_t type) {
    switch (type) {
    case 2: return s.IsPlaySE;
    case 3: return s.IsPlayBGM;
    case 4: return s.IsPlayVoice;
    case 5: return s.IsPlaySystem;
    default: return true;
    }
}

// Settings are percentages and groups take factors, so 80 becomes 0.8; a type without a setting
// plays at full volume.
double VolumeBySettings(const CSystemSettings& s, int32_t type) {
    switch (type) {
    case 2: return s.SEVolume * 0.01;
    case 3: return s.BGMVolume * 0.01;
    case 4: return s.VoiceVolume * 0.01;
    case 5: return s.SystemVolume * 0.01;
    default: return 1.0;
    }
}
} // namespace

CSoundManager::CSoundManager() : m_root(0) {}

// The run's manager is emptied by the engine's shutdown; a manager still
// listening at its end leaves the window first.
CSoundManager::~CSoundManager() {
    if (m_listening) Shutdown();
}

void CSoundManager::Initialize() {
    // A repeated call adds no second listener. Without a window the flag stays false, so a later
    // call can still register.
    if (!m_listening) {
        if (CMainWindowInput* window = GetMainWindowInput()) {
            window->GetDispatcher().AddListener(this, 0);
            m_listening = true;
        }
    }
    const CSystemSettings& s = GetSystemConfig().settings;
    m_root.SetMute(!s.IsPlayMaster);
    if (IsSoundAvailable()) m_root.SetVolume(s.MasterVolume * 0.01);
    for (const CStandardGroup& g : kStandardGroups) {
        // A group that exists keeps its sounds and state; only the root's settings are applied
        // again.
        if (m_root.FindChildGroup(g.name)) continue;
        m_root.CreateGroup(g.name, !IsPlayedBySettings(s, g.type) && g.type != 6, g.type, VolumeBySettings(s, g.type));
    }
}

void CSoundManager::Shutdown() {
    m_root.Release();
    if (m_listening) {
        if (CMainWindowInput* window = GetMainWindowInput()) window->GetDispatcher().RemoveListener(this);
        m_listening = false;
    }
}

CSoundGroup* CSoundManager::GetGroup(int32_t type) {
    for (const CStandardGroup& g : kStandardGroups)
        if (g.type == type) return m_root.FindChildGroup(g.name);
    return nullptr;
}

int32_t CSoundManager::OnMessage(CPlatformWindow*, UINT message, WPARAM wParam, LPARAM lParam) {
    const CSystemSettings& s = GetSystemConfig().settings;
    if (message == WM_ACTIVATE) {
        if (!s.IsAutoMute) return 0;
        const auto low = static_cast<UINT>(wParam & 0xFFFF);
        // The high word is nonzero for a minimised window, so wParam 0x00010001 counts as inactive
        // although its low word is WA_ACTIVE.
        const bool active = ((wParam >> 16) & 0xFFFF) == 0 && (low == WA_ACTIVE || low == WA_CLICKACTIVE);
        // The five groups are muted and not the root, which leaves the root's flag to the master
        // setting. On return each flag is worked out again from the settings.
        for (const CStandardGroup& g : kStandardGroups)
            if (CSoundGroup* group = m_root.FindChildGroup(g.name))
                group->SetMute(active ? !IsPlayedBySettings(s, g.type) : true);
        return 0;
    }
    if (message != kConfigChanged) return 0;
    // The same lParam serves as switch or percentage, depending on the setting: 70 means on, or
    // 0.7.
    const bool off = lParam == 0;
    const double volume = static_cast<double>(lParam) * 0.01;
    switch (static_cast<int32_t>(wParam)) {
    case kIsPlayMaster: m_root.SetMute(off); break;
    case kMasterVolume: m_root.SetVolume(volume); break;
    default:
        for (const CStandardGroup& g : kStandardGroups) {
            // Type 6 has no setting, and without this skip it would fall to offset 3 and follow
            // System.
            if (g.type == 6) continue;
            // The setting numbers run SE, Voice, BGM, System, unlike the group types: BGM is type
            // 3 but answers to kIsPlaySE + 2 and kSEVolume + 2.
            const int32_t offset = g.type == 2 ? 0 : g.type == 4 ? 1 : g.type == 3 ? 2 : 3;
            CSoundGroup* group = m_root.FindChildGroup(g.name);
            if (!group) continue;
            if (static_cast<int32_t>(wParam) == kIsPlaySE + offset) group->SetMute(off);
            if (static_cast<int32_t>(wParam) == kSEVolume + offset) group->SetVolume(volume);
        }
        break;
    }
    return 0;
}

CSoundManager& GetSoundManager() {
    static CSoundManager manager;
    return manager;
}

// On false positionMs is left untouched, so the caller must test the result before using it.
bool ReadSyncSoundClock(uint32_t& positionMs, CSoundManager& manager) {
    CSyncSoundState& state = SyncSoundState();
    if (!state.active) return false;
    // Looked up by name on each call, so a sound deleted in between is found missing and not
    // reached through a stale pointer.
    CScriptSound* sound = manager.FindSound(state.name);
    if (!sound || !sound->GetVoice().IsPlaying()) {
        state.active = false;
        return false;
    }
    positionMs = sound->GetVoice().GetElapsed();
    state.lastPosition = static_cast<int32_t>(positionMs);
    return true;
}

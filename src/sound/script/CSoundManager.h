#pragma once
#include "core/CMessageDispatcher.h"
#include "sound/script/CSoundGroup.h"

#include <string>

class CSoundCommand;

// The root group and its five standard groups "SE", "BGM", "Voice",
// "System" and "Other", tied to the sound settings of the configuration and
// muted while the window is inactive when auto-mute is on.
class CSoundManager : public CWindowListener {
public:
    CSoundManager();
    ~CSoundManager() override;
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Listens to the main window (when there is one) and makes the groups.
    void Initialize();
    // Ends the run: every sound and child group goes, the listener leaves.
    void Shutdown();
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    CSoundGroup& GetRoot() { return m_root; }
    // 2 SE, 3 BGM, 4 Voice, 5 System, 6 Other; null for any other type.
    CSoundGroup* GetGroup(int32_t type);
    CSoundGroup* GetSEGroup() { return m_root.FindChildGroup("SE"); }
    CSoundGroup* GetBGMGroup() { return m_root.FindChildGroup("BGM"); }
    CSoundGroup* GetVoiceGroup() { return m_root.FindChildGroup("Voice"); }
    CSoundGroup* GetSystemGroup() { return m_root.FindChildGroup("System"); }
    CSoundGroup* GetOtherGroup() { return m_root.FindChildGroup("Other"); }

    void ApplyCommandToList(const std::string& list, const CSoundCommand& command);
    bool IsListBusy(const std::string& list, int32_t action);
    uint32_t GetListRestTime(const std::string& list, int32_t action);
    CScriptSound* FindSound(const std::string& reference);

private:
    bool m_listening = false;
    CSoundGroup m_root;
};

// The run's sound manager.
CSoundManager& GetSoundManager();

// A reference item's group type (1 all five, 2 SE, 3 BGM, 4 Voice,
// 5 System, 6 Other) and the rest below it; a bad item is fatal.
void ParseSoundReference(const std::string& item, int32_t& type, std::string& rest);

// The frame clock's reader of the synchronised sound: its elapsed time,
// false (and the state cleared) once it is missing or not playing.
bool ReadSyncSoundClock(uint32_t& positionMs, CSoundManager& manager = GetSoundManager());

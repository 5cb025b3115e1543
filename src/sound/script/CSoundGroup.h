/*
 * Declares a tree node that owns its sounds and child groups by name and points back to its
 * parent. Volume and mute are set on one group and travel down: the group keeps its own value
 * apart from the inherited one, so a change higher up does not lose what was set here. Script
 * references reach the tree through ForEach, which hands each match to a visitor. A fade on the
 * group itself lives in one fader object and writes back through SetOwnVolumeFromFader.
 */
#pragma once
#include "sound/script/CScriptSound.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CPath;
class CSoundCommand;
class CSoundTimedCommand;

// Told of every sound that starts playing in the groups it is set on.
class CSoundNotifyTarget {
public:
    virtual ~CSoundNotifyTarget() = default;
    virtual void OnSoundPlayed(const CPath& path) = 0;
};

// Answers -1 to stop a walk, 0 to go on.
using SoundVisitor = int (*)(CSoundGroup& group, CSoundNode& node, const std::string& name,
                             const std::string& subRest, void* context);

// Named sounds and named child groups under one volume and mute flag. The
// effective volume is own × inherited; the effective mute is the own flag or
// any ancestor's. Maps keep byte-wise name order, and every walk follows it.
class CSoundGroup : public CSoundNode {
public:
    explicit CSoundGroup(int32_t type);
    // Defined out of line because CSoundTimedCommand is only forward-declared here, and deleting
    // m_fader needs the complete type.
    ~CSoundGroup() override;
    CSoundGroup(const CSoundGroup&) = delete;
    CSoundGroup& operator=(const CSoundGroup&) = delete;

    bool IsGroup() const override { return true; }

    void Update(uint32_t milliseconds);
    void Clear();
    void Release();
    void DeleteChildGroups();
    void DeleteNonLooping();
    void StopNonLooping();
    void SetMute(bool mute);
    void SetMuteRestart(bool mute);
    bool IsMutedInTree() const;
    void SetVolume(double volume);
    void SetInheritedVolume(double volume);

    bool HasSound(const std::string& name) const;
    bool HasSound(int handle) const;
    void CreateSound(const std::string& name);
    void CreateSound(int handle);
    void LoadSound(const std::string& name, const CPath& path);
    void LoadSound(int handle, const CPath& path);
    void DeleteSound(const std::string& name);
    void DeleteSound(int handle);
    void PlaySound(const std::string& name, bool loop, double volume, double pan, double frequency);
    void PlaySound(int handle, bool loop, double volume, double pan, double frequency);
    void StopSound(int handle);
    CScriptSound* GetSound(int handle);
    // The pointer belongs to the group; deleting or replacing the sound leaves it dangling, so
    // look it up again instead of storing it.
    CScriptSound* FindSound(const std::string& name);
    void SwapSounds(const std::string& a, const std::string& b);
    void SwapSounds(int a, int b);
    // Takes ownership. A sound already held under the name is destroyed, so callers must not use
    // references to it afterwards.
    void SetSound(const std::string& name, std::unique_ptr<CScriptSound> sound);
    void ApplyCommandToHandle(int handle, const CSoundCommand& command);
    void ApplyCommand(const CSoundCommand& command);
    CSoundGroup& CreateGroup(const std::string& name, bool mute, int32_t type, double volume);
    // Null when no direct child has the name; callers that walk a path test each step.
    CSoundGroup* FindChildGroup(const std::string& name);
    void SetNotifyTarget(CSoundNotifyTarget* target);
    void ClearNotifyTarget() { SetNotifyTarget(nullptr); }
    std::string GetPath() const;

    // Traversal (reference rests: "*", names, ".", "..", wildcards, "a/b").
    std::map<std::string, std::string> ExpandPattern(const std::string& rest) const;
    int ForEach(const std::string& rest, SoundVisitor visitor, void* context);
    bool IsBusy(int32_t action);
    uint32_t GetRestTime(int32_t action);
    CScriptSound* FindSoundByPath(const std::string& path);

    int32_t GetType() const { return m_type; }
    const std::string& GetName() const { return m_name; }
    CSoundGroup* GetParent() const { return m_parent; }
    CSoundNotifyTarget* GetNotifyTarget() const { return m_notify; }
    // A fade starts from this value and not from the effective one: with own 0.5 under inherited
    // 0.8 it begins at 0.5, although 0.4 is heard.
    double GetOwnVolume() const { return m_volume; }
    double GetInheritedVolume() const { return m_inherited; }
    bool IsMuted() const { return m_muted; }
    // Null while the group has no fader.
    const CSoundTimedCommand* GetFader() const { return m_fader.get(); }
    size_t GetSoundCount() const { return m_sounds.size(); }
    size_t GetGroupCount() const { return m_groups.size(); }
    // The fader's step: own volume := volume and pushed down.
    void SetOwnVolumeFromFader(double volume);

private:
    struct CSoundEntry {
        std::unique_ptr<CScriptSound> sound;
        int32_t replayGuard = 0;
    };
    void PushMute(bool effective, bool restart);
    void PushVolume();
    void AdoptSound(CSoundEntry& entry, const std::string& name);
    void CheckNewSoundName(const std::string& name, int emptyLine, int groupLine) const;

    std::map<std::string, CSoundEntry> m_sounds;
    // Children are held by pointer, so adding siblings does not move a group and references to it
    // stay valid until it is erased.
    std::map<std::string, std::unique_ptr<CSoundGroup>> m_groups;
    int32_t m_replayInterval = 17;
    double m_volume = 1;
    double m_inherited = 1;
    bool m_muted = false;
    int32_t m_type;
    // Not owned; the target must outlive its use here or be cleared first.
    CSoundNotifyTarget* m_notify = nullptr;
    // Null at the root, which is how a command tells the root from a group inside the tree.
    CSoundGroup* m_parent = nullptr;
    std::string m_name;
    std::unique_ptr<CSoundTimedCommand> m_fader;
};

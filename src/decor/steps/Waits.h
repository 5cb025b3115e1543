#pragma once
#include "core/CMessageDispatcher.h"
#include "script/runtime/CCodeNode.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>
#include <string>

class CScriptHost;

// Decor action channels (1 any) and sound actions (1 any) of the waits.
int32_t DecorChannelFromWord(const std::string& word); // 0 for another word
int32_t SoundActionFromWord(const std::string& word);  // 0 for another word

// How the waits ask about sounds; the sound layer installs its answers.
// Without them no sound is ever playing.
struct CWaitSoundQuery {
    bool (*isActing)(CScriptHost& host, const std::string& sounds, int32_t action) = nullptr;
    // The largest remaining time, -1 when unknown.
    int32_t (*restTime)(CScriptHost& host, const std::string& sounds, int32_t action) = nullptr;
};
void SetWaitSoundQuery(const CWaitSoundQuery& query);

// Base of the wait nodes: kind 24, each makes the wait object its host runs.
class CWaitNode : public CCodeNode {
public:
    ENodeKind Kind() const override { return ENodeKind::kWait; }
};

// "WaitDecor": while the target decors (a path list below the root decor,
// or decor handles) act on the channel.
class CWaitDecorCommand final : public CWaitNode {
public:
    static constexpr int32_t kClassId = 30003;
    CWaitDecorCommand(CVariant target, int32_t channel) : m_target(std::move(target)), m_channel(channel) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitDecorCommand>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CWaitObject> MakeWait() const override;
    const CVariant& GetTarget() const { return m_target; }
    int32_t GetChannel() const { return m_channel; }

private:
    CVariant m_target;
    int32_t m_channel;
};

// "WaitSound": while the named sounds perform the action.
class CWaitSoundCommand final : public CWaitNode {
public:
    static constexpr int32_t kClassId = 30004;
    CWaitSoundCommand(std::string sounds, int32_t action) : m_sounds(std::move(sounds)), m_action(action) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitSoundCommand>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CWaitObject> MakeWait() const override;
    const std::string& GetSounds() const { return m_sounds; }
    int32_t GetAction() const { return m_action; }

private:
    std::string m_sounds;
    int32_t m_action;
};

// "WaitKey": until the host accepts a click, a wheel notch or a key, or
// until more than the limit has passed (-1: no limit).
class CWaitKeyCommand final : public CWaitNode {
public:
    static constexpr int32_t kClassId = 30005;
    explicit CWaitKeyCommand(int32_t limit) : m_limit(limit) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitKeyCommand>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CWaitObject> MakeWait() const override;
    int32_t GetLimit() const { return m_limit; }

private:
    int32_t m_limit;
};

// "Wait": a time, then while the decor and sound parts still run; with no
// part it ends at once. Other layers set "key afterwards".
class CWaitCommand final : public CWaitNode {
public:
    static constexpr int32_t kClassId = 30006;
    CWaitCommand() = default;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitCommand>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CWaitObject> MakeWait() const override;

    void SetTime(bool hasTime, uint32_t time) {
        m_hasTime = hasTime;
        m_time = time;
    }
    // The decor part is set for a non-empty path or a live decor handle.
    void SetCondition(const CVariant& target, int32_t channel);
    // The sound part is set for a non-empty sound list.
    void SetTarget(const std::string& sounds, int32_t action);
    void SetKeyAfterwards(bool key) { m_keyAfterwards = key; }

    bool HasTime() const { return m_hasTime; }
    uint32_t GetTime() const { return m_time; }
    bool HasDecor() const { return m_hasDecor; }
    const CVariant& GetDecorTarget() const { return m_decor; }
    int32_t GetDecorChannel() const { return m_channel; }
    bool HasSound() const { return m_hasSound; }
    const std::string& GetSounds() const { return m_sounds; }
    int32_t GetSoundAction() const { return m_action; }
    bool GetKeyAfterwards() const { return m_keyAfterwards; }

private:
    bool m_hasTime = false;
    bool m_hasDecor = false;
    bool m_hasSound = false;
    bool m_keyAfterwards = false;
    uint32_t m_time = 0;
    CVariant m_decor;
    int32_t m_channel = 1;
    std::string m_sounds;
    int32_t m_action = 1;
};

// "WaitThread": while a named thread whose name matches one of the
// comma-separated "*" patterns is alive.
class CWaitThreadCommand final : public CWaitNode {
public:
    static constexpr int32_t kClassId = 30041;
    explicit CWaitThreadCommand(std::string pattern) : m_pattern(std::move(pattern)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitThreadCommand>(*this); }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CWaitObject> MakeWait() const override;
    const std::string& GetPattern() const { return m_pattern; }

private:
    std::string m_pattern;
};

// Whether a name matches one of the comma-separated "*" patterns.
bool MatchThreadPatterns(const std::string& patterns, const std::string& name);
// The remaining time of decor targets on a channel below the host's root:
// -1 when one has no known end.
int32_t DecorTargetRestTime(CScriptHost& host, const CVariant& target, int32_t channel, int sourceFile, int line);
bool DecorTargetActing(CScriptHost& host, const CVariant& target, int32_t channel, int sourceFile, int line);

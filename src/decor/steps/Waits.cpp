/*
 * Runs the waits that hold a script until a time has passed, a decor, sound or thread is done, or
 * an input arrives. A command's MakeWait creates the wait object, Begin starts it and Advance
 * carries it on. The object holds the script either through the stack's wait counter or by making
 * the host inactive, then asks again what is left and calls EndWait once nothing is. For decors
 * the answers come from the DecorTarget functions, for sounds from one query shared by the whole
 * file.
 */
#include "decor/steps/Waits.h"
#include "decor/steps/ListenerHost.h"

#include "core/CException.h"
#include "decor/CDecor.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CDecorRef.h"

#include <algorithm>
#include <climits>

namespace {
// Both callbacks may be unset. Sounds then count as silent with no time left, so a wait on them
// ends at once instead of hanging.
CWaitSoundQuery g_soundQuery;

// The position in these arrays is the code, so reordering the words changes what compiled waits
// mean. "All" must stay first, because the decor waits test for channel 1 to accept any channel.
constexpr const char* kChannelWords[] = {"All", "Move", "Zoom", "Rotate", "Opaque", "Effect", "Tempo"};
constexpr const char* kSoundWords[] = {"All", "Play", "Volume", "Pan", "Frequency"};

// Gives the word's index plus one and keeps 0 for unknown words: "All" is 1, "Zoom" is 3. The
// comparison is exact, including case.
template <size_t N>
int32_t WordCode(const char* const (&words)[N], const std::string& word) {
    for (size_t i = 0; i < N; ++i) {
        if (word == words[i]) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

// UINT32_MAX means an unknown end and becomes -1. Other values are capped at INT32_MAX, so that a
// huge time such as 3000000000 cannot turn negative and be taken for unknown.
int32_t ToRestTime(uint32_t rest) { return rest == UINT32_MAX ? -1 : static_cast<int32_t>(std::min<uint32_t>(rest, INT32_MAX)); }

bool SoundActing(CScriptHost& host, const std::string& sounds, int32_t action) {
    return g_soundQuery.isActing && g_soundQuery.isActing(host, sounds, action);
}

int32_t SoundRestTime(CScriptHost& host, const std::string& sounds, int32_t action) {
    return g_soundQuery.restTime ? g_soundQuery.restTime(host, sounds, action) : 0;
}

// The larger of two remaining times, -1 winning.
int32_t LargerRest(int32_t a, int32_t b) {
    if (a == -1 || b == -1) return -1;
    return std::max(a, b);
}

// The pattern shared by the waits whose end is a remaining time: a known
// time is slept through the stack's wait counter, an unknown one is asked
// again at every slice (the host stops fetching), and a notice that an
// action ended early cuts the sleep short. EndWait deletes the wait, so it
// is always the last thing a wait does; ended from outside (a press that
// skips what it waits on) it takes its sleep and its stopped fetch along,
// or the script would still stand there until the planned end, or for good
// when the end was unknown.
class CScheduledWait : public CWaitObject {
public:
    void Begin(CScriptHost& host) override {
        m_host = &host;
        m_notice = false;
        // Goes through the normal step, so a wait with nothing left to wait for can end inside
        // Begin. A counter still running on the stack is slept out first.
        Advance(0);
    }
    void Advance(int32_t milliseconds) override {
        (void)milliseconds;
        CExecutionStack& stack = m_host->GetExecutionStack();
        // An active host means a sleep is planned or has just run out; an inactive one means the
        // end was unknown and has to be asked for.
        if (m_host->IsActive()) {
            if (stack.GetWait() > 0) {
                if (!m_notice) return;
                // The planned time no longer holds after a notice. Clearing the counter first
                // keeps Reschedule, which adds to it, from stacking the new time on the old rest.
                stack.SetWait(0);
            }
        } else {
            if (StillGoing()) return;
            // Fetching must be on again before Reschedule, which may plan a sleep that the next
            // Advance recognises by the active host.
            m_host->SetActive(true);
        }
        Reschedule();
    }
    void End(const CVariant& value) override {
        (void)value;
        // m_host is still null when a derived Begin ends the wait before it calls the Begin of
        // this class.
        if (m_host) m_host->SetActive(true);
    }
    void OnActionEnded(CDecor* decor, int32_t action) override {
        (void)decor;
        if (Watches(action)) m_notice = true;
    }
    int32_t GetRestTime() const override { return m_host ? RestTime() : -1; }

protected:
    virtual int32_t RestTime() const = 0;
    virtual bool StillGoing() const = 0;
    virtual bool Watches(int32_t channel) const = 0;

    // Asks for the remaining time and picks the way to hold the script. With 300 left it adds 300
    // to the counter; once that has run out, Advance comes here again, and a rest of 0 ends the
    // wait. An action prolonged meanwhile is simply slept for again.
    void Reschedule() {
        m_notice = false;
        const int32_t rest = RestTime();
        if (rest == -1) {
            m_host->SetActive(false);
        } else if (rest > 0) {
            m_host->GetExecutionStack().AddWait(rest);
        } else {
            // The object may be gone after this call, so neither this method nor its callers may
            // touch a member afterwards.
            m_host->EndWait(CVariant());
        }
    }

    CScriptHost* m_host = nullptr;
    bool m_notice = false;
};

class CWaitDecorObject final : public CScheduledWait {
public:
    CWaitDecorObject(const CVariant& target, int32_t channel) : m_target(target), m_channel(channel) {}
    void Begin(CScriptHost& host) override {
        const bool emptyPath = m_target.GetCode() == kTypeString && m_target.GetString().empty();
        // For host kinds below 603 an empty path ends the wait at once; from 603 on it goes
        // through the normal decor query.
        if (emptyPath && host.GetVariableProvider().GetHostKind() < 603) {
            host.EndWait(CVariant());
            return;
        }
        CScheduledWait::Begin(host);
    }

private:
    int32_t RestTime() const override { return DecorTargetRestTime(*m_host, m_target, m_channel, 20355, 188); }
    bool StillGoing() const override { return DecorTargetActing(*m_host, m_target, m_channel, 20355, 169); }
    // Channel 1 is "All" and takes a notice from any channel; otherwise the codes must be equal,
    // for example 2 for "Move".
    bool Watches(int32_t channel) const override { return m_channel == 1 || channel == m_channel; }

    CVariant m_target;
    int32_t m_channel;
};

class CWaitThreadObject final : public CScheduledWait {
public:
    explicit CWaitThreadObject(const std::string& pattern) : m_pattern(pattern) {}
    void Begin(CScriptHost& host) override {
        if (m_pattern.empty()) {
            host.EndWait(CVariant());
            return;
        }
        CScheduledWait::Begin(host);
    }

private:
    // A thread's end cannot be known ahead, so the answer is -1 or 0 and never a time to sleep.
    // This wait therefore always polls with the host inactive.
    int32_t RestTime() const override { return StillGoing() ? -1 : 0; }
    // Unnamed threads are never waited for.
    bool StillGoing() const override {
        // The list is read anew at each poll, so a matching thread started during the wait
        // prolongs it. Null entries and threads that no longer run are passed over.
        for (const auto& [name, thread] : m_host->GetThreadList().GetNamedThreads()) {
            if (thread && thread->IsRunning() && MatchThreadPatterns(m_pattern, name)) return true;
        }
        return false;
    }
    bool Watches(int32_t channel) const override { return (void)channel, true; }

    std::string m_pattern;
};

// Does not plan a sleep even when the remaining time is known: it keeps the host inactive and asks
// at every Advance whether a sound is still acting.
class CWaitSoundObject final : public CWaitObject {
public:
    CWaitSoundObject(const std::string& sounds, int32_t action) : m_sounds(sounds), m_action(action) {}
    void Begin(CScriptHost& host) override {
        m_host = &host;
        Advance(0);
    }
    void Advance(int32_t milliseconds) override {
        (void)milliseconds;
        if (SoundActing(*m_host, m_sounds, m_action)) {
            m_host->SetActive(false);
            return;
        }
        m_host->EndWait(CVariant());
    }
    void End(const CVariant& value) override {
        (void)value;
        m_host->SetActive(true);
    }
    int32_t GetRestTime() const override { return m_host ? SoundRestTime(*m_host, m_sounds, m_action) : -1; }

private:
    std::string m_sounds;
    int32_t m_action;
    CScriptHost* m_host = nullptr;
};

// Holds the script until an accepted input or the limit; the input is
// taken from the window's messages and the wait ends at the next slice.
class CWaitKeyObject final : public CWaitObject, public CWindowListener {
public:
    explicit CWaitKeyObject(int32_t limit) : m_limit(limit) {}
    ~CWaitKeyObject() override {
        // Covers a wait destroyed without End, which would leave the window with a pointer to a
        // dead listener. After End the flag is false and nothing is removed twice.
        if (m_listening) m_listenerHost->RemoveListener(this);
    }
    void Begin(CScriptHost& host) override {
        m_pressed = false;
        m_elapsed = 0;
        m_host = &host;
        // Found once and kept, so that End and the destructor leave the same host that was joined,
        // without walking the owner chain again.
        m_listenerHost = &GetListenerHost(host);
        host.SetActive(false);
        m_listenerHost->AddListener(this, -1000);
        m_listening = true;
        host.KeyWaitBegin();
    }
    void Advance(int32_t milliseconds) override {
        // Summed in 64 bits and capped at INT32_MAX, so a long wait cannot overflow; negative
        // steps count as 0.
        m_elapsed = static_cast<int32_t>(std::min<int64_t>(int64_t(m_elapsed) + std::max(milliseconds, 0), INT32_MAX));
        // The limit itself is still waited through: with 500 the wait goes on at 500 and ends at
        // 501. A press ends it whatever the limit is.
        if ((m_limit != -1 && m_elapsed > m_limit) || m_pressed) m_host->EndWait(CVariant());
    }
    void End(const CVariant& value) override {
        (void)value;
        m_host->KeyWaitEnd();
        m_listenerHost->RemoveListener(this);
        m_listening = false;
        m_host->SetActive(true);
    }
    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override {
        (void)window, (void)lParam;
        int32_t code = 0;
        if (message == 522) {
            // The high word of wParam is the signed wheel turn, in notches of 120. 240 gives 2 and
            // code -1, -120 gives -1 and code 1, while 60 gives 0 and is ignored.
            const int32_t distance = static_cast<int16_t>((static_cast<uint32_t>(wParam) >> 16) & 0xFFFF) / 120;
            if (distance == 0) return 0;
            code = distance > 0 ? -1 : 1;
        } else if (message == 513 || message == 516 || message == 519) {
            code = static_cast<int32_t>(message);
        } else if (message == 32778 || message == 32779) {
            if (!m_host->IsKeyWaitKey(static_cast<int32_t>(wParam))) return 0;
            // Only a flag is set here. EndWait deletes the wait, and calling it now would destroy
            // the listener while its own handler is running.
            m_pressed = true;
            m_host->WakeForWait();
            return 1;
        } else {
            return 0;
        }
        // Wheel codes (-1, 1) wrap to values no button message has.
        if (!m_host->IsKeyWaitClick(static_cast<uint32_t>(code))) return 0;
        m_pressed = true;
        m_host->WakeForWait();
        return 1;
    }
    // Without a time limit only a key ends it, and the key wakes the host.
    bool IsAtRest() const override { return m_limit == -1 && !m_pressed; }

private:
    int32_t m_limit;
    CScriptHost* m_host = nullptr;
    CScriptHost* m_listenerHost = nullptr;
    bool m_pressed = false;
    bool m_listening = false;
    int32_t m_elapsed = 0;
};

// Waits for the time, decor and sound parts together, so the longest one decides. The time part is
// slept first, then whatever the other two still need. The command is held as a copy, so the wait
// does not depend on the code node staying alive.
class CWaitObjectForWait final : public CWaitObject {
public:
    explicit CWaitObjectForWait(const CWaitCommand& command) : m_command(command) {}
    void Begin(CScriptHost& host) override {
        m_host = &host;
        m_running = true;
        m_notice = false;
        m_elapsed = 0;
        Reschedule();
    }
    void Advance(int32_t milliseconds) override {
        // After End the object may still be called, but it must not plan another sleep.
        if (!m_running) return;
        m_elapsed = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(m_elapsed) + std::max(milliseconds, 0), UINT32_MAX));
        CExecutionStack& stack = m_host->GetExecutionStack();
        if (m_host->IsActive()) {
            // A running sleep is left alone unless a notice came. The notice clears the counter,
            // and Reschedule then works out the rest from m_elapsed.
            if (stack.GetWait() > 0 && !m_notice) return;
            if (m_notice) {
                m_host->SetActive(true);
                stack.SetWait(0);
            }
        } else {
            // The time part needs no test here: Reschedule makes the host inactive only after the
            // time has passed.
            if (DecorActing() || SoundPlaying()) return;
            m_host->SetActive(true);
        }
        Reschedule();
    }
    void End(const CVariant& value) override {
        (void)value;
        m_host->SetActive(true);
        m_running = false;
    }
    void OnActionEnded(CDecor* decor, int32_t action) override {
        (void)decor;
        const int32_t channel = m_command.GetDecorChannel();
        if (channel == 1 || channel == action) m_notice = true;
    }
    // The largest part, compared unsigned so that -1 wins.
    int32_t GetRestTime() const override {
        if (!m_host) return -1;
        // The comparison guards the unsigned subtraction, which would wrap once the time has
        // passed. With time 1000 and 400 elapsed, 600 is left.
        const uint32_t time = m_command.HasTime() && m_command.GetTime() > m_elapsed ? m_command.GetTime() - m_elapsed : 0;
        const auto decor = static_cast<uint32_t>(DecorRest());
        const auto sound = static_cast<uint32_t>(SoundRest());
        return static_cast<int32_t>(std::max({time, decor, sound}));
    }

private:
    bool DecorActing() const {
        return m_command.HasDecor() &&
               DecorTargetActing(*m_host, m_command.GetDecorTarget(), m_command.GetDecorChannel(), 20357, 316);
    }
    bool SoundPlaying() const {
        return m_command.HasSound() && SoundActing(*m_host, m_command.GetSounds(), m_command.GetSoundAction());
    }
    int32_t DecorRest() const {
        if (!m_command.HasDecor()) return 0;
        return DecorTargetRestTime(*m_host, m_command.GetDecorTarget(), m_command.GetDecorChannel(), 20357, 350);
    }
    int32_t SoundRest() const {
        return m_command.HasSound() ? SoundRestTime(*m_host, m_command.GetSounds(), m_command.GetSoundAction()) : 0;
    }

    void Reschedule() {
        m_notice = false;
        // With time 1000 and a decor needing 1500, this sleeps 1000, comes back, finds 500 left on
        // the decor, sleeps that and ends. A notice at 400 clears the counter and 600 is planned
        // again.
        if (m_command.HasTime() && m_command.GetTime() > m_elapsed) {
            m_host->GetExecutionStack().AddWait(static_cast<int32_t>(std::min<uint32_t>(m_command.GetTime() - m_elapsed, INT32_MAX)));
            return;
        }
        const int32_t rest = LargerRest(DecorRest(), SoundRest());
        if (rest == -1) {
            m_host->SetActive(false);
        } else if (rest > 0) {
            m_host->GetExecutionStack().AddWait(rest);
        } else if (m_command.GetKeyAfterwards()) {
            // With this flag set, the script goes on to a key wait without limit instead of ending
            // the wait here.
            m_host->ExecuteNode(CWaitKeyCommand(-1));
        } else {
            m_host->EndWait(CVariant());
        }
    }

    CWaitCommand m_command;
    CScriptHost* m_host = nullptr;
    bool m_running = false;
    bool m_notice = false;
    uint32_t m_elapsed = 0;
};
} // namespace

int32_t DecorChannelFromWord(const std::string& word) { return WordCode(kChannelWords, word); }
int32_t SoundActionFromWord(const std::string& word) { return WordCode(kSoundWords, word); }

// Replaces both callbacks at once. They are read at each query, so a running wait uses the new
// ones from its next question on.
void SetWaitSoundQuery(const CWaitSoundQuery& query) { g_soundQuery = query; }

// True when one of the comma-separated patterns matches: "a*,b" is tried as "a*", then as "b".
// Blanks are not trimmed and stay part of a pattern, and an empty piece is tried as an empty
// pattern.
bool MatchThreadPatterns(const std::string& patterns, const std::string& name) {
    size_t start = 0;
    for (;;) {
        const size_t comma = patterns.find(',', start);
        const std::string pattern = patterns.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (MatchWildcard(pattern, name)) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// Gives the time left on the target, or -1 when the end is unknown. A string is a path looked up
// from the root decor, and without a root nothing is left, so 0. Other values must be of a decor
// target type, or the error carries the caller's file and line.
int32_t DecorTargetRestTime(CScriptHost& host, const CVariant& target, int32_t channel, int sourceFile, int line) {
    if (target.GetCode() == kTypeString) {
        CDecor* root = host.GetRootDecor();
        return root ? ToRestTime(root->GetRestActionTimeByPath(target.GetString(), channel)) : 0;
    }
    if (!IsDecorTargetType(target.GetType())) ThrowRuntimeInternal(sourceFile, line);
    return MaxRestActionTime(target, channel);
}

// Branches just as DecorTargetRestTime does, and the two must agree: a missing root is "not
// acting" here and 0 there, so a wait on it ends.
bool DecorTargetActing(CScriptHost& host, const CVariant& target, int32_t channel, int sourceFile, int line) {
    if (target.GetCode() == kTypeString) {
        CDecor* root = host.GetRootDecor();
        return root && root->IsActingByPath(target.GetString(), channel, true);
    }
    if (!IsDecorTargetType(target.GetType())) ThrowRuntimeInternal(sourceFile, line);
    return AnyActing(target, channel);
}

// Decides whether the wait has a decor part at all. An empty string, a reference whose decor is
// gone or a value of another type means no, and the stored target is then emptied. The channel is
// kept in either case.
void CWaitCommand::SetCondition(const CVariant& target, int32_t channel) {
    bool set = false;
    if (target.GetCode() == kTypeString) set = !target.GetString().empty();
    else if (const CDecorRef* handle = target.GetDecor()) set = handle->GetDecor() != nullptr;
    else set = IsDecorTargetType(target.GetType());
    m_hasDecor = set;
    m_decor = set ? target : CVariant();
    m_channel = channel;
}

void CWaitCommand::SetTarget(const std::string& sounds, int32_t action) {
    // An empty list means no sound part, which is what the compiler's default for "sound" leads
    // to.
    m_hasSound = !sounds.empty();
    m_sounds = m_hasSound ? sounds : std::string();
    m_action = action;
}

// Each call builds a fresh object that the caller owns, so one command in a loop starts every time
// with new state.
std::unique_ptr<CWaitObject> CWaitDecorCommand::MakeWait() const {
    return std::make_unique<CWaitDecorObject>(m_target, m_channel);
}
std::unique_ptr<CWaitObject> CWaitSoundCommand::MakeWait() const {
    return std::make_unique<CWaitSoundObject>(m_sounds, m_action);
}
std::unique_ptr<CWaitObject> CWaitKeyCommand::MakeWait() const { return std::make_unique<CWaitKeyObject>(m_limit); }
std::unique_ptr<CWaitObject> CWaitCommand::MakeWait() const { return std::make_unique<CWaitObjectForWait>(*this); }
std::unique_ptr<CWaitObject> CWaitThreadCommand::MakeWait() const {
    return std::make_unique<CWaitThreadObject>(m_pattern);
}

// Typing of the DynamicText decor: states, the per-frame step, the event
// walk with its sounds and host notices, click waits and "Next", the end
// time and what script waits see.
#include "text/dynamic/CDecorDynamicText.h"

#include "script/runtime/CScriptHost.h"
#include "text/decor/TextHost.h"
#include "text/dynamic/DynamicTyping.h"

#include <algorithm>
#include <typeinfo>

using namespace DynamicTokens;

// Null when the decor has no host; callers must also be ready for a lookup that finds no output.
CTextSoundOutput* CDecorDynamicText::SoundOutput() {
    CScriptHost* host = GetHost();
    return host ? FindTextSoundOutput(*host, m_seOutput) : nullptr;
}

// Callers pass whatever path a style or token holds, so an empty path, a missing host or a missing
// output simply means silence.
void CDecorDynamicText::PlayTypingSound(const CPath& path, bool typingSound) {
    if (path.IsEmpty()) return;
    if (CTextSoundOutput* output = SoundOutput()) PlayTextSound(*output, path, typingSound);
}

// A token without a child name, a child that is not found, or one of another class is passed over
// silently. Both callers still count the token as fired, so the start is not tried again.
void CDecorDynamicText::StartRubyChild(const RubyBeginToken& token, int64_t budget) {
    CDecor* child = token.childName.empty() ? nullptr : FindChild(token.childName);
    if (!child || child->GetClassId() != kClassDynamicText) return;
    // Entered as Show enters a decor: the reading's own clock starts with
    // the time since its place in the text.
    if (!child->IsEntered()) ShowChild(token.childName);
    // Runs for a child that was already entered too, so its clock is set anew. With the clock at
    // 530 and the token reached at 500, the budget is 30 and the reading begins 30 ms in.
    child->OnEnterBegin(static_cast<uint32_t>(ClampElapsed(budget)));
}

// ---- States --------------------------------------------------------------------------

void CDecorDynamicText::SetTypingState(int32_t state) {
    WakeTree();
    LayOutPending();
    // m_typingState still holds the old state during the switch; it is assigned only after the
    // work for the new state is done.
    switch (state) {
    case 1: SendCommandTextByPath("RUBY*", "Erase"); break;
    case 2: {
        CScriptHost* host = GetHost();
        // Must be set before GetEndTime: a changed factor makes AdvanceTimeWalk drop its cached
        // sums and measure every token again at the new speed.
        m_timeFactor = static_cast<float>((host ? host->GetTextSpeedFactor() : 1.0) * intervalScale);
        m_endTime = GetEndTime();
        SendCommandTextByPath("RUBY*", "Erase");
        break;
    }
    case 4:
        // Returns before the shared tail, so a repeated request neither completes the typing again
        // nor marks the decor dirty.
        if (m_typingState == 4) return;
        m_typingClock = GetEndTime();
        CompleteTyping();
        break;
    default: break;
    }
    m_typingState = state;
    m_dirty = true;
}

void CDecorDynamicText::TypeOut() {
    WakeTree();
    LayOutPending();
    if (m_typingState == 4) return;
    m_typingClock = GetEndTime();
    CompleteTyping();
    m_typingState = 4;
    m_dirty = true;
}

void CDecorDynamicText::Next() {
    WakeTree();
    LayOutPending();
    // Counted in every state, not just while waiting: FireTypingEvents compares the count with a
    // click wait's number, so a call that comes early lets the typing run through that wait later.
    ++m_nextCount;
    if (m_typingState != 3) return;
    // Read before the wait is marked passed. While it is pending the time walk stops at it, so
    // this is the time at which the wait was reached; afterwards it would include the tokens
    // behind it.
    const int32_t position = GetTypingPosition();
    m_typingState = 2;
    if (m_waitingAt >= 0 && m_waitingAt < static_cast<int32_t>(m_tokens.size()) &&
        m_tokens[m_waitingAt]->Kind() == EDynamicToken::ClickWait) {
        auto& wait = static_cast<ClickWaitToken&>(*m_tokens[m_waitingAt]);
        wait.passed = true;
        // The clock kept running during the wait, and this amount is taken off again in each walk.
        // Reached at 1200 and released at 3000, the wait stores 1800, so the next token starts
        // with a budget of 3000 - 1200 - 1800 = 0.
        wait.waited = std::max(0, m_typingClock - position);
    }
    // The old end time reached only as far as the wait; now the walk can go on to the next pending
    // one or to the end of the list.
    m_endTime = GetEndTime();
    m_dirty = true;
}

void CDecorDynamicText::OnEnterBegin(uint32_t milliseconds) {
    WakeTree();
    LayOutPending();
    SetTypingState(2);
    // Set after SetTypingState, which does not assign the clock for state 2. The cap comes before
    // the cast, so a huge unsigned value cannot turn negative.
    m_typingClock = static_cast<int32_t>(std::min<uint32_t>(milliseconds, INT32_MAX));
    Update(0);
}

// Resumes behind the last fired token, so sounds and readings already started are not repeated.
// Typing sounds of the skipped characters are left out. The caller sets the clock and the state.
void CDecorDynamicText::CompleteTyping() {
    WakeTree();
    LayOutPending();
    for (int32_t i = std::max(0, m_lastFired + 1); i < static_cast<int32_t>(m_tokens.size()); ++i) {
        const CDynamicTextToken& token = *m_tokens[i];
        if (token.Kind() == EDynamicToken::Sound) {
            PlayTypingSound(static_cast<const SoundToken&>(token).src, false);
        } else if (token.Kind() == EDynamicToken::RubyBegin) {
            StartRubyChild(static_cast<const RubyBeginToken&>(token), 0);
        } else {
            continue;
        }
        m_lastFired = i;
    }
    // Sent after the loop so that readings the loop has just started receive it as well.
    SendCommandTextByPath("RUBY*", "TypeOut");
}

// ---- Times -------------------------------------------------------------------------------

void CDecorDynamicText::AdvanceTimeWalk() const {
    CTimeWalk& w = m_timeWalk;
    if (w.factor != m_timeFactor || w.index > static_cast<int32_t>(m_tokens.size())) {
        w = CTimeWalk();
        w.factor = m_timeFactor;
    }
    const CTextStyle* style = w.style ? w.style : &baseStyle;
    for (; w.index < static_cast<int32_t>(m_tokens.size()); ++w.index) {
        const CDynamicTextToken& token = *m_tokens[w.index];
        switch (token.Kind()) {
        case EDynamicToken::Style: style = &static_cast<const StyleToken&>(token).style; break;
        case EDynamicToken::Char:
        case EDynamicToken::Image:
            // Motions count for Normal characters too: their speed is time.
            w.reach = std::max(w.reach, w.position + MotionTime(*style, m_timeFactor));
            w.position += ScaledTime(m_timeFactor, style->interval);
            break;
        case EDynamicToken::Object: w.position += ScaledTime(m_timeFactor, style->interval); break;
        case EDynamicToken::Wait: w.position += ScaledTime(m_timeFactor, static_cast<const WaitToken&>(token).time); break;
        case EDynamicToken::ClickWait: {
            const auto& wait = static_cast<const ClickWaitToken&>(token);
            if (!wait.passed) {
                w.style = style;
                // The index stays on the pending wait, so the next call looks at it again. Its
                // waited time must be final before it is marked passed and walked, because it is
                // added only once.
                return;
            }
            w.position += wait.waited;
            break;
        }
        default: break;
        }
    }
    w.style = style;
}

// The time at which the token after the last walked one is due, or at which the first pending
// click wait is reached. Motions still running do not count here.
int32_t CDecorDynamicText::GetTypingPosition() const {
    LayOutPending();
    AdvanceTimeWalk();
    return ClampElapsed(m_timeWalk.position);
}

// Like the typing position, but also covers motions that outlast the last interval. A pending
// click wait ends the measure, so the result must be taken again once that wait is passed.
int32_t CDecorDynamicText::GetEndTime() const {
    LayOutPending();
    AdvanceTimeWalk();
    return ClampElapsed(std::max(m_timeWalk.position, m_timeWalk.reach));
}

// ---- The per-frame step -------------------------------------------------------------------

void CDecorDynamicText::StepTyping(uint32_t milliseconds) {
    // Adds in 64 bits and stops at INT32_MAX, so a long-standing text cannot wrap its clock to a
    // negative time.
    const auto advance = [&] {
        m_typingClock = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(m_typingClock) + milliseconds, INT32_MAX));
    };
    switch (m_typingState) {
    case 2:
    case 3: {
        const int32_t state = m_typingState;
        // Called once with the old clock and once with the new one, so both what was typed before
        // the step and what the step reached are covered.
        DirtyWalk();
        advance();
        FireTypingEvents();
        DirtyWalk();
        // The state must be 2 both before and after the events. The end time stops at a pending
        // click wait, so a step that reaches it may already be past m_endTime, yet it has changed
        // to state 3 and must not finish.
        if (state == 2 && m_typingState == 2 && m_typingClock >= m_endTime) {
            SendCommandTextByPath("RUBY*", "TypeOut");
            m_typingState = 4;
            m_dirty = true;
        }
        break;
    }
    // Typed-out text keeps its clock running, but no events fire any more.
    case 4: advance(); break;
    default: break;
    }
}

// Walks from the first token on every step and takes each token's time off the clock; m_lastFired
// keeps earlier events from repeating. With a clock of 130 and scaled intervals of 50, three
// characters see 130, 80 and 30, and the fourth is not reached at -20.
void CDecorDynamicText::FireTypingEvents() {
    if (m_typingState != 2 && m_typingState != 3) return;
    CScriptHost* host = GetHost();
    int64_t budget = m_typingClock;
    const CTextStyle* style = &baseStyle;
    for (int32_t i = 0; i < static_cast<int32_t>(m_tokens.size()); ++i) {
        if (budget < 0) return;
        CDynamicTextToken& token = *m_tokens[i];
        switch (token.Kind()) {
        case EDynamicToken::Char:
        case EDynamicToken::Image:
            if (i > m_lastFired) {
                PlayTypingSound(style->sound, true);
                m_lastFired = i;
            }
            budget -= ScaledTime(m_timeFactor, style->interval);
            break;
        case EDynamicToken::Style: style = &static_cast<const StyleToken&>(token).style; break;
        case EDynamicToken::Wait: budget -= ScaledTime(m_timeFactor, static_cast<const WaitToken&>(token).time); break;
        case EDynamicToken::Sound:
            if (i > m_lastFired) {
                PlayTypingSound(static_cast<const SoundToken&>(token).src, false);
                m_lastFired = i;
            }
            break;
        case EDynamicToken::RubyBegin:
            if (i > m_lastFired) {
                StartRubyChild(static_cast<const RubyBeginToken&>(token), budget);
                m_lastFired = i;
            }
            break;
        case EDynamicToken::Object:
            if (i > m_lastFired) {
                const auto& object = static_cast<const ObjectToken&>(token);
                if (!object.childName.empty() && FindChild(object.childName)) ShowChild(object.childName);
                m_lastFired = i;
            }
            budget -= ScaledTime(m_timeFactor, style->interval);
            break;
        case EDynamicToken::ClickWait: {
            auto& wait = static_cast<ClickWaitToken&>(token);
            if (wait.passed) {
                budget -= wait.waited;
                break;
            }
            // Waits are passed by number: with no "Next" so far, number 0 holds the typing; after
            // one, number 0 lets it through and number 1 still holds.
            if (wait.number >= m_nextCount) {
                if (m_typingState == 2) {
                    m_typingState = 3;
                    m_waitingAt = i;
                }
                return;
            }
            // A "Next" came before the typing got here.
            wait.passed = true;
            // Set before GetEndTime, whose walk adds this value. Without the new end time,
            // StepTyping could finish the text at this wait.
            wait.waited = 0;
            m_endTime = GetEndTime();
            break;
        }
        case EDynamicToken::TextRecord: {
            auto& record = static_cast<TextRecordToken&>(token);
            // Records and append ends have their own fired flag because their offset can delay
            // them: with a budget of 150 and an offset of 200, later tokens may fire first and
            // move m_lastFired past this one.
            if (!record.fired && budget >= record.offset) {
                if (host && !record.recordId.empty())
                    host->OnTextRecord({record.recordId}, record.markup, {}, false, record.sameAsPrevious ? 1 : 0);
                record.fired = true;
            }
            break;
        }
        case EDynamicToken::AppendBegin:
            if (i > m_lastFired) {
                if (host && notifyHost) host->OnTextBegin(this);
                m_lastFired = i;
            }
            break;
        case EDynamicToken::AppendEnd: {
            auto& end = static_cast<AppendEndToken&>(token);
            if (!end.fired && budget >= end.offset) {
                if (host && notifyHost) host->OnTextEnd(this, end.mark.laidX, end.mark.laidY, end.added);
                end.fired = true;
            }
            break;
        }
        default: break;
        }
    }
}

// ---- What waits see --------------------------------------------------------------------------

bool CDecorDynamicText::IsActing(int32_t channel) const {
    LayOutPending();
    if (CDecorDrawable::IsActing(channel)) return true;
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    return m_typingState == 2;
}

bool CDecorDynamicText::IsActionStarted(int32_t channel) const {
    LayOutPending();
    if (CDecorDrawable::IsActionStarted(channel)) return true;
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    return m_typingState == 2 && m_typingClock != 0;
}

// The longer of the base action's rest and the typing's. At a click wait the clock runs on past
// m_endTime, so the difference is held at zero before the unsigned cast.
uint32_t CDecorDynamicText::GetRestActionTime(int32_t channel) const {
    LayOutPending();
    uint32_t rest = CDecorDrawable::GetRestActionTime(channel);
    if (channel != kChannelAny && channel != kChannelEnterExit) return rest;
    if (m_typingState == 2 || m_typingState == 3)
        rest = std::max(rest, static_cast<uint32_t>(std::max(0, m_endTime - m_typingClock)));
    return rest;
}

bool CDecorDynamicText::IsAtRest() const {
    // Typing (2, 3) moves glyphs every frame, and words still to lay out
    // count their steps.
    return typeid(*this) == typeid(CDecorDynamicText) && (m_typingState <= 1 || m_typingState == 4) && !m_pending &&
           !HasTypingDirty() && !GetColorAction() && IsNodeAtRest();
}

// Compares the exact type, as IsAtRest does, so a derived class does not inherit a true answer for
// steps of its own.
bool CDecorDynamicText::IsFramePassIdleWhileResting() const { return typeid(*this) == typeid(CDecorDynamicText); }

// In the states IsAtRest admits, StepTyping either leaves the clock alone or just adds to it, so
// one step of 160 ms equals ten of 16.
void CDecorDynamicText::CatchUpRestTime(uint64_t milliseconds) {
    // The steps it missed, as one: a typed-out text only adds them up.
    StepTyping(static_cast<uint32_t>(std::min<uint64_t>(milliseconds, UINT32_MAX)));
}

void CDecorDynamicText::StepActions(uint32_t milliseconds) {
    // Words not laid out yet are typed out: only the clock moves.
    if (m_pending)
        m_pendingSteps = std::min<int64_t>(m_pendingSteps + milliseconds, INT32_MAX);
    else
        StepTyping(milliseconds);
    CDecorDrawable::StepActions(milliseconds);
}

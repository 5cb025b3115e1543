// The Text decor: creation, states, commands and what it tells its host.
#include "text/decor/CDecorText.h"

#include "script/runtime/CDecorAction.h"
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"
#include "text/decor/TextHost.h"
#include "text/decor/TextTiming.h"

#include <algorithm>
#include <typeinfo>

// Stores settings only; layout waits for LoadResources or the first Activate.
CDecorText::CDecorText(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, std::string text)
    : CTypingTextDecor(x, y, depth), text(std::move(text)), width(width), height(height) {
    baseStyle.size = 24;
    baseStyle.face = "M";
    baseStyle.interval = 0;
    baseStyle.speed = 0;
}

// The settings are listed by hand, so a new one must be added here or clones silently fall back to
// its default. Members left out start fresh: a clone begins in Typing with m_laidOut false and
// lays itself out when activated.
CDecorText::CDecorText(const CDecorText& other)
    : CTypingTextDecor(other), text(other.text), baseFolder(other.baseFolder), notifyHost(other.notifyHost),
      width(other.width), height(other.height), horizontal(other.horizontal), lineAlignH(other.lineAlignH),
      lineAlignV(other.lineAlignV), charAlignH(other.charAlignH), charAlignV(other.charAlignV),
      fixedWrap(other.fixedWrap), alignToBox(other.alignToBox), lineSpace(other.lineSpace), lineMin(other.lineMin),
      charSpace(other.charSpace), indentHead(other.indentHead), indentNext(other.indentNext),
      indentAll(other.indentAll), indentAuto(other.indentAuto), forbidHeadMax(other.forbidHeadMax),
      forbidHead(other.forbidHead), baseStyle(other.baseStyle), baseSize(other.baseSize), baseSpeed(other.baseSpeed),
      baseInterval(other.baseInterval), glyphQuality(other.glyphQuality), rubySize(other.rubySize),
      rubyOffset(other.rubyOffset), rubyFace(other.rubyFace), rubyBreak(other.rubyBreak),
      rubyEffect(other.rubyEffect), rubyTiming(other.rubyTiming), initialWait(other.initialWait),
      shortWait(other.shortWait), longWait(other.longWait), intervalScale(other.intervalScale),
      logIds(other.logIds), voiceFiles(other.voiceFiles), voiceRepeat(other.voiceRepeat),
      voiceVolume(other.voiceVolume), voicePan(other.voicePan), voiceFrequency(other.voiceFrequency),
      logBracket(other.logBracket), m_scriptPath(other.m_scriptPath) {}

CDecorText::~CDecorText() {
    EndTransition();
    ClearParsed();
}

void CDecorText::ClearParsed() {
    m_tokens.clear();
    m_tokens.shrink_to_fit();
    m_lines.clear();
    m_styleStack.clear();
    m_tagStack.clear();
    m_textImage.Free();
}

// The transition is moved out first, so m_transition is already null while End runs: a call back
// into this decor cannot end it twice, and the object lives until End has returned.
void CDecorText::EndTransition() {
    if (!m_transition) return;
    std::unique_ptr<CDecorTransition> ended = std::move(m_transition);
    ended->End(*this);
}

void CDecorText::CopyBaseStyle(const CTextStyle& style) {
    baseStyle.Font() = style.Font();
    baseStyle.Effect() = style.Effect();
}

void CDecorText::SetLogAndVoice(std::vector<std::string> ids, std::vector<std::string> voices, int32_t bracket,
                                bool repeat, float volume, float pan, float frequency) {
    logIds = std::move(ids);
    voiceFiles = std::move(voices);
    logBracket = bracket;
    voiceRepeat = repeat;
    voiceVolume = volume;
    voicePan = pan;
    voiceFrequency = frequency;
}

// ---- Lifecycle ------------------------------------------------------------------------

void CDecorText::LoadResources() {
    m_laidOut = true;
    Layout();
}

void CDecorText::Activate() {
    // Skips the layout when LoadResources has already run, so loading ahead of time does not cost
    // a second pass.
    if (!m_laidOut) LoadResources();
    JoinTextHook();
    ActivateDecor();
}

void CDecorText::Destroy() {
    LeaveTextHook(notifyHost);
    DestroyDecor();
}

void CDecorText::Release() {
    ClearParsed();
    EndTransition();
    CTypingTextDecor::Release();
}

// ---- States ----------------------------------------------------------------------------

void CDecorText::SendToRuby(const char* command) { SendCommandTextByPath("RUBY*", command); }

void CDecorText::SetState(EState state) {
    // Erased and Typing restart even when already current, while asking again for Shown or
    // Transition returns without touching the clock.
    switch (state) {
    case EState::Erased: SendToRuby("Erase"); break;
    case EState::Typing: {
        CScriptHost* host = GetHost();
        // Without a host the speed factor counts as 1.0. A host factor of 0.5 with an
        // intervalScale of 2.0 gives 1.0.
        m_timeFactor = static_cast<float>((host ? host->GetTextSpeedFactor() : 1.0) * intervalScale);
        m_totalTime = ComputeTotalTime();
        SendToRuby("Erase");
        break;
    }
    case EState::Shown:
    case EState::Transition:
        if (m_state == state) return;
        // Has to run before m_lastTriggered is reset below, because CatchUp starts from it; after
        // the reset, sounds and readings already started would start again.
        CatchUp();
        break;
    }
    m_state = state;
    m_stateTime = 0;
    m_lastTriggered = -1;
    m_lastSettled = -1;
    m_dirty = true;
}

void CDecorText::CatchUp() {
    // Starts behind the last triggered token: 4 gives index 5, and -1 gives index 0, the whole
    // text.
    for (size_t i = static_cast<size_t>(m_lastTriggered + 1); i < m_tokens.size(); ++i) {
        const CTextToken& token = *m_tokens[i];
        if (token.Kind() == ETextToken::Sound) {
            PlaySoundToken(static_cast<const CSoundToken&>(token).path, false);
        } else if (token.Kind() == ETextToken::RubyBegin) {
            StartRubyChild(static_cast<const CRubyBeginToken&>(token), 0);
        } else {
            continue;
        }
        m_lastTriggered = static_cast<int32_t>(i);
    }
    // Sent after the loop so that the ruby children just started there receive it too and show
    // their full reading.
    SendToRuby("TypeOut");
}

void CDecorText::TypeOut() {
    // The host is told only when the text was not yet shown, so repeating the command gives no
    // second log record or end notice.
    if (m_state != EState::Shown) TypedOutNotice();
    SetState(EState::Shown);
}

void CDecorText::Command(const CCommand& command) {
    // Ruby children that are text decors receive the "Erase" and "TypeOut" of SendToRuby here.
    // Other names are ignored.
    const std::string& name = command.GetName();
    if (name == "Erase") {
        SetState(EState::Erased);
    } else if (name == "Typing") {
        SetState(EState::Typing);
    } else if (name == "TypeOut") {
        TypeOut();
    }
}

void CDecorText::OnEnterBegin(uint32_t milliseconds) {
    SetState(EState::Typing);
    // Added after SetState, which puts the clock back to 0. The sum is made in 64 bits and capped,
    // so 3000000000 milliseconds become 2147483647 and not a negative time.
    m_stateTime = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(m_stateTime) + milliseconds, INT32_MAX));
    CScriptHost* host = GetHost();
    if (host && !logIds.empty() && !voiceFiles.empty()) host->PlayTextVoices(logIds, voiceFiles);
    if (host && notifyHost) host->OnTextBegin(this);
    Update(0);
}

void CDecorText::TypedOutNotice() {
    CScriptHost* host = GetHost();
    if (!host) return;
    // The log record depends on logIds alone; a text with notifyHost off is still recorded.
    if (!logIds.empty()) {
        CTextRecordOptions options;
        host->GetTextRecordOptions(options);
        host->OnTextRecord(logIds, WriteMarkup(options), voiceFiles, logBracket != 1, 0);
    }
    if (notifyHost) {
        int32_t x = 0, y = 0;
        TailPosition(x, y);
        host->OnTextEnd(this, x, y, m_glyphCount);
    }
}

void CDecorText::TailPosition(int32_t& x, int32_t& y) const {
    x = y = 0;
    // Searches backwards for the last glyph or picture; the test decrements the unsigned index, so
    // the loop ends after token 0. Without any item the position stays (0, 0).
    for (size_t i = m_tokens.size(); i-- > 0;) {
        if (!IsTextItem(*m_tokens[i])) continue;
        const CIntRect& b = static_cast<const CTextItemToken&>(*m_tokens[i]).box;
        // The mark goes to the end of the item in reading direction, centred across it. A box from
        // (10, 20) to (34, 44) gives (34, 32) in horizontal text and (22, 44) in vertical text.
        if (horizontal) {
            x = b.right;
            y = b.top + (b.bottom - b.top) / 2;
        } else {
            x = b.right - (b.right - b.left) / 2;
            y = b.bottom;
        }
        return;
    }
}

void CDecorText::StepActions(uint32_t milliseconds) {
    const auto addTime = [this](uint32_t ms) {
        m_stateTime = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(m_stateTime) + ms, INT32_MAX));
    };
    switch (m_state) {
    case EState::Erased:
    case EState::Shown: addTime(milliseconds); break;
    case EState::Typing: {
        TypingStep(milliseconds);
        // A total of -1 means that no fixed end is known, and the glyph motions decide; otherwise
        // typing is complete once the clock reaches the total.
        const bool complete = m_totalTime != -1 ? m_totalTime - m_stateTime <= 0 : AllMotionsDone();
        // The state is tested again because it may have changed during TypingStep; that newer
        // state must not be overwritten.
        if (complete && m_state == EState::Typing) {
            SendToRuby("TypeOut");
            m_lastTriggered = -1;
            m_lastSettled = -1;
            // Set directly, since SetState would run CatchUp, and before the notice, so that a
            // host calling TypeOut in reply finds the text already shown and causes no second
            // notice.
            m_state = EState::Shown;
            m_stateTime = 0;
            m_dirty = true;
            TypedOutNotice();
        }
        break;
    }
    case EState::Transition:
        addTime(milliseconds);
        if (m_transition) {
            CDecorTransition* stepping = m_transition.get();
            stepping->Step(milliseconds);
            // Step may have ended or replaced the transition. The pointers are compared first so
            // that IsFinished is not called on a destroyed object.
            if (m_transition.get() == stepping && stepping->IsFinished()) {
                EndTransition();
                m_dirty = true;
            }
        }
        break;
    }
    CDecorDrawable::StepActions(milliseconds);
}

bool CDecorText::IsAtRest() const {
    // The exact type is required: a derived class does not count as resting through this test and
    // has to answer for itself.
    return typeid(*this) == typeid(CDecorText) && (m_state == EState::Shown || m_state == EState::Erased) &&
           !m_transition && !GetColorAction() && IsNodeAtRest();
}

bool CDecorText::ApplyCommand(const CCodeNode& command) {
    if (static_cast<int32_t>(command.Kind()) != kCommandTransition) return CDecorDrawable::ApplyCommand(command);
    // The old transition gets its End before the new one is made and begins, so two never work on
    // the text at once.
    EndTransition();
    m_transition = command.MakeDecorTransition();
    if (m_transition) m_transition->Begin(*this);
    SetState(EState::Transition);
    // Needed besides SetState, which returns early when one transition follows another and then
    // leaves the flag alone.
    m_dirty = true;
    return false;
}

// ---- Acting queries ------------------------------------------------------------------------

bool CDecorText::IsActing(int32_t channel) const {
    if (CDecorDrawable::IsActing(channel)) return true;
    // Typing and transitions count only for the enter/exit channel or a query for any channel;
    // other channels get the base class's answer.
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    return (m_transition && m_transition->IsRunning()) || m_state == EState::Typing;
}

bool CDecorText::IsActionStarted(int32_t channel) const {
    if (CDecorDrawable::IsActionStarted(channel)) return true;
    if (channel != kChannelAny && channel != kChannelEnterExit) return false;
    // Typing counts as started once its clock has left 0, so a text just put into Typing is acting
    // but not started.
    return (m_transition && m_transition->IsStarted()) || (m_state == EState::Typing && m_stateTime != 0);
}

uint32_t CDecorText::GetRestActionTime(int32_t channel) const {
    uint32_t rest = CDecorDrawable::GetRestActionTime(channel);
    if (channel != kChannelAny && channel != kChannelEnterExit) return rest;
    if (m_transition) rest = std::max(rest, m_transition->GetRestTime());
    if (m_state == EState::Typing) {
        if (m_totalTime == -1) return kEndlessActionTime;
        // Clamped before the cast: a total of 1200 at time 900 leaves 300, while 50 past the end
        // would otherwise become 4294967246.
        rest = std::max(rest, static_cast<uint32_t>(std::max(0, m_totalTime - m_stateTime)));
    }
    return rest;
}

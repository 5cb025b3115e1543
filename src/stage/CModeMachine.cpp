#include "stage/CModeMachine.h"

#include "script/value/CCommand.h"

void CModeMachine::Reset() {
    m_current = m_previous = m_next = kNoMode;
    m_pending = false;
    m_modeStack.clear();
}

void CModeMachine::Update() {
    if (m_pending && m_host.IsTransitionDone()) EnterNow(m_next);
}

void CModeMachine::EnterNow(int32_t mode) {
    m_pending = false;
    m_previous = m_current;
    m_current = mode;
    m_next = kNoMode;
    m_host.EnterMode(mode);
}

void CModeMachine::LeaveAndEnter(int32_t mode) {
    m_host.OnModeChange(m_current, mode, nullptr);
    m_previous = m_current;
    m_current = kChanging;
    m_pending = false;
    m_host.LeaveMode(m_previous);
    EnterNow(mode);
}

void CModeMachine::ChangeThrough(const CCommand& transition, int32_t mode) {
    m_host.OnModeChange(m_current, mode, &transition);
    m_previous = m_current;
    m_current = kChanging;
    m_host.LeaveMode(m_previous);
    if (!transition.GetName().empty() && m_host.RunTransition(transition)) {
        if (m_host.IsTransitionDone()) {
            EnterNow(mode);
        } else {
            m_next = mode;
            m_pending = true;
        }
        return;
    }
    EnterNow(mode);
}

void CModeMachine::ChangeModeNow(int32_t mode) {
    if (!IsGuarded(mode)) LeaveAndEnter(mode);
}
void CModeMachine::ForceChangeModeNow(int32_t mode) { LeaveAndEnter(mode); }
void CModeMachine::ChangeMode(const CCommand& transition, int32_t mode) {
    if (!IsGuarded(mode)) ChangeThrough(transition, mode);
}
void CModeMachine::ChangeModeByName(int32_t mode, const std::string& name) { ChangeMode(CCommand(name), mode); }
void CModeMachine::ForceChangeMode(const CCommand& transition, int32_t mode) { ChangeThrough(transition, mode); }
void CModeMachine::ForceChangeModeByName(int32_t mode, const std::string& name) {
    ForceChangeMode(CCommand(name), mode);
}

void CModeMachine::SetStartMode(int32_t mode) {
    m_previous = m_next = kNoMode;
    m_current = mode;
    m_pending = false;
    m_modeStack.clear();
}

void CModeMachine::PushModeNow(int32_t mode) {
    if (IsGuarded(mode)) return;
    m_modeStack.push_back(m_current);
    ChangeModeNow(mode);
}

void CModeMachine::PushMode(int32_t mode, const CCommand& transition) {
    if (IsGuarded(mode)) return;
    m_modeStack.push_back(m_current);
    ChangeMode(transition, mode);
}

void CModeMachine::PushModeByName(int32_t mode, const std::string& name) { PushMode(mode, CCommand(name)); }

int32_t CModeMachine::PopModeNow() {
    if (m_modeStack.empty() || m_pending) return 0;
    // Taken off before the change: a refused change loses the entry.
    const int32_t mode = m_modeStack.back();
    m_modeStack.pop_back();
    ChangeModeNow(mode);
    return mode;
}

void CModeMachine::PopMode(const CCommand& transition) {
    if (m_modeStack.empty() || m_pending) return;
    const int32_t mode = m_modeStack.back();
    m_modeStack.pop_back();
    ChangeMode(transition, mode);
}

void CModeMachine::PopModeByName(const std::string& name) { PopMode(CCommand(name)); }

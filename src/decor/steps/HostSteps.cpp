/*
 * Carries out the script steps that act on the host instead of on script values: drawing, orders
 * to decors, control groups, focus and threads. Each Execute reads only the operands stored in its
 * step and fetches the root decor, focus manager or thread list from the host it is given, so a
 * step keeps no state between runs. Where the host lacks a root decor, control groups or a focus
 * manager, the step that needs it mostly does nothing; a target of the wrong type raises a runtime
 * error.
 */
#include "decor/steps/HostSteps.h"

#include "decor/CDecor.h"
#include "decor/DecorSettings.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CDecorRef.h"
#include "decor/focus/CControlGroups.h"
#include "decor/focus/CFocusManager.h"
#include "decor/focus/FocusInterfaces.h"
#include "decor/steps/Waits.h"

namespace {
// The names of the named threads that match, taken before any is touched:
// ending or advancing a thread may change the list.
std::vector<std::string> MatchingThreads(CThreadList& threads, const std::string& patterns) {
    std::vector<std::string> names;
    for (const auto& entry : threads.GetNamedThreads()) {
        if (MatchThreadPatterns(patterns, entry.first)) names.push_back(entry.first);
    }
    return names;
}
} // namespace

void CDrawStep::Execute(CScriptHost& host) const { host.YieldFrame(); }

void CRequestStep::Execute(CScriptHost& host) const {
    if (m_target.GetCode() == kTypeString) {
        CDecor* root = host.GetRootDecor();
        if (!root) return;
        if (m_target.GetString().empty()) root->Command(m_order);
        else root->SendCommandByPath(m_target.GetString(), m_order);
        return;
    }
    // Tested before anything is sent, so a wrong target raises the error with no decor having
    // received the order.
    if (!IsDecorTargetType(m_target.GetType())) ThrowRuntimeInternal(20293, 92);
    SendToTargets(m_target, m_order);
}

void CSystemStep::Execute(CScriptHost& host) const { host.ExecuteSystemOrder(m_order); }

int32_t CControlGroupStep::ClassId() const {
    // The three operations share one class, so the id has to come from the operation and not from
    // a constant as in the other steps.
    switch (m_operation) {
    case EOperation::kSet: return 30032;
    case EOperation::kPush: return 30033;
    default: return 30034;
    }
}

void CControlGroupStep::Execute(CScriptHost& host) const {
    CControlGroups* groups = host.GetControlGroups();
    if (!groups) return;
    switch (m_operation) {
    case EOperation::kSet: groups->SetControlGroup(m_groups); return;
    case EOperation::kPush: groups->PushControlGroup(m_groups); return;
    case EOperation::kPop: groups->PopControlGroup(); return;
    }
}

void CFocusStep::Execute(CScriptHost& host) const {
    CFocusManager* focus = host.GetFocusKeyDispatcher();
    // Taken before the focus moves, because EndScriptFocus needs the earlier place afterwards;
    // both kinds of target hand it over at their end.
    const CFocusTarget* before = focus ? focus->NoteReturnPlace() : nullptr;
    if (m_target.GetCode() == kTypeString) {
        if (!focus) return;
        const std::string& text = m_target.GetString();
        CDecor* root = host.GetRootDecor();
        const std::string rootName = root ? root->GetFullName() : std::string();
        // Paths below the host's root decor become full names; the empty
        // text takes the focus away.
        if (text.empty()) focus->TakeFocusAway();
        else focus->MoveFocusByKey(!rootName.empty() ? rootName + "/" + text : text, nullptr, 0);
        focus->EndScriptFocus(before);
        return;
    }
    const CDecorRef* handle = m_target.GetDecor();
    // Comes before the test for a focus manager, so a target that is neither text nor a decor
    // handle raises the error on every host.
    if (!handle) ThrowRuntimeInternal(20337, 114);
    if (!focus) return;
    // A decor that is no focusable control drops the focus.
    CDecor* decor = handle->GetDecor();
    // A handle whose decor is null also ends up here as nullptr.
    focus->FocusControl(decor ? dynamic_cast<CFocusTarget*>(decor->GetFocusInterface()) : nullptr);
    focus->EndScriptFocus(before);
}

void CThreadCreateStep::Execute(CScriptHost& host) const {
    CScriptHost* owner = host.GetThreadOwner();
    // Without a script the thread runs a method of the class the code runs
    // in (a control's event starting a thread of its own class).
    CScriptClass* scriptClass = m_script.IsEmpty() ? host.GetCurrentClass() : nullptr;
    auto thread = std::make_unique<CScriptThread>(owner, scriptClass, m_script, m_call);
    CThreadList& threads = host.GetThreadList();
    if (m_name.empty()) threads.AddUnnamedThread(std::move(thread));
    else threads.AddThread(m_name, std::move(thread));
}

void CThreadDeleteStep::Execute(CScriptHost& host) const {
    CThreadList& threads = host.GetThreadList();
    // Only named threads are matched, so unnamed ones are out of reach of this step and of the
    // update step. Working by copied name keeps the loop valid while the list shrinks.
    for (const std::string& name : MatchingThreads(threads, m_patterns)) threads.DeleteThreadByName(name);
}

void CThreadUpdateStep::Execute(CScriptHost& host) const {
    CThreadList& threads = host.GetThreadList();
    for (const std::string& name : MatchingThreads(threads, m_patterns)) threads.UpdateThreadByName(name, m_time);
}

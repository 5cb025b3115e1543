/*
 * Carries out script steps against the host that runs them, from yielding a frame to sending
 * orders and managing threads. Each Execute is const and keeps no state in the step, so effects
 * land in the host, its decors or its thread list. Focus and control-group steps go through
 * GetStepHost and do nothing when that host offers no suitable manager. Thread steps first collect
 * matching names and then act on them by name.
 */
#include "stage/steps/HostSteps.h"

#include "decor/CDecor.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CDecorRef.h"
#include "stage/steps/CStepHost.h"
#include "stage/steps/Waits.h"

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
        // An empty path addresses the root decor itself and any other text is resolved from the
        // root. Without a root decor the order is dropped silently.
        CDecor* root = host.GetRootDecor();
        if (!root) return;
        if (m_target.GetString().empty()) root->Command(m_order);
        else root->SendCommandByPath(m_target.GetString(), m_order);
        return;
    }
    if (!IsDecorTargetType(m_target.GetType())) ThrowRuntimeInternal(20293, 92);
    SendToTargets(m_target, m_order);
}

void CSystemStep::Execute(CScriptHost& host) const { host.ExecuteSystemOrder(m_order); }

// The default branch serves kPop, so an operation added later would report the pop step's id until
// it gets its own case.
int32_t CControlGroupStep::ClassId() const {
    switch (m_operation) {
    case EOperation::kSet: return 30032;
    case EOperation::kPush: return 30033;
    default: return 30034;
    }
}

void CControlGroupStep::Execute(CScriptHost& host) const {
    CControlGroupManager* groups = GetStepHost(host).GetControlGroupManager();
    if (!groups) return;
    switch (m_operation) {
    case EOperation::kSet: groups->SetGroups(m_groups); return;
    case EOperation::kPush: groups->PushGroups(m_groups); return;
    case EOperation::kPop: groups->PopGroups(); return;
    }
}

void CFocusStep::Execute(CScriptHost& host) const {
    CFocusDispatcher* dispatcher = GetStepHost(host).GetFocusDispatcher();
    if (m_target.GetCode() == kTypeString) {
        if (!dispatcher) return;
        const std::string& text = m_target.GetString();
        CDecor* root = host.GetRootDecor();
        // With root "Main" and target "Menu" the dispatcher gets "Main/Menu". Empty text stays
        // bare, because a prefix would turn the request to drop the focus into a target.
        const std::string rootName = root ? root->GetFullName() : std::string();
        dispatcher->MoveFocusByTarget(!text.empty() && !rootName.empty() ? rootName + "/" + text : text);
        return;
    }
    const CDecorRef* handle = m_target.GetDecor();
    // Checked before the dispatcher, so a value that is neither text nor a decor raises the error
    // even in hosts without focus handling.
    if (!handle) ThrowRuntimeInternal(20337, 114);
    if (!dispatcher) return;
    CDecor* decor = handle->GetDecor();
    // A vanished decor, or one without a focus interface, is passed as null, which takes the focus
    // away.
    dispatcher->FocusDecor(decor && decor->GetFocusInterface() ? decor : nullptr);
}

void CThreadCreateStep::Execute(CScriptHost& host) const {
    CScriptHost* owner = host.GetThreadOwner();
    // The thread runs for the host's thread owner but is stored in this host's own list, and the
    // list takes over ownership.
    auto thread = std::make_unique<CScriptThread>(owner, nullptr, m_script, m_call);
    CThreadList& threads = host.GetThreadList();
    if (m_name.empty()) threads.AddUnnamedThread(std::move(thread));
    else threads.AddThread(m_name, std::move(thread));
}

void CThreadDeleteStep::Execute(CScriptHost& host) const {
    CThreadList& threads = host.GetThreadList();
    for (const std::string& name : MatchingThreads(threads, m_patterns)) threads.DeleteThreadByName(name);
}

void CThreadUpdateStep::Execute(CScriptHost& host) const {
    CThreadList& threads = host.GetThreadList();
    for (const std::string& name : MatchingThreads(threads, m_patterns)) threads.UpdateThreadByName(name, m_time);
}

/*
 * Keeps named lists of control members and decides which of them are switched on, one active set
 * of groups at a time. Changes of the active set go through one static switch that notifies
 * members, and a stack holds earlier sets so that a push can be undone by a pop. Sets hold plain
 * pointers into the group map, so a group must outlive every set that mentions it.
 */
#include "decor/focus/CControlGroups.h"

#include "core/SjisString.h"
#include "decor/focus/FocusInterfaces.h"

#include <algorithm>

// An empty list yields one empty name, and "a, b,,c" yields "a", "b", "" and "c".
std::vector<std::string> SplitNameList(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        names.push_back(SjisTrim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

void CControlGroup::Remove(CControlGroupMember* member) { std::erase(m_members, member); }

CControlGroups::CControlGroups() = default;
CControlGroups::~CControlGroups() = default;

CControlGroup& CControlGroups::FindOrCreate(const std::string& name) {
    auto& slot = m_groups[name];
    if (!slot) slot = std::make_unique<CControlGroup>(name);
    return *slot;
}

CControlGroup* CControlGroups::FindGroup(const std::string& name) {
    auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : it->second.get();
}

// The member gets a single notice after all the joins, however many of its groups are on.
void CControlGroups::JoinControlGroups(const std::string& list, CControlGroupMember* member) {
    bool switchedOn = false;
    for (const std::string& name : SplitNameList(list)) {
        CControlGroup& group = FindOrCreate(name);
        group.Add(member);
        if (m_active && m_active->count(&group)) switchedOn = true;
    }
    if (switchedOn) {
        member->ResumeByGroup();
    } else {
        member->SuspendByGroup();
    }
}

void CControlGroups::LeaveControlGroups(const std::string& list, CControlGroupMember* member) {
    member->SuspendByGroup();
    // Lookup here does not create groups, so unknown names are skipped.
    for (const std::string& name : SplitNameList(list)) {
        if (CControlGroup* group = FindGroup(name)) group->Remove(member);
    }
}

// Suspending comes first so that a member in both sets ends up resumed: going from {A} to {A, B},
// members of A are suspended, then resumed.
void CControlGroups::Switch(const CControlGroupSet* from, const CControlGroupSet* to) {
    // Members are copied first: a member's notice may make it leave.
    if (from) {
        for (CControlGroup* group : *from) {
            const std::vector<CControlGroupMember*> members = group->GetMembers();
            for (CControlGroupMember* member : members) member->SuspendByGroup();
        }
    }
    if (to) {
        for (CControlGroup* group : *to) {
            const std::vector<CControlGroupMember*> members = group->GetMembers();
            for (CControlGroupMember* member : members) member->ResumeByGroup();
        }
    }
}

std::unique_ptr<CControlGroupSet> CControlGroups::SetControlGroups(const std::string& list) {
    if (list.empty()) {
        Switch(m_active.get(), nullptr);
        return std::move(m_active);
    }
    auto set = std::make_unique<CControlGroupSet>();
    for (const std::string& name : SplitNameList(list)) set->insert(&FindOrCreate(name));
    // During the notices the old set is still the active one; the swap follows and leaves it in
    // the local for the caller.
    Switch(m_active.get(), set.get());
    std::swap(set, m_active);
    return set;
}

void CControlGroups::SetControlGroup(const std::string& list) { (void)SetControlGroups(list); }

void CControlGroups::PushControlGroup(const std::string& list) {
    std::unique_ptr<CControlGroupSet> saved = SetControlGroups(list);
    // With nothing active before, a null set is pushed, and its pop switches everything off.
    m_stack.push_back(std::move(saved));
}

void CControlGroups::PopControlGroups() {
    if (m_stack.empty()) return;
    std::unique_ptr<CControlGroupSet> set = std::move(m_stack.back());
    m_stack.pop_back();
    // Each set has a single owner, so these are equal only when both are null.
    if (set.get() == m_active.get()) return;
    Switch(m_active.get(), set.get());
    m_active = std::move(set);
}

void CControlGroups::PopControlGroup() { PopControlGroups(); }

void CControlGroups::Clear() {
    // The sets go before the groups they point to; members get no notice.
    m_active.reset();
    m_stack.clear();
    m_groups.clear();
    m_ungrouped = CControlGroup();
}

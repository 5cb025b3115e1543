#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CControlGroupMember;

// One named group of controls, in joining order (a member may join twice).
class CControlGroup {
public:
    explicit CControlGroup(std::string name = std::string()) : m_name(std::move(name)) {}
    const std::string& GetName() const { return m_name; }
    const std::vector<CControlGroupMember*>& GetMembers() const { return m_members; }
    void Add(CControlGroupMember* member) { m_members.push_back(member); }
    // Every occurrence leaves.
    void Remove(CControlGroupMember* member);

private:
    std::string m_name;
    std::vector<CControlGroupMember*> m_members;
};

// A set of groups switched on together; the groups are not owned.
using CControlGroupSet = std::set<CControlGroup*>;

// The named control groups of one stage, switched on and off as sets by
// the script's SetControlGroup, PushControlGroup and PopControlGroup.
// Members are not owned; they leave before they go away.
class CControlGroups {
public:
    CControlGroups();
    ~CControlGroups();
    CControlGroups(const CControlGroups&) = delete;
    CControlGroups& operator=(const CControlGroups&) = delete;

    // The member joins each group of the comma-separated list (groups are
    // made on first mention) and is resumed when one of them is on, else
    // suspended.
    void JoinControlGroups(const std::string& list, CControlGroupMember* member);
    void LeaveControlGroups(const std::string& list, CControlGroupMember* member);
    // Members in no group; group switching never touches them.
    void AddUngrouped(CControlGroupMember* member) { m_ungrouped.Add(member); }
    void RemoveUngrouped(CControlGroupMember* member) { m_ungrouped.Remove(member); }

    // The three script commands.
    void SetControlGroup(const std::string& list);
    void PushControlGroup(const std::string& list);
    void PopControlGroup();

    // Makes the list the active set (an empty list: none) and answers the
    // set that was active, now the caller's.
    std::unique_ptr<CControlGroupSet> SetControlGroups(const std::string& list);
    void PopControlGroups();
    void Clear();

    const CControlGroupSet* GetActiveSet() const { return m_active.get(); }
    size_t GetStackDepth() const { return m_stack.size(); }
    CControlGroup* FindGroup(const std::string& name);

private:
    CControlGroup& FindOrCreate(const std::string& name);
    // Suspends the members of `from`, then resumes those of `to`.
    static void Switch(const CControlGroupSet* from, const CControlGroupSet* to);

    std::map<std::string, std::unique_ptr<CControlGroup>> m_groups;
    CControlGroup m_ungrouped;
    std::unique_ptr<CControlGroupSet> m_active;
    std::vector<std::unique_ptr<CControlGroupSet>> m_stack;
};

// The names of a comma-separated list, blanks trimmed (empty names kept).
std::vector<std::string> SplitNameList(const std::string& list);

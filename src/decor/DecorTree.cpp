// Names, paths, structure changes and depth order of the decor tree.
#include "decor/CDecor.h"

#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "decor/DecorErrors.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/DecorPaths.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
StageRootResolver g_stageRoot = nullptr;

bool HasWildcard(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsSjisLeadByte(text[i]) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == '*') return true;
    }
    return false;
}

std::string TrimBlanks(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// The names of a path one after the other, as SplitPath applied again and
// again to the rest would give them, without copying the rest each time:
// resolving a path is linear in its length.
class CPathCursor {
public:
    explicit CPathCursor(const std::string& path) : m_path(path) {}
    // The next name; false once the rest is empty.
    bool Next(std::string& name) {
        if (m_position >= m_path.size()) return false;
        size_t end = m_position;
        while (end < m_path.size() && m_path[end] != '/') end += IsSjisLeadByte(m_path[end]) && end + 1 < m_path.size() ? 2 : 1;
        name.assign(m_path, m_position, end - m_position);
        m_position = end < m_path.size() ? end + 1 : m_path.size();
        return true;
    }
    // Whether the rest after the last name is empty.
    bool AtEnd() const { return m_position >= m_path.size(); }
    std::string Rest() const { return m_path.substr(m_position); }

private:
    const std::string& m_path;
    size_t m_position = 0;
};

// A path of more names than this addresses nothing: no real tree is nested
// so deep, and the broadcasts recurse once per name.
constexpr size_t kMaxPathNames = 256;

// Levels a tree may have from its top. Every walk of the tree (attaching,
// pausing, updating, drawing, freeing) goes one native call per level, and
// freeing cannot stop with a box, so the depth is bounded where it grows:
// a Create or Rejoin that would pass it ends in the box of a script nested
// too deeply. A path reaches kMaxPathNames names below its base, so real
// trees stay far inside this.
constexpr size_t kMaxTreeLevels = 512;

size_t LevelsAbove(const CDecor* decor) {
    size_t levels = 0;
    for (const CDecor* up = decor->GetParent(); up; up = up->GetParent()) ++levels;
    return levels;
}

// Levels below `top` (0 without children), walked without recursion.
size_t LevelsBelow(const CDecor* top) {
    size_t deepest = 0;
    std::vector<std::pair<const CDecor*, size_t>> open{{top, 0}};
    while (!open.empty()) {
        const auto [decor, level] = open.back();
        open.pop_back();
        deepest = std::max(deepest, level);
        for (const auto& entry : decor->GetChildren()) open.emplace_back(entry.second, level + 1);
    }
    return deepest;
}

// Stops before `decor` would hang under `parent` deeper than the bound.
void CheckTreeLevels(const CDecor* parent, const CDecor* decor) {
    if (LevelsAbove(parent) + 1 + LevelsBelow(decor) > kMaxTreeLevels) {
        SetErrorCause("the decor tree would be more than " + std::to_string(kMaxTreeLevels) + " levels deep");
        ThrowScriptDepthError();
    }
}

// "/" never occurs as the trail byte of a double-byte character, so a plain
// count is exact.
bool IsTooDeep(const std::string& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), '/')) >= kMaxPathNames;
}

// One name of a path: "" and "." the decor itself, ".." its parent, else
// its child of that name; null when there is none.
CDecor* StepByName(CDecor& decor, const std::string& name) {
    if (name.empty()) return &decor;
    if (name[0] == '.' && name.size() <= 2) {
        if (name.size() == 1) return &decor;
        if (name[1] == '.') return decor.GetParent();
    }
    const auto it = decor.GetChildren().find(name);
    return it == decor.GetChildren().end() ? nullptr : it->second;
}

// A path of one name: no "/", no list, no wildcard.
bool IsOneName(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsSjisLeadByte(path[i]) && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (path[i] == '/' || path[i] == ',' || path[i] == '*') return false;
    }
    return true;
}

bool ContainsComma(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsSjisLeadByte(text[i]) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == ',') return true;
    }
    return false;
}
} // namespace

// ---- Names -----------------------------------------------------------------

std::string CDecor::GetName() const { return m_parent ? m_parent->GetChildName(this) : std::string(); }

std::string CDecor::GetChildName(const CDecor* child) const {
    if (child->m_nameKey && child->m_nameKeyParent == this && child->m_nameKeyVersion == m_childrenVersion)
        return *child->m_nameKey;
    for (const auto& [name, decor] : m_children) {
        if (decor == child) {
            child->m_nameKey = &name;
            child->m_nameKeyParent = this;
            child->m_nameKeyVersion = m_childrenVersion;
            return name;
        }
    }
    ThrowDecorInternal(kSourceDecorTree, 1253);
}

namespace {
// The names from `decor` up to (not including) the first decor without a
// parent or `stop`, joined from the top down.
std::string JoinNamesUpTo(const CDecor* decor, const CDecor* stop) {
    std::vector<std::string> names;
    for (; decor->GetParent() && decor != stop; decor = decor->GetParent()) names.push_back(decor->GetName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += *it;
    }
    return path;
}
} // namespace

std::string CDecor::GetFullName() const { return JoinNamesUpTo(this, nullptr); }

std::string CDecor::GetPathRelativeTo(CScriptHost* host) const {
    return JoinNamesUpTo(this, host ? host->GetRootDecor() : nullptr);
}

void SetStageRootResolver(StageRootResolver resolver) { g_stageRoot = resolver; }

CDecor* CDecor::GetBaseDecor(int32_t code) {
    switch (code) {
    case 1: return this;
    case 2: return m_rootHost ? m_rootHost->GetRootDecor() : nullptr;
    case 3: {
        CScriptHost* host = GetHost();
        return host ? host->GetRootDecor() : nullptr;
    }
    case 4: return m_stage && g_stageRoot ? g_stageRoot(m_stage) : nullptr;
    default: ThrowDecorInternal(kSourceDecorNode, 828);
    }
}

// ---- Single lookups --------------------------------------------------------

CDecor* CDecor::FindChild(const std::string& path) {
    if (IsTooDeep(path)) return nullptr;
    CDecor* decor = this;
    CPathCursor cursor(path);
    std::string head;
    while (cursor.Next(head)) {
        auto it = decor->m_children.find(head);
        if (it == decor->m_children.end()) return nullptr;
        decor = it->second;
    }
    return decor;
}

CDecor* CDecor::FindByPath(const std::string& path) {
    if (IsTooDeep(path)) return nullptr;
    CDecor* decor = this;
    CPathCursor cursor(path);
    std::string head;
    while (cursor.Next(head)) {
        if (head == "..") {
            decor = decor->m_parent;
            if (!decor) return nullptr;
        } else if (head != "." && !head.empty()) {
            auto it = decor->m_children.find(head);
            if (it == decor->m_children.end()) return nullptr;
            decor = it->second;
        }
    }
    return decor;
}

// ---- Broadcasts ------------------------------------------------------------

std::map<std::string, std::string> ExpandDecorPath(const std::string& path, const CDecor& base) {
    std::map<std::string, std::string> groups;
    std::string head, tail;
    if (!ContainsComma(path)) {
        SplitPath(path, head, tail);
        if (!HasWildcard(head)) {
            groups.emplace(head, tail);
        } else {
            for (const auto& entry : base.GetChildren()) {
                if (MatchWildcard(head, entry.first)) groups.emplace(entry.first, tail);
            }
        }
        return groups;
    }
    std::map<std::string, std::set<std::string>> tails;
    for (const std::string& raw : SjisSplit(path, ',')) {
        SplitPath(TrimBlanks(raw), head, tail);
        if (!HasWildcard(head)) {
            tails[head].insert(tail);
            continue;
        }
        for (const auto& entry : base.GetChildren()) {
            if (MatchWildcard(head, entry.first)) tails[entry.first].insert(tail);
        }
    }
    for (const auto& [name, set] : tails) {
        std::string joined;
        for (const std::string& item : set) {
            if (!joined.empty() || &item != &*set.begin()) joined += ",";
            joined += item;
        }
        groups.emplace(name, std::move(joined));
    }
    return groups;
}

template <class Visit>
bool CDecor::WalkPath(const std::string& path, bool starAddressesChildren, Visit& visit) {
    if (path.empty()) return visit(this);
    if (starAddressesChildren && path == "*") {
        bool go = true;
        ForEachChild([&](CDecor* child) {
            if (go) go = visit(child);
        });
        return go;
    }
    if (IsOneName(path)) {
        CDecor* next = StepByName(*this, path);
        return next ? visit(next) : true;
    }
    if (IsTooDeep(path)) return true;
    if (!ContainsComma(path)) {
        // One name after the other without recursing, until a wildcard
        // fans out over the children it matches (in name order, each found
        // again when its turn comes: a visit may change the tree).
        CDecor* at = this;
        CPathCursor cursor(path);
        std::string head;
        cursor.Next(head);
        for (;;) {
            if (HasWildcard(head)) {
                std::vector<std::string> names;
                for (const auto& entry : at->m_children) {
                    if (MatchWildcard(head, entry.first)) names.push_back(entry.first);
                }
                const std::string rest = cursor.Rest();
                for (const std::string& name : names) {
                    CDecor* next = StepByName(*at, name);
                    if (next && !next->WalkPath(rest, false, visit)) return false;
                }
                return true;
            }
            CDecor* next = StepByName(*at, head);
            if (!next) return true;
            if (!cursor.Next(head)) return visit(next);
            at = next;
        }
    }
    const std::map<std::string, std::string> groups = ExpandDecorPath(path, *this);
    for (const auto& [head, tail] : groups) {
        CDecor* next = StepByName(*this, head);
        if (!next) continue;
        // A tail of "" at the empty or "." head addresses this decor; the
        // walk must not loop on it.
        if (next == this && tail.empty()) {
            if (!visit(this)) return false;
            continue;
        }
        if (!next->WalkPath(tail, false, visit)) return false;
    }
    return true;
}

void CDecor::CollectByPath(const std::string& path, std::vector<CDecor*>& list) {
    auto visit = [&](CDecor* decor) {
        list.push_back(decor);
        return true;
    };
    WalkPath(path, false, visit);
}

void CDecor::DestroyByPath(const std::string& path) {
    // Collected first: destroying while walking would change the maps the
    // walk is reading.
    std::vector<CDecor*> targets;
    CollectByPath(path, targets);
    for (CDecor* decor : targets) {
        if (decor->m_parent && !decor->m_parent->IsRemovedChild(decor)) decor->m_parent->DestroyChild(decor);
    }
}

void CDecor::ApplyCommandByPath(const std::string& path, const CCodeNode& command) {
    // Collected first, in order; a path naming one decor (the usual case)
    // takes no list from the heap.
    CDecor* first = nullptr;
    std::vector<CDecor*> more;
    auto visit = [&](CDecor* decor) {
        if (!first) first = decor;
        else more.push_back(decor);
        return true;
    };
    WalkPath(path, false, visit);
    if (first) first->ApplyCommand(command);
    for (CDecor* decor : more) decor->ApplyCommand(command);
}

void CDecor::SendCommandByPath(const std::string& path, const CCommand& command) {
    std::vector<CDecor*> targets;
    CollectByPath(path, targets);
    for (CDecor* decor : targets) decor->Command(command);
}

void CDecor::SendCommandTextByPath(const std::string& path, const std::string& name) {
    SendCommandByPath(path, CCommand(name));
}

bool CDecor::ExistsByPath(const std::string& path) {
    bool found = false;
    auto visit = [&](CDecor*) {
        found = true;
        return false;
    };
    WalkPath(path, true, visit);
    return found;
}

bool CDecor::AnyTreeByPath(const std::string& path, int32_t channel, bool respectSilent,
                           bool (CDecor::*query)(int32_t, bool) const) {
    bool found = false;
    auto visit = [&](CDecor* decor) {
        found = (decor->*query)(channel, respectSilent);
        return !found;
    };
    WalkPath(path, true, visit);
    return found;
}

bool CDecor::IsActingByPath(const std::string& path, int32_t channel, bool respectSilent) {
    return AnyTreeByPath(path, channel, respectSilent, &CDecor::IsActingTree);
}

bool CDecor::IsActionStartedByPath(const std::string& path, int32_t channel, bool respectSilent) {
    return AnyTreeByPath(path, channel, respectSilent, &CDecor::IsActionStartedTree);
}

uint32_t CDecor::GetRestActionTimeByPath(const std::string& path, int32_t channel) {
    uint32_t rest = 0;
    auto visit = [&](CDecor* decor) {
        rest = std::max(rest, decor->GetRestActionTimeTree(channel));
        return true;
    };
    WalkPath(path, true, visit);
    return rest;
}

// ---- Structure changes -----------------------------------------------------

void CDecor::InsertIntoDrawList(CDecor* child, size_t from) {
    WakeTree();
    auto it = std::find_if(m_drawList.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_drawList.size())),
                           m_drawList.end(), [child](const CDecor* d) { return d->m_depth > child->m_depth; });
    m_drawList.insert(it, child);
    ++m_drawListVersion;
}

void CDecor::EraseFromDrawList(CDecor* child) {
    WakeTree();
    std::erase(m_drawList, child);
    ++m_drawListVersion;
}

void CDecor::AddChild(const std::string& path, CDecor* decor) {
    if (IsTooDeep(path)) ThrowDecorInternal(kSourceDecorTree, 512);
    std::string head, tail;
    SplitPath(path, head, tail);
    if (!tail.empty() || head == "..") {
        // Down (or up) to the parent one name at a time, then the last name
        // there: a path's length costs no more than its reading.
        CDecor* at = this;
        CPathCursor cursor(path);
        cursor.Next(head);
        for (;;) {
            if (HasWildcard(head)) ThrowDecorInternal(kSourceDecorTree, 454);
            if (head == "..") {
                if (!at->m_parent) ThrowDecorInternal(kSourceDecorTree, 462);
                at = at->m_parent;
            } else if (!cursor.AtEnd()) {
                auto it = at->m_children.find(head);
                if (it == at->m_children.end()) ThrowDecorInternal(kSourceDecorTree, 512);
                at = it->second;
            } else {
                break;
            }
            // The rest of "a/.." is empty: the name added there is empty too.
            if (!cursor.Next(head)) head.clear();
        }
        at->AddChild(head, decor);
        return;
    }
    if (HasWildcard(head)) ThrowDecorInternal(kSourceDecorTree, 454);
    if (m_children.count(head)) ThrowDecorInternal(kSourceDecorTree, 477);
    CheckTreeLevels(this, decor);
    decor->m_version = m_version;
    decor->m_parent = this;
    decor->SetRootHost(GetRootHost());
    decor->SetHost(GetChildHost());
    decor->SetStage(m_stage);
    m_children.emplace(head, decor);
    ChangedChildren();
    WakeTree();
    InsertIntoDrawList(decor, 0);
}

void CDecor::RemoveChildRegions(CDecor* child) {
    WakeTree();
    child->NotifyObservers();
    CDrawState childState;
    GetChildTransform(childState);
    CIntRect clipRect;
    const CIntRect* clip = GetChildClip(clipRect) ? &clipRect : nullptr;
    const int32_t before = m_pendingRegions.GetCount();
    child->HandOverRegions(m_pendingRegions, childState, clip, true);
    if (m_pendingRegions.GetCount() != before) m_regionsHandedOver = true;
}

CDecor* CDecor::DetachChild(const std::string& path) {
    if (IsTooDeep(path)) return nullptr;
    std::string head, tail;
    SplitPath(path, head, tail);
    if (!tail.empty()) {
        CDecor* at = this;
        CPathCursor cursor(path);
        cursor.Next(head);
        while (!cursor.AtEnd()) {
            auto it = at->m_children.find(head);
            if (it == at->m_children.end()) return nullptr;
            at = it->second;
            cursor.Next(head);
        }
        return at->DetachChild(head);
    }
    auto it = m_children.find(head);
    if (it == m_children.end()) return nullptr;
    CDecor* child = it->second;
    RemoveChildRegions(child);
    child->Pause();
    child->OnDetached();
    child->m_parent = nullptr;
    child->SetRootHost(nullptr);
    child->SetHost(nullptr);
    child->SetStage(nullptr);
    EraseFromDrawList(child);
    // Found again: the callbacks above may have changed the map.
    for (auto at = m_children.begin(); at != m_children.end(); ++at) {
        if (at->second == child) {
            KeepWalkedNames(&at->first);
            m_children.erase(at);
            ChangedChildren();
            WakeTree();
            break;
        }
    }
    return child;
}

void CDecor::DestroyChild(CDecor* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second == child) {
            DestroyChildAt(it);
            return;
        }
    }
}

CDecor::ChildMap::iterator CDecor::DestroyChildAt(ChildMap::iterator position) {
    CDecor* child = position->second;
    const std::string name = position->first;
    // The child keeps its name while it is told, so observers and the
    // host still see where it was; loops over the children skip it
    // because it is in the removed set.
    RemoveChildRegions(child);
    m_removedChildren.insert(child);
    child->Destroy();
    child->Pause();
    EraseFromDrawList(child);
    // Found again by pointer: the callbacks above may have changed the map.
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->second == child) {
            KeepWalkedNames(&it->first);
            m_children.erase(it);
            ChangedChildren();
            WakeTree();
            break;
        }
    }
    child->m_parent = nullptr;
    return m_children.upper_bound(name);
}

void CDecor::RenameChild(CDecor* child, const std::string& newName) {
    if (FindChild(newName)) {
        if (m_version >= 600) ThrowDecorInternal(kSourceDecorTree, 1064);
        return;
    }
    const std::string oldName = GetChildName(child);
    const auto old = m_children.find(oldName);
    KeepWalkedNames(&old->first);
    m_children.erase(old);
    m_children.emplace(newName, child);
    ChangedChildren();
    WakeTree();
    if (m_host) m_host->OnDecorNameChanged(child, JoinPath(GetPathRelativeTo(m_host), oldName));
}

void CDecor::RenameByPath(const std::string& path, const std::string& newPath) {
    CDecor* decor = FindByPath(path);
    if (!decor || !decor->m_parent) return;
    std::string directory, name;
    SplitLastName(newPath, directory, name);
    if (FindByPath(directory) != decor->m_parent) ThrowDecorInternal(kSourceDecorTree, 1146);
    decor->m_parent->RenameChild(decor, name);
}

void CDecor::MoveToParent(const std::string& path, const std::string& newPath) {
    CDecor* decor = FindByPath(path);
    if (!decor || !decor->m_parent) return;
    CDecor* oldParent = decor->m_parent;
    std::string directory, name;
    SplitLastName(newPath, directory, name);
    CDecor* newParent = FindByPath(directory);
    if (!newParent) ThrowDecorInternal(kSourceDecorTree, 1172);
    if (newParent == oldParent) {
        oldParent->RenameChild(decor, name);
        return;
    }
    if (newParent == decor || decor->Contains(newParent)) ThrowDecorInternal(kSourceDecorTree, 1188);
    if (newParent->ExistsByPath(name)) ThrowDecorInternal(kSourceDecorTree, 1192);
    // Before the decor leaves its parent, so a refusal leaves the tree whole.
    CheckTreeLevels(newParent, decor);
    const std::string oldName = decor->GetName();
    oldParent->DetachChild(oldName);
    newParent->AddChild(name, decor);
    // Shown only where its new parent is: a decor moved under a hidden one
    // hides, one moved out of it shows again.
    decor->SetParentVisible(newParent->m_visible);
    decor->OnAttached();
    decor->Resume();
    CScriptHost* host = GetHost();
    if (host) host->OnDecorNameChanged(decor, JoinPath(oldParent->GetPathRelativeTo(host), oldName));
}

// ---- Depth order -----------------------------------------------------------

void CDecor::SetDepth(int32_t depth) {
    if (depth == m_depth) {
        if (m_parent) RaiseWithinDepth(m_parent, this);
        return;
    }
    m_depth = depth;
    if (m_parent) ChangeChildDepth(this, depth, m_parent);
}

void CDecor::RaiseWithinDepth(CDecor* parent, CDecor* child) {
    std::vector<CDecor*>& list = parent->m_drawList;
    auto it = std::find(list.begin(), list.end(), child);
    size_t from = 0;
    if (it != list.end()) {
        auto next = it + 1;
        if (next == list.end() || (*next)->m_depth > child->m_depth) return;
        from = static_cast<size_t>(it - list.begin());
        list.erase(it);
        ++parent->m_drawListVersion;
    }
    parent->RemoveChildRegions(child);
    parent->InsertIntoDrawList(child, from);
    // Its shown area was handed to the parent; repainting it marks the new
    // one, so a later move still knows where the decor is.
    child->OnChanged();
}

void CDecor::ChangeChildDepth(CDecor* child, int32_t depth, CDecor* parent) {
    child->m_depth = depth;
    parent->EraseFromDrawList(child);
    parent->RemoveChildRegions(child);
    parent->InsertIntoDrawList(child, 0);
    child->OnChanged();
}

void CDecor::PlaceChildBefore(CDecor* parent, CDecor* child, CDecor* sibling) {
    std::vector<CDecor*>& list = parent->m_drawList;
    if (child == sibling) return;
    auto at = std::find(list.begin(), list.end(), sibling);
    if (at == list.end()) return;
    if (at != list.begin() && *(at - 1) == child) {
        child->m_depth = sibling->m_depth;
        return;
    }
    child->m_depth = sibling->m_depth;
    parent->EraseFromDrawList(child);
    parent->RemoveChildRegions(child);
    list.insert(std::find(list.begin(), list.end(), sibling), child);
    ++parent->m_drawListVersion;
    child->OnChanged();
}

// ---- Path geometry ---------------------------------------------------------

void CDecor::GetTransformByPath(const std::string& path, CDrawState& state) {
    CDrawState local;
    GetLocalTransform(local);
    if (path.empty()) {
        state = local;
        return;
    }
    std::string head, tail;
    SplitPath(path, head, tail);
    if (HasWildcard(head)) ThrowDecorInternal(kSourceDecorTree, 1430);
    auto it = m_children.find(head);
    if (it == m_children.end()) ThrowDecorInternal(kSourceDecorTree, 1440);
    it->second->GetTransformByPath(tail, state);
    // The child's transform applies first, then this decor's.
    local.Compose(state);
    state = local;
}

void CDecor::GetPositionByPath(const std::string& path, double& x, double& y) {
    if (path.empty()) {
        x = m_placement.x;
        y = m_placement.y;
        return;
    }
    std::string head, tail;
    SplitPath(path, head, tail);
    if (HasWildcard(head)) ThrowDecorInternal(kSourceDecorTree, 1497);
    auto it = m_children.find(head);
    if (it == m_children.end()) ThrowDecorInternal(kSourceDecorTree, 1507);
    it->second->GetPositionByPath(tail, x, y);
    CDrawState local;
    GetLocalTransform(local);
    local.TransformPoint(x, y);
}

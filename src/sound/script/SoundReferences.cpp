// Sound references: which sounds and groups a script's reference list names,
// and the three walks over them (apply a command, busy, rest time).
#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "script/runtime/DecorPaths.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"

#include <algorithm>
#include <set>

namespace {
constexpr int kReferenceSource = 20592;
constexpr int kGroupSource = 20590;
constexpr uint32_t kUntilStopped = 0xFFFFFFFFu;

[[noreturn]] void InternalError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Head and sub-rest of an item, split at its first "/".
void SplitHead(const std::string& item, std::string& head, std::string& rest) {
    const int slash = SjisFindChar(item, '/');
    if (slash < 0) {
        head = item;
        rest.clear();
    } else {
        head = item.substr(0, static_cast<size_t>(slash));
        rest = item.substr(static_cast<size_t>(slash) + 1);
    }
}

int ApplyVisitor(CSoundGroup&, CSoundNode& node, const std::string&, const std::string& subRest, void* context) {
    const auto& command = *static_cast<const CSoundCommand*>(context);
    if (node.IsGroup()) {
        auto& group = static_cast<CSoundGroup&>(node);
        if (subRest.empty())
            group.ApplyCommand(command);
        else
            group.ForEach(subRest, ApplyVisitor, context);
    } else if (subRest.empty()) {
        static_cast<CScriptSound&>(node).ApplyCommand(command);
    }
    return 0;
}

struct CBusyContext {
    int32_t action;
    bool busy = false;
};

int BusyVisitor(CSoundGroup&, CSoundNode& node, const std::string&, const std::string& subRest, void* context) {
    auto& c = *static_cast<CBusyContext*>(context);
    if (node.IsGroup()) {
        auto& group = static_cast<CSoundGroup&>(node);
        if (subRest.empty()) {
            c.busy = group.IsBusy(c.action);
        } else {
            CBusyContext nested{c.action};
            group.ForEach(subRest, BusyVisitor, &nested);
            c.busy = nested.busy;
        }
    } else if (subRest.empty()) {
        c.busy = static_cast<CScriptSound&>(node).IsBusy(c.action);
    }
    return c.busy ? -1 : 0;
}

struct CRestContext {
    int32_t action;
    uint32_t result = 0;
};

int RestVisitor(CSoundGroup&, CSoundNode& node, const std::string&, const std::string& subRest, void* context) {
    auto& c = *static_cast<CRestContext*>(context);
    uint32_t value = 0;
    if (node.IsGroup()) {
        auto& group = static_cast<CSoundGroup&>(node);
        if (subRest.empty()) {
            value = group.GetRestTime(c.action);
        } else {
            CRestContext nested{c.action};
            group.ForEach(subRest, RestVisitor, &nested);
            value = nested.result;
        }
    } else if (subRest.empty()) {
        value = static_cast<CScriptSound&>(node).GetRestTime(c.action);
    } else {
        return 0;
    }
    if (value == kUntilStopped) {
        c.result = kUntilStopped;
        return -1;
    }
    c.result = std::max(c.result, value);
    return 0;
}

// The groups a reference type selects, in walk order.
std::vector<CSoundGroup*> GroupsOfType(CSoundManager& manager, int32_t type) {
    if (type != 1) {
        CSoundGroup* group = manager.GetGroup(type);
        return group ? std::vector<CSoundGroup*>{group} : std::vector<CSoundGroup*>{};
    }
    std::vector<CSoundGroup*> groups;
    for (int32_t t : {3, 2, 4, 5, 6})
        if (CSoundGroup* group = manager.GetGroup(t)) groups.push_back(group);
    return groups;
}

} // namespace

void ParseSoundReference(const std::string& item, int32_t& type, std::string& rest) {
    struct CPrefix {
        const char* text;
        int32_t type;
    };
    if (item == "*") {
        type = 1;
        rest = "*";
        return;
    }
    static const CPrefix kPaths[] = {{"BGM/", 3}, {"SE/", 2}, {"Voice/", 4}, {"System/", 5}, {"Other/", 6}};
    for (const CPrefix& p : kPaths) {
        if (StartsWith(item, p.text)) {
            type = p.type;
            rest = item.substr(std::char_traits<char>::length(p.text));
            return;
        }
    }
    static const CPrefix kWildcards[] = {{"BGM*", 3}, {"SE*", 2}, {"VOICE*", 4}, {"SYSTEM*", 5}};
    for (const CPrefix& p : kWildcards) {
        if (item == p.text) {
            type = p.type;
            rest = "*";
            return;
        }
    }
    struct CChannel {
        const char* text;
        int32_t type;
        int line;
    };
    static const CChannel kChannels[] = {{"BGM", 3, 358}, {"SE", 2, 366}, {"VOICE", 4, 374}, {"SYSTEM", 5, 382}};
    for (const CChannel& c : kChannels) {
        if (!StartsWith(item, c.text)) continue;
        const std::string digits = item.substr(std::char_traits<char>::length(c.text));
        int32_t value = 0;
        if (!ParseDecimalCString(digits.c_str(), value)) InternalError(kReferenceSource, c.line);
        type = c.type;
        rest = digits;
        return;
    }
    InternalError(kReferenceSource, 387);
}

std::map<std::string, std::string> CSoundGroup::ExpandPattern(const std::string& rest) const {
    auto collect = [this](const std::string& item, auto&& add) {
        std::string head;
        std::string sub;
        SplitHead(item, head, sub);
        if (SjisFindChar(head, '*') < 0) {
            add(head, sub);
            return;
        }
        for (const auto& [name, group] : m_groups)
            if (MatchWildcard(head, name)) add(name, sub);
        for (const auto& [name, entry] : m_sounds)
            if (MatchWildcard(head, name)) add(name, sub);
    };
    std::map<std::string, std::string> pairs;
    if (SjisFindChar(rest, ',') < 0) {
        collect(rest, [&](const std::string& name, const std::string& sub) { pairs.emplace(name, sub); });
        return pairs;
    }
    std::map<std::string, std::set<std::string>> merged;
    for (const std::string& item : SjisSplit(rest, ','))
        collect(item, [&](const std::string& name, const std::string& sub) { merged[name].insert(sub); });
    for (const auto& [name, subs] : merged) pairs.emplace(name, JoinStrings(subs, ","));
    return pairs;
}

int CSoundGroup::ForEach(const std::string& rest, SoundVisitor visitor, void* context) {
    int answer = 0;
    if (rest == "*") {
        for (auto it = m_groups.begin(); it != m_groups.end();) {
            auto& [name, group] = *it++;
            if ((answer = visitor(*this, *group, name, "", context)) == -1) return answer;
        }
        for (auto it = m_sounds.begin(); it != m_sounds.end();) {
            const std::string name = it->first;
            CScriptSound& sound = *(it++)->second.sound;
            if ((answer = visitor(*this, sound, name, "", context)) == -1) return answer;
        }
        return answer;
    }
    for (const auto& [name, sub] : ExpandPattern(rest)) {
        CSoundNode* node = nullptr;
        if (name.empty() || name == ".") {
            node = this;
        } else if (name == "..") {
            node = m_parent;
        } else if (CSoundGroup* group = FindChildGroup(name)) {
            node = group;
        } else if (auto it = m_sounds.find(name); it != m_sounds.end()) {
            node = it->second.sound.get();
        }
        if (!node) continue;
        if ((answer = visitor(*this, *node, name, sub, context)) == -1) return answer;
    }
    return answer;
}

bool CSoundGroup::IsBusy(int32_t action) {
    if (action < kSoundActionAll || action > kSoundActionFrequency) InternalError(kGroupSource, 981);
    CBusyContext context{action};
    ForEach("*", BusyVisitor, &context);
    if (context.busy) return true;
    if (action == kSoundActionAll || action == kSoundActionVolume) return m_fader && m_fader->GetRestTime() != 0;
    return false;
}

uint32_t CSoundGroup::GetRestTime(int32_t action) {
    if (action < kSoundActionAll || action > kSoundActionFrequency) InternalError(kGroupSource, 948);
    CRestContext context{action};
    ForEach("*", RestVisitor, &context);
    if (context.result == kUntilStopped) return kUntilStopped;
    if ((action == kSoundActionAll || action == kSoundActionVolume) && m_fader)
        return std::max(context.result, m_fader->GetRestTime());
    return context.result;
}

CScriptSound* CSoundGroup::FindSoundByPath(const std::string& path) {
    std::string head;
    std::string rest;
    SplitHead(path, head, rest);
    if (SjisFindChar(path, '/') >= 0) {
        CSoundGroup* group = FindChildGroup(head);
        return group ? group->FindSoundByPath(rest) : nullptr;
    }
    return FindSound(head);
}

void CSoundGroup::ApplyCommandToHandle(int handle, const CSoundCommand& command) {
    ForEach(IntToString(handle), ApplyVisitor, const_cast<CSoundCommand*>(&command));
}

void CSoundManager::ApplyCommandToList(const std::string& list, const CSoundCommand& command) {
    if (!IsSoundAvailable()) return;
    if (list.empty()) {
        m_root.ApplyCommand(command);
        return;
    }
    for (const std::string& item : SjisSplit(list, ',')) {
        int32_t type = 0;
        std::string rest;
        ParseSoundReference(item, type, rest);
        for (CSoundGroup* group : GroupsOfType(*this, type))
            group->ForEach(rest, ApplyVisitor, const_cast<CSoundCommand*>(&command));
    }
}

bool CSoundManager::IsListBusy(const std::string& list, int32_t action) {
    if (!IsSoundAvailable() || list.empty()) return false;
    for (const std::string& item : SjisSplit(list, ',')) {
        int32_t type = 0;
        std::string rest;
        ParseSoundReference(item, type, rest);
        for (CSoundGroup* group : GroupsOfType(*this, type)) {
            CBusyContext context{action};
            group->ForEach(rest, BusyVisitor, &context);
            if (context.busy) return true;
        }
    }
    return false;
}

uint32_t CSoundManager::GetListRestTime(const std::string& list, int32_t action) {
    if (!IsSoundAvailable() || list.empty()) return 0;
    uint32_t answer = 0;
    for (const std::string& item : SjisSplit(list, ',')) {
        int32_t type = 0;
        std::string rest;
        ParseSoundReference(item, type, rest);
        uint32_t itemRest = 0;
        for (CSoundGroup* group : GroupsOfType(*this, type)) {
            CRestContext context{action};
            group->ForEach(rest, RestVisitor, &context);
            itemRest = std::max(itemRest, context.result);
        }
        if (itemRest == kUntilStopped) return kUntilStopped;
        answer = std::max(answer, itemRest);
    }
    return answer;
}

CScriptSound* CSoundManager::FindSound(const std::string& reference) {
    int32_t type = 0;
    std::string rest;
    ParseSoundReference(reference, type, rest);
    if (rest.empty() || type == 1) return nullptr;
    CSoundGroup* group = GetGroup(type);
    return group ? group->FindSoundByPath(rest) : nullptr;
}

/*
 * Splits, joins, normalizes and matches slash-separated paths, and puts questions and commands to
 * the decors held by a script value. The path scans advance by CharLength, which keeps them on
 * character boundaries. The target functions share one walk, EvaluateDecorTargets: a query or
 * command passes its data through the void pointer, and a small visitor casts it back and calls
 * the matching entry of g_actions. Until SetDecorActions has filled those entries, queries answer
 * 0 or false and commands do nothing, though the walk still rejects values of a wrong type.
 */
#include "script/runtime/DecorPaths.h"

#include "core/SjisString.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CDecorRef.h"
#include "script/value/ScriptContainers.h"

#include <cmath>
#include <vector>

namespace {
constexpr int kSourceTargets = 20625;

// Bytes of the character at `position`: two for a lead byte that has its
// trail byte, else one.
size_t CharLength(const std::string& text, size_t position) {
    // A lead byte at the very end counts as one byte, so a scan never steps past the end of the
    // text.
    return IsSjisLeadByte(text[position]) && position + 1 < text.size() ? 2 : 1;
}

// Position of the first (or last) single-byte `c`, or npos.
size_t FindChar(const std::string& text, char c, bool last) {
    size_t found = std::string::npos;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (text[i] == c) {
            found = i;
            if (!last) break;
        }
    }
    return found;
}
} // namespace

// `rest` may be the same string as `path` because it is written last; `head` may not, as writing
// it would change `path` before the second substr.
void SplitPath(const std::string& path, std::string& head, std::string& rest) {
    const size_t slash = FindChar(path, '/', false);
    if (slash == std::string::npos) {
        head = path;
        rest.clear();
        return;
    }
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
}

// "a/b/c" gives "a/b" and "c". As in SplitPath, only the output written last, `name`, may be the
// same string as `path`.
void SplitLastName(const std::string& path, std::string& directory, std::string& name) {
    const size_t slash = FindChar(path, '/', true);
    if (slash == std::string::npos) {
        directory.clear();
        name = path;
        return;
    }
    directory = path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string JoinPath(const std::string& base, const std::string& name) {
    // An empty base adds no slash, so the result does not start with one.
    return base.empty() ? name : base + "/" + name;
}

// Base "a/b" with "../c" scans "a/b/../c": a and b are pushed, ".." removes b, c is pushed, and
// the result is "a/c". An empty base only adds a leading slash, which the scan drops.
std::string NormalizePath(const std::string& base, const std::string& relative) {
    const std::string text = base + "/" + relative;
    std::vector<std::string> components;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/') {
            ++i;
        } else if (text[i] == '.' && i + 1 < text.size() && text[i + 1] == '.') {
            // A ".." with nothing left to remove is ignored, so the result never climbs above the
            // top: "a" with "../../b" gives "b".
            if (!components.empty()) components.pop_back();
            i += 2;
        } else if (text[i] == '.') {
            if (i + 1 == text.size()) break;
            ++i;
        } else {
            const size_t start = i;
            while (i < text.size() && text[i] != '/') i += CharLength(text, i);
            components.push_back(text.substr(start, i - start));
        }
    }
    std::string result;
    for (const std::string& component : components) {
        if (!result.empty()) result += '/';
        result += component;
    }
    return result;
}

bool IsSameOrAncestorPath(const std::string& a, const std::string& b) {
    if (a.empty()) return false;
    if (a == b) return true;
    // The slash check keeps siblings with a common beginning apart: "a/b" is an ancestor of
    // "a/b/c" but not of "a/bc".
    return b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/';
}

// From "a/b/c" to "a/d/e" the common part ends after "a/"; the rest of `from`, "b/c", holds one
// slash and so gives one "../", and the result is "../d/e".
std::string CommonDirectoryPrefix(const std::string& from, const std::string& to) {
    size_t i = 0;
    size_t afterSlash = 0; // position after the last common "/"
    while (i < from.size() && i < to.size()) {
        const size_t length = CharLength(from, i);
        if (CharLength(to, i) != length || from.compare(i, length, to, i, length) != 0) break;
        // The copy from `to` starts after the last common slash, not at the first difference, so a
        // half-matched name is kept whole: "ab/c" to "ac/d" gives "../ac/d".
        if (length == 1 && from[i] == '/') afterSlash = i + 1;
        i += length;
    }
    std::string result;
    for (size_t j = i; j < from.size(); j += CharLength(from, j)) {
        if (from[j] == '/') result += "../";
    }
    return result + to.substr(afterSlash);
}

// Greedy scan that returns only to the last "*". For "*ab" and "aab" the star first takes nothing,
// "a" matches and "b" fails on the second "a"; the star then takes one character and the rest
// matches.
bool MatchWildcard(const std::string& pattern, const std::string& name) {
    if (pattern.empty() || name.empty()) return false;
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = std::string::npos; // position after the last "*"
    size_t starName = 0;                    // name position that "*" has reached
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*') ++p;
            starPattern = p;
            starName = n;
            continue;
        }
        if (p < pattern.size()) {
            const size_t length = CharLength(pattern, p);
            if (CharLength(name, n) == length && pattern.compare(p, length, name, n, length) == 0) {
                p += length;
                n += length;
                continue;
            }
        }
        // Without an earlier "*" there is nothing to widen, so a mismatch is final.
        if (starPattern == std::string::npos) return false;
        starName += CharLength(name, starName);
        n = starName;
        p = starPattern;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so whatever the pattern has left besides stars means no match.
    return p == pattern.size();
}

// Asked for the operand of every instruction a host runs, so it compares
// codes instead of building the candidate types.
bool IsDecorTargetType(const CTypeInfo& type) {
    const int32_t code = type.GetCode();
    if (code == kTypeDecor) return type.GetElementCount() == 0;
    if (code != kTypeVector && code != kTypeList && code != kTypeSet) return false;
    // Containers go one level deep only: a vector of vectors of decors is refused.
    if (type.GetElementCount() != 1) return false;
    const CTypeInfo& element = type.GetElement(0);
    return element.GetCode() == kTypeDecor && element.GetElementCount() == 0;
}

namespace {
// Visits one element; answers false when the walk ends.
bool VisitElement(DecorVisitor visitor, const CVariant& element, void* data, int line) {
    const CDecorRef* ref = element.GetDecor();
    // The type is checked element by element during the walk, so a visitor that stops early leaves
    // later elements unchecked.
    if (!ref) ThrowRuntimeInternal(kSourceTargets, line);
    if (!ref->IsValid()) return true;
    return visitor(ref->GetDecor(), data);
}
} // namespace

void EvaluateDecorTargets(DecorVisitor visitor, const CVariant& value, void* data) {
    switch (value.GetCode()) {
    case kTypeDecor:
        if (value.GetDecor()->IsValid()) visitor(value.GetDecor()->GetDecor(), data);
        return;
    case kTypeVector:
        for (const auto& element : value.ReadVector()->GetElements()) {
            // A vector can have empty slots; they are skipped like cleared handles.
            if (!element) continue;
            if (!VisitElement(visitor, *element, data, 59)) return;
        }
        return;
    case kTypeList:
        for (const CVariant& element : value.ReadList()->GetElements()) {
            if (!VisitElement(visitor, element, data, 77)) return;
        }
        return;
    case kTypeSet:
        for (const CVariant& element : value.ReadSet()->GetElements()) {
            const CVariant copy = element;
            if (!VisitElement(visitor, copy, data, 96)) return;
        }
        return;
    default: ThrowRuntimeInternal(kSourceTargets, 106);
    }
}

namespace {
// Shared by all visitors and replaced as a whole by SetDecorActions. Entries may be null, so each
// is tested before its call.
CDecorActions g_actions;

struct CRestTime {
    int32_t channel;
    int32_t result;
};

bool VisitRestTime(CDecor* decor, void* data) {
    auto* rest = static_cast<CRestTime*>(data);
    const int32_t time = g_actions.restActionTime ? g_actions.restActionTime(decor, rest->channel) : 0;
    // No later time can outrank an endless action, so the walk stops: 30, 80, 50 give 80, while
    // 30, -1, 80 give -1 without asking the third decor.
    if (time == -1) {
        rest->result = -1;
        return false;
    }
    if (time > rest->result) rest->result = time;
    return true;
}

struct CActing {
    int32_t channel;
    bool acting;
};

bool VisitActing(CDecor* decor, void* data) {
    auto* acting = static_cast<CActing*>(data);
    // One acting decor settles the answer, so the walk ends here.
    if (g_actions.isActing && g_actions.isActing(decor, acting->channel, 1)) {
        acting->acting = true;
        return false;
    }
    return true;
}

bool VisitApply(CDecor* decor, void* data) {
    if (g_actions.applyCommand) g_actions.applyCommand(decor, *static_cast<const CCodeNode*>(data));
    return true;
}

bool VisitSend(CDecor* decor, void* data) {
    if (g_actions.sendCommand) g_actions.sendCommand(decor, *static_cast<const CCommand*>(data));
    return true;
}

// Lets the walk run to its end, so CheckDecorTargets tests each element that is not an empty slot.
bool VisitOnly(CDecor*, void*) { return true; }
} // namespace

void SetDecorActions(const CDecorActions& actions) { g_actions = actions; }

void ApplyByDecorPath(CDecor* base, const std::string& path, const CCodeNode& node) {
    if (base && g_actions.applyCommandByPath) g_actions.applyCommandByPath(base, path, node);
}

void SendByDecorPath(CDecor* base, const std::string& path, const CCommand& command) {
    if (base && g_actions.sendCommandByPath) g_actions.sendCommandByPath(base, path, command);
}

int32_t MaxRestActionTime(const CVariant& targets, int32_t channel) {
    // Starting from 0 makes an empty container, or one with only cleared handles, answer 0.
    CRestTime rest{channel, 0};
    EvaluateDecorTargets(VisitRestTime, targets, &rest);
    return rest.result;
}

bool AnyActing(const CVariant& targets, int32_t channel) {
    CActing acting{channel, false};
    EvaluateDecorTargets(VisitActing, targets, &acting);
    return acting.acting;
}

void ApplyToTargets(const CVariant& targets, const CCodeNode& node) {
    // The const is cast away only to fit the visitor's void pointer; VisitApply restores it before
    // using the node.
    EvaluateDecorTargets(VisitApply, targets, const_cast<CCodeNode*>(&node));
}

void SendToTargets(const CVariant& targets, const CCommand& command) {
    EvaluateDecorTargets(VisitSend, targets, const_cast<CCommand*>(&command));
}

void CheckDecorTargets(const CVariant& targets) { EvaluateDecorTargets(VisitOnly, targets, nullptr); }

void SetTempoAndNotify(CTempoGroup& group, double rate) {
    if (std::fabs(rate - group.m_rate) < std::ldexp(1.0, -52)) return;
    // Stored before the members are told, so an onChanged that reads the group's rate gets the new
    // one.
    group.m_rate = rate;
    // The loop walks the member vector itself, so onChanged must not add or remove members of this
    // group.
    for (CDecor* decor : group.m_members) {
        if (g_actions.onChanged) g_actions.onChanged(decor);
    }
}

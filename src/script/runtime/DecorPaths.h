#pragma once
#include "script/value/CTypeInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class CCodeNode;
class CCommand;
class CDecor;
class CVariant;

// Paths of names separated by "/", in Shift-JIS: every scan steps over
// double-byte characters whole, so a trail byte is never a "/" or a "*".

// At the first "/": head before it, rest after it; no "/" gives the whole
// path as head and an empty rest.
void SplitPath(const std::string& path, std::string& head, std::string& rest);
// At the last "/": directory before it, name after it.
void SplitLastName(const std::string& path, std::string& directory, std::string& name);
std::string JoinPath(const std::string& base, const std::string& name);
// base + "/" + relative with "." and ".." resolved and empty names dropped.
std::string NormalizePath(const std::string& base, const std::string& relative);
// True when `a` is `b` or a folder of it; false for an empty `a`.
bool IsSameOrAncestorPath(const std::string& a, const std::string& b);
// The path of `to` relative to the directory of `from`.
std::string CommonDirectoryPrefix(const std::string& from, const std::string& to);

// "*" matches any run (the empty run too); everything else matches itself.
// An empty pattern or name never matches.
bool MatchWildcard(const std::string& pattern, const std::string& name);

// Decor handle, or vector, list or set of decor handles.
bool IsDecorTargetType(const CTypeInfo& type);

// Called for each decor of a target; answers false to end the walk.
using DecorVisitor = bool (*)(CDecor* decor, void* data);
// Visits the decors of a decor-target value in order, skipping cleared
// handles; a value that is not a decor target (or holds another type) is
// fatal.
void EvaluateDecorTargets(DecorVisitor visitor, const CVariant& value, void* data);

// What the walks below ask of a decor. The decor library installs these when
// it starts; an operation left unset answers as a decor without actions.
struct CDecorActions {
    // Remaining time of the decor's actions on the channel (its subtree
    // included); -1 for an action without end.
    int32_t (*restActionTime)(CDecor* decor, int32_t channel) = nullptr;
    bool (*isActing)(CDecor* decor, int32_t channel, int32_t depth) = nullptr;
    void (*onChanged)(CDecor* decor) = nullptr;
    void (*applyCommand)(CDecor* decor, const CCodeNode& node) = nullptr;
    void (*sendCommand)(CDecor* decor, const CCommand& command) = nullptr;
    // Commands to every decor a path addresses below a base decor
    // (wildcards and comma-separated lists allowed).
    void (*applyCommandByPath)(CDecor* base, const std::string& path, const CCodeNode& node) = nullptr;
    void (*sendCommandByPath)(CDecor* base, const std::string& path, const CCommand& command) = nullptr;
};
void SetDecorActions(const CDecorActions& actions);

// Through the installed actions; nothing without a base decor.
void ApplyByDecorPath(CDecor* base, const std::string& path, const CCodeNode& node);
void SendByDecorPath(CDecor* base, const std::string& path, const CCommand& command);

// The largest remaining action time of the target decors; -1 as soon as one
// has no end.
int32_t MaxRestActionTime(const CVariant& targets, int32_t channel);
// True when some target decor is acting on the channel.
bool AnyActing(const CVariant& targets, int32_t channel);
// Each target decor applies the compiled command.
void ApplyToTargets(const CVariant& targets, const CCodeNode& node);
// Each target decor receives the string command value.
void SendToTargets(const CVariant& targets, const CCommand& command);
// Walks the targets only: a value holding anything but decors is fatal.
void CheckDecorTargets(const CVariant& targets);

// Decors that share one tempo. A new rate closer than 2^-52 to the current
// one changes nothing; otherwise every member is told, in order.
class CTempoGroup {
public:
    double GetRate() const { return m_rate; }
    std::vector<CDecor*>& Members() { return m_members; }

private:
    friend void SetTempoAndNotify(CTempoGroup& group, double rate);
    double m_rate = 1.0;
    std::vector<CDecor*> m_members;
};
void SetTempoAndNotify(CTempoGroup& group, double rate);

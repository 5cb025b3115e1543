#pragma once
#include "script/value/CTypeInfo.h"

#include <string>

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

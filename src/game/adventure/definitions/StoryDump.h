#pragma once
#include <string>

class CFilePathRegistry;
class CResourceClassRegistry;

// The story tables as text (CP932, LF), every table in id order: rows,
// scopes, voices, styles, SE, BGM, characters, windows, episodes, the
// resource classes and the galleries.
std::string DumpStory(const CFilePathRegistry& registry, const CResourceClassRegistry& classes);

#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CPath;

// The pieces of a script include that a tool writes from the definitions or
// a play (CP932, CR LF), for a demo scene to show.

// A double-quoted script string: "\" and the quote escaped; trail bytes of
// double-byte characters are left alone.
std::string ScriptQuote(const std::string& text);
// An array of strings or of whole numbers; the script's initialiser takes no
// comma after the last item, and an empty table is an array without one.
std::string ScriptStringArray(const char* name, const std::vector<std::string>& items);
std::string ScriptIntArray(const char* name, const std::vector<int32_t>& items);
// A picture path as the script names it; "" for none.
std::string ScriptPathText(const CPath& path);

#pragma once
#include <string>
#include <vector>

// The lines between LF bytes, CR kept (in CP932 a LF is never the trail
// byte of a character): a text without LF is one line, an empty text one
// empty line, and a LF at the end leaves an empty last line.
std::vector<std::string> SplitLines(const std::string& text);

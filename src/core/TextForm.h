#pragma once
#include <string>

// How a data or script file was saved, for the faults an author can make
// in an editor: line ends and encoding. The tokenizer ends lines at CR LF
// only, and reads bytes as CP932.

// The 1-based line of the first LF without a CR before it, or 0.
int FindBareLineFeed(const std::string& text);
// True when every byte above 0x7F belongs to a UTF-8 sequence and there is
// at least one: a UTF-8 file (CP932 Japanese of any length almost never
// reads as UTF-8 throughout). `firstLine` is the line of the first such
// sequence.
bool IsUtf8Text(const std::string& text, int& firstLine);

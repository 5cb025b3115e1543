#pragma once
#include <string>

class CPath;

// Discards every font definition, then reads a definition file from the
// packed archives. A file that cannot be opened is the non-fatal load
// question and leaves the table empty and unloaded (every face passes);
// a syntax fault is the fatal box.
void LoadFontDefinitions(const CPath& path);
// The same over a text already in memory.
void LoadFontDefinitionText(const std::string& text);

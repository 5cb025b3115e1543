#pragma once
#include <string>

class CPath;

// The boxes of the story readers. Each names the file and line being read
// (when a reader marked one) and writes the cause in words for the author.
[[noreturn]] void StorySyntaxFault(int sourceFile, int line, const std::string& cause);
[[noreturn]] void StoryInternalFault(int sourceFile, int line, const std::string& cause);
// The "Load Error" of a file that cannot be opened, with the open's code.
[[noreturn]] void StoryLoadFault(int sourceFile, int line, unsigned code, const CPath& file);
// The "Script Error" of an engine exception that escaped a file's reading.
[[noreturn]] void StoryScriptFault(int sourceFile, int line);

// The whole file as text, or the Load Error box.
std::string LoadStoryText(const CPath& path, int sourceFile, int line);
// The file's folder followed by "\".
std::string StoryFolderOf(const CPath& path);
// Every "[ID]" (or another marker) replaced by `id`.
std::string ReplaceMarker(std::string text, const std::string& marker, const std::string& id);
// Whether the text holds a single-byte "." (double-byte characters stepped over).
bool HasSingleByteDot(const std::string& text);

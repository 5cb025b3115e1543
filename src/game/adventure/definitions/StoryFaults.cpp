/*
 * Raises the error boxes of the story readers and holds a few text helpers they share. The syntax,
 * internal and load faults first store a cause in words and then call the matching definition
 * fault; that order matters because the second call does not return.
 */
#include "game/adventure/definitions/StoryFaults.h"

#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorCause.h"
#include "platform/PlatformText.h"
#include "game/defs/DefinitionErrors.h"

void StorySyntaxFault(int sourceFile, int line, const std::string& cause) {
    SetErrorCause(cause);
    DefinitionSyntaxFault(sourceFile, line);
}

void StoryInternalFault(int sourceFile, int line, const std::string& cause) {
    SetErrorCause(cause);
    DefinitionInternalFault(sourceFile, line);
}

void StoryLoadFault(int sourceFile, int line, unsigned code, const CPath& file) {
    SetErrorCause("cannot open " + file.GetText());
    DefinitionLoadFault(sourceFile, line, code, file.GetText());
}

// Sets no cause of its own.
void StoryScriptFault(int sourceFile, int line) { DefinitionScriptFault(sourceFile, line); }

std::string LoadStoryText(const CPath& path, int sourceFile, int line) {
    CFile file;
    if (const int code = file.OpenRead(path, true)) StoryLoadFault(sourceFile, line, code, path);
    return std::string(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
}

std::string StoryFolderOf(const CPath& path) { return path.GetDirectory() + "\\"; }

std::string ReplaceMarker(std::string text, const std::string& marker, const std::string& id) {
    size_t at = 0;
    while ((at = text.find(marker, at)) != std::string::npos) {
        text.replace(at, marker.size(), id);
        // Steps over the inserted id, so an id that contains the marker is not expanded again and
        // the loop ends.
        at += id.size();
    }
    return text;
}

bool HasSingleByteDot(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The byte after a lead byte is skipped untested; a lead byte at the very end has no
        // partner and is tested alone.
        if (IsSjisLeadByte(c) && i + 1 < text.size()) {
            ++i;
        } else if (c == '.') {
            return true;
        }
    }
    return false;
}

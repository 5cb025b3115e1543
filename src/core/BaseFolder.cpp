#include "core/BaseFolder.h"

#include "core/PathText.h"
#include "core/SjisString.h"

namespace {
std::string g_baseFolder;

// True when the text ends in a single-byte "\" (not the trail byte of a
// double-byte character such as 0x95 0x5C).
bool EndsWithSeparator(const std::string& text) {
    bool last = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(c) && i + 1 < text.size()) {
            ++i;
            last = false;
        } else {
            last = c == '\\';
        }
    }
    return last;
}
} // namespace

void SetBaseFolder(const std::string& folder) {
    g_baseFolder = folder;
    if (!g_baseFolder.empty() && !EndsWithSeparator(g_baseFolder)) g_baseFolder += '\\';
}

const std::string& GetBaseFolder() {
    if (g_baseFolder.empty()) SetBaseFolder(GetProgramFolder());
    return g_baseFolder;
}

/*
 * Builds the text of script declarations from strings, whole numbers and paths. ScriptStringArray
 * sends each item through ScriptQuote, so callers hand over raw text; quoting it beforehand would
 * escape it twice.
 */
#include "game/defs/ScriptPageText.h"

#include "core/CPath.h"
#include "core/SjisString.h"

std::string ScriptQuote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A trail byte can equal the backslash: 表 is 95 5C in CP932. Copying both bytes together
        // keeps 5C from being escaped; a lead byte at the very end has no partner and is copied
        // alone.
        if (IsSjisLeadByte(c) && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string ScriptStringArray(const char* name, const std::vector<std::string>& items) {
    if (items.empty()) return "string $" + std::string(name) + "[];\r\n";
    std::string text = "string $" + std::string(name) + "[] = {\r\n";
    for (size_t i = 0; i < items.size(); ++i) {
        text += "    " + ScriptQuote(items[i]) + (i + 1 < items.size() ? ",\r\n" : "\r\n");
    }
    return text + "};\r\n";
}

std::string ScriptIntArray(const char* name, const std::vector<int32_t>& items) {
    if (items.empty()) return "int $" + std::string(name) + "[];\r\n";
    std::string text = "int $" + std::string(name) + "[] = {";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + std::to_string(items[i]);
    return text + "};\r\n";
}

std::string ScriptPathText(const CPath& path) { return path.IsEmpty() ? std::string() : path.GetRelativeString(); }

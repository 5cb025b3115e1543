/*
 * Checks a script's bytes before it is run: whether the text is CP932, and whether the decors it
 * targets are created somewhere. The encoding check works on raw bytes and stops at the first
 * finding. The decor check cuts the text into tokens, gathers from the calls the names created,
 * the names targeted and the files mentioned, then follows those files to widen the set of created
 * names. Only the script's own targets are held against that set. Findings go to standard error,
 * and no state is kept between calls.
 */
#include "ScriptChecks.h"

#include "core/NearestNames.h"
#include "core/TextForm.h"
#include "platform/PlatformText.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

// The range starts at 0x40, so a newline is never taken for a second byte and FindNonCp932 can
// count lines while it skips pairs.
bool IsCp932Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Finds the first byte that no CP932 text holds; its line, or 0.
int FindNonCp932(const std::string& text, unsigned& badByte) {
    int line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') ++line;
        // ASCII and the half-width katakana 0xA1 to 0xDF stand alone, one byte a character.
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
        // A lead byte at the end of the text, or before a byte that cannot follow it, falls
        // through and is itself reported: 0x82 before a newline gives 0x82 on the line it ends.
        if (IsSjisLeadByte(c) && i + 1 < text.size() && IsCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
            ++i;
            continue;
        }
        badByte = c;
        return line;
    }
    return 0;
}

// For messages only; look-ups keep the script's name as it was passed in.
std::string Shown(const std::string& script) {
    std::string shown = script;
    for (char& c : shown) {
        if (c == '\\') c = '/';
    }
    return shown;
}

// The script's tokens as far as the decor check needs them: names, string
// constants and single symbols, comments left out.
struct CToken {
    enum EKind { kName, kString, kSymbol } kind;
    std::string text;
    // For a string, the line of its opening quote.
    int line;
};

// One pass over the bytes; each branch must move i forward, or the loop would not end.
std::vector<CToken> Tokenize(const std::string& text) {
    std::vector<CToken> tokens;
    int line = 1;
    // Digits count, so a number comes out as a kName token too, and 1.5 as three tokens: 1, the
    // symbol "." and 5.
    const auto isNameChar = [](unsigned char c) {
        return c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i += 2;
            // Bytes can be compared singly here, since the second byte of a CP932 pair is 0x40 or
            // more and so never looks like '*', '/' or a newline.
            while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            // In a comment that is never closed this steps past the end of the text, which the
            // outer loop's bound allows for.
            i += 2;
        } else if (c == '"') {
            std::string value;
            const int start = line;
            ++i;
            while (i < text.size() && text[i] != '"' && text[i] != '\n') {
                // Pairs are copied whole because a second byte may be 0x5C, the backslash: 表 is
                // 0x95 0x5C, and read bytewise it would escape the character after it, perhaps the
                // closing quote.
                if (IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
                    value += text.substr(i, 2);
                    i += 2;
                } else if (text[i] == '\\' && i + 1 < text.size()) {
                    // The escape keeps the character after the backslash as it is, so two
                    // backslashes give one.
                    value += text[i + 1];
                    i += 2;
                } else {
                    value += text[i++];
                }
            }
            ++i;
            tokens.push_back({CToken::kString, value, start});
        } else if (isNameChar(c)) {
            const size_t begin = i;
            while (i < text.size() && isNameChar(static_cast<unsigned char>(text[i]))) ++i;
            tokens.push_back({CToken::kName, text.substr(begin, i - begin), line});
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else {
            tokens.push_back({CToken::kSymbol, std::string(1, static_cast<char>(c)), line});
            ++i;
        }
    }
    return tokens;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Commands whose "to" names threads or sounds, not decors.
bool TargetsDecors(const std::string& command) {
    return !StartsWith(command, "Thread") && !StartsWith(command, "Sound") && command != "WaitThread";
}

struct CTarget {
    std::string name;
    int line;
};

// A constant key of a call at token i: NAME = "constant" followed by ","
// or ")".
bool ConstantAt(const std::vector<CToken>& tokens, size_t i, const char* key, std::string& value) {
    // The token after the string decides: name = "a" + n is no constant, as "+" follows. The value
    // is written only on success.
    if (i + 3 >= tokens.size() || tokens[i].kind != CToken::kName || tokens[i].text != key) return false;
    if (tokens[i + 1].text != "=" || tokens[i + 2].kind != CToken::kString) return false;
    const std::string& next = tokens[i + 3].text;
    if (next != "," && next != ")") return false;
    value = tokens[i + 2].text;
    return true;
}

// What one file creates and targets, and the files it names.
struct CFileDecors {
    std::set<std::string> created;
    std::vector<CTarget> targets;
    std::vector<std::string> named; // as written: "\\" or "/" between folders
    // Set when a Create's name is not a plain constant; the created set is then incomplete.
    bool computedNames = false;
};

CFileDecors ScanDecors(const std::string& text) {
    const std::vector<CToken> tokens = Tokenize(text);
    CFileDecors found;
    // Every name before a "(" is taken as a call, nested ones included, so an inner call is
    // scanned again in its own right when i reaches it.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        // #include "File" and far_call "File", @Method().
        if (tokens[i].kind == CToken::kName && (tokens[i].text == "include" || tokens[i].text == "far_call") &&
            tokens[i + 1].kind == CToken::kString) {
            found.named.push_back(tokens[i + 1].text);
            continue;
        }
        if (tokens[i].kind != CToken::kName || tokens[i + 1].text != "(") continue;
        const std::string& command = tokens[i].text;
        const bool create = StartsWith(command, "Create");
        int depth = 0;
        for (size_t j = i + 1; j < tokens.size(); ++j) {
            if (tokens[j].kind == CToken::kSymbol && tokens[j].text == "(") ++depth;
            if (tokens[j].kind == CToken::kSymbol && tokens[j].text == ")" && --depth == 0) break;
            // Only the call's own arguments count: deeper brackets belong to inner calls, and a
            // name after "." is a member, not a key.
            if (depth != 1 || tokens[j - 1].text == ".") continue;
            std::string value;
            if (ConstantAt(tokens, j, "script", value)) {
                found.named.push_back(value);
            } else if (create && tokens[j].kind == CToken::kName && tokens[j].text == "name") {
                if (ConstantAt(tokens, j, "name", value)) found.created.insert(value);
                else found.computedNames = true;
            } else if (!create && TargetsDecors(command) && ConstantAt(tokens, j, "to", value)) {
                size_t begin = 0;
                // "bg,face" gives "bg" (0 to 2) and "face" (3 to 7), then begin is 8 and the loop
                // ends. An empty string or a trailing comma adds an empty name, which
                // CheckDecorTargets passes over.
                while (begin <= value.size()) {
                    size_t end = value.find(',', begin);
                    if (end == std::string::npos) end = value.size();
                    found.targets.push_back({value.substr(begin, end - begin), tokens[j].line});
                    begin = end + 1;
                }
            }
        }
    }
    return found;
}

// The text of a file a script names: from the data folder, else beside the
// script. False when neither holds it.
bool ReadNamedFile(const std::string& folder, const std::string& scriptFolder, std::string name, std::string& text) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    // The data folder wins when both hold a file of that name.
    for (const std::string& base : {folder, scriptFolder}) {
        std::ifstream in(base + "/" + name, std::ios::binary);
        if (!in) continue;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    return false;
}

// "a/b.txt" gives "a"; a bare file name gives an empty string.
std::string FolderOfName(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

} // namespace

bool CheckScriptEncoding(const std::string& text, const std::string& script) {
    if (StartsWith(text, "\xEF\xBB\xBF")) {
        std::fprintf(stderr,
                     "%s line 1 begins with a UTF-8 byte order mark: scripts are CP932 (Shift-JIS) text; "
                     "save the file as CP932 without a mark\n",
                     Shown(script).c_str());
        return false;
    }
    int line = 0;
    // Must come before the byte check, which UTF-8 can pass: ああ is E3 81 82 E3 81 82, and also
    // reads as the CP932 pairs E3 81, 82 E3 and 81 82.
    if (IsUtf8Text(text, line)) {
        std::fprintf(stderr,
                     "%s line %d holds UTF-8 text: scripts are CP932 (Shift-JIS); the game would show other "
                     "characters. Save the file as CP932\n",
                     Shown(script).c_str(), line);
        return false;
    }
    unsigned badByte = 0;
    if ((line = FindNonCp932(text, badByte)) != 0) {
        std::fprintf(stderr, "%s line %d holds the byte 0x%02X, which is not CP932 (Shift-JIS) text\n",
                     Shown(script).c_str(), line, badByte);
        return false;
    }
    return true;
}

int CheckDecorTargets(const std::string& text, const std::string& script, const std::string& folder) {
    const CFileDecors own = ScanDecors(text);
    std::set<std::string> created = own.created;
    bool computedNames = own.computedNames;
    // The files it names, and the files they name, each read once; a bound
    // keeps a hostile chain of names short.
    std::set<std::string> visited{script};
    std::vector<std::pair<std::string, std::string>> pending; // the name, the folder of the file naming it
    for (const std::string& name : own.named) pending.emplace_back(name, FolderOfName(script));
    // The set counts the script itself and names that cannot be read, so at most 63 further names
    // are tried.
    while (!pending.empty() && visited.size() < 64) {
        // Copied, not referenced: pop_back destroys the entry.
        const auto [name, from] = pending.back();
        pending.pop_back();
        // Marked before it is read, so files that include each other do not loop.
        if (!visited.insert(name).second) continue;
        std::string other;
        if (!ReadNamedFile(folder, folder + "/" + from, name, other)) continue;
        const CFileDecors found = ScanDecors(other);
        created.insert(found.created.begin(), found.created.end());
        computedNames = computedNames || found.computedNames;
        for (const std::string& next : found.named) pending.emplace_back(next, FolderOfName(name));
    }
    // With a computed name any target might exist, and with nothing created there is nothing to
    // compare against; either way no warning is given.
    if (computedNames || created.empty()) return 0;
    const std::vector<std::string> names(created.begin(), created.end());
    int warnings = 0;
    for (const CTarget& target : own.targets) {
        const std::string& name = target.name;
        // Names holding '*' or '.' are not looked up, as the set holds only literal created names.
        if (name.empty() || name.find('*') != std::string::npos || name.find('.') != std::string::npos) continue;
        if (created.count(name)) continue;
        std::string nearest;
        for (const std::string& near : FindNearestNames(name, names)) nearest += (nearest.empty() ? "" : ", ") + near;
        std::fprintf(stderr, "[warning] %s line %d: no Create makes the decor \"%s\"%s\n", Shown(script).c_str(),
                     target.line, Cp932ToUtf8(name).c_str(),
                     nearest.empty() ? "" : (" (nearest: " + Cp932ToUtf8(nearest) + ")").c_str());
        ++warnings;
    }
    return warnings;
}

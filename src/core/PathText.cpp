/*
 * Rewrites and compares Shift-JIS path texts by walking them character by character, and finds the
 * program's own location once. Most entry points first turn "/" into "\", then FindRootPrefix
 * measures the root and SplitComponents cuts up the rest, on which ".." is worked out.
 * MakeFullPath supplies the base folder for texts that lack a drive or a root, and the relative
 * and drive functions build on it. The program path is the one value kept between calls.
 */
#include "core/PathText.h"

#include "core/BaseFolder.h"
#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "core/CException.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A lead byte that ends the text counts as one byte, so a scan still advances and stops exactly at
// the end.
size_t CharLength(const std::string& text, size_t i) {
    return IsSjisLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// Position of the last "\" or "/" that is a character of its own, or npos.
size_t FindLastSeparator(const std::string& text) {
    // The scan runs forward and keeps the latest hit, because from the end a trail byte 0x5C could
    // not be told from a separator.
    size_t found = std::string::npos;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (IsSeparator(text[i])) found = i;
    }
    return found;
}

bool EndsWithBackslash(const std::string& text) {
    bool last = false;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) last = text[i] == '\\';
    return last;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The root prefix of a "\" text: its length and the number of components
// ".." may not remove (server and share of a network path).
struct CRootPrefix {
    // 0, or the failure code NormalizePath and CountPathDepth hand on: 2 or 3.
    int code = 0;
    // The root's closing "\" is included: 3 for "C:\a", 1 for "\a", 0 for a relative text.
    size_t length = 0;
    size_t floor = 0;
};

// Expects "/" to be turned into "\" already. The doubled "\" must be tested before the single one,
// which would match a network path too.
CRootPrefix FindRootPrefix(const std::string& text) {
    CRootPrefix root;
    if (text.compare(0, 2, "\\\\") == 0) {
        root.length = 2;
        root.floor = 2;
        return root;
    }
    if (!text.empty() && text[0] == '\\') {
        root.length = 1;
        return root;
    }
    const int colon = SjisFindChar(text, ':');
    if (colon == kSjisNotFound) return root;
    const size_t c = static_cast<size_t>(colon);
    // The length is set just when "\" follows the ":"; "C:" gives code 2 and "C:x" code 3.
    if (c + 1 >= text.size()) root.code = 2;
    else if (text[c + 1] != '\\') root.code = 3;
    else root.length = c + 2;
    return root;
}

// Splits `text` from `start` at "\" into its non-empty components.
std::vector<std::string> SplitComponents(const std::string& text, size_t start) {
    std::vector<std::string> components;
    std::string current;
    for (size_t i = start; i < text.size();) {
        const size_t length = CharLength(text, i);
        if (length == 1 && text[i] == '\\') {
            // Empty pieces are dropped, so "a\\b" yields "a" and "b" like "a\b".
            if (!current.empty()) components.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before the next
            // component is gathered.
            current.clear();
        } else {
            current.append(text, i, length);
        }
        i += length;
    }
    if (!current.empty()) components.push_back(std::move(current));
    return components;
}

} // namespace

// Steps from separator to separator without building anything. A `start` at the end of the text
// answers true, so a bare root counts as plain.
bool IsPlainPathTail(const std::string& text, size_t start) {
    for (size_t at = start; at < text.size();) {
        // With no further separator, find gives npos and the minimum makes the component end with
        // the text.
        const size_t end = std::min(text.find('\\', at), text.size());
        const size_t length = end - at;
        if (length == 0) return false;
        // The length decides along with the dots: ".x" and "..x" are ordinary names and pass.
        if (text[at] == '.' && (length == 1 || (length == 2 && text[at + 1] == '.'))) return false;
        // A separator closing the text is kept as it is.
        if (end + 1 >= text.size()) return true;
        at = end + 1;
    }
    return true;
}

void SlashToBackslash(std::string& text) {
    // "/" (0x2F) is never a trail byte, so a plain byte scan is safe.
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
}

// Unlike the other direction this must step by characters, since 0x5C can be the second byte of a
// double-byte character.
void BackslashToSlash(std::string& text) {
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (text[i] == '\\') text[i] = '/';
    }
}

std::string ShownPath(const std::string& text) {
    // A network path ("\\server") has no native form here.
    if (text.empty() || text[0] != '\\' || text.compare(0, 2, "\\\\") == 0) return text;
    // Without a line break `end` is npos, and substr then takes the whole text as the path.
    const size_t end = text.find('\n');
    std::string path = text.substr(0, end);
    BackslashToSlash(path);
    return end == std::string::npos ? path : path + text.substr(end);
}

std::string MakeFullPath(const std::string& text) {
    std::string path = text;
    SlashToBackslash(path);
    if (path.empty()) return path;
    if (path.compare(0, 2, "\\\\") == 0) return path;
    // With the base folder on C:, "\x" becomes "C:\x"; when the base has no ":" the text is
    // returned without a drive.
    if (path[0] == '\\') {
        // The base folder is already full: its drive is the text up to its ":".
        const std::string& base = GetBaseFolder();
        const int colon = SjisFindChar(base, ':');
        if (colon == kSjisNotFound) return path;
        return base.substr(0, static_cast<size_t>(colon) + 1) + path;
    }
    const int colon = SjisFindChar(path, ':');
    if (colon != kSjisNotFound) {
        const size_t c = static_cast<size_t>(colon);
        if (c + 1 == path.size()) path += '\\';
        else if (path[c + 1] != '\\') path.insert(c + 1, 1, '\\');
        return path;
    }
    // No separator is put in between, so the base folder's text has to end with its own "\".
    return GetBaseFolder() + path;
}

int NormalizePath(const std::string& text, std::string& result) {
    result.clear();
    std::string path = text;
    SlashToBackslash(path);
    if (path.empty()) return 1;
    // Noted now because SplitComponents drops a closing "\"; it is put back at the end.
    const bool trailing = EndsWithBackslash(path);
    const CRootPrefix root = FindRootPrefix(path);
    if (root.code != 0) return root.code;
    // Most names are normal already: no need to take them apart.
    if (IsPlainPathTail(path, root.length)) {
        result = std::move(path);
        return 0;
    }

    // `kept` works as a stack of names, which ".." pops. "C:\a\..\b" pushes a, pops it and pushes
    // b, giving "C:\b".
    std::vector<std::string> kept;
    for (std::string& component : SplitComponents(path, root.length)) {
        if (component == ".") continue;
        if (component == "..") {
            // A ".." already kept cannot be cancelled by another one, so "a\..\..\b" becomes
            // "..\b". With a root, a ".." that finds nothing to remove is dropped: "C:\..\a"
            // becomes "C:\a".
            if (kept.size() > root.floor && kept.back() != "..") kept.pop_back();
            else if (root.length == 0) kept.push_back(std::move(component));
            continue;
        }
        kept.push_back(std::move(component));
    }
    result = path.substr(0, root.length) + JoinStrings(kept, "\\");
    // A result that is just the root, such as "C:\", ends with "\" already and must not get a
    // second one.
    if (trailing && !EndsWithBackslash(result)) result += '\\';
    return 0;
}

std::string ResolvePath(const std::string& folder, const std::string& text) {
    std::string path = text;
    SlashToBackslash(path);
    if (folder.empty()) return path;
    // An empty name stays empty instead of turning into the folder itself.
    if (path.empty()) return path;
    // A ":" anywhere marks the text as absolute. Such texts return with "/" turned into "\" but
    // with their "." and ".." left in place.
    if (path.compare(0, 2, "\\\\") == 0 || SjisFindChar(path, ':') != kSjisNotFound ||
        text[0] == '\\') {
        return path;
    }
    std::string joined = folder;
    if (!EndsWithBackslash(joined)) joined += '\\';
    joined += path;
    std::string result;
    (void)NormalizePath(joined, result); // empty on failure
    return result;
}

// Walks both texts while they agree, then climbs once for each "\" left in `base`. From "C:\a\b\"
// to "C:\a\c\d" they part after "C:\a\"; one "\" is left in the base, so the result is "..\c\d".
// The last folder of `base` counts just when "\" follows it.
std::string MakeRelativePath(const std::string& base, const std::string& text) {
    const std::string full = MakeFullPath(text);
    const size_t limit = std::min(base.size(), full.size());
    size_t i = 0;
    int commonSeparators = 0;
    size_t lastSeparator = std::string::npos;
    while (i < limit) {
        const size_t length = CharLength(base, i);
        if (length == 2) {
            // Both bytes must match exactly and lie inside `full`; case folding would confuse
            // trail bytes in the letter range.
            if (i + 1 >= full.size() || base.compare(i, 2, full, i, 2) != 0) break;
        } else {
            if (LowerAscii(base[i]) != LowerAscii(full[i])) break;
            if (base[i] == '\\') {
                ++commonSeparators;
                // The result is cut here, not where the texts part, so a half-equal name such as
                // "abc" and "abd" is given whole.
                lastSeparator = i;
            }
        }
        i += length;
    }
    if (lastSeparator == std::string::npos) return full;
    if (base.compare(0, 2, "\\\\") == 0 && lastSeparator >= 2 && commonSeparators < 4) return full;
    std::string result;
    for (size_t k = i; k < base.size(); k += CharLength(base, k)) {
        if (base[k] == '\\') result += "..\\";
    }
    return result + full.substr(lastSeparator + 1);
}

// A text without a separator comes back whole, here and in GetFileNamePart alike. The separator
// itself is dropped, so "C:\a" gives "C:".
std::string GetDirectoryPart(const std::string& text) {
    const size_t separator = FindLastSeparator(text);
    return separator == std::string::npos ? text : text.substr(0, separator);
}

std::string GetFileNamePart(const std::string& text) {
    const size_t separator = FindLastSeparator(text);
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

// The text is completed first, so a relative one reports the base folder's drive.
std::string GetDrivePart(const std::string& text) {
    if (text.empty()) return std::string();
    const std::string full = MakeFullPath(text);
    const int colon = SjisFindChar(full, ':');
    return colon == kSjisNotFound ? std::string() : full.substr(0, static_cast<size_t>(colon) + 1);
}

// The folders are cut off first, so the dot in "a.b\c" does not count and the result is empty.
std::string GetExtension(const std::string& text) {
    const std::string name = GetFileNamePart(text);
    const int dot = SjisFindLastChar(name, '.');
    if (dot == kSjisNotFound) return std::string();
    return SjisToLowerCopy(name.substr(static_cast<size_t>(dot) + 1));
}

std::string RemoveExtension(const std::string& text) {
    const int dot = SjisFindLastChar(text, '.');
    return dot == kSjisNotFound ? text : text.substr(0, static_cast<size_t>(dot));
}

// RemoveExtension looks at the whole text, so the folders have to go before it is called.
std::string GetFileTitlePart(const std::string& text) {
    return RemoveExtension(GetFileNamePart(text));
}

int CountPathDepth(const std::string& text, int& depth) {
    depth = 0;
    std::string path = text;
    SlashToBackslash(path);
    if (path.empty()) return 1;
    const CRootPrefix root = FindRootPrefix(path);
    if (root.code != 0) return root.code;
    int components = 0;
    for (const std::string& component : SplitComponents(path, root.length)) {
        if (component == ".") continue;
        if (component == "..") {
            // At the floor there is nothing left to remove. Unlike NormalizePath, which drops or
            // keeps such a "..", this reports it, for relative texts as well.
            if (components <= static_cast<int>(root.floor)) return 4;
            --components;
            continue;
        }
        ++components;
    }
    // Server and share are no depth: "\\srv\share\a" has 3 components and depth 1, while "\\srv"
    // gives -1 and so code 5.
    depth = components - static_cast<int>(root.floor);
    return depth < 0 ? 5 : 0;
}

const std::string& GetProgramFilePath() {
    // The static is filled by the first call that succeeds. If the lambda throws, it stays unset
    // and the next call runs the search again.
    static const std::string path = [] {
        std::string executable = GetExecutablePath();
        if (executable.empty()) {
            ThrowFatalError(10161, 278, static_cast<uint32_t>(errno), "FileI/O Error",
                            "ファイル処理中に不正な処理を行いました");
        }
        std::string native = Cp932ToUtf8(executable);
        BackslashToSlash(native); // UTF-8 has no trail byte 0x5C
        if (StatNative(native).kind != NativeEntryKind::kFile) {
            // The running program's file is gone (moved or deleted while
            // running). There is no way to ask for it here, so the question
            // counts as unanswered and the run ends.
            ShowPlatformMessageBox(
                "エラー",
                "プログラムファイルの位置の取得に失敗しました。\n\nプログラムは下記の位置に現在実行中の"
                "プログラムファイルがあると\n認識しましたが、該当するプログラムファイルは存在しません。\n\n" +
                    executable +
                    "\n\nお手数ですが現在実行中のプログラムファイルを指定してください。\n\n"
                    "問題が解決しない場合は、サポートまでご連絡ください。\n",
                MessageBoxStyle::kOkError);
            InvalidateMainWindow();
            ShowPlatformMessageBox("エラー",
                                   "プログラムファイルの位置が指定されていません。\n"
                                   "処理の続行が不可能なため強制終了します。",
                                   MessageBoxStyle::kOkError);
            throw CException_Abort();
        }
        return executable;
    }();
    return path;
}

// GetDirectoryPart drops the last separator, so it is added again.
std::string GetProgramFolder() { return GetDirectoryPart(GetProgramFilePath()) + "\\"; }

bool FullPathContains(const std::string& outer, const std::string& inner) {
    // Besides refusing an empty `outer`, this keeps each index into `inner` below within its
    // length.
    if (outer.empty() || outer.size() > inner.size()) return false;
    for (size_t i = 0; i < outer.size();) {
        const size_t length = CharLength(outer, i);
        if (length == 2) {
            if (outer.compare(i, 2, inner, i, 2) != 0) return false;
        } else if (LowerAscii(outer[i]) != LowerAscii(inner[i])) {
            return false;
        }
        i += length;
    }
    // The match has to end at a component boundary: "C:\ab" contains "C:\ab\x" but not "C:\abc".
    // Equal sizes are tested before the byte after the prefix is read.
    return EndsWithBackslash(outer) || outer.size() == inner.size() || inner[outer.size()] == '\\';
}

#include "core/ErrorCause.h"

#include "core/ArchiveReader.h"
#include "core/BaseFolder.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_cause;
CScriptPosition g_kept;
ScriptPositionProvider g_compilePosition = nullptr;
ScriptPositionProvider g_runPosition = nullptr;
FILE* g_log = nullptr;
int g_warnings = 0;

// Boxes that report a fault; the others (the question before closing, the
// version box) carry no cause. Of the warnings only the "... Error" ones do.
bool IsFaultBox(const CMessageBoxRequest& request) {
    switch (request.style) {
    case MessageBoxStyle::kYesNoError:
    case MessageBoxStyle::kOkError:
    case MessageBoxStyle::kOkStop: return true;
    case MessageBoxStyle::kYesNoWarning:
    case MessageBoxStyle::kOkWarning: return request.caption.find("Error") != std::string::npos;
    default: return false;
    }
}

void WriteLocked(const std::string& utf8, bool toStderr) {
    if (toStderr) {
        std::fprintf(stderr, "%s\n", utf8.c_str());
        std::fflush(stderr);
    }
    if (g_log) {
        std::fprintf(g_log, "%s\n", utf8.c_str());
        std::fflush(g_log);
    }
}

// The position the providers know now, or the one kept from an unwound
// statement.
CScriptPosition CurrentPosition() {
    CScriptPosition position;
    if (g_compilePosition && g_compilePosition(position) && !position.file.empty()) return position;
    position = CScriptPosition();
    if (g_runPosition && g_runPosition(position) && !position.file.empty()) return position;
    return g_kept;
}

// "Code: X" of a box text, up to its line end.
std::string FindCode(const std::string& text) {
    const size_t at = text.find("Code: ");
    if (at == std::string::npos) return std::string();
    const size_t begin = at + 6;
    const size_t end = text.find('\n', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

void OnBox(const CMessageBoxRequest& request) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (IsFaultBox(request)) {
        const std::string line = "[cause] " + Cp932ToUtf8(FormatCauseLine(request.caption, request.text));
        WriteLocked(line, true);
        g_cause.clear();
        g_kept = CScriptPosition();
    }
    // The box itself reaches standard error from the platform layer.
    if (g_log) {
        WriteLocked("[message box] " + Cp932ToUtf8(request.caption), false);
        WriteLocked(Cp932ToUtf8(request.text), false);
    }
}

} // namespace

void SetErrorCause(const std::string& cause) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cause = cause;
}

const std::string& GetErrorCause() { return g_cause; }

void SetCompilePositionProvider(ScriptPositionProvider provider) { g_compilePosition = provider; }
void SetRunPositionProvider(ScriptPositionProvider provider) { g_runPosition = provider; }

void KeepFaultPosition(const CScriptPosition& position) {
    if (position.file.empty()) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_kept.file.empty()) g_kept = position;
}

std::string DescribePosition(const CScriptPosition& position) {
    std::string file = position.file;
    const std::string& base = GetBaseFolder();
    if (!base.empty() && file.size() > base.size() && file.compare(0, base.size(), base) == 0)
        file.erase(0, base.size());
    for (char& c : file) {
        if (c == '\\') c = '/';
    }
    if (position.line > 0) file += " line " + std::to_string(position.line);
    return file;
}

std::string FormatCauseLine(const std::string& caption, const std::string& text) {
    std::string line;
    const CScriptPosition position = CurrentPosition();
    if (!position.file.empty()) line = DescribePosition(position) + ": ";
    std::string cause = g_cause;
    if (cause.empty()) {
        // No one said more than the box: its caption and first line.
        cause = caption + ": " + text.substr(0, text.find('\n'));
    }
    // One line: a cause of several lines (an expression, then what was
    // wrong with it) is joined.
    for (size_t at = cause.find('\n'); at != std::string::npos; at = cause.find('\n', at)) cause.replace(at, 1, ": ");
    line += cause;
    const std::string code = FindCode(text);
    if (!code.empty()) line += " [code " + code + "]";
    return line;
}

std::string DescribeUnreadableFile(const std::string& kind, const CPath& path) {
    const std::string name = DescribePosition({path.GetFullString(), 0});
    if (!ExistsInArchive(path) && !PathExists(path)) {
        return "the " + kind + " " + name + " is missing: it is neither in the archive " +
               DescribePosition({GetArchivePath(path), 0}) + " nor a file of its own";
    }
    return "the " + kind + " " + name + " is there but cannot be read as a " + kind + " (damaged or another format)";
}

void WriteAuthorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    WriteLocked(Cp932ToUtf8(line), true);
}

void WarnAuthor(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_warnings;
    const CScriptPosition position = CurrentPosition();
    std::string line = "[warning] ";
    if (!position.file.empty()) line += DescribePosition(position) + ": ";
    WriteLocked(Cp932ToUtf8(line + text), true);
}

int GetAuthorWarningCount() { return g_warnings; }

bool OpenAuthorLog(const std::string& nativePath) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_log) return true;
    // The log lies in the user-data folder and is as private as the rest.
    g_log = OpenNativeStdio(nativePath, "a", NativeAccess::kPrivate);
    return g_log != nullptr;
}

void InstallErrorCauseReporting() { (void)SetMessageBoxListener(&OnBox); }

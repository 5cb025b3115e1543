/*
 * Builds the error box texts, shows them and decides whether the program goes on. Texts with an
 * error code are put together by FormatBoxText and FormatErrorCode. The fatal routines call
 * InvalidateMainWindow, show their box and throw CException_Abort; the load and endless-loop
 * questions abort in the same way only when the answer is not Yes, while a Yes sets a flag that
 * silences later ones. Two optional hooks supply the program identifier and the repaint request.
 */
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"

#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/PathText.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformProcess.h"

#include <cstdio>
#include <cstring>

bool IsAborting = false;
bool IsSaveErrorQuiet = false;
bool IsLoadErrorQuiet = false;
bool IsInfiniteLoopErrorQuiet = false;

namespace {

// Box texts are bounded like the fixed text buffer they were designed
// around; a longer text is cut at its end.
constexpr size_t kBoxTextLimit = 32768 - 1;

std::string (*g_programIdentifier)() = nullptr;
void (*g_invalidateHook)() = nullptr;

// Shown as a second box after a question was declined; the fatal texts carry this sentence
// themselves and need no second box.
constexpr const char* kForcedExit = "処理の続行が不可能なためプログラムを強制終了します。";

// Substitutes each "%s" of `format` by the next argument; no other directive
// appears in the box texts.
std::string FormatBoxText(const char* format, std::initializer_list<std::string> args) {
    // Arguments are appended without being scanned again, so a "%s" inside a file name stays as
    // written. A directive with no argument left becomes empty, and surplus arguments are dropped.
    std::string out;
    auto arg = args.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (arg != args.end()) out += *arg++;
            ++p;
        } else {
            out += *p;
        }
    }
    // The limit counts bytes, not characters.
    if (out.size() > kBoxTextLimit) out.resize(kBoxTextLimit);
    return out;
}

} // namespace

void SetProgramIdentifierProvider(std::string (*provider)()) { g_programIdentifier = provider; }

void SetInvalidateMainWindowHook(void (*hook)()) { g_invalidateHook = hook; }

void InvalidateMainWindow() {
    // The flag is set before the hook runs, so a repaint started by the hook already sees it.
    IsAborting = true;
    if (g_invalidateHook) g_invalidateHook();
}

std::string FormatErrorCode(int sourceFile, int line, uint32_t errorNumber) {
    const std::string program = g_programIdentifier ? g_programIdentifier() : std::string("?");
    char numbers[64];
    // With no provider set, 20639, 169 and 0 give "?-20639-169 [00000000]". The longest possible
    // result is 35 characters, so the buffer cannot overflow.
    std::snprintf(numbers, sizeof(numbers), "-%d-%d [%08X]", sourceFile, line, errorNumber);
    return program + numbers;
}

void ThrowFatalError(int sourceFile, int line, uint32_t errorNumber, const std::string& caption,
                     const std::string& message) {
    // Must come before the box: IsAborting has to be set while the box is waiting for its answer.
    InvalidateMainWindow();
    const std::string text = FormatBoxText(
        "%s\n以下のエラーコードをサポートまでご連絡ください。\n\nCode: %s\n\n"
        "処理の続行が不可能なためプログラムを強制終了します。\n\n"
        "構成ファイルの一部が破損している可能性があります。\nファイル診断ツールを実行しますか？",
        {message, FormatErrorCode(sourceFile, line, errorNumber)});
    if (ShowPlatformMessageBox(caption, text, MessageBoxStyle::kYesNoError) == kAnswerYes) {
        // A missing or unstartable tool is ignored: the abort goes on.
        (void)RunProgram(CPath("ファイル診断ツール.exe").GetFullString(), false);
    }
    // Reached whatever the answer was; the tool is started without waiting for it to end.
    throw CException_Abort();
}

void ShowSaveError(int sourceFile, int line, uint32_t errorNumber, const std::string& fullPath) {
    // Tested before the text is built, so a silenced error costs nothing. Neither answer aborts
    // here; Yes only turns off later save boxes.
    if (IsSaveErrorQuiet) return;
    const std::string text = FormatBoxText(
        "ファイルの保存または操作に失敗しました。\n%s\n\n"
        "問題が解決しない場合は以下のエラーコードをサポートまでご報告ください。\n\nCode: %s\n\n"
        "この種類のエラーを一時的に次回以降報告しないようにしますか？",
        {ShownPath(fullPath), FormatErrorCode(sourceFile, line, errorNumber)});
    if (ShowPlatformMessageBox("Save Error", text, MessageBoxStyle::kYesNoError) == kAnswerYes) {
        IsSaveErrorQuiet = true;
    }
}

// Has no quiet flag, so each call shows its box, and the caller carries on afterwards.
void ShowDataError(int sourceFile, int line, uint32_t errorNumber, const std::string& fullPath) {
    const std::string text = FormatBoxText(
        "データファイルの読み込みに失敗しました。\n"
        "下記のデータファイルが破損しているか、バージョンが異なる可能性があります。\n\n%s\n\n"
        "ファイル名と以下のエラーコードをサポートまでご報告ください。\n\nCode: %s\n\n",
        {ShownPath(fullPath), FormatErrorCode(sourceFile, line, errorNumber)});
    ShowPlatformMessageBox("Data Error", text, MessageBoxStyle::kOkError);
}

namespace {
// A file of the data folder is named by its path below the folder, with
// "/": a tool that plays from a temporary copy of the folder then names the
// author's own file. Other paths are shown whole.
std::string ShownLoadPath(const std::string& text) {
    const std::string& base = GetBaseFolder();
    // A text no longer than the base is shown whole, since cutting the base off would leave no
    // name.
    if (base.empty() || text.size() <= base.size() || text.compare(0, base.size(), base) != 0) return ShownPath(text);
    const size_t end = text.find('\n');
    // Only the first line is treated as a path; whatever follows the line break is put back
    // unchanged. With a base of "C:\Game\", the text "C:\Game\Image\A.png" becomes "Image/A.png".
    std::string path = text.substr(base.size(), end == std::string::npos ? std::string::npos : end - base.size());
    BackslashToSlash(path);
    return end == std::string::npos ? path : path + text.substr(end);
}

// What the load-error boxes say before their own ending: the first line,
// then the causes.
const std::string kLoadErrorFirstLine = "ファイルを開けません。";
// Has to stay below kLoadErrorFirstLine, because these strings are initialised in the order they
// are defined. Its only "%s" is the error code, which ShowLoadErrorStatement relies on when it
// passes a single argument.
const std::string kLoadErrorCauses =
    kLoadErrorFirstLine + "\n\n次のような原因が考えられます。\n"
    "・構成ファイルの一部が存在しないか、または壊れている\n"
    "・ハードウェア(ハードディスクやメモリ)に異常がある\n"
    "・特殊な常駐プログラムが実行されている\n"
    "・フォルダ名に特殊な文字が使用されている\n\n"
    "付属のファイル診断ツールを使用して構成ファイルの診断を行ってください。\n"
    "構成ファイルに破損が見つかった場合は、お手数ですがゲームの再インストールをお願い致します。\n"
    "問題が解決しない場合は以下のエラーコードをサポートまでご報告ください。\n\nCode: %s\n\n";
} // namespace

void ShowLoadErrorStatement(int sourceFile, int line, uint32_t errorNumber) {
    const std::string text = FormatBoxText(kLoadErrorCauses.c_str(), {FormatErrorCode(sourceFile, line, errorNumber)});
    ShowPlatformMessageBox("Load Error", text, MessageBoxStyle::kOkError);
}

void ReportLoadError(int sourceFile, int line, uint32_t errorNumber) {
    ReportLoadError(sourceFile, line, errorNumber, std::string());
}

void ReportLoadError(int sourceFile, int line, uint32_t errorNumber, const std::string& file) {
    // This flag silences the question only; ThrowLoadError does not look at it and still ends the
    // run.
    if (IsLoadErrorQuiet) return;
    // The file, when named, stands under the first line, as in the fatal box.
    std::string format = kLoadErrorCauses;
    // The new "%s" lands right behind the first line and ahead of the one for the code, so the
    // file must be the first argument below. The line break travels with the argument, so an
    // unnamed file leaves no blank line.
    format.insert(kLoadErrorFirstLine.size(), "%s");
    format += "この種類のエラーを一時的に次回以降報告しないようにして処理を続行しますか？\n"
              "続行した場合、予期しないエラーが発生する可能性があります。";
    const std::string text = FormatBoxText(
        format.c_str(),
        {file.empty() ? std::string() : "\n" + ShownLoadPath(file), FormatErrorCode(sourceFile, line, errorNumber)});
    if (ShowPlatformMessageBox("Load Error", text, MessageBoxStyle::kYesNoError) == kAnswerYes) {
        IsLoadErrorQuiet = true;
        return;
    }
    // Declining follows the fatal order: flag and repaint, closing box, throw.
    InvalidateMainWindow();
    ShowPlatformMessageBox("Load Error", kForcedExit, MessageBoxStyle::kOkError);
    throw CException_Abort();
}

void ThrowLoadError(int sourceFile, int line, uint32_t errorNumber) {
    ThrowLoadError(sourceFile, line, errorNumber, std::string());
}

void ThrowLoadError(int sourceFile, int line, uint32_t errorNumber, const std::string& path) {
    InvalidateMainWindow();
    // Spelled out instead of reusing kLoadErrorCauses, as the wording differs slightly: the first
    // line has no full stop, and the text ends with the forced-exit sentence.
    const std::string text = FormatBoxText(
        "ファイルを開けません%s\n\n次のような原因が考えられます。\n"
        "・構成ファイルの一部が存在しないか、または壊れている\n"
        "・ハードウェア(ハードディスクやメモリ)に異常がある\n"
        "・特殊な常駐プログラムが実行されている\n"
        "・フォルダ名に特殊な文字が使用されている\n\n"
        "付属のファイル診断ツールを使用して構成ファイルの診断を行ってください。\n"
        "構成ファイルに欠損が見つかった場合は、お手数ですがゲームの再インストールをお願い致します。\n"
        "問題が解決しない場合は以下のエラーコードをサポートまでご報告ください。\n\nCode: %s\n\n"
        "処理の続行が不可能なためプログラムを強制終了します。",
        {path.empty() ? std::string() : "\n" + ShownLoadPath(path), FormatErrorCode(sourceFile, line, errorNumber)});
    ShowPlatformMessageBox("Load Error", text, MessageBoxStyle::kOkError);
    throw CException_Abort();
}

void ShowInfiniteLoopError(int sourceFile, int line, uint32_t errorNumber) {
    if (IsInfiniteLoopErrorQuiet) return;
    const std::string text = FormatBoxText(
        "処理が無限ループに陥った可能性があります。\n\n"
        "コンピュータに高い負荷が生じた場合にもこのエラーが表示されることがあります。\n"
        "問題が解決しない場合は以下のエラーコードをサポートまでご報告ください。\n\nCode: %s\n\n"
        "この種類のエラーを一時的に次回以降報告しないようにして処理を続行しますか？\n"
        "続行した場合、フリーズまたは予期しないエラーが発生する可能性があります。",
        {FormatErrorCode(sourceFile, line, errorNumber)});
    // This is a warning style, and the listener in ErrorCause.cpp counts warnings as faults only
    // when the caption contains "Error". Renaming the caption could lose the cause line.
    if (ShowPlatformMessageBox("InfiniteLoop Error", text, MessageBoxStyle::kYesNoWarning) ==
        kAnswerYes) {
        IsInfiniteLoopErrorQuiet = true;
        return;
    }
    InvalidateMainWindow();
    ShowPlatformMessageBox("InfiniteLoop Error", kForcedExit, MessageBoxStyle::kOkError);
    throw CException_Abort();
}

std::string FormatSystemMessage(uint32_t errorNumber) {
    // The text is copied into a string at once, because strerror may reuse its buffer on a later
    // call.
    return std::strerror(static_cast<int>(errorNumber));
}

int RunProgram(const std::string& commandLine, bool wait) {
    // The command line names the program only; it is never given to a shell.
    if (commandLine.empty() || commandLine.size() > 511) return 1;
    // The result tells only whether the program started, not how it ended, even when wait is true.
    return StartProgram(commandLine, wait) ? 0 : 1;
}

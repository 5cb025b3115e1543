#include "app/ProgramEntry.h"

#include "app/CGameApplication.h"
#include "app/CMutex.h"
#include "engine/CProductInfo.h"
#include "core/BaseFolder.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindow.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>

namespace {

// The folder relative names are resolved against: the program's own, or
// the data folder named by QM_DATA_DIR (so a build can run on the bundled
// data without being copied next to it).
std::string ChooseBaseFolder(const std::string& programPath) {
    const char* dataDir = std::getenv("QM_DATA_DIR");
    if (dataDir && *dataDir) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(dataDir, error);
        if (!error) return FromNativePath(absolute.string());
    }
    return FolderOf(programPath);
}

void ShowStopBox(const std::string& caption, const std::string& text) {
    ShowPlatformMessageBox(caption, text, MessageBoxStyle::kOkStop);
}

void RunApplication() {
    try {
        CGameApplication application;
        (void)application.Run();
    } catch (const CException_Abort&) {
        // The fatal box was shown already.
    } catch (const CException& e) {
        InvalidateMainWindow();
        SetErrorCause(e.GetMessage());
        ShowStopBox("予期せぬエラー", e.GetMessage());
    } catch (const std::bad_alloc&) {
        InvalidateMainWindow();
        ShowStopBox("メモリエラー", "メモリの確保に失敗しました。");
    } catch (const std::bad_exception&) {
        InvalidateMainWindow();
        ShowStopBox("予測不能例外エラー", "予測不能な例外エラーです。");
    }
}

} // namespace

// The guard is one lock per user and per program file: a copy started from
// another folder is another program and runs beside this one. The program
// has no tool of its own that takes the lock.
std::string SecondCopyText(const std::string& productTitle) {
    return productTitle +
           "\n\n既にこのゲームが起動しています。\n"
           "同じユーザーが同じ場所のゲームを起動できるのは一つだけです。\n"
           "起動中のゲームのウィンドウは見つかりませんでした\n"
           "（開く途中か、メッセージの表示中か、別の画面にあります）。\n"
           "起動中のゲームを終了させてから起動してください。";
}

std::string RaisedFirstCopyLine(const std::string& productTitle) {
    return productTitle + ": 既に起動している同じ場所のゲームのウィンドウを前面に出しました。この起動は終了します。";
}

int RunProgramEntry() {
    // First of all, so that a termination request during start-up still
    // ends the run through the close path.
    InstallTerminationSignalHandlers();
    const std::string programPath = GetExecutablePath();
    SetBaseFolder(ChooseBaseFolder(programPath));
    InstallProductInfo();

    CMutex mutex;
    CreateSingleInstanceMutex(mutex, programPath, programPath, GetProductInfo().GetWindowClassName());
    if (mutex.IsCreated()) {
        RunApplication();
    } else if (!mutex.IsFound()) {
        ShowStopBox("多重起動エラー", SecondCopyText(GetProductInfo().GetProductTitle()));
    } else {
        // The running copy's window came forward; when it already stood in
        // front nothing on screen changes, so a start from a terminal still
        // learns why this copy ended.
        std::fprintf(stderr, "%s\n", Cp932ToUtf8(RaisedFirstCopyLine(GetProductInfo().GetProductTitle())).c_str());
    }
    mutex.Release();
    // Every fatal box sets the aborting flag before it shows: such a run
    // ends in failure, whatever it managed to write on its way out.
    return IsAborting || (!mutex.IsCreated() && !mutex.IsFound()) ? 1 : 0;
}

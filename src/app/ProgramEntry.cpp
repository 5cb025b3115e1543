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
#include "platform/PlatformWindow.h"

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
        ShowStopBox("多重起動エラー",
                    std::string(GetProductInfo().GetProductTitle()) +
                        "\n\n既にゲームが起動しているか、\n設定ツールが起動している可能性があります。\n"
                        "設定ツールとゲームを同時に起動させることはできません。\n"
                        "設定ツールを終了させてからゲームを起動してください。");
    }
    mutex.Release();
    // Every fatal box sets the aborting flag before it shows: such a run
    // ends in failure, whatever it managed to write on its way out.
    return IsAborting || (!mutex.IsCreated() && !mutex.IsFound()) ? 1 : 0;
}

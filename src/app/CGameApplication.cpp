/*
 * Takes the program from its settings through the engine's run to the saved configuration. The
 * off-screen size read for the window parameters also feeds the configuration defaults, so it has
 * to be known before OnInit loads them. OnInit settles the user-data folder first, because the
 * log, the permitted write folders and Config.ini all depend on it, and then applies the loaded
 * settings to the main window. MainLoop runs the engine and turns the exceptions it handles into
 * message boxes. OnExit puts the window's position and size back into the shared settings and
 * writes the Config.ini that the next OnInit reads.
 */
#include "app/CGameApplication.h"

#include "app/CGameEngine.h"
#include "engine/CProductInfo.h"
#include "app/CScriptShareStore.h"
#include "app/SystemInfo.h"
#include "engine/UserFolders.h"
#include "core/ArchiveReader.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/CSystemConfig.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "graphics/pixel/PixelPaths.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFolders.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindow.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace {

// Stands for "no position stored" in PosX or PosY.
constexpr int32_t kNoPosition = -10000;

// Drops closing slashes so that a file name can be joined with one "/". The length test keeps a
// lone "/" from becoming empty.
std::string NativeFolder(const std::string& engineFolder) {
    std::string native = EngineTextToNative(engineFolder);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return native;
}

void ShowStop(const std::string& caption, const std::string& text) {
    ShowPlatformMessageBox(caption, text, MessageBoxStyle::kOkStop);
}

// "AuthorLog=1" in the settings file of the configuration home: boxes,
// their causes and traces are also appended to "author.log" in the
// user-data folder.
void OpenAuthorLogWhenAsked(const std::string& userData) {
    const std::string config = PlatformGetConfigHome();
    std::string value;
    if (userData.empty() || config.empty() ||
        !PlatformReadSettingValue(config + "/Varlo/Quenmarch/settings.ini", "AuthorLog", value))
        return;
    // Only these spellings switch the log on; any other value, such as "true", leaves it off.
    if (value != "1" && value != "on" && value != "yes") return;
    const std::string path = NativeFolder(userData) + "/author.log";
    if (!OpenAuthorLog(path)) WriteAuthorLine("the author log " + Utf8ToCp932(path) + " cannot be opened");
}

} // namespace

// Reads "key = value" pairs into the setting. It stops quietly at the end, at a lexer error or at
// a key without "=", and the values set up to there stay. "OffScreenWidth = 800" changes the width
// alone and leaves the height as it was.
void ParseSettingText(COffScreenSetting& setting, const std::string& text) {
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    for (;;) {
        std::string key, token;
        const int32_t code = lexer.NextToken(key);
        if (code == LexerCode::kEnd || IsLexerError(code)) return;
        if (lexer.NextToken(token) != LexerCode::kSymbol || token != "=") return;
        if (key == "OffScreenWidth") {
            setting.OffScreenWidth = ParseSignedNumber(lexer);
        } else if (key == "OffScreenHeight") {
            setting.OffScreenHeight = ParseSignedNumber(lexer);
        } else {
            // The value of an unknown key must be skipped, or it would be read as the next key.
            lexer.SkipLine();
        }
    }
}

// Failing to load the file is fatal here, so a caller for whom the file is optional has to test
// for it first, as GetWindowParams does.
void ReadSettingFile(COffScreenSetting& setting, const std::string& path) {
    std::vector<uint8_t> bytes;
    const int code = LoadFileToBuffer(bytes, CPath(path), false);
    if (code != 0) {
        ThrowFatalError(10131, 47, static_cast<uint32_t>(code), "Internal Error", "内部で不正な処理を行いました");
    }
    ParseSettingText(setting, std::string(bytes.begin(), bytes.end()));
}

// The built-in defaults go in first, based on the off-screen size, and LoadDefaults is applied on
// top. Its result is ignored, so failing there does not stop the start.
void LoadDefaultConfig() {
    const COffScreenSetting& size = GetOffScreenSetting();
    const CScreenSize screen{size.OffScreenWidth, size.OffScreenHeight};
    CSystemConfig::SetDefaults(GetSystemConfig().settings, &screen);
    (void)CSystemConfig::LoadDefaults(GetSystemConfig().settings);
}

int CGameApplication::GetWindowParams(CWindowParams& params) {
    // Without the file the off-screen setting keeps the values it already has.
    if (ExistsInArchive(CPath("System/Setting.txt"))) ReadSettingFile(GetOffScreenSetting(), "System/Setting.txt");
    const COffScreenSetting& size = GetOffScreenSetting();
    const CProductInfo& product = GetProductInfo();
    params.title = product.GetWindowTitle();
    params.className = product.GetWindowClassName();
    // The client area starts as large as the off-screen frame, for example 800 by 600 for both.
    // OnInit later asks for the stored client size.
    params.clientWidth = params.offscreenWidth = size.OffScreenWidth;
    params.clientHeight = params.offscreenHeight = size.OffScreenHeight;
    params.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    params.bigIconId = 186;
    params.smallIconId = 192;
    params.menuId = static_cast<uint16_t>(product.GetMenuId());
    return 0;
}

int CGameApplication::OnInit() {
    const CProductInfo& product = GetProductInfo();
    const std::string title = product.GetProductTitle();
    product.RegisterUserFolders(1);
    product.RegisterUserFolders(2);
    // A non-zero answer ends the start before a folder is created or a setting read.
    if (SelectUserFolderKind(product.GetShareFileName(), title) != 0) return 1;

    // What the warning is about is the user data: a program started from a
    // temporary folder whose user data go to the desktop's own folder loses
    // nothing.
    const std::string temp = NativeTextToEngine(PlatformGetTempFolder()) + "\\";
    // Only a warning; the start goes on after the box.
    if (FullPathContains(temp, GetUserDataFolder())) {
        ShowPlatformMessageBox(title + " - 警告",
                               "テンポラリフォルダ内でプログラムが実行されています。\n"
                               "ユーザーデータはプログラム終了後に破棄される可能性があります。\n"
                               "安全な場所にインストールを行ってください。",
                               MessageBoxStyle::kOkWarning);
    }

    const std::string userData = GetUserDataFolder();
    // Runs before the log and the configuration, which both live in this folder. Failing is not
    // fatal: the user is warned that saving may fail, and the program carries on.
    if (!CreateNativeFolders(NativeFolder(userData), NativeAccess::kPrivate)) {
        ShowStop(title + " - エラー",
                 "UserDataフォルダを作成できません。\n" + userData +
                     "\n\nお手数ですが次の点をご確認ください。\n・ドライブの空き容量が充分にあるか\n"
                     "・フォルダの作成先の書き込み権限があるか\n"
                     "・CD,DVDなどの書き込み不可能なメディアからプログラムを実行していないか\n\n"
                     "UserDataフォルダが無い場合、今後ファイルの保存に失敗する可能性があります。\n");
        IsSaveErrorQuiet = true;
    }
    OpenAuthorLogWhenAsked(userData);
    // The engine may write only inside these.
    AddUserDataFolder(userData);
    // The share folder may be the user-data folder itself, which is then not added twice.
    if (GetShareDataFolder() != userData) AddUserDataFolder(GetShareDataFolder());

    // Defaults are loaded even when a Config.ini exists, so that a first start without the file
    // has settings to work with.
    LoadDefaultConfig();
    CSystemSettings& settings = GetSystemConfig().settings;
    const std::string configPath = userData + "Config.ini";
    const CPath config(configPath);
    // A folder that happens to be called Config.ini counts as no file.
    if (!userData.empty() && PathExists(config) && !IsDirectory(config)) {
        if (CSystemConfig::Load(settings, configPath) != 0) {
            const int answer = ShowPlatformMessageBox(title + " - エラー",
                                                      "設定データファイルを開けません。\n設定データを初期化して処理を続行しますか？\n"
                                                      "処理を続けた場合、現在の設定情報は失われます。",
                                                      MessageBoxStyle::kYesNoError);
            // Refusing the reset leaves by exception before anything has been written to the
            // unreadable file.
            if (answer != kAnswerYes) throw CException_Abort();
            // The failed load may have changed some of the settings, so all defaults are set
            // again. The old file is replaced when OnExit saves.
            LoadDefaultConfig();
        }
    }

    // From here on the settings are final and are applied to the window and the pixel routines.
    m_mainWindow.SetTopMost(settings.IsTopMost);
    SetPixelSwitches(settings.IsUseMMX, settings.IsUseSSE);
    (void)m_mainWindow.SetClientSize(settings.Width, settings.Height);
    // Both coordinates must be stored: PosX 100 with PosY -10000 does not move the window. The
    // size is set before this, so a window that has to be centred is centred at its final size.
    if (settings.PosX != kNoPosition && settings.PosY != kNoPosition) {
        // The window mode's placement rule: a position on no monitor is
        // replaced by the centre of the primary screen.
        m_mainWindow.MoveToVisible(settings.PosX, settings.PosY);
    }
    return 0;
}

int CGameApplication::OnExit() {
    CSystemSettings& settings = GetSystemConfig().settings;
    int32_t x = 0, y = 0;
    // The position is taken afresh only from a living window in window mode. In full screen or
    // after the window is destroyed, the position saved earlier is written instead.
    if (m_mainWindow.GetScreenMode() == WindowScreenMode::kWindow && m_mainWindow.GetHandle() &&
        !m_mainWindow.GetHandle()->IsDestroyed()) {
        m_mainWindow.SavePosition();
    }
    m_mainWindow.GetSavedWindowPosition(x, y);
    settings.PosX = x;
    settings.PosY = y;
    const CWindowParams& params = m_mainWindow.GetParams();
    // Keeps the stored size usable at the next start: 0 becomes 1 and 70000 becomes 65535.
    settings.Width = std::clamp(params.clientWidth, 1, 65535);
    settings.Height = std::clamp(params.clientHeight, 1, 65535);
    const std::string userData = GetUserDataFolder();
    // With no user-data folder the settings in memory are updated but no file is written.
    if (userData.empty()) return 0;
    // A failed write shows its own save-error box.
    (void)GetSystemConfig().Save(userData + "Config.ini");
    return 0;
}

// The engine is a local object, so an exception destroys it before the handler in MainLoop shows
// its box.
void CGameApplication::RunEngine() {
    CGameEngine engine;
    engine.Run();
}

void CGameApplication::MainLoop() {
    // The share variables for the engine's run: read when the first stage
    // is created, written at stage switches and when the run ends.
    CScriptShareStore shareStore;
    // Declared after the store and therefore destroyed before it. Both outlive the engine, which
    // may still write share variables as its run ends.
    CShareStoreScope installed(shareStore);
    // Each handler shows its box and returns normally: the engine's later
    // phases are skipped, and OnExit still writes the configuration.
    try {
        // Handlers are tried from top to bottom, so the specific types must stay above the general
        // ones. CException_Abort comes first and has an empty handler: it ends the run without a
        // box.
        RunEngine();
    } catch (const CException_Abort&) {
    } catch (const CException_Script&) {
        ShowStop("予期せぬスクリプトエラー", "スクリプトの実行に失敗しました。");
    } catch (const CException_IO& e) {
        // The cause is recorded before the box opens, so it is already set while the box is shown.
        SetErrorCause(e.GetMessage());
        ShowStop("予期せぬ入出力エラー", e.GetMessage());
    } catch (const CException& e) {
        SetErrorCause(e.GetMessage());
        ShowStop("予期せぬエラー", e.GetMessage());
    } catch (const std::bad_alloc&) {
        InvalidateMainWindow();
        ShowStop("メモリエラー", "メモリの確保に失敗しました。");
    } catch (const std::bad_exception& e) {
        InvalidateMainWindow();
        ShowStop("予測不可能な例外エラー", e.what());
    } catch (const std::length_error& e) {
        InvalidateMainWindow();
        ShowStop("ロジックエラー(冗長エラー)", e.what());
    } catch (const std::out_of_range& e) {
        InvalidateMainWindow();
        ShowStop("ロジックエラー(範囲外参照)", e.what());
    } catch (const std::invalid_argument& e) {
        InvalidateMainWindow();
        ShowStop("ロジックエラー(無効な引数)", e.what());
    } catch (const std::domain_error& e) {
        InvalidateMainWindow();
        ShowStop("ロジックエラー(ドメインエラー)", e.what());
    } catch (const std::logic_error& e) {
        // Must follow the four handlers above it, whose types derive from logic_error. A failed
        // std::stoi, for instance, throws invalid_argument and is reported there, not here.
        InvalidateMainWindow();
        ShowStop("ロジックエラー(不明なエラー)", e.what());
    } catch (const std::range_error& e) {
        InvalidateMainWindow();
        ShowStop("ランタイムエラー(範囲エラー)", e.what());
    } catch (const std::overflow_error& e) {
        InvalidateMainWindow();
        ShowStop("ランタイムエラー(オーバーフロー)", e.what());
    } catch (const std::underflow_error& e) {
        InvalidateMainWindow();
        ShowStop("ランタイムエラー(アンダーフロー)", e.what());
    } catch (const std::runtime_error& e) {
        // Last for the same reason: range, overflow and underflow errors derive from
        // runtime_error. What remains includes std::system_error and the file system errors built
        // on it.
        InvalidateMainWindow();
        ShowStop("ランタイムエラー(不明なエラー)", e.what());
    }
}

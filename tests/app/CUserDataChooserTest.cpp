// The user-data chooser: its marks and preselection over real folders with
// key files of known dates, the question on Cancel, the fallback when no
// dialog can be shown, and a whole start in a window driven by its queue.
#include "DialogScript.h"
#include "app/CGameApplication.h"
#include "app/CGameEngine.h"
#include "app/CMainWindow.h"
#include "app/CUserDataChooser.h"
#include "core/CSystemConfig.h"
#include "core/NativePath.h"
#include "core/Timing.h"
#include "engine/CProductInfo.h"
#include "engine/UserFolders.h"
#include "platform/PlatformForkChild.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindow.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "support/MessageBoxScript.h"
#include "support/SdlEventScript.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace DialogKey;

namespace {

constexpr const char* kKeyFile = "ZELShare.dat";

// Candidate folders below a private root: the base folder's (kind 2), the
// data home's (kind 4, the one a first start takes) and one the user named
// (kind 7).
class UserDataChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_homes = std::make_unique<CPrivateHomes>("qmc");
        m_root = m_homes->Root();
        ResetFolderRegistry();
    }
    void TearDown() override {
        ResetFolderRegistry();
        SetUserFolderChooser(nullptr);
        m_homes.reset();
    }
    fs::path Folder(int32_t kind) const {
        switch (kind) {
        case FolderKind::kBase: return m_root / "base/UserData";
        case FolderKind::kAppData: return m_root / "data/Varlo/Quenmarch/UserData";
        default: return m_root / "custom";
        }
    }
    // Registers the three candidates (the folders exist only when made).
    void Register() {
        SetFolderEntry(1, FolderKind::kBase, NativeTextToEngine(Folder(FolderKind::kBase).string()) + "\\");
        SetFolderEntry(1, FolderKind::kAppData, "Varlo/Quenmarch/UserData");
        SetFolderEntry(1, FolderKind::kCustom, NativeTextToEngine(Folder(FolderKind::kCustom).string()) + "\\");
    }
    // A candidate folder, with a key file written `age` seconds ago (none
    // when negative).
    void Make(int32_t kind, int age) {
        fs::create_directories(Folder(kind));
        if (age < 0) return;
        const fs::path key = Folder(kind) / kKeyFile;
        std::ofstream(key) << "share";
        fs::last_write_time(key, fs::last_write_time(key) - std::chrono::seconds(age));
    }

    std::unique_ptr<CPrivateHomes> m_homes;
    fs::path m_root;
};

// Every folder and file below a root with the files' bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "<folder>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

std::string DateOf(const fs::path& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) return "no file";
    const std::time_t seconds = info.st_mtime;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

struct CShown {
    std::vector<std::string> lines;
    int32_t selected = 0;
    std::string folder, date, text;
};

CScriptedRunner::Step Look(CShown& shown) {
    return [&shown](CDialogModel& d, CDialogInput&) {
        const CDialogItem* combo = d.Find(0, CUserDataChooser::kComboId);
        shown.lines = combo->itemTexts;
        shown.selected = static_cast<int32_t>(d.GetComboData(0, CUserDataChooser::kComboId, 0));
        shown.folder = d.GetText(0, CUserDataChooser::kFolderId);
        shown.date = d.GetText(0, CUserDataChooser::kDateId);
        shown.text = d.GetText(0, CUserDataChooser::kTextId);
    };
}

} // namespace

TEST_F(UserDataChooserTest, MarksAndThePreselectedCandidate) {
    struct Case {
        const char* what;
        int baseAge, appDataAge, customAge; // seconds; -1 no key file; -2 no folder
        std::vector<std::string> lines;
        int32_t preselected;
    };
    const Case cases[] = {
        {"the newer key file in the recommended folder: both marks", 600, 10, -2,
         {"インストールフォルダ", "XDGデータフォルダ<最新>(推奨)"}, FolderKind::kAppData},
        {"newest beats recommended", 10, 600, -2,
         {"インストールフォルダ<最新>", "XDGデータフォルダ(推奨)"}, FolderKind::kBase},
        {"no key files: the recommended one", -1, -1, -2,
         {"インストールフォルダ", "XDGデータフォルダ(推奨)"}, FolderKind::kAppData},
        {"no key files, none recommended: the first in kind order", -1, -2, -1,
         {"インストールフォルダ", "ユーザー指定フォルダ"}, FolderKind::kBase},
        {"newest among three", 300, 200, 100,
         {"インストールフォルダ", "XDGデータフォルダ(推奨)", "ユーザー指定フォルダ<最新>"}, FolderKind::kCustom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root / "base");
        fs::remove_all(m_root / "data");
        fs::remove_all(m_root / "custom");
        ResetFolderRegistry();
        Register();
        if (c.baseAge != -2) Make(FolderKind::kBase, c.baseAge);
        if (c.appDataAge != -2) Make(FolderKind::kAppData, c.appDataAge);
        if (c.customAge != -2) Make(FolderKind::kCustom, c.customAge);
        CShown shown;
        CScriptedRunner runner({Look(shown), Keys({kReturn})});
        CUserDataChooser chooser;
        ASSERT_EQ(chooser.Run(kKeyFile, "Quenmarch"), 1);
        EXPECT_EQ(shown.lines, c.lines);
        EXPECT_EQ(shown.selected, c.preselected);
        EXPECT_EQ(chooser.GetSelectedKind(), c.preselected);
        EXPECT_EQ(shown.text, "Quenmarch の\nユーザーデータが複数の異なる場所に存在しています。\n使用するユーザーデータを選んでください。");
        EXPECT_EQ(shown.folder, Folder(c.preselected).string());
        const fs::path key = Folder(c.preselected) / kKeyFile;
        EXPECT_EQ(shown.date, fs::exists(key) ? DateOf(key) : "不明 (キーファイル ZELShare.dat が存在しません)");
    }
}

// A key file that is there but cannot be read has no date: its line says
// so and takes no part in finding the newest. Run by a user who may not
// read it (the test drops to the "nobody" account when it runs as root,
// for whom the file's mode would not matter).
TEST_F(UserDataChooserTest, AKeyFileThatCannotBeReadHasNoDate) {
    Register();
    Make(FolderKind::kBase, 600);
    Make(FolderKind::kAppData, 10); // newer, but unreadable
    fs::permissions(Folder(FolderKind::kAppData) / kKeyFile, fs::perms::none);
    for (fs::path p = Folder(FolderKind::kAppData); p.has_relative_path() && p != m_root.parent_path();
         p = p.parent_path()) {
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    }
    fs::permissions(Folder(FolderKind::kBase), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const ChildCost run = MeasureInChildProcess([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        if (std::ifstream(Folder(FolderKind::kAppData) / kKeyFile).is_open()) return 11; // still readable
        CShown before, after;
        CScriptedRunner runner({Look(before), Keys({kDown}), Look(after), Keys({kReturn})});
        CUserDataChooser chooser;
        if (chooser.Run(kKeyFile, "Quenmarch") != 1) return 12;
        // The readable older one is the newest seen and beats the recommended.
        if (before.lines != std::vector<std::string>{"インストールフォルダ<最新>", "XDGデータフォルダ(推奨)"}) return 13;
        if (before.selected != FolderKind::kBase) return 14;
        if (before.date != DateOf(Folder(FolderKind::kBase) / kKeyFile)) return 15;
        if (after.selected != FolderKind::kAppData || after.date != "不明 (日付を取得できません)") return 16;
        return 0;
    });
    ASSERT_EQ(run.outcome, ChildOutcome::kExited);
    EXPECT_EQ(run.result, 0);
}

TEST_F(UserDataChooserTest, AnotherLineShowsItsDetailsAndCancelAsksFirst) {
    Register();
    Make(FolderKind::kBase, 100);
    Make(FolderKind::kAppData, -1);
    CShown before, after;
    // Down picks the other line; Escape asks, No keeps the dialog, the second
    // Escape's Yes ends it.
    CMessageBoxScript boxes({kAnswerNo, kAnswerYes});
    CScriptedRunner runner({Look(before), Keys({kDown}), Look(after), Keys({kEscape}), Keys({kEscape})});
    CUserDataChooser chooser;
    EXPECT_EQ(chooser.Run(kKeyFile, "Quenmarch"), 2);
    EXPECT_EQ(before.selected, FolderKind::kBase);
    EXPECT_EQ(after.selected, FolderKind::kAppData);
    EXPECT_EQ(after.folder, Folder(FolderKind::kAppData).string());
    EXPECT_EQ(after.date, "不明 (キーファイル ZELShare.dat が存在しません)");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].caption, "中断確認");
    EXPECT_EQ(boxes.Shown()[0].text, "Quenmarch の起動を中断しますか？");
}

// 開く hands the chosen line's folder to the desktop's opener (xdg-open,
// found on the search path: here a stand-in that writes what it was given);
// without an opener the user is told.
TEST_F(UserDataChooserTest, OpenHandsTheChosenFolderToTheDesktop) {
    Register();
    Make(FolderKind::kBase, 100);
    Make(FolderKind::kAppData, 10);
    const fs::path bin = m_root / "bin", said = m_root / "opened.txt";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << said.string() << ".part'\nmv '"
                                    << said.string() << ".part' '" << said.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    struct CPathBack {
        std::string value;
        ~CPathBack() { setenv("PATH", value.c_str(), 1); }
    } back{savedPath};
    struct Case {
        std::string path;
        std::vector<int32_t> keys; // before 開く
        int32_t kind;              // whose folder opens; 0: none can
    };
    const Case cases[] = {
        {bin.string() + ":" + savedPath, {}, FolderKind::kAppData},
        {bin.string() + ":" + savedPath, {kUp}, FolderKind::kBase},
        {(m_root / "nothing").string(), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove(said);
        setenv("PATH", c.path.c_str(), 1);
        // The error box (when shown) is taken, then Yes leaves the dialog.
        CMessageBoxScript boxes(c.kind == 0 ? std::deque<int>{kAnswerOk, kAnswerYes} : std::deque<int>{kAnswerYes});
        CScriptedRunner runner({Keys(c.keys), [](CDialogModel&, CDialogInput& input) {
                                    input.SetFocus(0, CUserDataChooser::kOpenId);
                                    input.OnKey(kSpace, false, false, false);
                                }});
        CUserDataChooser chooser;
        EXPECT_EQ(chooser.Run(kKeyFile, "Quenmarch"), 2);
        if (c.kind == 0) {
            ASSERT_GE(boxes.Shown().size(), 1u);
            // The box names the folder, with "/", and the opener it tried.
            const std::string folder = Utf8ToCp932(Folder(FolderKind::kAppData).string());
            EXPECT_EQ(boxes.Shown()[0].text,
                      "フォルダを開けませんでした。\n" + folder + "\n(xdg-open を起動できませんでした)");
            continue;
        }
        // The opener runs on its own; give it a few seconds.
        for (int i = 0; i < 500 && !fs::exists(said); ++i) SleepMs(10);
        std::ifstream in(said);
        const std::string opened((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(opened.empty());
        EXPECT_TRUE(fs::equivalent(opened, Folder(c.kind))) << opened;
        EXPECT_EQ(boxes.Shown().size(), 1u); // only the question on leaving
    }
}

TEST_F(UserDataChooserTest, WithoutADialogThePreselectedCandidateIsTaken) {
    Register();
    Make(FolderKind::kBase, -1);
    Make(FolderKind::kAppData, 50);
    const DialogRunner previous = SetDialogRunner(nullptr);
    CMessageBoxScript boxes;
    InstallUserFolderChooser();
    // Before, a chooser that could not ask left kind 0: every per-user file
    // a bare name.
    EXPECT_EQ(SelectUserFolderKind(kKeyFile, "Quenmarch"), 0);
    EXPECT_EQ(GetCurrentFolderKind(), FolderKind::kAppData);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "ダイアログの生成に失敗しました。");
    (void)SetDialogRunner(previous);
}

// The whole start in a window: the chooser is drawn in the main window,
// before the engine exists, and takes the desktop's keys (SDL events on its
// dummy driver).
TEST_F(UserDataChooserTest, TheStartAsksInItsWindow) {
    constexpr WPARAM kVkDown = 0x28, kVkReturn = 0x0D, kVkEscape = 0x1B;
    struct Case {
        std::vector<WPARAM> keys;
        std::vector<int> answers;
        int status;        // of the run
        int32_t writtenIn; // the folder that gets Config.ini, 0 none
        // Clicks after the keys, in dialog body pixels.
        std::vector<std::pair<int32_t, int32_t>> clicks = {};
    };
    // The combo, its list's second row (the list opens below it, a row
    // 16 pixels high) and OK.
    const std::pair<int32_t, int32_t> combo{220, 79}, secondRow{220, 90 + 1 + 16 + 8},
        ok{CUserDataChooser::kWidth - 160, CUserDataChooser::kHeight - 21};
    const Case cases[] = {
        {{kVkReturn}, {}, 0, FolderKind::kAppData}, // the preselected one
        {{kVkDown, kVkReturn}, {}, 0, FolderKind::kCustom},
        // Escape and Yes stop the start: nothing is written anywhere.
        {{kVkEscape}, {kAnswerYes}, 3, 0},
        // By the mouse: the list opened, the other line taken, OK.
        {{}, {}, 0, FolderKind::kCustom, {combo, secondRow, ok}},
    };
    // A run whose engine ends at once: the start, then the end's files.
    class CQuickApplication : public CGameApplication {
    protected:
        void RunEngine() override {}
    };
    InstallStageSubsystem();
    CManualClock clock(0, 1);
    const DialogViewFactory previous = SetDialogViewFactory(nullptr);
    InstallWidgetDialogs();
    ASSERT_TRUE(SetSdlDummyDesktop(true));
    {
        for (const Case& c : cases) {
            fs::remove_all(m_root / "data");
            fs::remove_all(m_root / "custom");
            ResetFolderRegistry();
            // The user's own folder is named in the settings file.
            fs::create_directories(m_root / "config/Varlo/Quenmarch");
            std::ofstream(m_root / "config/Varlo/Quenmarch/settings.ini")
                << "UserData=" << Folder(FolderKind::kCustom).string() << "\n";
            Make(FolderKind::kAppData, 10);
            Make(FolderKind::kCustom, 100);
            InstallProductInfo();
            CMessageBoxScript boxes(std::deque<int>(c.answers.begin(), c.answers.end()));
            // The last run's end (its quit message) is not this run's.
            CPlatformMessage stale;
            while (PeekPlatformMessage(stale)) {
            }
            SetUserFolderChooser([&c](const std::vector<int32_t>& kinds, const std::string& key, const std::string& app) {
                CMainWindow& window = *GetStartingMainWindow();
                CSdlEventScript script(*window.GetHandle());
                for (WPARAM k : c.keys) script.Key(static_cast<int32_t>(k));
                // The dialog lies centred over the 1280 x 720 frame, below the menu bar.
                const int32_t left = (1280 - CUserDataChooser::kWidth) / 2;
                constexpr int32_t caption = DialogMetrics::kCaptionHeight;
                const int32_t top = window.GetMenuBarHeight() + (720 - CUserDataChooser::kHeight - caption) / 2 + caption;
                for (auto [x, y] : c.clicks) script.Click(left + x, top + y);
                const int32_t chosen = ChooseUserFolder(kinds, key, app);
                EXPECT_TRUE(script.IsDone());
                EXPECT_FALSE(script.HasOverrun());
                return chosen;
            });
            const std::map<std::string, std::string> before = Tree(m_root);
            CQuickApplication quick;
            EXPECT_EQ(quick.Run(), c.status);
            // Stopped at the chooser: no file or folder of the private homes
            // (data, configuration, temporary) changed.
            if (c.writtenIn == 0) EXPECT_EQ(Tree(m_root), before);
            for (int32_t kind : {FolderKind::kAppData, FolderKind::kCustom}) {
                EXPECT_EQ(fs::exists(Folder(kind) / "Config.ini"), kind == c.writtenIn) << kind;
            }
            EXPECT_EQ(boxes.Shown().size(), c.answers.size());
        }
    }
    SetSdlDummyDesktop(false);
    (void)SetDialogViewFactory(previous);
}

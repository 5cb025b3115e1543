// "画面を保存" in the main window, driven by the desktop's own keys, text and
// mouse (SDL events on its dummy driver): a folder picked, a name typed, the
// type changed, the picture written; the overwrite question both ways;
// Cancel writes nothing.
#include "support/AppTestSupport.h"
#include "app/CEngine.h"
#include "app/CFileNameDialog.h"
#include "core/CDateTime.h"
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "engine/CDialogModel.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformWindow.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "support/MessageBoxScript.h"
#include "support/SdlEventScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace DialogKey;

namespace {

constexpr uint32_t kFrameColour = 0xFF336699;

// Every file below a folder with its bytes.
std::map<std::string, std::string> SavedTree(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().lexically_relative(root).string()] =
            entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<folder>";
    }
    return files;
}

bool IsPng(const std::string& bytes) { return bytes.rfind("\x89PNG\r\n\x1A\n", 0) == 0; }

class SaveScreenDialog : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_previousFactory = SetDialogViewFactory(nullptr);
        InstallWidgetDialogs();
        m_previousRunner = SetDialogRunner(&RunAndKeepDialog);
        ASSERT_TRUE(SetSdlDummyDesktop(true));
        // The dialog's places, as it builds them.
        CFileNameDialog::Build(m_layout, true);
    }
    void TearDown() override {
        SetSdlDummyDesktop(false);
        (void)SetDialogRunner(m_previousRunner);
        (void)SetDialogViewFactory(m_previousFactory);
        CTempFolderTest::TearDown();
    }
    // A point of the dialog's body in the window: the dialog lies centred
    // over the 1280 × 720 frame, under the menu bar.
    int32_t X(int32_t x) const { return (1280 - m_layout.GetWidth()) / 2 + x; }
    int32_t Y(int32_t y) const {
        const int32_t height = m_layout.GetHeight() + DialogMetrics::kCaptionHeight;
        return (720 - height) / 2 + DialogMetrics::kCaptionHeight + y + m_bar;
    }
    // The centre of a control, and a row of the list or of the type list.
    void ClickControl(CSdlEventScript& script, int32_t id) {
        const CIntRect r = m_layout.Find(0, id)->rect;
        script.Click(X((r.left + r.right) / 2), Y((r.top + r.bottom) / 2));
    }
    void ClickRow(CSdlEventScript& script, int32_t row) {
        const CIntRect r = m_layout.Find(0, CFileNameDialog::kListId)->rect;
        script.Click(X(r.left + 40), Y(r.top + 2 + DialogMetrics::kHeaderHeight + row * DialogMetrics::kRowHeight + 8));
    }
    void ClickType(CSdlEventScript& script, int32_t row) {
        // The type list opens under its combo.
        const CIntRect r = m_layout.Find(0, CFileNameDialog::kTypeId)->rect;
        script.Click(X(r.left + 40), Y(r.bottom + 1 + row * DialogMetrics::kRowHeight + 8));
    }
    // Runs `dialog` in a window with the engine up; `run` saves while the
    // script drives the window.
    void InWindow(const std::function<void(CEngine&, CPlatformWindow&)>& run) {
        CTestApplication app;
        app.loop = [&](CTestApplication& self) {
            CEngine engine;
            engine.Initialize();
            DropQueuedMessages();
            m_bar = self.GetMainWindow().GetMenuBarHeight();
            engine.GetDisplay().GetBackImage().FillRect(kFrameColour);
            run(engine, *self.GetMainWindow().GetHandle());
            engine.Shutdown();
        };
        EXPECT_EQ(app.Run(), 0);
    }
    static CDateTime Noon() {
        CDateTime now;
        now.year = 126;
        now.month = 11;
        now.dayOfMonth = 14;
        now.hour = 12;
        return now;
    }
    void Save(CEngine& engine) { SaveScreenPicture(engine.GetDisplay().GetBackImage(), Base() + "save\\", Noon()); }

    CDialogModel m_layout{"画面を保存", 520, 340};
    int32_t m_bar = 0;
    DialogViewFactory m_previousFactory = nullptr;
    DialogRunner m_previousRunner;
};

} // namespace

TEST_F(SaveScreenDialog, KeysAndMousePickAFolderTypeANameChangeTheTypeAndSave) {
    WriteNative("save/sub/keep.bmp", "b");
    WriteNative("save/note.txt", "t");
    InWindow([&](CEngine& engine, CPlatformWindow& window) {
        {
            // Keys: the name field edits from the start. A folder's name and
            // Enter go into it; Tab reaches the types, End takes "all files",
            // and a name without an extension gets "png".
            CMessageBoxScript boxes;
            CSdlEventScript script(window);
            script.Key(kDelete).Text(u8"sub").Key(kReturn).Text(u8"shot").Key(kTab).Key(kEnd).Key(kReturn);
            Save(engine);
            EXPECT_TRUE(script.IsDone());
            EXPECT_FALSE(script.HasOverrun());
            EXPECT_EQ(boxes.TakeCodes(), "ok");
        }
        EXPECT_TRUE(IsPng(ReadNative("save/sub/shot.png")));
        CImage written;
        ASSERT_EQ(CImage::Load(CPath(Base() + "save\\sub\\shot.png"), written), 0);
        EXPECT_EQ(written.GetRow(360)[640] | 0xFF000000u, kFrameColour);
        {
            // Mouse: the type chosen last time is kept; a click on the folder's
            // row and 保存 go into it; a click on the field, the name typed;
            // the type list opened and PNG taken; 保存.
            CMessageBoxScript boxes;
            CSdlEventScript script(window);
            script.Call([] {
                ASSERT_NE(ShownDialog(), nullptr);
                EXPECT_EQ(ShownDialog()->GetComboData(0, CFileNameDialog::kTypeId, -1), 3);
                // With every type shown: the folder, then both files.
                EXPECT_EQ(ShownDialog()->Find(0, CFileNameDialog::kListId)->itemTexts,
                          (std::vector<std::string>{"sub", "note.txt"}));
            });
            ClickRow(script, 0);
            ClickControl(script, IDOK);
            script.Call([] {
                EXPECT_EQ(ShownDialog()->Find(0, CFileNameDialog::kListId)->itemTexts,
                          (std::vector<std::string>{"..", "keep.bmp", "shot.png"}));
            });
            ClickControl(script, CFileNameDialog::kNameId);
            script.Key(kDelete).Text(u8"絵");
            ClickControl(script, CFileNameDialog::kTypeId);
            ClickType(script, 0);
            script.Call([] {
                EXPECT_EQ(ShownDialog()->Find(0, CFileNameDialog::kListId)->itemTexts,
                          (std::vector<std::string>{"..", "shot.png"}));
            });
            ClickControl(script, IDOK);
            Save(engine);
            EXPECT_TRUE(script.IsDone());
            EXPECT_FALSE(script.HasOverrun());
            EXPECT_EQ(boxes.TakeCodes(), "ok");
        }
        EXPECT_TRUE(IsPng(ReadNative("save/sub/絵.png")));
    });
}

TEST_F(SaveScreenDialog, AnExistingFileIsAskedForAndCancelWritesNothing) {
    WriteNative("save/old.png", "old");
    InWindow([&](CEngine& engine, CPlatformWindow& window) {
        {
            // No keeps the file and the dialog; Yes replaces it.
            CMessageBoxScript boxes({kAnswerNo, kAnswerYes});
            CSdlEventScript script(window);
            script.Key(kDelete).Text(u8"old").Key(kReturn).Call([&] {
                EXPECT_NE(ShownDialog(), nullptr);
                EXPECT_EQ(boxes.Shown().size(), 1u);
                EXPECT_EQ(ReadNative("save/old.png"), "old");
            });
            script.Key(kReturn);
            Save(engine);
            EXPECT_FALSE(script.HasOverrun());
            EXPECT_EQ(boxes.Shown().size(), 2u);
        }
        EXPECT_TRUE(IsPng(ReadNative("save/old.png")));
        const std::map<std::string, std::string> before = SavedTree(Native("save"));
        for (const bool byMouse : {false, true}) {
            CMessageBoxScript boxes;
            CSdlEventScript script(window);
            script.Key(kDelete).Text(u8"never");
            if (byMouse) {
                ClickRow(script, 0);
                ClickControl(script, IDCANCEL);
            } else {
                script.Key(kEscape);
            }
            Save(engine);
            EXPECT_FALSE(script.HasOverrun());
            EXPECT_EQ(boxes.TakeCodes(), "ok");
            EXPECT_EQ(SavedTree(Native("save")), before) << byMouse;
        }
    });
}

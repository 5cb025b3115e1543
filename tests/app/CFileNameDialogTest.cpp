// The file-name dialog driven by keys and clicks through a scripted runner:
// what it lists, the names it answers, the overwrite question, and hostile
// folders.
#include "app/CFileNameDialog.h"
#include "core/TempFolder.h"
#include "DialogScript.h"
#include "support/BoundedCost.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>

using namespace DialogKey;

namespace {

// The text is captured by value because the step runs later, inside the dialog. The name field is
// emptied first, otherwise the typed text would meet the default name "Screen1" already in it.
CScriptedRunner::Step Type(std::string text) {
    return [text](CDialogModel& d, CDialogInput& input) {
        d.SetText(0, CFileNameDialog::kNameId, "");
        input.SetFocus(0, CFileNameDialog::kNameId);
        input.OnText(text);
    };
}
// Selects the list row `row` by keys: the list focused, Home, then Down.
CScriptedRunner::Step SelectRow(int32_t row) {
    return [row](CDialogModel&, CDialogInput& input) {
        // Home makes the count start at the top whatever was selected before, so row 0 needs no
        // Down.
        input.SetFocus(0, CFileNameDialog::kListId);
        input.OnKey(DialogKey::kHome, false, false, false);
        for (int32_t i = 0; i < row; ++i) input.OnKey(DialogKey::kDown, false, false, false);
    };
}
// Copies the list as it stands when the step runs, so its place among the steps decides which
// listing is seen. The vector is held by reference and must outlive the runner.
CScriptedRunner::Step Rows(std::vector<std::string>& out) {
    return [&out](CDialogModel& d, CDialogInput&) { out = d.Find(0, CFileNameDialog::kListId)->itemTexts; };
}

class FileNameDialog : public CTempFolderTest {
protected:
    // The filter order matters: chosenFilterIndex counts from 1, so PNG is 1 and BMP is 2, while 0
    // means nothing was chosen.
    CFileNameDialog MakeDialog() {
        CFileNameDialog dialog;
        dialog.title = "画面を保存";
        dialog.filters = {{"PNG", "png"}, {"BMP", "bmp"}, {"JPEG", "jpg"}, {"ALL", ""}};
        dialog.defaultExtension = "png";
        dialog.folder = Base() + "save\\";
        dialog.defaultName = "Screen1";
        return dialog;
    }
};

} // namespace

TEST_F(FileNameDialog, ListsFoldersThenFilesOfTheTypeAndAnswersNames) {
    WriteNative("save/a.png", "x");
    WriteNative("save/B.PNG", "x");
    WriteNative("save/c.bmp", "x");
    WriteNative("save/d.txt", "x");
    WriteNative("save/sub/e.png", "x");
    struct Case {
        const char* name;
        std::vector<CScriptedRunner::Step> steps;
        bool chosen;
        std::string path; // relative to the start folder
        int32_t filter;
    };
    // Declared before the cases because their Rows steps keep references to both; the loop fills
    // them and the checks after it read them.
    std::vector<std::string> rows, subRows;
    // In the BMP case, Tab moves from the name to the type box and Down picks the second filter,
    // so "x" becomes "x.bmp" with index 2. "shot.jpg" keeps its extension, yet the index stays 1.
    const Case cases[] = {
        {"the default name gets the type's extension", {Keys({kReturn})}, true, "Screen1.png", 1},
        {"a typed name", {Type("shot"), Keys({kReturn})}, true, "shot.png", 1},
        {"a name with its own extension keeps it", {Type("shot.jpg"), Keys({kReturn})}, true, "shot.jpg", 1},
        {"the BMP type", {Keys({kTab, kDown}), Rows(rows), Type("x"), Keys({kReturn})}, true, "x.bmp", 2},
        {"a file row fills the name (existing: No keeps the dialog)", {SelectRow(1), Keys({kReturn})}, false, "", 0},
        {"into a folder by its row, then a name", {SelectRow(0), Keys({kReturn}), Rows(subRows), Type("in"), Keys({kReturn})}, true, "sub\\in.png", 1},
        {"a bad name is refused", {Type("a/b"), Keys({kReturn})}, false, "", 0},
        {"cancel", {Type("zzz"), Keys({kEscape})}, false, "", 0},
    };
    for (const Case& c : cases) {
        CMessageBoxScript boxes;
        CScriptedRunner runner(c.steps);
        CFileNameDialog dialog = MakeDialog();
        EXPECT_EQ(dialog.ChooseSaveName(), c.chosen) << c.name;
        EXPECT_EQ(dialog.chosenPath, c.chosen ? Base() + "save\\" + c.path : "") << c.name;
        EXPECT_EQ(dialog.chosenFilterIndex, c.filter) << c.name;
        // Cancelling or a refused name is an ordinary "not chosen", kept apart from a failure of
        // the dialog.
        EXPECT_FALSE(dialog.failed);
    }
    // The PNG files and d.txt are filtered out, but folders stay whatever the type. The start
    // folder has no ".." row; the subfolder does.
    EXPECT_EQ(rows, (std::vector<std::string>{"sub", "c.bmp"}));
    EXPECT_EQ(subRows, (std::vector<std::string>{"..", "e.png"}));
}

TEST_F(FileNameDialog, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    WriteNative("save/a.png", "x");
    // Typed "a" becomes "a.png", which exists, so the question appears. Choosing a name must leave
    // the file in place, since the second pass and the opening below need it again.
    for (const int answer : {kAnswerNo, kAnswerYes}) {
        CMessageBoxScript boxes({answer});
        CScriptedRunner runner({Type("a"), Keys({kReturn})});
        CFileNameDialog dialog = MakeDialog();
        EXPECT_EQ(dialog.ChooseSaveName(), answer == kAnswerYes);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "a.png は既に存在します。\n上書きしますか?");
        EXPECT_EQ(boxes.Shown()[0].defaultButton, MessageBoxDefault::kSecond);
    }
    // Opening asks for an existing file and never about replacing.
    CMessageBoxScript boxes;
    CScriptedRunner runner({Type("a"), Keys({kReturn})});
    CFileNameDialog dialog = MakeDialog();
    EXPECT_TRUE(dialog.ChooseOpenName());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(FileNameDialog, TenThousandAndUnspellableNamesListQuickly) {
    const std::filesystem::path save = Native("save");
    for (int i = 0; i < 10000; ++i) std::ofstream(save / ("f" + std::to_string(i) + ".png")) << "";
    // Not UTF-8, and a character without a CP932 form: neither can be chosen.
    std::ofstream(save / std::string("bad\xff\xfe.png")) << "";
    std::ofstream(save / std::string("\xF0\x9F\x98\x80.png")) << "";
    ExpectBoundedCost("file-name dialog", [&] {
        std::vector<std::string> rows;
        CScriptedRunner runner({Rows(rows), SelectRow(0), Keys({kEnd})});
        CFileNameDialog dialog = MakeDialog();
        // The && runs the dialog before rows is measured. No step presses Return, so the answer
        // must be false, and 10000 rows out of 10002 files shows both unspellable names were left
        // out; 0 stands for success.
        return !dialog.ChooseSaveName() && rows.size() == 10000 ? 0 : 1;
    });
}

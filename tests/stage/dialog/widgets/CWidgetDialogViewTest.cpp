// Dialogs built from the widgets: the messages their procedure hears from
// keys and mouse, what the procedure changes shown again, and the picture
// against the model it shows.
#include "engine/CDialogModel.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "WidgetDialogFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace DialogKey;

namespace {

constexpr int32_t kRowHeightForTest = DialogMetrics::kRowHeight;

enum : int32_t { kLabelId = 100, kEditId = 1289, kCheckId = 1013, kResetId = 3, kViewId = 1001, kComboId = 1491,
                 kFolderId = 1381 };

// Writes every message and ends the dialog on OK and Cancel; the reset
// button puts a text into the field and the label, as procedures do.
class CLog : public CDialogSink {
public:
    bool OnDialogMessage(CDialogModel& d, int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) override {
        const int32_t id = LowWord(wParam), code = static_cast<int16_t>(HighWord(wParam));
        if (message == WM_COMMAND) {
            std::string line = "cmd " + std::to_string(id) + " " + std::to_string(code);
            if (code == EN_KILLFOCUS) line += " " + d.GetText(panel, id);
            if (id == kResetId) {
                d.SetText(0, kEditId, "12");
                d.SetText(0, kLabelId, "reset");
            }
            if (id == kComboId && code == CBN_SELCHANGE) {
                line += " " + std::to_string(d.GetComboData(panel, id, -1));
                d.SetText(0, kFolderId, "folder " + std::to_string(d.GetSelection(panel, id)));
            }
            log.push_back(line);
            if (id == IDOK || id == IDCANCEL) d.EndDialog(id);
        } else if (message == WM_VSCROLL) {
            log.push_back("vscroll " + std::to_string(lParam) + " " + std::to_string(d.Find(0, kViewId)->scroll));
        }
        return false;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};

class WidgetDialogView : public CWidgetDialogFixture {
protected:
    // The name dialog's shape: a label, a field, two buttons, a check.
    void MakeForm() {
        model = std::make_unique<CDialogModel>("名前の入力", 300, 150);
        model->Add(0, kLabelId, EDialogControl::kLabel, {10, 8, 290, 40}, "主人公の名前\n（8文字以内）");
        model->Add(0, kEditId, EDialogControl::kEdit, {40, 48, 260, 70}).limit = 16;
        model->Add(0, kCheckId, EDialogControl::kCheck, {40, 76, 260, 94}, "check");
        model->Add(0, kResetId, EDialogControl::kButton, {40, 110, 144, 136}, "元に戻す");
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {156, 110, 260, 136}, "決定");
        model->SetInitialFocus(0, kEditId);
        Open();
    }
    // The viewer's shape: a text of 100 lines and OK.
    void MakeViewer() {
        model = std::make_unique<CDialogModel>("ReadMe", 400, 300);
        model->Add(0, kViewId, EDialogControl::kTextView, {8, 8, 392, 256});
        std::string text;
        for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
        model->SetViewText(0, kViewId, text);
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {296, 266, 392, 292}, "閉じる");
        model->SetInitialFocus(0, kViewId);
        Open();
    }
    // The chooser's shape: a list of 14 items to choose from, a read-only
    // field the choice fills, OK and Cancel.
    void MakeChooser() {
        model = std::make_unique<CDialogModel>("選択", 360, 200);
        model->Add(0, kComboId, EDialogControl::kCombo, {12, 10, 348, 32});
        for (int i = 0; i < 14; ++i) model->AddComboItem(0, kComboId, "item" + std::to_string(i), 100 + i);
        model->SelectComboData(0, kComboId, 102);
        model->Add(0, kFolderId, EDialogControl::kEdit, {12, 40, 348, 62}).readOnly = true;
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {152, 166, 248, 192}, "OK");
        model->Add(0, IDCANCEL, EDialogControl::kButton, {256, 166, 348, 192}, "キャンセル");
        Open();
    }
    void Open() { Show(sink); }
    int32_t FocusId() const {
        const CItemRef focus = view->GetFocus();
        return focus.IsValid() ? ItemOf(*model, focus).id : 0;
    }
    // A click at the centre of a control (body pixels).
    void Click(int32_t id) {
        const CIntRect r = model->Find(0, id)->rect;
        ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    CLog sink;
};

TEST_F(WidgetDialogView, EveryKindOnEveryPageIsTaken) {
    // The settings dialog's whole set: every dialog of ours is shown in
    // this view.
    for (EDialogControl kind : {EDialogControl::kLabel, EDialogControl::kButton, EDialogControl::kDefaultButton,
                                EDialogControl::kCheck, EDialogControl::kEdit, EDialogControl::kSpin,
                                EDialogControl::kCombo, EDialogControl::kSlider, EDialogControl::kList,
                                EDialogControl::kTab, EDialogControl::kGroup, EDialogControl::kTextView}) {
        CDialogModel paged("t", 100, 100);
        paged.Add(0, 1, EDialogControl::kTab, {0, 0, 100, 100});
        const int32_t page = paged.AddPanel({0, 20, 100, 100});
        paged.Add(page, 2, kind, {0, 0, 90, 60});
        EXPECT_TRUE(CWidgetDialogView::CanShow(paged)) << static_cast<int>(kind);
    }
}

TEST_F(WidgetDialogView, KeysMoveTheFocusTypeAndEndEditing) {
    MakeForm();
    EXPECT_EQ(FocusId(), kEditId);
    EXPECT_TRUE(view->IsEditing());
    view->OnText("ab");
    view->OnText("\x08"); // a control character is a key, not text
    view->OnText("漢字");
    EXPECT_EQ(model->GetText(0, kEditId), "ab漢字");
    Key(kBack); // a double-byte character goes whole
    EXPECT_EQ(model->GetText(0, kEditId), "ab漢");
    view->OnText("0123456789ABCDEF"); // past the limit of 16 bytes: refused
    EXPECT_EQ(model->GetText(0, kEditId), "ab漢");
    // Tab ends the editing: the procedure reads the field.
    Key(kTab);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1289 512 ab漢"}));
    EXPECT_EQ(FocusId(), kCheckId);
    EXPECT_FALSE(view->IsEditing());
    Key(kSpace);
    EXPECT_TRUE(model->GetCheck(0, kCheckId));
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1013 0"}));
    Key(kTab);
    EXPECT_EQ(FocusId(), kResetId);
    Key(kReturn); // Enter on a button presses it
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 3 0"}));
    EXPECT_EQ(model->GetText(0, kEditId), "12");
    Key(kTab, true);
    Key(kTab, true);
    EXPECT_EQ(FocusId(), kEditId);
    EXPECT_TRUE(view->IsEditing());
    Key(kDelete);
    view->OnText("7");
    // Enter from the field: the field is read, then the default button.
    Key(kReturn);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1289 512 7", "cmd 1 0"}));
    EXPECT_TRUE(model->IsEnded());
    EXPECT_EQ(model->GetResult(), IDOK);
}

// The second and third press of a double or triple click in the field
// (each soon after the last, at the same place) select its whole text,
// which what is typed next replaces; a single click, or presses a second
// apart, only place the caret, and the text typed joins what stood there.
TEST_F(WidgetDialogView, ARepeatedPressInTheFieldSelectsItsText) {
    MakeForm();
    const CIntRect r = model->Find(0, kEditId)->rect;
    const int32_t x = r.left + 12;
    const int32_t y = (r.top + r.bottom) / 2;
    struct CCase {
        int presses;
        uint32_t apart; // milliseconds between them
        bool selects;
    };
    for (const CCase c : {CCase{1, 16, false}, CCase{2, 16, true}, CCase{3, 16, true}, CCase{2, 1000, false}}) {
        SCOPED_TRACE(c.presses * 10000 + static_cast<int>(c.apart));
        (void)view->Advance(1000); // what went before is no double click
        view->OnKey('A', false, true, false); // Ctrl+A: the old text goes as the new is typed
        view->OnText("勇者様");
        ASSERT_EQ(model->GetText(0, kEditId), "勇者様");
        for (int press = 0; press < c.presses; ++press) {
            if (press > 0) (void)view->Advance(c.apart);
            view->OnMouseDown(x, y);
            view->OnMouseUp(x, y);
        }
        view->OnText("z");
        const std::string text = model->GetText(0, kEditId);
        if (!c.selects) {
            EXPECT_EQ(text.size(), std::string("勇者様z").size());
            EXPECT_NE(text.find('z'), std::string::npos);
        } else {
            EXPECT_EQ(text, "z");
        }
        EXPECT_TRUE(view->IsEditing());
    }
}

TEST_F(WidgetDialogView, EscapeIsCancel) {
    MakeForm();
    Key(kEscape);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 2 0"}));
    EXPECT_EQ(model->GetResult(), IDCANCEL);
}

TEST_F(WidgetDialogView, ClicksPressButtonsAndChecksAndEndEditing) {
    MakeForm();
    view->OnText("x");
    Click(kCheckId);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1289 512 x", "cmd 1013 0"}));
    EXPECT_TRUE(model->GetCheck(0, kCheckId));
    Click(kCheckId);
    EXPECT_FALSE(model->GetCheck(0, kCheckId));
    sink.Take();
    Click(kResetId);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 3 0"}));
    // A disabled button takes no click.
    model->Enable(0, kResetId, false);
    Click(kCheckId);
    sink.Take();
    Click(kResetId);
    EXPECT_TRUE(sink.Take().empty());
    // Clicking the field starts editing again.
    Click(kEditId);
    EXPECT_EQ(FocusId(), kEditId);
    EXPECT_TRUE(view->IsEditing());
    Click(IDOK);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1289 512 12", "cmd 1 0"}));
}

TEST_F(WidgetDialogView, TheViewerScrollsByKeysWheelAndBar) {
    MakeViewer();
    const CDialogItem& item = *model->Find(0, kViewId);
    const int32_t rows = VisibleRows(item);
    EXPECT_EQ(FocusId(), kViewId);
    Key(kDown);
    EXPECT_EQ(item.scroll, 1);
    Key(kPageDown);
    EXPECT_EQ(item.scroll, 1 + rows);
    Key(kEnd);
    EXPECT_EQ(item.scroll, MaxScroll(item));
    Key(kHome);
    EXPECT_EQ(item.scroll, 0);
    view->OnMouseMove(100, 100);
    view->OnWheel(-2);
    EXPECT_EQ(item.scroll, 6);
    view->OnWheel(5);
    EXPECT_EQ(item.scroll, 0);
    sink.Take();
    // A click low on the bar jumps there; dragging the thumb to the bottom ends it.
    const CIntRect bar = ScrollBarRect(item.rect, item);
    const int32_t x = (bar.left + bar.right) / 2;
    view->OnMouseMove(x, bar.bottom - 20);
    view->OnMouseDown(x, bar.bottom - 20);
    view->OnMouseUp(x, bar.bottom - 20);
    EXPECT_GT(item.scroll, MaxScroll(item) / 2);
    const std::vector<std::string> log = sink.Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "vscroll 1001 " + std::to_string(item.scroll));
    Key(kHome);
    const CIntRect thumb = ScrollThumbRect(item.rect, item);
    view->OnMouseMove(x, thumb.top + 2);
    view->OnMouseDown(x, thumb.top + 2);
    view->OnMouseMove(x, bar.bottom + 40);
    view->OnMouseUp(x, bar.bottom + 40);
    EXPECT_EQ(item.scroll, MaxScroll(item));
    Key(kReturn);
    EXPECT_EQ(model->GetResult(), IDOK);
}

TEST_F(WidgetDialogView, TheComboStepsOpensAndTakesARow) {
    MakeChooser();
    EXPECT_EQ(FocusId(), kComboId);
    Key(kDown);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1491 1 103"}));
    EXPECT_EQ(model->GetText(0, kFolderId), "folder 3");
    Key(kHome);
    Key(kHome); // no change, no message
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1491 1 100"}));
    // Alt+Down opens the list; the keys move its light, Enter takes it.
    Key(kDown, false, true);
    Key(kDown);
    Key(kDown);
    EXPECT_TRUE(sink.Take().empty());
    Key(kReturn);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1491 1 102"}));
    EXPECT_FALSE(model->IsEnded()); // Enter closed the list, not the dialog
    // Escape closes an open list without a change; then it cancels.
    Key(kF4);
    Key(kEnd);
    Key(kEscape);
    EXPECT_TRUE(sink.Take().empty());
    EXPECT_EQ(model->GetSelection(0, kComboId), 2);
    // A click opens the list under the combo; a click on its fifth row takes it.
    Click(kComboId);
    const CIntRect list = DropListRect(*model, CItemRef{0, 0});
    const int32_t x = (list.left + list.right) / 2;
    ClickAt(x, list.top + 1 + 4 * kRowHeightForTest + 8);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1491 1 104"}));
    // The wheel scrolls an open list: its last row is then the last item.
    Click(kComboId);
    view->OnWheel(-5);
    ClickAt(x, list.top + 1 + 9 * kRowHeightForTest + 8);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1491 1 113"}));
    // A click beside an open list closes it without a change.
    Click(kComboId);
    ClickAt(4, 100);
    Click(IDOK);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"cmd 1 0"}));
    EXPECT_EQ(model->GetSelection(0, kComboId), 13);
}

// The picture: caption, face, text where the model has text, and a label
// the procedure changed shown anew.
TEST_F(WidgetDialogView, ThePictureShowsTheModel) {
    MakeForm();
    CImage target;
    ASSERT_EQ(target.CreateFilled(400, 300, 0xFF000000), CImage::kCreateOk);
    auto inked = [&](const CIntRect& r) {
        int32_t count = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) count += (target.GetRow(y)[x] & 0xFF) < 0x80 ? 1 : 0;
        return count;
    };
    const int32_t left = 50, top = 60, body = top + DialogMetrics::kCaptionHeight;
    view->Paint(target, left, top);
    EXPECT_EQ(target.GetRow(top + 5)[left + 200], 0xFF2B579Au);             // caption
    EXPECT_EQ(target.GetRow(body + 100)[left + 20], 0xFFF0F0F0u);          // face
    EXPECT_EQ(target.GetRow(top - 1)[left + 10], 0xFF000000u);              // outside untouched
    const CIntRect label{left + 10, body + 8, left + 290, body + 24};
    const int32_t before = inked(label);
    EXPECT_GT(before, 20);
    Click(kResetId); // the procedure writes "reset" into the label
    view->Paint(target, left, top);
    const int32_t after = inked(label);
    EXPECT_GT(after, 5);
    EXPECT_NE(after, before);
    // The field shows the text the procedure put there.
    EXPECT_GT(inked({left + 43, body + 50, left + 80, body + 68}), 5);
}

} // namespace

// A text whose lines end in LF alone shows exactly as the same text with
// CR LF, page after page: random
// lines of ASCII, kana and kanji (CP932), empty ones and tabs among them,
// with or without an end after the last.
TEST_F(WidgetDialogView, LinesEndingInLfAloneShowAsWithCrLf) {
    std::mt19937 random(47);
    const char* const pieces[] = {"abc", " ", "設定", "ｶﾅ", "行", "0123456789", "\t", "x", "ー"};
    for (int run = 0; run < 4; ++run) {
        std::vector<std::string> lines(random() % 120 + 1);
        for (std::string& line : lines) {
            for (int n = static_cast<int>(random() % 12); n > 0; --n) line += pieces[random() % std::size(pieces)];
        }
        const bool endLast = random() % 2 == 0;
        auto join = [&](const char* end) {
            std::string text;
            for (size_t i = 0; i < lines.size(); ++i) {
                text += lines[i];
                if (i + 1 < lines.size() || endLast) text += end;
            }
            return text;
        };
        {
            SCOPED_TRACE(testing::Message() << "run " << run);
            std::vector<std::vector<uint32_t>> pages[2];
            for (int ending = 0; ending < 2; ++ending) {
                CDialogModel m("ReadMe", 400, 300);
                m.Add(0, kViewId, EDialogControl::kTextView, {8, 8, 392, 256});
                m.SetViewText(0, kViewId, join(ending == 0 ? "\r\n" : "\n"));
                m.Add(0, IDOK, EDialogControl::kDefaultButton, {296, 266, 392, 292}, "閉じる");
                m.SetInitialFocus(0, kViewId);
                const std::unique_ptr<CDialogView> v = std::make_unique<CWidgetDialogView>(m);
                v->FocusInitial();
                (void)v->Advance(16);
                for (int page = 0; page < 4; ++page) {
                    CImage target;
                    ASSERT_EQ(target.CreateFilled(420, 340, 0xFF000000u), 0);
                    v->Paint(target, 4, 4);
                    pages[ending].emplace_back(target.GetPixels(), target.GetPixels() + target.GetPixelCount());
                    v->OnKey(kPageDown, false, false, false);
                    v->OnKeyUp(kPageDown);
                    (void)v->Advance(16);
                }
                EXPECT_EQ(m.Find(0, kViewId)->lineStarts.size(), lines.size() + (endLast ? 1 : 0));
            }
            for (int page = 0; page < 4; ++page) EXPECT_TRUE(pages[0][page] == pages[1][page]) << "page " << page;
        }
    }
}

// Keys on a dialog model: the messages its procedure hears and what the
// controls show, by tables and against a mirror procedure over random input.
#include "engine/CDialogModel.h"
#include "stage/dialog/CDialogInput.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace DialogKey;

namespace {

// IDOK is 1 and IDCANCEL is 2, which is why the expected logs show Apply as "cmd 0 1 0" and Cancel
// as "cmd 0 2 0".
enum : int32_t { kCheckId = 1013, kEditId = 1289, kSpinId = 1290, kComboId = 1491, kSliderId = 1240, kListId = 1561,
                 kTabId = 1076, kApplyId = IDOK, kCancelId = IDCANCEL, kResetId = 3, kPageCheckId = 1016 };

// A dialog of every kind of control: a tab with two pages over the body.
struct CFixture {
    CDialogModel model{"Test", 400, 300};
    int32_t page1 = 0, page2 = 0;
    CFixture() {
        model.Add(0, kTabId, EDialogControl::kTab, {4, 4, 396, 250});
        model.AddTab(0, kTabId, "One");
        model.AddTab(0, kTabId, "Two");
        model.Find(0, kTabId)->selection = 0;
        // The pages share one rectangle, so one at a time is to be shown; page1 goes with the
        // selection 0 set above. The expected logs name this panel as 1, so it has to be added
        // first.
        page1 = model.AddPanel({8, 28, 392, 246});
        page2 = model.AddPanel({8, 28, 392, 246});
        model.ShowPanel(page1, true);
        model.Add(page1, kCheckId, EDialogControl::kCheck, {0, 0, 200, 18}, "check");
        model.Add(page1, kEditId, EDialogControl::kEdit, {0, 24, 60, 44}, "0");
        CDialogItem& spin = model.Add(page1, kSpinId, EDialogControl::kSpin, {60, 24, 76, 44});
        // Ties the spin to the edit: an arrow key in the edit is then heard as a WM_VSCROLL from
        // 1290. Tab does not stop at the spin itself.
        spin.buddy = kEditId;
        model.Add(page1, kComboId, EDialogControl::kCombo, {0, 50, 150, 70});
        for (int i = 0; i < 14; ++i) model.AddComboItem(page1, kComboId, "item" + std::to_string(i), 100 + i);
        model.Add(page1, kSliderId, EDialogControl::kSlider, {0, 76, 200, 106});
        model.SetupSlider(page1, kSliderId, 0, 100, 1, 10, 10);
        model.Add(page1, kListId, EDialogControl::kList, {0, 110, 220, 200});
        model.AddListColumn(page1, kListId, "name", 130);
        model.AddListColumn(page1, kListId, "on", 40);
        for (int i = 0; i < 12; ++i) model.AddListRow(page1, kListId, "row" + std::to_string(i), 500 + i);
        model.Add(page2, kPageCheckId, EDialogControl::kCheck, {0, 0, 200, 18}, "other");
        model.Add(0, kApplyId, EDialogControl::kDefaultButton, {140, 264, 220, 288}, "Apply");
        model.Add(0, kCancelId, EDialogControl::kButton, {226, 264, 306, 288}, "Cancel");
        model.Add(0, kResetId, EDialogControl::kButton, {312, 264, 396, 288}, "Reset");
    }
};

// Keeps its own copy of every value from the messages alone, the way the
// settings pages do, and writes what it hears.
class CMirror : public CDialogSink {
public:
    CMirror(int32_t page1, int32_t page2) : m_page1(page1), m_page2(page2) {}
    bool OnDialogMessage(CDialogModel& d, int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) override {
        // A wParam of 0x02000509 splits into id 1289 and code 512, which is EN_KILLFOCUS.
        const int32_t id = LowWord(wParam), code = static_cast<int16_t>(HighWord(wParam));
        switch (message) {
        case WM_COMMAND:
            log.push_back("cmd " + std::to_string(panel) + " " + std::to_string(id) + " " + std::to_string(code));
            // The copy is flipped without asking the model, so a check that changes with no
            // message leaves the two apart.
            if (id == kCheckId) check = !check;
            if (id == kPageCheckId) pageCheck = !pageCheck;
            // The result is dropped because number is fit to show either way: a value out of range
            // is brought to the nearest limit, and a text that is no number leaves number as it
            // was.
            if (id == kEditId && code == EN_KILLFOCUS) (void)d.ReadNumber(panel, id, -9999, 9999, number);
            if (id == kComboId) combo = d.GetComboData(panel, id, combo);
            if (panel == 0 && (id == IDOK || id == IDCANCEL)) d.EndDialog(id);
            break;
        case WM_HSCROLL:
            log.push_back("hscroll " + std::to_string(lParam) + " " + std::to_string(wParam));
            // wParam tells the kind of scroll, not the position, so the position is read from the
            // model. lParam holds the control's id here, where Windows itself passes a window
            // handle.
            slider = d.GetSliderPos(panel, kSliderId);
            break;
        case WM_VSCROLL:
            log.push_back("vscroll " + std::to_string(lParam) + " " + std::to_string(wParam));
            // SB_LINEUP is 0 and lowers the number, anything else raises it: the Up key arrives as
            // 1, so 0 becomes 1. At 9999 a further step up stays at 9999.
            number = std::clamp(number + (wParam == SB_LINEUP ? -1 : 1), -9999, 9999);
            break;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const CDialogNotify*>(lParam);
            log.push_back("notify " + std::to_string(n->id) + " " + std::to_string(n->code) + " " + std::to_string(n->item));
            if (n->code == TCN_SELCHANGE) {
                const int32_t tab = d.GetSelection(0, kTabId);
                d.ShowPanel(m_page1, tab == 0);
                d.ShowPanel(m_page2, tab == 1);
            }
            if (n->code == LVN_ITEMCHANGING) row = n->item;
            break;
        }
        default: break;
        }
        // Panel 0 holds the tab and the buttons, which change no kept value. For a page, writing
        // back is what shows a spin step in the edit and replaces a text that was no number.
        if (panel != 0) Load(d);
        return true;
    }
    // Shows the kept values again, as a page's load does.
    void Load(CDialogModel& d) {
        d.SetCheck(m_page1, kCheckId, check);
        d.SetCheck(m_page2, kPageCheckId, pageCheck);
        d.SetText(m_page1, kEditId, std::to_string(number));
    }
    std::vector<std::string> log;
    bool check = false, pageCheck = false;
    // The start values have to equal the fixture's, as no message reports them: the edit holds
    // "0", the slider stands at 0, and combo and list have no selection, -1.
    int32_t number = 0, slider = 0, row = -1;
    int64_t combo = -1;

private:
    int32_t m_page1, m_page2;
};

struct CRun {
    // The order of these members matters: mirror takes the page numbers from f and input is built
    // on f.model, so f has to come first.
    CFixture f;
    CMirror mirror{f.page1, f.page2};
    CDialogInput input{f.model};
    CRun() {
        f.model.SetSink(&mirror);
        // Tab counts in the tests start from here: one Tab reaches the edit, two the combo, three
        // the slider, four the list and five Apply.
        input.SetFocus(f.page1, kCheckId);
    }
    void Keys(std::initializer_list<int32_t> keys) {
        // The three flags are Shift, Ctrl and Alt, in that order.
        for (int32_t key : keys) input.OnKey(key, false, false, false);
    }
};

} // namespace

TEST(CDialogInput, KeysReachTheProcedureAsItsMessages) {
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        std::vector<std::string> heard;
    };
    // An arrow in the edit is heard as two messages, the read of the typed text and then the spin
    // step, so the step starts from what was typed. Each slider key gives its own code followed by
    // 8, SB_ENDSCROLL.
    const Case cases[] = {
        {"space flips the check", {kSpace, kSpace}, {"cmd 1 1013 0", "cmd 1 1013 0"}},
        {"tab to the edit, an arrow reads it and spins it", {kTab, kUp, kUp, kDown},
         {"cmd 1 1289 512", "vscroll 1290 1", "cmd 1 1289 512", "vscroll 1290 1", "cmd 1 1289 512", "vscroll 1290 0"}},
        {"leaving the edit reads it", {kTab, kTab}, {"cmd 1 1289 512"}},
        {"combo arrows select", {kTab, kTab, kDown, kDown, kUp}, {"cmd 1 1289 512", "cmd 1 1491 1", "cmd 1 1491 1", "cmd 1 1491 1"}},
        {"slider line, page, end", {kTab, kTab, kTab, kRight, kPageDown, kEnd},
         {"cmd 1 1289 512", "hscroll 1240 1", "hscroll 1240 8", "hscroll 1240 3", "hscroll 1240 8", "hscroll 1240 7", "hscroll 1240 8"}},
        {"list rows", {kTab, kTab, kTab, kTab, kDown, kDown}, {"cmd 1 1289 512", "notify 1561 -100 0", "notify 1561 -100 1"}},
        {"escape cancels", {kEscape}, {"cmd 0 2 0"}},
        {"enter applies", {kReturn}, {"cmd 0 1 0"}},
        {"enter in the edit reads it first", {kTab, kReturn}, {"cmd 1 1289 512", "cmd 0 1 0"}},
        {"enter on a focused button presses it", {kTab, kTab, kTab, kTab, kTab, kTab, kReturn}, {"cmd 1 1289 512", "cmd 0 2 0"}},
    };
    for (const Case& c : cases) {
        CRun run;
        for (int32_t key : c.keys) run.input.OnKey(key, false, false, false);
        EXPECT_EQ(run.mirror.log, c.heard) << c.name;
    }
}

TEST(CDialogInput, NumberFieldsAreReadWhenEditingEnds) {
    CRun run;
    run.Keys({kTab, kBack});
    run.input.OnText("-20000");
    // Typing changes only the field; the value is read on leaving it.
    EXPECT_EQ(run.mirror.number, 0);
    EXPECT_EQ(run.f.model.GetText(run.f.page1, kEditId), "-20000");
    run.Keys({kTab});
    // -20000 lies below the range and is read as -9999, which Load then puts into the field.
    EXPECT_EQ(run.mirror.number, -9999);
    EXPECT_EQ(run.f.model.GetText(run.f.page1, kEditId), "-9999");
    // A text that is no number leaves the value; the field shows it again.
    // Round to the edit: the rest of the page, three buttons, the tab heads, the check.
    run.Keys({kTab, kTab, kTab, kTab, kTab, kTab, kTab, kTab});
    ASSERT_TRUE(run.input.IsEditing());
    run.Keys({kBack, kBack, kBack, kBack, kBack});
    run.input.OnText("ab");
    run.Keys({kTab});
    EXPECT_EQ(run.mirror.number, -9999);
    EXPECT_EQ(run.f.model.GetText(run.f.page1, kEditId), "-9999");
}

TEST(CDialogInput, CtrlTabAndTabHeadsSwitchPages) {
    CRun run;
    run.input.OnKey(kTab, false, true, false);
    EXPECT_EQ(run.f.model.GetSelection(0, kTabId), 1);
    EXPECT_TRUE(run.f.model.IsPanelShown(run.f.page2));
    EXPECT_FALSE(run.f.model.IsPanelShown(run.f.page1));
    // The hidden page's controls take no focus: Space flips the shown one.
    run.input.SetFocus(run.f.page1, kCheckId);
    run.Keys({kSpace});
    EXPECT_FALSE(run.mirror.check);
    run.input.OnKey(kTab, true, true, false);
    EXPECT_EQ(run.f.model.GetSelection(0, kTabId), 0);
    run.input.SetFocus(run.f.page1, kCheckId);
    run.Keys({kSpace});
    EXPECT_TRUE(run.mirror.check);
    EXPECT_TRUE(run.f.model.GetCheck(run.f.page1, kCheckId));
}

TEST(CDialogInput, AltDownOpensTheComboListAndKeysChoose) {
    CRun run;
    run.Keys({kTab, kTab});
    run.input.OnKey(kDown, false, false, true);
    // Stops the test on failure, because with no open list the Enter below would press Apply and
    // end the dialog.
    ASSERT_TRUE(run.input.GetState().dropped.IsValid());
    run.Keys({kDown, kDown, kReturn});
    EXPECT_FALSE(run.input.GetState().dropped.IsValid());
    // With nothing selected the light starts on the first item, so two steps reach index 2. An
    // item's data is 100 plus its index, hence 102.
    EXPECT_EQ(run.mirror.combo, 102);
    // Escape closes the list without choosing and without cancelling.
    run.input.OnKey(kDown, false, false, true);
    run.Keys({kDown, kEscape});
    EXPECT_EQ(run.mirror.combo, 102);
    EXPECT_FALSE(run.f.model.IsEnded());
    // F4 opens it too and closes it on the highlighted item.
    run.Keys({kF4, kDown, kF4});
    EXPECT_FALSE(run.input.GetState().dropped.IsValid());
    EXPECT_EQ(run.mirror.combo, 103);
}

// Random keys and typing: the controls always show what the mirror
// procedure keeps, and nothing leaves its range.
TEST(CDialogInput, RandomInputKeepsControlsAndProcedureAgreed) {
    // Enter is not among the keys: on the check or in the edit it presses Apply, which ends the
    // dialog and would cut the run short.
    const int32_t keys[] = {kTab, kSpace, kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kBack, kF4, kEscape};
    for (uint32_t start = 1; start <= 40; ++start) {
        std::mt19937 random(start);
        CRun run;
        CDialogModel& m = run.f.model;
        for (int step = 0; step < 400 && !m.IsEnded(); ++step) {
            if (random() % 4 != 0) {
                const int32_t key = keys[random() % std::size(keys)];
                // Escape only where a list is open, so runs go on.
                if (key == kEscape && !run.input.GetState().dropped.IsValid()) continue;
                // Shift comes with one key in four, Ctrl and Alt with one in eight each, so page
                // switches and Alt+Down turn up among the keys.
                run.input.OnKey(key, random() % 4 == 0, random() % 8 == 0, random() % 8 == 0);
            } else {
                // One to three copies of one character; the draws 10 and 11 give ':' and ';', so
                // texts that are no number are typed too.
                run.input.OnText(std::string(1 + random() % 3, static_cast<char>('0' + random() % 12)));
            }
            const CDialogItem& slider = *m.Find(run.f.page1, kSliderId);
            ASSERT_GE(slider.position, 0);
            ASSERT_LE(slider.position, 100);
            ASSERT_EQ(slider.position, run.mirror.slider) << start << " " << step;
            ASSERT_EQ(m.GetCheck(run.f.page1, kCheckId), run.mirror.check) << start << " " << step;
            ASSERT_EQ(m.GetCheck(run.f.page2, kPageCheckId), run.mirror.pageCheck);
            // Compared while a list is open too: moving its light must not count as a choice.
            ASSERT_EQ(m.GetComboData(run.f.page1, kComboId, -1), run.mirror.combo);
            ASSERT_EQ(m.GetSelection(run.f.page1, kListId), run.mirror.row);
            const CDialogItem& list = *m.Find(run.f.page1, kListId);
            ASSERT_GE(list.scroll, 0);
            ASSERT_LE(list.scroll, MaxScroll(list));
            // During editing the field may hold text that has not been read yet, so field and
            // number are compared once editing has ended.
            if (!run.input.IsEditing()) {
                ASSERT_EQ(m.GetText(run.f.page1, kEditId), std::to_string(run.mirror.number));
            }
        }
    }
}

// A tabbed dialog built from the widgets: pages switched by Ctrl+Tab, keys
// and clicks on the heads; track bars dragged, clicked, stepped by keys and
// the wheel; spins beside their fields; arrows kept within a frame. Random
// runs compare the model and the picture with positions worked out apart.
#include "engine/CDialogModel.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformVideo.h"
#include "stage/StageSubsystem.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "WidgetDialogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace DialogKey;

namespace {

// Lines a procedure wrote, handed out since the last take.
struct CMessageLog {
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};

enum : int32_t {
    kTabsId = 1076, kPagesResetId = 3,
    // Page 1: a frame of a check and a volume bar, a speed bar, a frame of two checks.
    kMasterCheck = 1523, kMasterBar = 1240, kSpeedBar = 1229, kSkipCheck = 1237, kAutoCheck = 1238, kLooseCheck = 1278,
    // Page 2: two number fields with spins.
    kWidthEdit = 1289, kWidthSpin = 1290, kLeftEdit = 1292, kLeftSpin = 1293,
    // Page 3: one check.
    kDiagCheck = 1013,
};

constexpr int32_t kWidth = 420, kHeight = 330;
constexpr CIntRect kTabRect{8, 8, kWidth - 8, kHeight - 44};
constexpr CIntRect kPageArea{14, 34, kWidth - 14, kHeight - 50};

// The frame's procedure as the settings dialogs have it: pages shown by the
// tab, bars read on every WM_HSCROLL (the speed never under 5), spins and
// fields clamped, checks flipped; every message written down.
class CPagesSink : public CDialogSink, public CMessageLog {
public:
    bool OnDialogMessage(CDialogModel& d, int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) override {
        const int32_t id = LowWord(wParam), code = static_cast<int16_t>(HighWord(wParam));
        switch (message) {
        case WM_NOTIFY: {
            const auto* notify = reinterpret_cast<const CDialogNotify*>(lParam);
            if (notify->code == TCN_SELCHANGE) {
                const int32_t tab = d.GetSelection(0, kTabsId);
                for (int32_t page = 1; page < d.GetPanelCount(); ++page) d.ShowPanel(page, page == tab + 1);
                log.push_back("tab " + std::to_string(tab));
            }
            break;
        }
        case WM_HSCROLL:
            master = d.GetSliderPos(1, kMasterBar);
            speed = std::max(d.GetSliderPos(1, kSpeedBar), 5);
            d.SetSliderPos(1, kSpeedBar, speed);
            log.push_back("h " + std::to_string(lParam) + " " + std::to_string(LowWord(wParam)) + " " +
                          std::to_string(master) + " " + std::to_string(speed));
            break;
        case WM_VSCROLL: {
            const int32_t code16 = LowWord(wParam);
            const int32_t step = code16 == SB_LINEDOWN ? 1 : code16 == SB_LINEUP ? -1 : 0;
            if (lParam == kWidthSpin) width = std::clamp(width + step, 0, 9999);
            if (lParam == kLeftSpin) left = std::clamp(left + step, -9999, 9999);
            Load(d);
            log.push_back("v " + std::to_string(lParam) + " " + std::to_string(code16));
            break;
        }
        case WM_COMMAND:
            if (code == EN_KILLFOCUS) {
                if (id == kWidthEdit) (void)d.ReadNumber(panel, id, 0, 9999, width);
                if (id == kLeftEdit) (void)d.ReadNumber(panel, id, -9999, 9999, left);
                log.push_back("edit " + std::to_string(id) + " " + d.GetText(panel, id));
                Load(d);
            } else if (id == IDOK || id == IDCANCEL) {
                log.push_back("end " + std::to_string(id));
                d.EndDialog(id);
            } else {
                checks[id] = !checks[id];
                d.SetCheck(panel, id, checks[id]);
                log.push_back("check " + std::to_string(id));
            }
            break;
        default: break;
        }
        return false;
    }
    void Load(CDialogModel& d) const {
        d.SetText(2, kWidthEdit, std::to_string(width));
        d.SetText(2, kLeftEdit, std::to_string(left));
    }
    std::map<int32_t, bool> checks;
    int32_t master = 30, speed = 20, width = 640, left = 0;
};

class WidgetPages : public CWidgetDialogFixture {
protected:
    void SetUp() override {
        CWidgetDialogFixture::SetUp();
        Open(0);
    }
    void Open(int32_t firstTab) {
        view.reset();
        model = std::make_unique<CDialogModel>("詳細設定", kWidth, kHeight);
        CDialogModel& d = *model;
        d.Add(0, kTabsId, EDialogControl::kTab, kTabRect);
        for (const char* title : {"基本設定", "システム設定", "拡張設定"}) {
            d.AddTab(0, kTabsId, title);
            (void)d.AddPanel(kPageArea);
        }
        d.Add(0, IDOK, EDialogControl::kDefaultButton, {8, kHeight - 34, 108, kHeight - 8}, "適用");
        d.Add(0, IDCANCEL, EDialogControl::kButton, {116, kHeight - 34, 216, kHeight - 8}, "キャンセル");
        d.Add(0, kPagesResetId, EDialogControl::kButton, {kWidth - 150, kHeight - 34, kWidth - 8, kHeight - 8},
              "初期設定に戻す");
        d.Add(1, 0, EDialogControl::kGroup, {0, 0, 380, 64}, "音量");
        d.Add(1, kMasterCheck, EDialogControl::kCheck, {8, 18, 80, 40}, "全体");
        d.Add(1, kMasterBar, EDialogControl::kSlider, {90, 18, 330, 44});
        d.Add(1, kSpeedBar, EDialogControl::kSlider, {90, 72, 330, 98});
        d.Add(1, 0, EDialogControl::kGroup, {0, 110, 380, 180}, "スキップ");
        d.Add(1, kSkipCheck, EDialogControl::kCheck, {8, 128, 300, 146}, "未読箇所もスキップ可能にする");
        d.Add(1, kAutoCheck, EDialogControl::kCheck, {8, 152, 300, 170}, "既読個所を自動的にスキップする");
        d.Add(1, kLooseCheck, EDialogControl::kCheck, {8, 190, 300, 208}, "クリックで全ての演出をとばす");
        d.SetupSlider(1, kMasterBar, 0, 100, 1, 10, 10);
        d.SetupSlider(1, kSpeedBar, 0, 100, 1, 10, 10);
        d.SetSliderPos(1, kMasterBar, sink.master);
        d.SetSliderPos(1, kSpeedBar, sink.speed);
        d.Add(2, kWidthEdit, EDialogControl::kEdit, {60, 10, 110, 30}).limit = 4;
        d.Add(2, kWidthSpin, EDialogControl::kSpin, {110, 10, 124, 30}).buddy = kWidthEdit;
        d.Add(2, kLeftEdit, EDialogControl::kEdit, {60, 40, 110, 60}).limit = 5;
        d.Add(2, kLeftSpin, EDialogControl::kSpin, {110, 40, 124, 60}).buddy = kLeftEdit;
        d.Add(3, kDiagCheck, EDialogControl::kCheck, {8, 8, 300, 26}, "起動時にシステム診断を行う");
        d.Find(0, kTabsId)->selection = firstTab;
        for (int32_t page = 1; page < d.GetPanelCount(); ++page) d.ShowPanel(page, page == firstTab + 1);
        sink.Load(d);
        d.SetSink(&sink);
        d.SetInitialFocus(0, IDOK);
        ASSERT_TRUE(CWidgetDialogView::CanShow(d));
        view = std::make_unique<CWidgetDialogView>(d);
        view->FocusInitial();
        (void)view->Advance(16);
        sink.Take();
    }
    int32_t FocusId() const {
        const CItemRef focus = view->GetFocus();
        return focus.IsValid() ? ItemOf(*model, focus).id : 0;
    }
    void Key(int32_t key, bool shift = false, bool ctrl = false) {
        view->OnKey(key, shift, ctrl, false);
        view->OnKeyUp(key);
        (void)view->Advance(16);
    }
    // Stage pixels of a control (the caption lies above the body).
    CIntRect Rect(int32_t panel, int32_t id) const { return view->StageRect(panel, id); }
    // In body pixels, as the view takes the mouse.
    void ClickControl(int32_t panel, int32_t id, int32_t dx = -1, int32_t dy = -1) {
        const CIntRect r = ItemRect(*model, FindRef(panel, id));
        ClickAt(dx < 0 ? (r.left + r.right) / 2 : r.left + dx, dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy);
    }
    CItemRef FindRef(int32_t panel, int32_t id) const {
        const std::vector<CDialogItem>& items = model->GetItems(panel);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].id == id) return {panel, static_cast<int32_t>(i)};
        }
        return {};
    }
    // The body x of the thumb's middle as drawn: the bar's row is searched
    // for the thumb's colour.
    int32_t DrawnThumbX(int32_t id) {
        CImage target;
        EXPECT_EQ(target.CreateFilled(kWidth, kHeight + DialogMetrics::kCaptionHeight, 0xFF000000), CImage::kCreateOk);
        view->Paint(target, 0, 0);
        const CIntRect r = ItemRect(*model, FindRef(1, id));
        const int32_t y = r.top + DialogMetrics::kCaptionHeight + 6;
        int32_t first = -1, last = -1;
        for (int32_t x = r.left; x < r.right; ++x) {
            if (target.GetRow(y)[x] == 0xFF3C78C8u) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return first < 0 ? -1 : (first + last + 1) / 2;
    }
    // Where the thumb's middle lies for a position.
    int32_t ThumbXFor(int32_t id, int32_t position) const {
        const CIntRect r = ItemRect(*model, FindRef(1, id));
        const int32_t length = r.right - r.left - 4 - DialogMetrics::kThumbWidth;
        return r.left + 2 + position * length / 100 + DialogMetrics::kThumbWidth / 2;
    }
    // Pixels of the focus colour drawn over a control.
    int32_t FocusPixels(int32_t panel, int32_t id) {
        CImage target;
        EXPECT_EQ(target.CreateFilled(kWidth, kHeight + DialogMetrics::kCaptionHeight, 0xFF000000), CImage::kCreateOk);
        view->Paint(target, 0, 0);
        const CIntRect r = view->StageRect(panel, id);
        int32_t count = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) count += target.GetRow(y)[x] == DialogColours::kFocus ? 1 : 0;
        return count;
    }
    // Ids of the controls Tab visits in one round from the focus.
    std::set<int32_t> TabRound() {
        std::set<int32_t> seen;
        for (int i = 0; i < 20; ++i) {
            seen.insert(FocusId());
            Key(kTab);
        }
        return seen;
    }

    CPagesSink sink;
};

TEST_F(WidgetPages, CtrlTabKeysAndClicksChangeThePageAndItsControls) {
    EXPECT_EQ(FocusId(), IDOK);
    EXPECT_EQ(TabRound(), (std::set<int32_t>{kTabsId, kMasterCheck, kMasterBar, kSpeedBar, kSkipCheck, kAutoCheck,
                                             kLooseCheck, IDOK, IDCANCEL, kPagesResetId}));
    Key(kTab, false, true);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"tab 1"}));
    EXPECT_TRUE(model->IsPanelShown(2));
    EXPECT_FALSE(model->IsPanelShown(1));
    // The tab control holds the focus after the change; the other page's
    // controls are out of the Tab round.
    EXPECT_EQ(FocusId(), kTabsId);
    EXPECT_EQ(TabRound(), (std::set<int32_t>{kTabsId, kWidthEdit, kLeftEdit, IDOK, IDCANCEL, kPagesResetId}));
    // Each field was read as the focus left it.
    for (const std::string& line : sink.Take()) EXPECT_TRUE(line == "edit 1289 640" || line == "edit 1292 0") << line;
    // Twenty Tabs over six controls leave the focus in the second field:
    // it is read before the page goes.
    EXPECT_EQ(FocusId(), kLeftEdit);
    Key(kTab, true, true); // Ctrl+Shift+Tab back
    Key(kTab, true, true); // and around to the last
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"edit 1292 0", "tab 0", "tab 2"}));
    // Right on the focused tab control wraps to the first page.
    Key(kRight);
    EXPECT_EQ(model->GetSelection(0, kTabsId), 0);
    Key(kLeft);
    EXPECT_EQ(model->GetSelection(0, kTabsId), 2);
    sink.Take();
    // A click on the second head.
    const CIntRect head = TabHeadRect(kTabRect, *model->Find(0, kTabsId), 1);
    ClickAt((head.left + head.right) / 2, (head.top + head.bottom) / 2);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"tab 1"}));
    // A click where a hidden page's check lies does nothing.
    ClickControl(1, kLooseCheck, 10);
    EXPECT_TRUE(sink.Take().empty());
    // The picture: the shown page's field is drawn, the hidden page's check is not.
    CImage target;
    ASSERT_EQ(target.CreateFilled(kWidth, kHeight + 22, 0xFF000000), CImage::kCreateOk);
    view->Paint(target, 0, 0);
    const CIntRect field = ItemRect(*model, FindRef(2, kWidthEdit));
    EXPECT_EQ(target.GetRow(field.top + 22 + 3)[field.right - 4] & 0xFF, 0xFFu);
    const CIntRect check = ItemRect(*model, FindRef(1, kSkipCheck));
    const int32_t top = check.top + 22 + (check.bottom - check.top - 14) / 2 + 1;
    // The box of a check is white, the face around it grey.
    auto white = [&](int32_t x, int32_t y) { return (target.GetRow(y)[x] & 0xFF) >= 0xF8; };
    EXPECT_FALSE(white(check.left + 5, top + 5)); // no box of the hidden check
    Key(kTab, false, true); // on to the first page: its check is drawn
    Key(kTab, false, true);
    view->Paint(target, 0, 0);
    EXPECT_TRUE(white(check.left + 5, top + 5));
}

TEST_F(WidgetPages, ThePageRemembersNothingButTheModelsTab) {
    // Opened on the third page, as a dialog remembering its tab would.
    Open(2);
    EXPECT_TRUE(model->IsPanelShown(3));
    EXPECT_EQ(TabRound(), (std::set<int32_t>{kTabsId, kDiagCheck, IDOK, IDCANCEL, kPagesResetId}));
    ClickControl(3, kDiagCheck, 6);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"check 1013"}));
    EXPECT_TRUE(model->GetCheck(3, kDiagCheck));
    // Enter on a check box is the default button, not a click on the box.
    EXPECT_EQ(FocusId(), kDiagCheck);
    Key(kReturn);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"end 1"}));
    EXPECT_TRUE(model->GetCheck(3, kDiagCheck));
}

TEST_F(WidgetPages, TrackBarsByKeysClicksWheelAndDrag) {
    // Tab to the master bar: 適用 → キャンセル → 初期設定 → tab → check → bar.
    while (FocusId() != kMasterBar) Key(kTab);
    Key(kRight);
    Key(kRight);
    Key(kLeft);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"h 1240 1 31 20", "h 1240 8 31 20", "h 1240 1 32 20",
                                                     "h 1240 8 32 20", "h 1240 0 31 20", "h 1240 8 31 20"}));
    Key(kPageDown);
    EXPECT_EQ(sink.master, 41);
    Key(kEnd);
    EXPECT_EQ(sink.master, 100);
    Key(kRight); // at the end: no message
    sink.Take();
    Key(kRight);
    EXPECT_TRUE(sink.Take().empty());
    Key(kHome);
    EXPECT_EQ(sink.master, 0);
    EXPECT_NEAR(DrawnThumbX(kMasterBar), ThumbXFor(kMasterBar, 0), 1);
    // A click right of the thumb pages up by 10.
    ClickControl(1, kMasterBar, 200, 8);
    EXPECT_EQ(sink.master, 10);
    EXPECT_EQ(FocusId(), kMasterBar);
    // The wheel over the bar: a notch towards the user is a line down.
    const CIntRect bar = ItemRect(*model, FindRef(1, kMasterBar));
    view->OnMouseMove(bar.left + 150, bar.top + 8);
    view->OnWheel(-3);
    EXPECT_EQ(sink.master, 13);
    view->OnWheel(1);
    EXPECT_EQ(sink.master, 12);
    // Dragging the speed bar's thumb to the left end: the procedure holds
    // it at 5 and the thumb is drawn there; the drag ends with SB_ENDSCROLL.
    sink.Take();
    const int32_t from = ThumbXFor(kSpeedBar, 20);
    const CIntRect speed = ItemRect(*model, FindRef(1, kSpeedBar));
    view->OnMouseMove(from, speed.top + 8);
    (void)view->Advance(16);
    view->OnMouseDown(from, speed.top + 8);
    view->OnMouseMove(from + 60, speed.top + 8);
    (void)view->Advance(16);
    EXPECT_GT(sink.speed, 20);
    view->OnMouseMove(speed.left - 50, speed.top + 8);
    (void)view->Advance(16);
    view->OnMouseUp(speed.left - 50, speed.top + 8);
    (void)view->Advance(16);
    EXPECT_EQ(sink.speed, 5);
    EXPECT_EQ(model->GetSliderPos(1, kSpeedBar), 5);
    EXPECT_NEAR(DrawnThumbX(kSpeedBar), ThumbXFor(kSpeedBar, 5), 1);
    const std::vector<std::string> log = sink.Take();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.back(), "h 1229 8 12 5");
    EXPECT_EQ(log.front().substr(0, 9), "h 1229 5 ");
}

TEST_F(WidgetPages, SpinsStepTheirFieldAndReadItFirst) {
    Key(kTab, false, true); // the page with the fields
    Key(kTab);
    sink.Take();
    EXPECT_EQ(FocusId(), kWidthEdit);
    EXPECT_TRUE(view->IsEditing());
    Key(kUp);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"edit 1289 640", "v 1290 1"}));
    EXPECT_EQ(model->GetText(2, kWidthEdit), "641");
    EXPECT_TRUE(view->IsEditing()); // editing goes on
    // A number typed, then the lower arrow clicked: the field is read first.
    Key(kDelete);
    view->OnText("9999");
    const CIntRect spin = ItemRect(*model, FindRef(2, kWidthSpin));
    ClickAt((spin.left + spin.right) / 2, spin.bottom - 3);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"edit 1289 9999", "v 1290 0"}));
    EXPECT_EQ(model->GetText(2, kWidthEdit), "9998");
    ClickAt((spin.left + spin.right) / 2, spin.top + 3);
    ClickAt((spin.left + spin.right) / 2, spin.top + 3);
    EXPECT_EQ(model->GetText(2, kWidthEdit), "9999"); // clamped
    // A number out of range is clamped when editing ends, shown at once.
    Key(kTab, true);
    Key(kTab);
    Key(kTab);
    EXPECT_EQ(FocusId(), kLeftEdit);
    Key(kDelete);
    for (const char* c : {"-", "2", "0", "0", "0", "0"}) view->OnText(c); // five characters at most
    Key(kTab);
    EXPECT_EQ(model->GetText(2, kLeftEdit), "-2000");
    EXPECT_EQ(sink.left, -2000);
    sink.Take();
    // Disabled spins take no click.
    model->Enable(2, kLeftSpin, false);
    const CIntRect left = ItemRect(*model, FindRef(2, kLeftSpin));
    ClickAt((left.left + left.right) / 2, left.top + 3);
    EXPECT_TRUE(sink.Take().empty());
}

TEST_F(WidgetPages, ArrowsMoveWithinAFrameAndTabGoesOn) {
    while (FocusId() != kSkipCheck) Key(kTab);
    Key(kDown);
    EXPECT_EQ(FocusId(), kAutoCheck);
    // The loose check below the frame is not reached by the arrow.
    Key(kDown);
    EXPECT_EQ(FocusId(), kAutoCheck);
    Key(kUp);
    EXPECT_EQ(FocusId(), kSkipCheck);
    Key(kUp); // the bars above lie outside this frame
    EXPECT_EQ(FocusId(), kSkipCheck);
    // A check clicked, the cursor resting on it, Down, then an arrow that
    // finds no neighbour: the focus stays and is shown where it is.
    ClickControl(1, kSkipCheck, 6);
    Key(kDown);
    Key(kRight);
    EXPECT_EQ(FocusId(), kAutoCheck);
    EXPECT_GT(FocusPixels(1, kAutoCheck), 10);
    EXPECT_EQ(FocusPixels(1, kSkipCheck), 0);
    ClickControl(1, kSkipCheck, 6); // the check back as it was
    sink.Take();
    Key(kUp);
    Key(kTab);
    Key(kTab);
    EXPECT_EQ(FocusId(), kLooseCheck);
    Key(kSpace);
    EXPECT_EQ(sink.Take(), (std::vector<std::string>{"check 1278"}));
    EXPECT_TRUE(model->GetCheck(1, kLooseCheck));
    // Tab from the page's last control goes on to the body's buttons.
    Key(kTab);
    EXPECT_EQ(FocusId(), IDOK);
    // The buttons form the body's group: the arrows move between them only.
    Key(kRight);
    EXPECT_EQ(FocusId(), IDCANCEL);
    Key(kUp);
    EXPECT_EQ(FocusId(), IDCANCEL);
}

// Random keys, wheel notches and clicks on the track against positions
// worked out apart: the model, the procedure and the drawn thumb agree.
TEST_F(WidgetPages, RandomBarInputMatchesTheArithmetic) {
    std::mt19937 random(20261214);
    for (int run = 0; run < 12; ++run) {
        Open(0);
        sink.master = 30;
        model->SetSliderPos(1, kMasterBar, 30);
        while (FocusId() != kMasterBar) Key(kTab);
        int32_t expected = 30;
        const CIntRect bar = ItemRect(*model, FindRef(1, kMasterBar));
        for (int step = 0; step < 60; ++step) {
            switch (random() % 6) {
            case 0: Key(kLeft); expected -= 1; break;
            case 1: Key(kRight); expected += 1; break;
            case 2: Key(kPageUp); expected -= 10; break;
            case 3: Key(kPageDown); expected += 10; break;
            case 4: {
                const int32_t notches = static_cast<int32_t>(random() % 7) - 3;
                view->OnMouseMove(bar.left + 40, bar.top + 8);
                view->OnWheel(notches);
                (void)view->Advance(16);
                expected -= notches;
                break;
            }
            default: {
                // A click beside the thumb pages towards the click.
                const int32_t thumb = ThumbXFor(kMasterBar, expected);
                const bool before = random() % 2 == 0;
                const int32_t x = before ? thumb - 8 - static_cast<int32_t>(random() % 20)
                                         : thumb + 8 + static_cast<int32_t>(random() % 20);
                if (x < bar.left || x >= bar.right) break;
                ClickAt(x, bar.top + 8);
                expected += before ? -10 : 10;
                break;
            }
            }
            expected = std::clamp(expected, 0, 100);
            ASSERT_EQ(model->GetSliderPos(1, kMasterBar), expected) << run << " " << step;
            ASSERT_EQ(sink.master, expected);
        }
        // The thumb lies at a fraction of a pixel: drawn within one of it.
        EXPECT_NEAR(DrawnThumbX(kMasterBar), ThumbXFor(kMasterBar, expected), 1);
    }
}

} // namespace

namespace {

// An untouched dialog costs the frame step alone: nothing is laid out or
// drawn again while nothing changes.
TEST_F(WidgetPages, AnUntouchedDialogDrawsNothing) {
    for (int frame = 0; frame < 3; ++frame) (void)view->Advance(16);
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(view->Advance(16)) << frame;
    Key(kTab, false, true);
    for (int frame = 0; frame < 3; ++frame) (void)view->Advance(16);
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(view->Advance(16)) << frame;
}

} // namespace

namespace {

// The dialog's picture as the modal loop copies it out.
CImage PictureOf(CWidgetDialogView& shown) {
    CImage target;
    EXPECT_EQ(target.CreateFilled(kWidth + 8, kHeight + DialogMetrics::kCaptionHeight + 8, 0xFF102030),
              CImage::kCreateOk);
    shown.Paint(target, 0, 0);
    return target;
}

// Frame by frame the view paints only what changed, leaves hidden pages
// out of the frame's walk and builds a page when it is first shown; after
// random keys, typing, clicks, drags, wheel notches, page changes and
// procedures changing controls on hidden pages, its picture is the one a
// fresh view of the same model, focus and cursor draws whole.
TEST_F(WidgetPages, DirtyFramesMatchAFreshFullDrawingAfterRandomInput) {
    std::mt19937 random(20261214);
    int32_t steps = 0, compared = 0;
    auto below = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    const int32_t keys[] = {kTab, kLeft, kRight, kUp, kDown, kSpace, kPageUp, kPageDown, kHome, kEnd, kDelete, kBack};
    for (int run = 0; run < 3; ++run) {
        Open(below(3));
        // Clicks and releases keep off 適用 and キャンセル, which end the dialog.
        auto ending = [&](int32_t x, int32_t y) {
            return Contains(model->Find(0, IDOK)->rect, x, y) || Contains(model->Find(0, IDCANCEL)->rect, x, y);
        };
        int32_t mouseX = -1, mouseY = -1;
        auto move = [&](int32_t x, int32_t y) {
            mouseX = x;
            mouseY = y;
            view->OnMouseMove(x, y);
        };
        std::string last;
        for (int step = 0; step < 40; ++step, ++steps) {
            const int32_t x = below(kWidth), y = below(kHeight);
            switch (below(10)) {
            case 0: {
                const int32_t key = keys[below(static_cast<int32_t>(std::size(keys)))];
                last = "key " + std::to_string(key);
                Key(key, below(4) == 0);
                break;
            }
            case 1:
                last = "ctrl+tab";
                Key(kTab, below(2) == 0, true);
                break;
            case 2:
                last = "text";
                view->OnText(below(5) == 0 ? "-" : std::to_string(below(10)));
                break;
            case 3:
                if (ending(x, y)) break;
                last = "click " + std::to_string(x) + "," + std::to_string(y);
                move(x, y);
                view->OnMouseDown(x, y);
                view->OnMouseUp(x, y);
                break;
            case 4: {
                const CIntRect head = TabHeadRect(kTabRect, *model->Find(0, kTabsId), below(3));
                last = "head";
                move((head.left + head.right) / 2, (head.top + head.bottom) / 2);
                view->OnMouseDown(mouseX, mouseY);
                view->OnMouseUp(mouseX, mouseY);
                break;
            }
            case 5:
                last = "move";
                move(below(kWidth + 40) - 20, below(kHeight + 40) - 20);
                break;
            case 6:
                last = "wheel";
                view->OnWheel(below(7) - 3);
                break;
            case 7: {
                const int32_t toX = below(kWidth), toY = below(kHeight);
                if (ending(x, y) || ending(toX, toY)) break;
                last = "drag";
                move(x, y);
                view->OnMouseDown(x, y);
                (void)view->Advance(16);
                move(toX, toY);
                (void)view->Advance(16);
                view->OnMouseUp(toX, toY);
                break;
            }
            case 8:
                // A procedure changes a control, mostly on a hidden page;
                // the view shows it after the next input.
                last = "procedure";
                switch (below(4)) {
                case 0: model->SetText(2, kWidthEdit, std::to_string(below(2000))); break;
                case 1: model->SetCheck(3, kDiagCheck, below(2) == 0); break;
                case 2: model->SetSliderPos(1, kMasterBar, below(101)); break;
                default: model->Enable(2, kLeftSpin, below(2) == 0); break;
                }
                move(mouseX < 0 ? -10 : mouseX, mouseY < 0 ? -10 : mouseY);
                break;
            default:
                last = "frames";
                break;
            }
            ASSERT_FALSE(model->IsEnded()) << last;
            for (int32_t frame = below(3); frame < 6; ++frame) (void)view->Advance(16);
            const CImage drawn = PictureOf(*view);

            // The same model drawn whole by a fresh view: the cursor where
            // it rests, then the focus given where the user left it. The
            // fresh view tells the procedure nothing.
            const CItemRef focus = view->GetFocus();
            model->SetSink(nullptr);
            const struct CSinkBack {
                CDialogModel& model;
                CDialogSink* sink;
                ~CSinkBack() { model.SetSink(sink); }
            } sinkBack{*model, &sink};
            {
                CWidgetDialogView fresh(*model);
                if (mouseX >= 0) fresh.OnMouseMove(mouseX, mouseY);
                (void)fresh.Advance(16);
                if (focus.IsValid()) model->SetInitialFocus(focus.panel, ItemOf(*model, focus).id);
                fresh.FocusInitial();
                for (int frame = 0; frame < 6; ++frame) (void)fresh.Advance(16);
                // A field the user left by a click beside it keeps the
                // focus without editing, which a fresh view cannot take.
                if (!(fresh.GetFocus() == focus) || fresh.IsEditing() != view->IsEditing()) continue;
                ++compared;
                const CImage whole = PictureOf(fresh);
                int32_t differing = 0, firstX = -1, firstY = -1;
                for (int32_t row = 0; row < drawn.GetHeight(); ++row) {
                    for (int32_t col = 0; col < drawn.GetWidth(); ++col) {
                        if (drawn.GetRow(row)[col] == whole.GetRow(row)[col]) continue;
                        if (differing++ == 0) firstX = col, firstY = row;
                    }
                }
                ASSERT_EQ(differing, 0) << "run " << run << " step " << step << " after " << last << ", first at "
                                        << firstX << "," << firstY;
            }
            sink.Take();
        }
    }
    EXPECT_GT(compared, steps * 3 / 4) << compared << " of " << steps;
}

} // namespace

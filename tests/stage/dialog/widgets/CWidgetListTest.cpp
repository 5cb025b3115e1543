// The list built from the widgets against a plain model of a list control:
// random keys, clicks and wheel turns, with some rows the procedure refuses.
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
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace DialogKey;

namespace {

enum : int32_t { kListId = 1561 };
constexpr int32_t kRowsTop = 2 + DialogMetrics::kHeaderHeight;
constexpr int32_t kRow = DialogMetrics::kRowHeight;

// Logs the rows offered and refuses those the rule names.
class CRefusingSink : public CDialogSink {
public:
    bool OnDialogMessage(CDialogModel& d, int32_t, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            auto* notify = reinterpret_cast<CDialogNotify*>(lParam);
            if (notify->code != LVN_ITEMCHANGING) return false;
            offered.push_back(notify->item);
            notify->refuse = refuse && refuse(notify->item);
            return true;
        }
        if (message == WM_COMMAND && (LowWord(wParam) == IDOK || LowWord(wParam) == IDCANCEL))
            d.EndDialog(LowWord(wParam));
        return false;
    }
    std::function<bool(int32_t)> refuse;
    std::vector<int32_t> offered;
};

// What a list control does, written plainly: the selection moves by keys
// and clicks once the procedure lets it, and is kept in sight; the wheel
// scrolls three rows a notch.
struct CListReference {
    int32_t rows = 0, visible = 0, selection = -1, scroll = 0;
    std::function<bool(int32_t)> refuse;
    std::vector<int32_t> offered;

    int32_t MaxScroll() const { return std::max(0, rows - visible); }
    void Select(int32_t row) {
        if (rows == 0) return;
        row = std::clamp(row, 0, rows - 1);
        if (row != selection) {
            offered.push_back(row);
            if (refuse(row)) return;
            selection = row;
        }
        if (row < scroll) scroll = row;
        if (row >= scroll + visible) scroll = row - visible + 1;
    }
    void Key(int32_t key) {
        switch (key) {
        case kUp: Select(selection - 1); break;
        case kDown: Select(selection + 1); break;
        case kPageUp: Select(selection - visible); break;
        case kPageDown: Select(selection + visible); break;
        case kHome: Select(0); break;
        case kEnd: Select(rows - 1); break;
        default: break;
        }
    }
    // A click on the k-th row in sight.
    void Click(int32_t k) {
        if (scroll + k < rows) Select(scroll + k);
    }
    void Wheel(int32_t notches) { scroll = std::clamp(scroll - notches * 3, 0, MaxScroll()); }
};

class WidgetList : public CWidgetDialogFixture {
protected:
    // A list of `rows` rows of two columns over OK.
    void Open(int32_t rows) {
        model = std::make_unique<CDialogModel>("一覧", 360, 300);
        model->Add(0, kListId, EDialogControl::kList, {10, 10, 350, 250});
        model->AddListColumn(0, kListId, "名前", 200);
        model->AddListColumn(0, kListId, "音量", 80);
        for (int32_t i = 0; i < rows; ++i) {
            model->AddListRow(0, kListId, "row" + std::to_string(i), 1000 + i);
            model->SetListCell(0, kListId, i, 1, std::to_string(i % 100) + "%");
        }
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {250, 262, 350, 288}, "OK");
        model->SetInitialFocus(0, kListId);
        Show(sink);
    }
    const CDialogItem& List() const { return *model->Find(0, kListId); }
    // The k-th row in sight, left of the bar.
    void ClickRow(int32_t k) { ClickAt(List().rect.left + 40, List().rect.top + kRowsTop + k * kRow + kRow / 2); }
    // The colour under a row in sight, in the painted picture (body pixels).
    uint32_t RowColour(int32_t k) {
        if (!picture.HasPixels()) {
            EXPECT_EQ(picture.CreateFilled(640, 480, 0xFF000000), CImage::kCreateOk);
        }
        view->Paint(picture, 0, 0);
        const int32_t y = DialogMetrics::kCaptionHeight + List().rect.top + kRowsTop + k * kRow + 1;
        return picture.GetRow(y)[List().rect.left + 150];
    }

    CRefusingSink sink;
    CImage picture;
};

TEST_F(WidgetList, RandomKeysClicksAndWheelFollowTheReference) {
    struct CCase {
        uint32_t start;
        int32_t rows;
    };
    for (const CCase c : {CCase{1, 40}, CCase{2, 200}, CCase{3, 5}, CCase{4, 14}, CCase{5, 1}, CCase{6, 0}}) {
        SCOPED_TRACE("start " + std::to_string(c.start) + ", rows " + std::to_string(c.rows));
        sink.offered.clear();
        sink.refuse = [](int32_t row) { return row % 7 == 3; };
        Open(c.rows);
        CListReference ref;
        ref.rows = c.rows;
        ref.visible = VisibleRows(List());
        ref.refuse = sink.refuse;
        ASSERT_GT(ref.visible, 5);
        std::mt19937 random(c.start);
        const int32_t keys[] = {kUp, kDown, kPageUp, kPageDown, kHome, kEnd};
        for (int32_t step = 0; step < 300; ++step) {
            const uint32_t what = random() % 10;
            std::string done;
            if (what < 6) {
                const int32_t key = keys[random() % std::size(keys)];
                Key(key);
                ref.Key(key);
                done = "key " + std::to_string(key);
            } else if (what < 8) {
                const int32_t k = static_cast<int32_t>(random() % static_cast<uint32_t>(ref.visible));
                ClickRow(k);
                ref.Click(k);
                done = "click row " + std::to_string(k);
            } else {
                const int32_t notches = static_cast<int32_t>(random() % 7) - 3;
                view->OnMouseMove(List().rect.left + 60, List().rect.top + 60);
                view->OnWheel(notches);
                (void)view->Advance(16);
                ref.Wheel(notches);
                done = "wheel " + std::to_string(notches);
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + done);
            ASSERT_EQ(List().selection, ref.selection);
            ASSERT_EQ(List().scroll, ref.scroll);
            ASSERT_EQ(sink.offered, ref.offered);
            ASSERT_TRUE(view->GetFocus().IsValid());
            ASSERT_EQ(ItemOf(*model, view->GetFocus()).id, kListId);
            // The picture lights the selected row in sight and no other.
            if (step % 25 == 0) {
                for (int32_t k = 0; k < std::min(ref.visible, c.rows - ref.scroll); ++k) {
                    const bool selected = ref.scroll + k == ref.selection;
                    ASSERT_EQ(RowColour(k), selected ? DialogColours::kHighlight : DialogColours::kWhite) << k;
                }
            }
        }
        EXPECT_FALSE(model->IsEnded());
        Key(kReturn); // Enter in the list is the default button
        EXPECT_EQ(model->GetResult(), IDOK);
        view.reset();
    }
}

TEST_F(WidgetList, TheBarScrollsWithoutChangingTheSelection) {
    sink.refuse = nullptr;
    Open(100);
    Key(kDown);
    EXPECT_EQ(List().selection, 0);
    const CIntRect bar = ScrollBarRect(List().rect, List());
    ASSERT_FALSE(bar.IsEmpty());
    const int32_t x = (bar.left + bar.right) / 2;
    // A press low on the bar pages down; dragging the thumb to the bottom ends it.
    ClickAt(x, bar.bottom - 10);
    EXPECT_GT(List().scroll, 0);
    const CIntRect thumb = ScrollThumbRect(List().rect, List());
    view->OnMouseMove(x, thumb.top + 2);
    view->OnMouseDown(x, thumb.top + 2);
    (void)view->Advance(16);
    view->OnMouseMove(x, bar.bottom + 50);
    (void)view->Advance(16);
    view->OnMouseUp(x, bar.bottom + 50);
    (void)view->Advance(16);
    EXPECT_EQ(List().scroll, MaxScroll(List()));
    EXPECT_EQ(List().selection, 0);
    EXPECT_EQ(sink.offered, (std::vector<int32_t>{0}));
    // The rows in sight are the last ones: a click takes the one under it.
    ClickRow(2);
    EXPECT_EQ(List().selection, MaxScroll(List()) + 2);
    // A press on the heads selects nothing.
    ClickAt(List().rect.left + 40, List().rect.top + 5);
    EXPECT_EQ(List().selection, MaxScroll(List()) + 2);
}

TEST_F(WidgetList, CellsTheProcedureChangesAreShownAgain) {
    sink.refuse = nullptr;
    Open(3);
    const uint32_t before = RowColour(1);
    EXPECT_EQ(before, DialogColours::kWhite);
    auto inked = [&](int32_t k) {
        view->Paint(picture, 0, 0);
        const int32_t top = DialogMetrics::kCaptionHeight + List().rect.top + kRowsTop + k * kRow;
        int32_t count = 0;
        for (int32_t y = top; y < top + kRow; ++y)
            for (int32_t x = List().rect.left + 202; x < List().rect.left + 280; ++x)
                count += (picture.GetRow(y)[x] & 0xFF) < 0x80 ? 1 : 0;
        return count;
    };
    const int32_t shown = inked(1);
    EXPECT_GT(shown, 5);
    model->SetListCell(0, kListId, 1, 1, "");
    (void)view->Advance(16);
    EXPECT_EQ(inked(1), 0);
    model->SetListCell(0, kListId, 1, 1, "100%");
    (void)view->Advance(16);
    EXPECT_GT(inked(1), shown);
}

} // namespace

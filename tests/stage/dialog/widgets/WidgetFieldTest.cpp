// A field of the widget view against a reference field: random keys, typed
// text, Ctrl+A and clicks edit at the caret alike, and the picture shows the
// caret (and the selection) where the reference has it.
#include "engine/CDialogModel.h"
#include "graphics/image/CImage.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/DialogLayout.h"
#include "WidgetDialogFixture.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CDecorEdit.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace DialogKey;

namespace {

constexpr int32_t kField = 1556;
constexpr int32_t kLimit = 40;
// A field wide enough for every text, and one the text scrolls in.
const CIntRect kWideField{20, 20, 280, 42};
const CIntRect kNarrowField{20, 20, 110, 42};

// Characters typed: one byte (ASCII, half-width kana) and two (kanji, kana,
// the full-width blank).
const char* const kPool[] = {"a", "Z", "7", " ", "ｱ", "ﾝ", "漢", "字", "の", "ア", "　", "・"};

// The field as a user expects it: characters and a caret between them.
// Delete at the end empties it; a text that does not fit is refused whole.
// Ctrl+A selects the whole text: typing replaces it, Backspace and Delete
// empty the field, the moves leave the caret at its start or end.
struct CReferenceField {
    std::vector<std::string> chars;
    size_t caret = 0;
    bool all = false;

    std::string Text() const {
        std::string text;
        for (const std::string& c : chars) text += c;
        return text;
    }
    void SelectAll() {
        caret = chars.size();
        all = !chars.empty();
    }
    void Key(int32_t key) {
        if (all) {
            all = false;
            if (key == kBack || key == kDelete) chars.clear();
            caret = key == kRight || key == kEnd ? chars.size() : 0;
            return;
        }
        switch (key) {
        case kLeft: caret = caret > 0 ? caret - 1 : 0; break;
        case kRight: caret = std::min(caret + 1, chars.size()); break;
        case kHome: caret = 0; break;
        case kEnd: caret = chars.size(); break;
        case kBack:
            if (caret > 0) chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(--caret));
            break;
        case kDelete:
            if (caret == chars.size()) {
                chars.clear();
                caret = 0;
            } else {
                chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(caret));
            }
            break;
        default: break;
        }
    }
    void Type(const std::vector<std::string>& typed) {
        size_t bytes = all ? 0 : Text().size();
        for (const std::string& c : typed) bytes += c.size();
        if (bytes > static_cast<size_t>(kLimit)) return;
        if (all) {
            chars.clear();
            caret = 0;
            all = false;
        }
        chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(caret), typed.begin(), typed.end());
        caret += typed.size();
    }
};

class CQuietSink : public CDialogSink {
public:
    bool OnDialogMessage(CDialogModel&, int32_t, UINT, WPARAM, LPARAM) override { return false; }
};

class WidgetField : public CWidgetDialogFixture {
protected:
    void MakeField(const CIntRect& rect, const char* text) {
        m_rect = rect;
        model = std::make_unique<CDialogModel>("field", 300, 80);
        model->Add(0, kField, EDialogControl::kEdit, rect, text).limit = kLimit;
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {200, 50, 280, 72}, "OK");
        model->SetInitialFocus(0, kField);
        Show(sink);
    }
    CDecorEdit& Edit() {
        auto* edit = dynamic_cast<CDecorEdit*>(view->FindControlDecor(0, kField));
        EXPECT_NE(edit, nullptr);
        return *edit;
    }
    // Where the field shows the boundary before character `n` (of `count`),
    // in the box: the left of its laid-out box, or the right of the last,
    // moved as the field's text is scrolled.
    int32_t BoundaryX(size_t n, size_t count) {
        std::vector<CIntRect> boxes;
        for (int32_t i = 0; boxes.size() < count && i < 200; ++i) {
            CIntRect box;
            if (Edit().GetText()->GetItemBox(i, box) == 0) boxes.push_back(box);
        }
        EXPECT_EQ(boxes.size(), count);
        const int32_t x = n < boxes.size() ? boxes[n].left : boxes.empty() ? 0 : boxes.back().right;
        // The widget lies two pixels in from the box, in the window that cuts it.
        return 2 + static_cast<int32_t>(Edit().GetX()) + x;
    }
    // The dialog's picture as the view paints it now.
    CImage Picture() {
        CImage picture;
        EXPECT_EQ(picture.CreateFilled(model->GetWidth(), model->GetHeight() + DialogMetrics::kCaptionHeight, 0),
                  CImage::kCreateOk);
        view->Paint(picture, 0, 0);
        return picture;
    }
    const uint32_t* Row(const CImage& picture, int32_t y) {
        return picture.GetRow(y + DialogMetrics::kCaptionHeight);
    }
    std::vector<uint32_t> FieldPixels(const CImage& picture) {
        std::vector<uint32_t> pixels;
        for (int32_t y = m_rect.top; y < m_rect.bottom; ++y)
            pixels.insert(pixels.end(), Row(picture, y) + m_rect.left, Row(picture, y) + m_rect.right);
        return pixels;
    }
    // The columns of the box drawn in the text colour from top to bottom of
    // the text area: the caret's.
    std::vector<int32_t> CaretColumns(const CImage& picture) {
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < m_rect.right - m_rect.left; ++x) {
            bool solid = true;
            for (int32_t y = m_rect.top + 3; y < m_rect.bottom - 3 && solid; ++y)
                solid = Row(picture, y)[m_rect.left + x] == DialogColours::kText;
            if (solid) columns.push_back(x);
        }
        return columns;
    }
    // Whether the face around the box (right of it and below it) is bare.
    bool NothingOutside(const CImage& picture) {
        for (int32_t y = m_rect.top; y < m_rect.bottom + 6; ++y) {
            for (int32_t x = m_rect.left; x < m_rect.right + 8; ++x) {
                const bool inside = y < m_rect.bottom && x < m_rect.right;
                if (!inside && Row(picture, y)[x] != DialogColours::kFace) return false;
            }
        }
        return true;
    }
    CQuietSink sink;
    CIntRect m_rect;
};

} // namespace

TEST_F(WidgetField, KeysTextAndClicksEditAtTheCaretAsTheReferenceDoes) {
    const int32_t keys[] = {kLeft, kRight, kHome, kEnd, kBack, kDelete};
    for (const uint32_t start : {1u, 2u, 3u, 4u, 5u, 6u}) {
        std::mt19937 random(start);
        // Odd runs in the narrow field, whose text scrolls.
        const bool narrow = start % 2 == 1;
        MakeField(narrow ? kNarrowField : kWideField, "初め");
        CReferenceField reference{{"初", "め"}, 2};
        // In the wide field the picture of each (text, caret, selection)
        // met: the same state looks the same, the same text with another
        // caret or selection other.
        std::map<std::tuple<std::string, size_t, bool>, std::vector<uint32_t>> looks;
        // The last click's x and the milliseconds advanced since (each step
        // advances 16): a click within half a second and 4 pixels of it is
        // a double click, which selects the whole text.
        int32_t lastClickX = -100;
        uint32_t sinceClick = 1000;
        for (int32_t step = 0; step < 250; ++step) {
            const uint32_t kind = random() % 10;
            std::string what;
            if (kind == 9) {
                what = "ctrl+a";
                reference.SelectAll();
                view->OnKey('A', false, true, false);
                view->OnKeyUp('A');
                (void)view->Advance(16);
            } else if (kind < 6) {
                const int32_t key = keys[kind];
                what = "key " + std::to_string(key);
                reference.Key(key);
                Key(key);
            } else if (kind < 8) {
                std::vector<std::string> typed;
                for (uint32_t n = 1 + random() % 3; n > 0; --n) typed.push_back(kPool[random() % std::size(kPool)]);
                std::string text;
                for (const std::string& c : typed) text += c;
                what = "text " + text;
                reference.Type(typed);
                view->OnText(text);
                (void)view->Advance(16);
            } else {
                // A click near a boundary in sight (within a third of the
                // narrower character) puts the caret there.
                std::vector<size_t> inSight;
                for (size_t at = 0; at <= reference.chars.size(); ++at) {
                    const int32_t x = BoundaryX(at, reference.chars.size());
                    if (x >= 4 && x <= m_rect.right - m_rect.left - 4) inSight.push_back(at);
                }
                if (inSight.empty()) continue;
                const size_t at = inSight[random() % inSight.size()];
                const int32_t jitter = static_cast<int32_t>(random() % 5) - 2;
                what = "click before character " + std::to_string(at);
                const int32_t x = m_rect.left + BoundaryX(at, reference.chars.size()) + jitter;
                reference.caret = at;
                reference.all = false;
                if (sinceClick < 500 && std::abs(x - lastClickX) <= 4) {
                    what += " (a double click)";
                    reference.SelectAll();
                }
                lastClickX = x;
                sinceClick = 0;
                ClickAt(x, (m_rect.top + m_rect.bottom) / 2);
            }
            if (sinceClick < 1000) sinceClick += 16;
            const std::string where = std::to_string(start) + " step " + std::to_string(step) + " " + what;
            ASSERT_TRUE(view->IsEditing()) << where;
            ASSERT_EQ(model->GetText(0, kField), reference.Text()) << where;
            // The caret is drawn, in the box, at the boundary the text lays out.
            const CImage picture = Picture();
            const int32_t caretX = BoundaryX(reference.caret, reference.chars.size());
            ASSERT_EQ(CaretColumns(picture), std::vector<int32_t>{caretX}) << where;
            ASSERT_GE(caretX, 3) << where;
            ASSERT_LE(caretX, m_rect.right - m_rect.left - 3) << where;
            ASSERT_TRUE(NothingOutside(picture)) << where;
            if (narrow) continue;
            const std::vector<uint32_t> pixels = FieldPixels(picture);
            size_t caretBytes = 0;
            for (size_t i = 0; i < reference.caret; ++i) caretBytes += reference.chars[i].size();
            const auto state = std::make_tuple(reference.Text(), caretBytes, reference.all);
            const auto [it, added] = looks.emplace(state, pixels);
            if (!added) {
                ASSERT_EQ(pixels, it->second) << where;
                continue;
            }
            for (const auto& [other, seen] : looks) {
                if (std::get<0>(other) == reference.Text() && other != state) {
                    ASSERT_NE(pixels, seen) << where;
                }
            }
        }
        view.reset();
    }
}

// What the procedure puts into the field puts the caret at its end.
TEST_F(WidgetField, ATextPutInByTheProcedureTakesTheCaretToItsEnd) {
    MakeField(kWideField, "abc");
    Key(kHome);
    view->OnText("x");
    EXPECT_EQ(model->GetText(0, kField), "xabc");
    model->SetText(0, kField, "主人公");
    view->OnText("y");
    EXPECT_EQ(model->GetText(0, kField), "主人公y");
    Key(kLeft);
    Key(kLeft);
    Key(kBack);
    EXPECT_EQ(model->GetText(0, kField), "主公y");
}

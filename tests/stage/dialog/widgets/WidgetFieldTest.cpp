// A field of the widget view against a reference field: random keys, typed
// text and clicks edit at the caret alike, and the picture shows the caret
// where the reference has it.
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
#include <utility>
#include <vector>

using namespace DialogKey;

namespace {

constexpr int32_t kField = 1556;
constexpr int32_t kLimit = 24;
const CIntRect kFieldRect{20, 20, 280, 42};

// Characters typed: one byte (ASCII, half-width kana) and two (kanji, kana,
// the full-width blank).
const char* const kPool[] = {"a", "Z", "7", " ", "ｱ", "ﾝ", "漢", "字", "の", "ア", "　", "・"};

// The field as a user expects it: characters and a caret between them.
// Delete at the end empties it; a text that does not fit is refused whole.
struct CReferenceField {
    std::vector<std::string> chars;
    size_t caret = 0;

    std::string Text() const {
        std::string text;
        for (const std::string& c : chars) text += c;
        return text;
    }
    void Key(int32_t key) {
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
        size_t bytes = Text().size();
        for (const std::string& c : typed) bytes += c.size();
        if (bytes > static_cast<size_t>(kLimit)) return;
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
    // Where the field lays out the boundary before character `n` (of
    // `count`), in body pixels: the left of its box, or the right of the last.
    int32_t BoundaryX(size_t n, size_t count) {
        auto* edit = dynamic_cast<CDecorEdit*>(view->FindControlDecor(0, kField));
        EXPECT_NE(edit, nullptr);
        std::vector<CIntRect> boxes;
        for (int32_t i = 0; edit && boxes.size() < count && i < 200; ++i) {
            CIntRect box;
            if (edit->GetText()->GetItemBox(i, box) == 0) boxes.push_back(box);
        }
        EXPECT_EQ(boxes.size(), count);
        const int32_t x = n < boxes.size() ? boxes[n].left : boxes.empty() ? 0 : boxes.back().right;
        return kFieldRect.left + 3 + x;
    }
    // The field's pixels as the view paints them now.
    std::vector<uint32_t> FieldPixels() {
        CImage picture;
        EXPECT_EQ(picture.CreateFilled(model->GetWidth(), model->GetHeight() + DialogMetrics::kCaptionHeight, 0),
                  CImage::kCreateOk);
        view->Paint(picture, 0, 0);
        std::vector<uint32_t> pixels;
        for (int32_t y = kFieldRect.top; y < kFieldRect.bottom; ++y) {
            const uint32_t* row = picture.GetRow(y + DialogMetrics::kCaptionHeight);
            pixels.insert(pixels.end(), row + kFieldRect.left, row + kFieldRect.right);
        }
        return pixels;
    }
    CQuietSink sink;
};

} // namespace

TEST_F(WidgetField, KeysTextAndClicksEditAtTheCaretAsTheReferenceDoes) {
    const int32_t keys[] = {kLeft, kRight, kHome, kEnd, kBack, kDelete};
    for (const uint32_t start : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 random(start);
        model = std::make_unique<CDialogModel>("field", 300, 80);
        CDialogItem& item = model->Add(0, kField, EDialogControl::kEdit, kFieldRect, "初め");
        item.limit = kLimit;
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {200, 50, 280, 72}, "OK");
        model->SetInitialFocus(0, kField);
        Show(sink);
        CReferenceField reference{{"初", "め"}, 2};
        // The picture of each (text, caret) met: the same state looks the
        // same, the same text with another caret looks other.
        std::map<std::pair<std::string, size_t>, std::vector<uint32_t>> looks;
        for (int32_t step = 0; step < 250; ++step) {
            const uint32_t kind = random() % 9;
            std::string what;
            if (kind < 6) {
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
                // A click near a boundary between two characters (within
                // a third of the narrower) puts the caret there.
                const size_t at = random() % (reference.chars.size() + 1);
                const int32_t jitter = static_cast<int32_t>(random() % 5) - 2;
                const int32_t x = BoundaryX(at, reference.chars.size()) + jitter;
                what = "click before character " + std::to_string(at);
                reference.caret = at;
                ClickAt(x, (kFieldRect.top + kFieldRect.bottom) / 2);
            }
            ASSERT_TRUE(view->IsEditing()) << start << " step " << step << " " << what;
            ASSERT_EQ(model->GetText(0, kField), reference.Text()) << start << " step " << step << " " << what;
            const size_t caretBytes = reference.Text().size() - [&] {
                size_t after = 0;
                for (size_t i = reference.caret; i < reference.chars.size(); ++i) after += reference.chars[i].size();
                return after;
            }();
            const std::vector<uint32_t> pixels = FieldPixels();
            const auto [it, added] = looks.emplace(std::make_pair(reference.Text(), caretBytes), pixels);
            if (!added) {
                ASSERT_EQ(pixels, it->second) << start << " step " << step << " " << what;
                continue;
            }
            for (const auto& [state, seen] : looks) {
                if (state.first == reference.Text() && state.second != caretBytes)
                    ASSERT_NE(pixels, seen) << start << " step " << step << " [" << reference.Text() << "] caret " << caretBytes << " vs "
                                            << state.second;
            }
        }
        view.reset();
    }
}

// What the procedure puts into the field puts the caret at its end.
TEST_F(WidgetField, ATextPutInByTheProcedureTakesTheCaretToItsEnd) {
    model = std::make_unique<CDialogModel>("field", 300, 80);
    model->Add(0, kField, EDialogControl::kEdit, kFieldRect, "abc").limit = kLimit;
    model->Add(0, IDOK, EDialogControl::kDefaultButton, {200, 50, 280, 72}, "OK");
    model->SetInitialFocus(0, kField);
    Show(sink);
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

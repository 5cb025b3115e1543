#include "stage/dialog/widgets/WidgetLabel.h"

#include "decor/DecorTypes.h"
#include "decor/kinds/CDecorWindow.h"
#include "graphics/text/CFont.h"
#include "graphics/text/CTextStyle.h"
#include "script/runtime/CoreBuiltins.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "text/decor/CDecorText.h"
#include "text/decor/MarkupReader.h"

#include <algorithm>
#include <array>

namespace DialogWidgets {

namespace {

// A label holds a sentence or two; more than this is never looked at, so
// a runaway text costs no more than a long label.
constexpr size_t kMaxLabelBytes = 64 * 1024;
// Blank pixels between a label's lines.
constexpr int32_t kLabelLineGap = 2;

bool IsWordByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }
// Control characters other than line ends show as blanks.
bool IsBlankByte(unsigned char c) { return c == ' ' || c < 0x20 || c == 0x7F; }

// One pass over a label's text, line by line.
class CLabelWrapper {
public:
    CLabelWrapper(int32_t width, int32_t maxLines, const GlyphAdvance& advance)
        : m_width(width), m_maxLines(static_cast<size_t>(std::max(maxLines, 0))), m_advance(advance) {
        m_byteAdvance.fill(-1);
    }

    std::vector<std::string> Run(const std::string& text) {
        const size_t size = std::min(text.size(), kMaxLabelBytes);
        size_t i = 0;
        while (i < size && !Full()) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\r' || c == '\n') {
                i += c == '\r' && i + 1 < size && text[i + 1] == '\n' ? 2 : 1;
                EndLine(false);
            } else if (IsBlankByte(c)) {
                ++i;
                PutBlank();
            } else if (IsWordByte(c)) {
                size_t end = i;
                while (end < size && IsWordByte(static_cast<unsigned char>(text[end]))) ++end;
                PutWord(text, i, end);
                i = end;
            } else {
                const size_t length = MarkupCharLength(text, i);
                PutCharacter(text.substr(i, std::min(length, size - i)));
                i += length;
            }
        }
        // A wrap at the very end leaves no empty line behind it.
        if (!Full() && !(m_line.empty() && m_afterWrap)) EndLine(false);
        return std::move(m_lines);
    }

private:
    bool Full() const { return m_lines.size() >= m_maxLines; }
    bool Fits(int64_t width) const { return m_lineWidth + width <= m_width; }

    int32_t Advance(const std::string& character) {
        if (character.size() != 1) return std::max(0, m_advance(character));
        int32_t& known = m_byteAdvance[static_cast<unsigned char>(character[0])];
        if (known < 0) known = std::max(0, m_advance(character));
        return known;
    }

    void EndLine(bool wrapped) {
        if (wrapped) {
            // No CP932 trail byte is a blank: the line's own blanks go.
            while (!m_line.empty() && m_line.back() == ' ') m_line.pop_back();
        }
        m_lines.push_back(std::move(m_line));
        m_line.clear();
        m_lineWidth = 0;
        m_content = false;
        m_afterWrap = wrapped;
    }

    void Put(const std::string& character, int32_t advance, bool blank) {
        m_line += character;
        m_lineWidth += advance;
        m_content = m_content || !blank;
        m_afterWrap = false;
    }

    void PutBlank() {
        // A wrapped line starts at its first character.
        if (m_afterWrap && m_line.empty()) return;
        const int32_t advance = Advance(" ");
        if (!Fits(advance) && m_content) {
            EndLine(true);
            return;
        }
        Put(" ", advance, true);
    }

    // A character the line may break before.
    void PutCharacter(const std::string& character) {
        const int32_t advance = Advance(character);
        if (!Fits(advance) && m_content) {
            EndLine(true);
            if (Full()) return;
        }
        Put(character, advance, false);
    }

    void PutWord(const std::string& text, size_t begin, size_t end) {
        // The word's width, counted no further than a whole line.
        int64_t width = 0;
        for (size_t k = begin; k < end && width <= m_width; ++k) width += Advance(std::string(1, text[k]));
        if (!Fits(width) && m_content && width <= m_width) {
            EndLine(true);
            if (Full()) return;
        }
        // Whole when it fits; a word wider than a line is cut where the
        // line is full.
        for (size_t k = begin; k < end && !Full(); ++k) PutCharacter(std::string(1, text[k]));
    }

    const int32_t m_width;
    const size_t m_maxLines;
    const GlyphAdvance& m_advance;
    std::array<int32_t, 256> m_byteAdvance{};
    std::vector<std::string> m_lines;
    std::string m_line;
    int64_t m_lineWidth = 0;
    bool m_content = false;   // the line holds more than blanks
    bool m_afterWrap = false; // the line began where the last one wrapped
};

CTextStyle LabelStyle(uint32_t colour) {
    CTextStyle style;
    style.Font() = DialogFont(colour);
    // Shown at once: no typing interval, no motion.
    style.effect = 1;
    style.interval = 0;
    style.speed = 0;
    return style;
}

} // namespace

std::vector<std::string> WrapLabel(const std::string& text, int32_t width, int32_t maxLines,
                                   const GlyphAdvance& advance) {
    return CLabelWrapper(width, maxLines, advance).Run(text);
}

int32_t DialogGlyphAdvance(const std::string& character) {
    // The same measure the Text decor's layout takes, from the same style.
    static const CTextStyle style = LabelStyle(0xFF000000);
    CGlyphMetrics metrics;
    CFont(kDefaultDecorVersion, true).GetGlyphMetrics(style, character, true, metrics);
    return metrics.cellWidth;
}

int32_t LabelLinePitch() { return LineHeight() + kLabelLineGap; }

CDecorText* AttachLabel(CDecor& parent, const std::string& name, const CIntRect& rect, const std::string& text,
                        uint32_t colour) {
    const int32_t width = std::max(rect.right - rect.left, 0), height = std::max(rect.bottom - rect.top, 0);
    auto* window = new CDecorWindow(rect.left, rect.top, 0, width, height);
    parent.AddChild(name, window);
    window->Activate();
    window->Show();
    // Lines cut by the bottom edge are laid out too: the window clips them.
    const int32_t pitch = LabelLinePitch();
    const int32_t visible = height > 0 ? (height - 1) / pitch + 1 : 0;
    std::string markup;
    bool first = true;
    for (const std::string& line : WrapLabel(text, width, visible, DialogGlyphAdvance)) {
        if (!first) markup += "<BR>";
        first = false;
        // A label is plain text: every markup character is escaped.
        markup += EscapePunctuation(line);
    }
    auto* decor = new CDecorText(0, 0, 0, std::max(width, 1), std::max(height, 1), std::move(markup));
    decor->baseStyle = LabelStyle(colour);
    decor->glyphQuality = 3; // as the dialogs' other texts are drawn
    decor->fixedWrap = false; // the lines above are the label's lines
    decor->lineMin = pitch;
    decor->lineSpace = 0;
    decor->notifyHost = false;
    window->AddChild("Text", decor);
    decor->Activate();
    decor->Show();
    decor->TypeOut();
    return decor;
}

} // namespace DialogWidgets

/*
 * Keeps the menus with their open and highlighted index, and serves input and drawing from one
 * shared layout. Replacing the menus measures the labels once; hit tests and drawing then use
 * those stored positions, so what is seen and what is clicked agree. Mouse and keyboard calls
 * change the open menu or the highlight and ask the window to repaint, while drawing only reads
 * that state. Opening and closing send their menu messages synchronously, but a chosen command is
 * posted after the menu has closed. Before any menus are set, the bar draws as an empty strip.
 */
#include "app/CMenuBar.h"

#include "core/SjisString.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformGlyphs.h"
#include "app/MenuCommands.h"
#include "platform/PlatformWindow.h"

#include <algorithm>

namespace {

constexpr int kFontPixels = 12;
constexpr int kLabelPadding = 8;
// Applied on both sides of an item's text; the left side also holds the check mark, which ends 12
// pixels in.
constexpr int kPanelPadding = 20;
constexpr int kMinPanelWidth = 120;
constexpr uint32_t kBarColour = 0xFFF0F0F0;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kGrayTextColour = 0xFF8C8C8C;
constexpr uint32_t kHighlight = 0xFF3875D7;
constexpr uint32_t kHighlightText = 0xFFFFFFFF;
constexpr uint32_t kBorder = 0xFF7A7A7A;

// The label as shown: "&" marks the access key and is not drawn; "&&" is
// one "&". Double-byte characters pass whole.
std::string DisplayText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte at the very end has no partner and falls through to be copied alone.
        if (IsSjisLeadByte(text[i]) && i + 1 < text.size()) {
            out += text.substr(i, 2);
            ++i;
            continue;
        }
        // "(&F)" becomes "(F)" and "A&&B" becomes "A&B"; a single "&" at the end is dropped.
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

// The font face may be missing. The line height then falls back to 14, giving a bar and rows 20
// pixels high, and the menus still work but show no text.
CMenuBar::CMenuBar() : m_face(CPlatformGlyphFace::Open("G", kFontPixels)) {
    const int line = m_face ? m_face->GetLineHeight() : kFontPixels + 2;
    m_height = line + 6;
    m_itemHeight = line + 6;
}

// Defined here because the header only forward-declares the glyph face, and unique_ptr needs the
// complete type to delete it.
CMenuBar::~CMenuBar() = default;

// The ids are what choosing an item posts as WM_COMMAND. Every item starts enabled and unchecked
// through the defaults of CMenuItem.
std::vector<CMenu> CMenuBar::MakeMainMenu() {
    std::vector<CMenu> menus;
    menus.push_back({"ファイル(&F)",
                     {{40490, "画面をキャプチャ(&C)"},
                      {40687, "画面をキャプチャして保存(&S)..."},
                      {0, ""},
                      {40491, "終了(&X)"}}});
    menus.push_back({"表示(&V)",
                     {{40906, "ウィンドウ"},
                      {40904, "フルスクリーン"},
                      {40907, "フルスクリーン( 仮想 )"},
                      {0, ""},
                      {40439, "ウィンドウサイズを標準に戻す(&W)"}}});
    menus.push_back({"設定(&S)",
                     {{40234, "詳細設定(&C)..."}, {40173, "オーディオミキサーを開く(&V)"}}});
    menus.push_back({"ヘルプ(&H)",
                     {{40151, "ReadMeを見る(&R)"},
                      {40167, "診断情報を見る(&D)"},
                      {40174, "Webサイトを見る(&W)"},
                      {0, ""},
                      {40682, "インストールフォルダを開く(&I)"},
                      {40683, "ユーザーデータフォルダを開く(&U)"},
                      {0, ""},
                      {40097, "バージョン情報(&V)"}}});
    return menus;
}

void CMenuBar::SetMenus(std::vector<CMenu> menus) {
    m_menus = std::move(menus);
    // Both indices refer to the old list and could lie past the end of the new one.
    m_open = -1;
    m_hover = -1;
    Layout();
}

// Must run whenever the menus change: the two vectors are indexed in parallel with m_menus.
// Without a font, widths are estimated at 8 pixels per byte of the raw text.
void CMenuBar::Layout() {
    m_labelX.clear();
    m_panelWidth.clear();
    int32_t x = 0;
    for (const CMenu& menu : m_menus) {
        m_labelX.push_back(x);
        const int32_t label = m_face ? m_face->MeasureText(DisplayText(menu.text)) : 8 * int32_t(menu.text.size());
        x += label + 2 * kLabelPadding;
        int32_t panel = kMinPanelWidth;
        for (const CMenuItem& item : menu.items) {
            const int32_t w = m_face ? m_face->MeasureText(DisplayText(item.text)) : 8 * int32_t(item.text.size());
            panel = std::max(panel, w + 2 * kPanelPadding);
        }
        m_panelWidth.push_back(panel);
    }
    // The extra end position gives the last label a right edge, so label i always spans entry i to
    // entry i + 1.
    m_labelX.push_back(x);
}

// Gives the first match in menu order, or null. Id 0 is refused since all separators share it. The
// pointer goes into m_menus and dies when SetMenus replaces the list.
CMenuItem* CMenuBar::FindItem(uint32_t id) {
    for (CMenu& menu : m_menus) {
        for (CMenuItem& item : menu.items) {
            if (item.id == id && id != 0) return &item;
        }
    }
    return nullptr;
}

void CMenuBar::EnableItem(uint32_t id, bool enabled) {
    if (CMenuItem* item = FindItem(id)) item->enabled = enabled;
}

void CMenuBar::CheckItem(uint32_t id, bool checked) {
    if (CMenuItem* item = FindItem(id)) item->checked = checked;
}

int32_t CMenuBar::HitTestBar(int32_t x) const {
    // Written as i + 1 < size so that an empty layout does not wrap below zero.
    for (size_t i = 0; i + 1 < m_labelX.size(); ++i) {
        if (x >= m_labelX[i] && x < m_labelX[i + 1]) return static_cast<int32_t>(i);
    }
    return -1;
}

void CMenuBar::GetPanelRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    x = y = width = height = 0;
    if (m_open < 0) return;
    const auto index = static_cast<size_t>(m_open);
    x = m_labelX[index];
    y = m_height;
    width = m_panelWidth[index];
    // The 4 extra pixels are a 2-pixel margin above and below the rows: four rows of 20 give a
    // panel 84 high.
    height = static_cast<int32_t>(m_menus[index].items.size()) * m_itemHeight + 4;
}

int32_t CMenuBar::HitTestItem(int32_t x, int32_t y) const {
    int32_t px, py, pw, ph;
    GetPanelRect(px, py, pw, ph);
    if (m_open < 0 || x < px || x >= px + pw || y < py + 2 || y >= py + ph - 2) return -1;
    // With rows of 20 and the panel at y 20, a point at y 67 is 45 pixels into the rows, so index
    // 2. Separators and disabled items are returned too; callers must check for them.
    const int32_t index = (y - py - 2) / m_itemHeight;
    const auto& items = m_menus[static_cast<size_t>(m_open)].items;
    return index >= 0 && index < static_cast<int32_t>(items.size()) ? index : -1;
}

// The index must name an existing menu, as it later subscripts the lists unchecked. Moving from
// one open menu to another sends no messages, because the menu loop is already running.
void CMenuBar::Open(CPlatformWindow* window, int32_t index) {
    if (m_open < 0 && window) {
        SendPlatformMessage(window, WM_ENTERMENULOOP, 0, 0);
        // Lets the program set the items' state before they are seen.
        SendPlatformMessage(window, WM_INITMENU, 0, 0);
    }
    m_open = index;
    m_hover = -1;
    if (window) window->Invalidate();
}

void CMenuBar::Close(CPlatformWindow* window) {
    if (m_open < 0) return;
    // The state is cleared before WM_EXITMENULOOP goes out, so a handler sees the menu closed and
    // a nested Close returns at once.
    m_open = -1;
    m_hover = -1;
    if (window) {
        window->Invalidate();
        SendPlatformMessage(window, WM_EXITMENULOOP, 0, 0);
    }
}

bool CMenuBar::OnMouseDown(CPlatformWindow* window, int32_t x, int32_t y) {
    if (y >= 0 && y < m_height) {
        const int32_t index = HitTestBar(x);
        // Clicking the label of the open menu, or the empty part of the bar, closes it.
        if (index >= 0 && index != m_open) {
            Open(window, index);
        } else {
            Close(window);
        }
        return true;
    }
    if (m_open < 0) return false;
    const int32_t item = HitTestItem(x, y);
    if (item < 0) {
        // A click outside closes the menu and goes nowhere else.
        Close(window);
        return true;
    }
    // A copy, so the item outlives whatever handlers do to the menus during Close.
    const CMenuItem chosen = m_menus[static_cast<size_t>(m_open)].items[static_cast<size_t>(item)];
    // Separators and disabled items swallow the click and leave the menu open.
    if (chosen.id == 0 || !chosen.enabled) return true;
    Close(window);
    if (window) PostPlatformMessage(window, WM_COMMAND, chosen.id, 0);
    return true;
}

bool CMenuBar::OnMouseMove(CPlatformWindow* window, int32_t x, int32_t y) {
    // With no menu open, only moves over the bar are used up; an open menu takes every move.
    if (m_open < 0) return y >= 0 && y < m_height;
    const int32_t hover = HitTestItem(x, y);
    if (hover != m_hover) {
        m_hover = hover;
        if (window) window->Invalidate();
    }
    return true;
}

bool CMenuBar::OnKeyDown(CPlatformWindow* window, uint32_t key) {
    if (m_open < 0) return false;
    constexpr uint32_t kEscape = 0x1B, kReturn = 0x0D, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
    const auto menuCount = static_cast<int32_t>(m_menus.size());
    const auto& items = m_menus[static_cast<size_t>(m_open)].items;
    const auto itemCount = static_cast<int32_t>(items.size());
    switch (key) {
    case kEscape:
        Close(window);
        break;
    case kLeft:
    case kRight:
        // Adding menuCount - 1 steps back without a negative remainder: of four menus, Left from 0
        // gives 3.
        Open(window, (m_open + (key == kRight ? 1 : menuCount - 1)) % menuCount);
        break;
    case kUp:
    case kDown: {
        // The next item that can be chosen, round the menu; none stays none.
        const int32_t step = key == kDown ? 1 : itemCount - 1;
        // Starts one step before the first candidate: Down begins at item 0, Up at the last. With
        // four items and a separator at 2, Up from 3 tries 2, skips it and stops at 1. An empty
        // menu never enters the loop, so there is no modulo by zero.
        int32_t at = m_hover < 0 ? (key == kDown ? itemCount - 1 : 0) : m_hover;
        for (int32_t tried = 0; tried < itemCount; ++tried) {
            at = (at + step) % itemCount;
            const CMenuItem& item = items[static_cast<size_t>(at)];
            if (item.id != 0 && item.enabled) {
                m_hover = at;
                if (window) window->Invalidate();
                break;
            }
        }
        break;
    }
    case kReturn:
        if (m_hover >= 0 && m_hover < itemCount) {
            const CMenuItem chosen = items[static_cast<size_t>(m_hover)];
            // Needed although the arrow keys skip such items, because the mouse can put the
            // highlight on them.
            if (chosen.id == 0 || !chosen.enabled) break;
            Close(window);
            if (window) PostPlatformMessage(window, WM_COMMAND, chosen.id, 0);
        }
        break;
    default:
        break;
    }
    return true;
}

void CMenuBar::Draw(CImage& target) const {
    if (!target.HasPixels()) return;
    const int width = target.GetWidth();
    target.FillRect(0, 0, width, m_height, kBarColour);
    const int baseline = m_face ? (m_height - m_face->GetLineHeight()) / 2 + m_face->GetAscent() : m_height - 4;
    for (size_t i = 0; i < m_menus.size(); ++i) {
        uint32_t colour = kTextColour;
        if (static_cast<int32_t>(i) == m_open) {
            target.FillRect(m_labelX[i], 0, m_labelX[i + 1], m_height, kHighlight);
            colour = kHighlightText;
        }
        if (m_face) {
            m_face->DrawText(DisplayText(m_menus[i].text), colour, target.GetPixels(), width, target.GetHeight(),
                             width, m_labelX[i] + kLabelPadding, baseline);
        }
    }
    if (m_open < 0) return;
    int32_t px, py, pw, ph;
    GetPanelRect(px, py, pw, ph);
    // The border is a full rectangle with a smaller one, one pixel in on each side, painted over
    // it.
    target.FillRect(px, py, px + pw, py + ph, kBorder);
    target.FillRect(px + 1, py + 1, px + pw - 1, py + ph - 1, kBarColour);
    const auto& items = m_menus[static_cast<size_t>(m_open)].items;
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t top = py + 2 + static_cast<int32_t>(i) * m_itemHeight;
        const CMenuItem& item = items[i];
        if (item.id == 0) {
            target.FillRect(px + 4, top + m_itemHeight / 2, px + pw - 4, top + m_itemHeight / 2 + 1, kBorder);
            continue;
        }
        uint32_t colour = item.enabled ? kTextColour : kGrayTextColour;
        // A disabled item under the cursor stays grey and gets no highlight.
        if (static_cast<int32_t>(i) == m_hover && item.enabled) {
            target.FillRect(px + 2, top, px + pw - 2, top + m_itemHeight, kHighlight);
            colour = kHighlightText;
        }
        if (item.checked) target.FillRect(px + 6, top + m_itemHeight / 2 - 3, px + 12, top + m_itemHeight / 2 + 3, colour);
        if (m_face) {
            const int itemBaseline = top + (m_itemHeight - m_face->GetLineHeight()) / 2 + m_face->GetAscent();
            m_face->DrawText(DisplayText(item.text), colour, target.GetPixels(), width, target.GetHeight(), width,
                             px + kPanelPadding, itemBaseline);
        }
    }
}

#pragma once
#include "core/CMessageDispatcher.h"

#include <cstdint>
#include <string>
#include <memory>
#include <vector>

class CImage;
class CPlatformGlyphFace;

// One command of a menu; id 0 is a separator line.
struct CMenuItem {
    uint32_t id = 0;
    std::string text; // CP932; "&" marks the access key
    bool enabled = true;
    bool checked = false;
};

struct CMenu {
    std::string text;
    std::vector<CMenuItem> items;
};

// The main window's menu, drawn by the program itself at the top of the
// client area. It keeps the menus and their state, lays the labels out,
// draws the bar and the open menu into a picture, and turns clicks into
// WM_INITMENU (before a menu opens) and WM_COMMAND (the item's id) to the
// window. Geometry is in client pixels.
class CMenuBar {
public:
    CMenuBar();
    ~CMenuBar();
    CMenuBar(const CMenuBar&) = delete;
    CMenuBar& operator=(const CMenuBar&) = delete;

    // The program's main menu (menu 300).
    static std::vector<CMenu> MakeMainMenu();

    void SetMenus(std::vector<CMenu> menus);
    const std::vector<CMenu>& GetMenus() const { return m_menus; }
    CMenuItem* FindItem(uint32_t id);
    void EnableItem(uint32_t id, bool enabled);
    void CheckItem(uint32_t id, bool checked);

    int32_t GetHeight() const { return m_height; }
    // The top-level label under x (bar coordinates), -1 when none.
    int32_t HitTestBar(int32_t x) const;
    // The item of the open menu under (x, y), -1 when none.
    int32_t HitTestItem(int32_t x, int32_t y) const;
    int32_t GetOpenMenu() const { return m_open; }
    bool IsOpen() const { return m_open >= 0; }
    // Rectangle of the open menu's panel (x, y, width, height).
    void GetPanelRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;

    // Mouse input in client pixels. Answers true when the bar used it (the
    // message must not reach the frame). Commands go to `window`.
    bool OnMouseDown(CPlatformWindow* window, int32_t x, int32_t y);
    bool OnMouseMove(CPlatformWindow* window, int32_t x, int32_t y);
    // A key pressed while a menu is open (a virtual-key code): Escape puts
    // it away, Left and Right open the neighbouring menu, Up and Down move
    // the highlight over the items that can be chosen, Return chooses the
    // highlighted one. Answers true when a menu was open: it takes the keys.
    bool OnKeyDown(CPlatformWindow* window, uint32_t key);
    int32_t GetHighlightedItem() const { return m_hover; }
    // Opens the menu at `index` (the menu loop begins when none was open).
    void Open(CPlatformWindow* window, int32_t index);
    void Close(CPlatformWindow* window);

    // Draws the bar (width of the target) and the open menu over `target`.
    void Draw(CImage& target) const;

private:
    void Layout();

    std::vector<CMenu> m_menus;
    std::vector<int32_t> m_labelX;     // left edge of each label, plus the end
    std::vector<int32_t> m_panelWidth; // width of each menu's panel
    int32_t m_height = 0;
    int32_t m_itemHeight = 0;
    int32_t m_open = -1;
    int32_t m_hover = -1;
    std::unique_ptr<CPlatformGlyphFace> m_face;
};

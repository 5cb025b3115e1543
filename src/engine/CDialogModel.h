#pragma once
#include "core/Rect.h"
#include "platform/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program's own modal dialogs, as their procedures see them: panels of
// controls addressed by their numeric ids, the classic dialog messages, and
// one runner that shows the dialog and turns the user's input into those
// messages. The shell's dialogs are written against this model; the drawn
// runner lives in a layer above and is installed at start-up.

// Dialog messages (the window-message numbers of their classic meaning).
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;

// Command ids every dialog knows.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;

// Notification codes: WM_COMMAND carries (id | code << 16) in wParam;
// WM_NOTIFY points lParam at a CDialogNotify.
constexpr int32_t BN_CLICKED = 0;
constexpr int32_t CBN_SELCHANGE = 1;
constexpr int32_t EN_KILLFOCUS = 0x0200;
constexpr int32_t LVN_ITEMCHANGING = -100;
constexpr int32_t TCN_SELCHANGE = -551;
// Scroll codes of WM_HSCROLL and WM_VSCROLL (wParam low word); lParam is
// the control's id.
constexpr int32_t SB_LINEUP = 0;
constexpr int32_t SB_LINEDOWN = 1;
constexpr int32_t SB_PAGEUP = 2;
constexpr int32_t SB_PAGEDOWN = 3;
constexpr int32_t SB_THUMBTRACK = 5;
constexpr int32_t SB_TOP = 6;
constexpr int32_t SB_BOTTOM = 7;
constexpr int32_t SB_ENDSCROLL = 8;

struct CDialogNotify {
    int32_t id = 0;
    int32_t code = 0;
    int32_t item = -1; // the list row concerned
    // LVN_ITEMCHANGING: set by the procedure to keep the selection where it
    // is (the notification's own answer, apart from the procedure's).
    bool refuse = false;
};

enum class EDialogControl : uint8_t {
    kLabel,         // static text, "\n" breaks lines
    kButton,        // push button: WM_COMMAND BN_CLICKED
    kDefaultButton, // the one Enter presses when the focus is on no button
    kCheck,         // check box: toggles, then WM_COMMAND BN_CLICKED
    kEdit,          // one-line field; read-only when `readOnly`
    kSpin,          // up-down arrows beside the edit `buddy`: WM_VSCROLL
    kCombo,         // drop-down list of items with data: WM_COMMAND CBN_SELCHANGE
    kSlider,        // horizontal track bar: WM_HSCROLL
    kList,          // rows of cells under column heads: WM_NOTIFY LVN_ITEMCHANGING
    kTab,           // tab heads over the pages: WM_NOTIFY TCN_SELCHANGE
    kGroup,         // a frame with a caption, no input
    kTextView,      // read-only lines of text with a scroll bar
};

struct CDialogColumn {
    std::string title;
    int32_t width = 0;
};

// One control and everything it shows. Rectangles are in dialog pixels
// (the dialog's body, below its caption).
struct CDialogItem {
    int32_t id = 0;
    EDialogControl kind = EDialogControl::kLabel;
    CIntRect rect;
    std::string text;
    bool enabled = true;
    bool checked = false;
    bool readOnly = false;
    int32_t limit = 255;  // edit: most bytes typed
    int32_t buddy = 0;    // spin: the edit it belongs to
    // Combo and tab items; list rows (first cell) with their data.
    std::vector<std::string> itemTexts;
    std::vector<int64_t> itemData;
    int32_t selection = -1;
    // Slider.
    int32_t rangeMin = 0, rangeMax = 100, lineSize = 1, pageSize = 10, tickStep = 0, position = 0;
    // List.
    std::vector<CDialogColumn> columns;
    std::vector<std::vector<std::string>> cells; // per row, columns 1 on
    // List and text view: the first row shown.
    int32_t scroll = 0;
    // Text view: where each line starts in `text`.
    std::vector<uint32_t> lineStarts;
};

class CDialogModel;

// The dialog procedure: every message of a panel. The answer is the
// procedure's (for page messages: true when a value changed).
class CDialogSink {
public:
    virtual ~CDialogSink() = default;
    virtual bool OnDialogMessage(CDialogModel& dialog, int32_t panel, UINT message, WPARAM wParam,
                                 LPARAM lParam) = 0;
};

// A dialog: panel 0 is its body; further panels are pages placed on it,
// of which the shown ones take input.
class CDialogModel {
public:
    static constexpr int32_t kMaxLines = 1 << 20;

    CDialogModel(std::string title, int32_t width, int32_t height);

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    // A page over `area` of the body, hidden; its index.
    int32_t AddPanel(const CIntRect& area);
    int32_t GetPanelCount() const { return static_cast<int32_t>(m_panels.size()); }
    const CIntRect& GetPanelArea(int32_t panel) const { return m_panels[static_cast<size_t>(panel)].area; }
    bool IsPanelShown(int32_t panel) const;
    void ShowPanel(int32_t panel, bool show);

    CDialogItem& Add(int32_t panel, int32_t id, EDialogControl kind, const CIntRect& rect, std::string text = {});
    CDialogItem* Find(int32_t panel, int32_t id);
    const CDialogItem* Find(int32_t panel, int32_t id) const;
    std::vector<CDialogItem>& GetItems(int32_t panel) { return m_panels[static_cast<size_t>(panel)].items; }
    const std::vector<CDialogItem>& GetItems(int32_t panel) const {
        return m_panels[static_cast<size_t>(panel)].items;
    }

    // The control utilities. A control that does not exist is left alone
    // (reads answer the fallback).
    void SetCheck(int32_t panel, int32_t id, bool checked);
    bool GetCheck(int32_t panel, int32_t id) const;
    void SetText(int32_t panel, int32_t id, const std::string& text);
    std::string GetText(int32_t panel, int32_t id) const;
    void Enable(int32_t panel, int32_t id, bool enabled);
    bool IsEnabled(int32_t panel, int32_t id) const;
    void SetLimit(int32_t panel, int32_t id, int32_t limit);
    void AddComboItem(int32_t panel, int32_t id, const std::string& text, int64_t data);
    // Selects the item whose data equals `data` (none when no item has it).
    void SelectComboData(int32_t panel, int32_t id, int64_t data);
    // The selected item's data, or `fallback` when none is selected.
    int64_t GetComboData(int32_t panel, int32_t id, int64_t fallback) const;
    int32_t GetSelection(int32_t panel, int32_t id) const;
    void SetSelection(int32_t panel, int32_t id, int32_t selection);
    // A decimal number with an optional sign, clamped into [min, max];
    // false (value untouched) when the text is empty or no number.
    bool ReadNumber(int32_t panel, int32_t id, int32_t min, int32_t max, int32_t& value) const;
    void SetupSlider(int32_t panel, int32_t id, int32_t min, int32_t max, int32_t line, int32_t page,
                     int32_t tickStep);
    void SetSliderPos(int32_t panel, int32_t id, int32_t position);
    int32_t GetSliderPos(int32_t panel, int32_t id) const;
    void AddListColumn(int32_t panel, int32_t id, const std::string& title, int32_t width);
    void AddListRow(int32_t panel, int32_t id, const std::string& text, int64_t data);
    void SetListCell(int32_t panel, int32_t id, int32_t row, int32_t column, const std::string& text);
    int64_t GetListData(int32_t panel, int32_t id, int32_t row, int64_t fallback) const;
    void AddTab(int32_t panel, int32_t id, const std::string& title);
    // Text view: the text and its line index. Line feeds end lines (a CR
    // before one is not shown); past kMaxLines lines the text is cut and
    // the last line says so.
    void SetViewText(int32_t panel, int32_t id, std::string text);

    // Sends a message to the sink now; 0 without one.
    LRESULT Send(int32_t panel, UINT message, WPARAM wParam, LPARAM lParam);
    void SetSink(CDialogSink* sink) { m_sink = sink; }
    // Control events as their messages.
    void SendCommand(int32_t panel, int32_t id, int32_t code);
    // True when the procedure refused the change (CDialogNotify::refuse).
    bool SendNotify(int32_t panel, int32_t id, int32_t code, int32_t item = -1);
    void SendScroll(int32_t panel, int32_t id, bool horizontal, int32_t code);

    // The control that has the focus when the dialog opens (without one,
    // the first that takes it).
    void SetInitialFocus(int32_t panel, int32_t id) {
        m_focusPanel = panel;
        m_focusId = id;
    }
    int32_t GetInitialFocusPanel() const { return m_focusPanel; }
    int32_t GetInitialFocusId() const { return m_focusId; }

    void EndDialog(int32_t result);
    bool IsEnded() const { return m_ended; }
    int32_t GetResult() const { return m_result; }

private:
    struct CPanel {
        CIntRect area;
        bool shown = true;
        std::vector<CDialogItem> items;
    };
    std::string m_title;
    int32_t m_width, m_height;
    std::vector<CPanel> m_panels;
    CDialogSink* m_sink = nullptr;
    int32_t m_focusPanel = -1, m_focusId = 0;
    bool m_ended = false;
    int32_t m_result = 0;
};

// Shows a dialog until it ends: sends WM_INITDIALOG to panel 0, lets the
// user work, and answers EndDialog's result (or 2 when the run was broken
// off). Installed by the layer that draws dialogs.
using DialogRunner = std::function<int32_t(CDialogModel& dialog)>;
DialogRunner SetDialogRunner(DialogRunner runner);
// -1 when no runner is installed: the dialog cannot be made.
int32_t RunDialog(CDialogModel& dialog, CDialogSink& sink);
// Whether a dialog is running (the main window's menu stays shut then).
bool IsDialogRunning();

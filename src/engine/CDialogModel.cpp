/*
 * Keeps a modal dialog as plain data and reports its control events as window messages. Most
 * methods look a control up by panel and id through Find, then change or read the fields of its
 * item. The Send methods pass an event to the attached sink at once and return after it has
 * handled it. RunDialog ties this together: it attaches the sink, sends WM_INITDIALOG, hands the
 * model to the installed runner and detaches the sink again. The runner and the count of running
 * dialogs are globals shared by the whole program.
 */
#include "engine/CDialogModel.h"

#include "engine/CStageManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

DialogRunner g_runner;
// A count and not a flag: a dialog opened from inside another leaves it above zero until the outer
// one ends too.
int32_t g_running = 0;

} // namespace

CDialogModel::CDialogModel(std::string title, int32_t width, int32_t height)
    : m_title(std::move(title)), m_width(std::max(width, 1)), m_height(std::max(height, 1)) {
    // The body exists from the start, so index 0 is valid in every model and AddPanel hands out 1
    // and up.
    m_panels.push_back({CIntRect{0, 0, m_width, m_height}, true, {}});
}

int32_t CDialogModel::AddPanel(const CIntRect& area) {
    m_panels.push_back({area, false, {}});
    return static_cast<int32_t>(m_panels.size()) - 1;
}

bool CDialogModel::IsPanelShown(int32_t panel) const {
    return panel >= 0 && panel < GetPanelCount() && m_panels[static_cast<size_t>(panel)].shown;
}

// Panel 0 is left out on purpose, so the body stays shown; an index out of range is ignored.
void CDialogModel::ShowPanel(int32_t panel, bool show) {
    if (panel > 0 && panel < GetPanelCount()) m_panels[static_cast<size_t>(panel)].shown = show;
}

// The panel must exist, as GetItems does not check the index. The returned reference points into
// the panel's vector, so the next Add to the same panel may invalidate it.
CDialogItem& CDialogModel::Add(int32_t panel, int32_t id, EDialogControl kind, const CIntRect& rect,
                               std::string text) {
    CDialogItem item;
    item.id = id;
    item.kind = kind;
    item.rect = rect;
    item.text = std::move(text);
    std::vector<CDialogItem>& items = GetItems(panel);
    items.push_back(std::move(item));
    return items.back();
}

// With duplicate ids in a panel the one added first wins. The range check comes first because
// GetItems indexes directly.
CDialogItem* CDialogModel::Find(int32_t panel, int32_t id) {
    if (panel < 0 || panel >= GetPanelCount()) return nullptr;
    for (CDialogItem& item : GetItems(panel)) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

const CDialogItem* CDialogModel::Find(int32_t panel, int32_t id) const {
    // Casting const away is harmless here, since the other Find changes nothing and the result is
    // const again.
    return const_cast<CDialogModel*>(this)->Find(panel, id);
}

void CDialogModel::SetCheck(int32_t panel, int32_t id, bool checked) {
    if (CDialogItem* item = Find(panel, id)) item->checked = checked;
}

bool CDialogModel::GetCheck(int32_t panel, int32_t id) const {
    const CDialogItem* item = Find(panel, id);
    return item && item->checked;
}

void CDialogModel::SetText(int32_t panel, int32_t id, const std::string& text) {
    if (CDialogItem* item = Find(panel, id)) {
        // A text view also needs its line index rebuilt; a plain assignment would leave lineStarts
        // pointing into the old text.
        if (item->kind == EDialogControl::kTextView) {
            SetViewText(panel, id, text);
        } else {
            item->text = text;
        }
    }
}

std::string CDialogModel::GetText(int32_t panel, int32_t id) const {
    const CDialogItem* item = Find(panel, id);
    return item ? item->text : std::string();
}

void CDialogModel::Enable(int32_t panel, int32_t id, bool enabled) {
    if (CDialogItem* item = Find(panel, id)) item->enabled = enabled;
}

bool CDialogModel::IsEnabled(int32_t panel, int32_t id) const {
    const CDialogItem* item = Find(panel, id);
    return item && item->enabled;
}

void CDialogModel::SetLimit(int32_t panel, int32_t id, int32_t limit) {
    // Text already in the field is not shortened to the new limit.
    if (CDialogItem* item = Find(panel, id)) item->limit = std::clamp(limit, 1, 4096);
}

void CDialogModel::AddComboItem(int32_t panel, int32_t id, const std::string& text, int64_t data) {
    if (CDialogItem* item = Find(panel, id)) {
        item->itemTexts.push_back(text);
        item->itemData.push_back(data);
    }
}

void CDialogModel::SelectComboData(int32_t panel, int32_t id, int64_t data) {
    CDialogItem* item = Find(panel, id);
    if (!item) return;
    const auto found = std::find(item->itemData.begin(), item->itemData.end(), data);
    // The first match wins: with data 10, 20, 30, asking for 20 selects index 1. No message goes
    // to the sink.
    item->selection = found == item->itemData.end() ? -1 : static_cast<int32_t>(found - item->itemData.begin());
}

int64_t CDialogModel::GetComboData(int32_t panel, int32_t id, int64_t fallback) const {
    const CDialogItem* item = Find(panel, id);
    if (!item || item->selection < 0 || item->selection >= static_cast<int32_t>(item->itemData.size())) {
        return fallback;
    }
    return item->itemData[static_cast<size_t>(item->selection)];
}

int32_t CDialogModel::GetSelection(int32_t panel, int32_t id) const {
    const CDialogItem* item = Find(panel, id);
    return item ? item->selection : -1;
}

void CDialogModel::SetSelection(int32_t panel, int32_t id, int32_t selection) {
    CDialogItem* item = Find(panel, id);
    if (!item) return;
    const int32_t count = static_cast<int32_t>(item->itemTexts.size());
    // An index out of range clears the selection; it is not moved to the nearest item.
    item->selection = selection >= 0 && selection < count ? selection : -1;
}

// Needs min <= max. With a range of 0 to 100, "250" gives 100 and "-5" gives 0, while "12a", " 12"
// and a lone "+" are refused.
bool CDialogModel::ReadNumber(int32_t panel, int32_t id, int32_t min, int32_t max, int32_t& value) const {
    const CDialogItem* item = Find(panel, id);
    if (!item) return false;
    // The field holds at most 255 bytes that count, as its buffer did.
    const std::string text = item->text.substr(0, 255);
    size_t start = 0;
    if (start < text.size() && (text[start] == '+' || text[start] == '-')) ++start;
    if (start == text.size()) return false;
    // Checked by hand because strtoll would skip leading blanks and stop quietly at the first
    // other character.
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    errno = 0;
    // A number too long for 64 bits comes back as the largest or smallest long long, so the clamp
    // below still lands on the right end.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    // Out of range saturates at the end of the range it left.
    const long long clamped = std::clamp<long long>(number, min, max);
    value = static_cast<int32_t>(clamped);
    return true;
}

void CDialogModel::SetupSlider(int32_t panel, int32_t id, int32_t min, int32_t max, int32_t line, int32_t page,
                               int32_t tickStep) {
    CDialogItem* item = Find(panel, id);
    if (!item) return;
    // Limits given in reverse are swapped, because std::clamp needs them in order here and in
    // SetSliderPos.
    item->rangeMin = std::min(min, max);
    item->rangeMax = std::max(min, max);
    item->lineSize = std::max(line, 1);
    item->pageSize = std::max(page, 1);
    item->tickStep = std::max(tickStep, 0);
    item->position = std::clamp(item->position, item->rangeMin, item->rangeMax);
}

void CDialogModel::SetSliderPos(int32_t panel, int32_t id, int32_t position) {
    // Set the range first: with the default 0 to 100, a position of 150 is stored as 100, and a
    // later wider range does not bring it back.
    if (CDialogItem* item = Find(panel, id)) item->position = std::clamp(position, item->rangeMin, item->rangeMax);
}

int32_t CDialogModel::GetSliderPos(int32_t panel, int32_t id) const {
    const CDialogItem* item = Find(panel, id);
    return item ? item->position : 0;
}

void CDialogModel::AddListColumn(int32_t panel, int32_t id, const std::string& title, int32_t width) {
    if (CDialogItem* item = Find(panel, id)) item->columns.push_back({title, std::max(width, 0)});
}

void CDialogModel::AddListRow(int32_t panel, int32_t id, const std::string& text, int64_t data) {
    if (CDialogItem* item = Find(panel, id)) {
        item->itemTexts.push_back(text);
        item->itemData.push_back(data);
        // Texts, data and cells grow together, so one row index fits all three.
        item->cells.emplace_back();
    }
}

// Column 0 lives in itemTexts and columns 1 to 63 in cells. The row must come from AddListRow,
// which makes its cells entry.
void CDialogModel::SetListCell(int32_t panel, int32_t id, int32_t row, int32_t column, const std::string& text) {
    CDialogItem* item = Find(panel, id);
    if (!item || row < 0 || row >= static_cast<int32_t>(item->itemTexts.size()) || column < 0 || column > 63) return;
    if (column == 0) {
        item->itemTexts[static_cast<size_t>(row)] = text;
        return;
    }
    std::vector<std::string>& cells = item->cells[static_cast<size_t>(row)];
    // Column 3 of an empty row grows it to three cells and fills index 2; columns 1 and 2 stay
    // blank.
    if (cells.size() < static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column));
    cells[static_cast<size_t>(column - 1)] = text;
}

int64_t CDialogModel::GetListData(int32_t panel, int32_t id, int32_t row, int64_t fallback) const {
    const CDialogItem* item = Find(panel, id);
    if (!item || row < 0 || row >= static_cast<int32_t>(item->itemData.size())) return fallback;
    return item->itemData[static_cast<size_t>(row)];
}

void CDialogModel::AddTab(int32_t panel, int32_t id, const std::string& title) {
    if (CDialogItem* item = Find(panel, id)) {
        item->itemTexts.push_back(title);
        // Each tab's data is its own index, taken before the push: 0, then 1.
        item->itemData.push_back(static_cast<int64_t>(item->itemData.size()));
    }
}

void CDialogModel::SetViewText(int32_t panel, int32_t id, std::string text) {
    CDialogItem* item = Find(panel, id);
    if (!item) return;
    item->text = std::move(text);
    item->lineStarts.clear();
    item->scroll = 0;
    const std::string& t = item->text;
    size_t start = 0;
    // The <= lets an empty text have one line, and "a\n" two, starting at 0 and 2.
    while (start <= t.size()) {
        // One entry is kept back for the notice, so the index never grows past kMaxLines.
        if (item->lineStarts.size() >= static_cast<size_t>(kMaxLines) - 1) {
            // The rest is cut, and the last line says so.
            item->text.resize(start);
            item->lineStarts.push_back(static_cast<uint32_t>(start));
            item->text += "(これ以降は行数が多いため表示していません)";
            break;
        }
        item->lineStarts.push_back(static_cast<uint32_t>(start));
        const size_t end = t.find('\n', start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

LRESULT CDialogModel::Send(int32_t panel, UINT message, WPARAM wParam, LPARAM lParam) {
    return m_sink ? (m_sink->OnDialogMessage(*this, panel, message, wParam, lParam) ? 1 : 0) : 0;
}

// The casts to 16 bits keep a negative id from spilling into the code's half. Id 5 with code 1
// gives 0x00010005.
void CDialogModel::SendCommand(int32_t panel, int32_t id, int32_t code) {
    const WPARAM wParam = static_cast<WPARAM>(static_cast<uint16_t>(id)) |
                          (static_cast<WPARAM>(static_cast<uint16_t>(code)) << 16);
    (void)Send(panel, WM_COMMAND, wParam, 0);
}

bool CDialogModel::SendNotify(int32_t panel, int32_t id, int32_t code, int32_t item) {
    // Lives on the stack, so the sink may use the pointer only during the call. Without a sink,
    // refuse stays false and the change goes ahead.
    CDialogNotify notify{id, code, item};
    (void)Send(panel, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&notify));
    return notify.refuse;
}

void CDialogModel::SendScroll(int32_t panel, int32_t id, bool horizontal, int32_t code) {
    (void)Send(panel, horizontal ? WM_HSCROLL : WM_VSCROLL, static_cast<WPARAM>(static_cast<uint16_t>(code)),
               static_cast<LPARAM>(id));
}

// Only records the end; the runner has to watch IsEnded to stop. A later call replaces the result.
void CDialogModel::EndDialog(int32_t result) {
    m_ended = true;
    m_result = result;
}

// Hands back the previous runner so that a caller can restore it.
DialogRunner SetDialogRunner(DialogRunner runner) {
    DialogRunner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

int32_t RunDialog(CDialogModel& dialog, CDialogSink& sink) {
    if (!g_runner) return -1;
    // Counts through a destructor so that the count also drops when an exception leaves the
    // function. It rises before WM_INITDIALOG, so the sink already sees a dialog running.
    struct CRunning {
        CRunning() { ++g_running; }
        ~CRunning() { --g_running; }
    } running;
    dialog.SetSink(&sink);
    (void)dialog.Send(0, WM_INITDIALOG, 0, 0);
    // The sink may end the dialog during WM_INITDIALOG; the runner is then never called. The ended
    // flag is not reset, so each run needs a fresh model.
    if (!dialog.IsEnded()) {
        const int32_t result = g_runner(dialog);
        // A result set through EndDialog wins over the runner's return value.
        if (!dialog.IsEnded()) dialog.EndDialog(result);
        // The scene stood still while the dialog was up, as under an open
        // menu: it goes on by one frame's step, not by the time that passed.
        SetStageSwitched();
    }
    dialog.SetSink(nullptr);
    return dialog.GetResult();
}

bool IsDialogRunning() { return g_running > 0; }

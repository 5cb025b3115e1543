#include "stage/dialog/widgets/CWidgetDialogView.h"

#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "stage/dialog/widgets/CWidgetList.h"
#include "stage/dialog/widgets/WidgetLabel.h"
#include "stage/dialog/widgets/WidgetParts.h"
#include "stage/dialog/widgets/WidgetShown.h"

#include "core/EngineMessages.h"
#include "core/TextLines.h"
#include "decor/CDecorNode.h"
#include "decor/DecorTypes.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/focus/CFocusManager.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/text/CTextStyle.h"
#include "platform/WindowMessages.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"
#include "stage/CStage.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/DialogActions.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "text/static/CDecorStaticText.h"
#include "widget/CDecorButton.h"
#include "widget/CDecorEdit.h"
#include "widget/CDecorSlider.h"

#include <algorithm>
#include <cstring>
#include <functional>

using namespace DialogMetrics;
using namespace DialogColours;
using namespace DialogWidgets;

namespace {

constexpr uint32_t kFaceColour = DialogColours::kFace;
constexpr int32_t kLineGap = 2;
// Frames the stage runs on after the last input or change.
constexpr int32_t kSettleFrames = 3;
// Ctrl with this key selects the whole text of the field being edited.
constexpr int32_t kKeySelectAll = 'A';
// How soon and how near a press follows the last one to make a double click.
constexpr uint32_t kRepeatPressMs = 500;
constexpr int32_t kRepeatPressSlack = 4;

bool IsPushButton(EDialogControl kind) {
    return kind == EDialogControl::kButton || kind == EDialogControl::kDefaultButton;
}

// The widget that takes a control's focus (null for none).
CFocusTarget* FocusTargetOf(const CDecor* node, CDecorSlider* bar, CDecorSlider* slider) {
    if (bar) return bar;
    if (slider) return slider;
    return dynamic_cast<CFocusableControl*>(const_cast<CDecor*>(node));
}

} // namespace

bool CWidgetDialogView::CanShow(const CDialogModel& model) {
    for (int32_t panel = 0; panel < model.GetPanelCount(); ++panel) {
        for (const CDialogItem& item : model.GetItems(panel)) {
            switch (item.kind) {
            case EDialogControl::kLabel:
            case EDialogControl::kGroup:
            case EDialogControl::kButton:
            case EDialogControl::kDefaultButton:
            case EDialogControl::kCheck:
            case EDialogControl::kEdit:
            case EDialogControl::kTextView:
            case EDialogControl::kCombo:
            case EDialogControl::kTab:
            case EDialogControl::kSlider:
            case EDialogControl::kSpin:
            case EDialogControl::kList: break;
            default: return false;
            }
        }
    }
    return true;
}

CWidgetDialogView::CWidgetDialogView(CDialogModel& model) : m_model(model) {
    m_height = model.GetHeight() + kCaptionHeight;
    m_stage = std::make_unique<CStage>(CPath(), CCommand("Main"));
    m_stage->Enter(m_manager);
    // The keys reach the focus manager only in an active window.
    m_stage->OnMessage(nullptr, WM_ACTIVATE, WA_ACTIVE, 0);
    Build();
}

CWidgetDialogView::~CWidgetDialogView() {
    m_shown.clear();
    m_stage->Teardown();
}

void CWidgetDialogView::Build() {
    CDecor& root = m_stage->GetRoot();
    const int32_t width = m_model.GetWidth();
    CDecor* frame = AttachNode(root, "Dialog", 0, 0, 1);
    AttachBox(*frame, "Caption", {0, 0, width, kCaptionHeight}, kCaption, 0);
    AttachBox(*frame, "Body", {0, kCaptionHeight, width, m_height}, kFaceColour, 0);
    AttachFrame(*frame, "Border", {0, 0, width, m_height}, kBorder, 1, 100);
    CTextLines title(width - 8, kCaptionHeight, kWhite);
    title.Add(0, (kCaptionHeight - LineHeight()) / 2 + 1, m_model.GetTitle());
    title.Attach(*frame, "Title", 8, 0);

    // Tab order: the body's controls, each page's after the tab control
    // (only the shown page's take the focus: the others' groups are off).
    int32_t order = 0;
    auto add = [&](int32_t panel, size_t index) {
        auto shown = std::make_unique<CShown>();
        shown->ref = {panel, static_cast<int32_t>(index)};
        shown->name = panel == 0 ? "Dialog/C" + std::to_string(index)
                                 : "Dialog/P" + std::to_string(panel) + "/C" + std::to_string(index);
        shown->tabOrder = ++order;
        m_shown.push_back(std::move(shown));
    };
    const std::vector<CDialogItem>& items = m_model.GetItems(0);
    for (size_t i = 0; i < items.size(); ++i) {
        add(0, i);
        if (items[i].kind != EDialogControl::kTab) continue;
        for (int32_t page = 1; page < m_model.GetPanelCount(); ++page) {
            for (size_t j = 0; j < m_model.GetItems(page).size(); ++j) add(page, j);
        }
    }
    if (!FindTabControl(m_model).IsValid()) {
        for (int32_t page = 1; page < m_model.GetPanelCount(); ++page) {
            for (size_t j = 0; j < m_model.GetItems(page).size(); ++j) add(page, j);
        }
    }
    // The pages lie above the body's controls (the tab control's frame).
    // A page's controls are built when it is first shown: one never looked
    // at costs nothing to open, draw or close.
    m_pagesShown.assign(static_cast<size_t>(m_model.GetPanelCount()), true);
    m_pagesBuilt.assign(static_cast<size_t>(m_model.GetPanelCount()), false);
    for (int32_t page = 1; page < m_model.GetPanelCount(); ++page) {
        (void)AttachPage(*frame, "P" + std::to_string(page), 500 + page);
    }
    BuildPanel(0);
    for (int32_t page = 1; page < m_model.GetPanelCount(); ++page) {
        if (m_model.IsPanelShown(page)) BuildPanel(page);
    }
    Sync();
}

void CWidgetDialogView::BuildPanel(int32_t panel) {
    m_pagesBuilt[static_cast<size_t>(panel)] = true;
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->ref.panel != panel) continue;
        BuildControl(*shown);
        shown->target = FocusTargetOf(shown->node, shown->bar, shown->slider);
    }
}

void CWidgetDialogView::BuildControl(CShown& shown) {
    CDecor& root = m_stage->GetRoot();
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const CIntRect r = ItemRect(m_model, shown.ref);
    const int32_t x = r.left, y = r.top + kCaptionHeight;
    const int32_t depth = 2 + shown.ref.index;
    const int32_t tabOrder = shown.tabOrder;
    CShown* self = &shown;
    if (item.kind == EDialogControl::kList) {
        shown.list = std::make_unique<CWidgetList>(m_model, shown.ref, root, shown.name, x, y, depth, tabOrder,
                                                   [this] { m_changed = true; });
        shown.node = shown.list->GetButton();
        // Its page's and frame's groups, now that it is in the tree.
        shown.list->GetButton()->SetGroup(GroupsOf(shown.ref));
        return;
    }
    if (IsButtonKind(item.kind) || item.kind == EDialogControl::kCombo || item.kind == EDialogControl::kTab) {
        auto* button = new CDialogButton(tabOrder, [this, self](const char* event) {
            if (std::strcmp(event, "Up") == 0) Click(*self);
            else m_changed = true;
        });
        shown.node = button;
    } else if (item.kind == EDialogControl::kEdit && !item.readOnly) {
        CTextStyle style;
        style.Font() = DialogFont(kText);
        style.interval = 0;
        auto* edit = new CDecorEdit(depth, CPath(), CCommand(), r.right - r.left - 6, r.bottom - r.top - 2);
        edit->SetTabStop(true, tabOrder);
        edit->SetTextStyle(style);
        edit->SetIme(true);
        edit->SetHitMode(kHitRect);
        shown.node = shown.edit = edit;
    } else if (item.kind == EDialogControl::kSlider) {
        BuildSlider(shown, r, tabOrder);
    } else {
        shown.node = new CDecorNode(0, 0, depth);
    }
    // The control joins its page's and its frame's groups before it is
    // activated (activation enters it into them).
    if (auto* control = dynamic_cast<CFocusableControl*>(shown.node)) control->SetGroup(GroupsOf(shown.ref));
    shown.node->SetPosition(x, y);
    if (shown.edit) AttachField(shown, r, depth);
    else root.AddChild(shown.name, shown.node);
    shown.node->Activate();
    shown.node->Show();
    if (shown.edit) {
        // The look of a field lies beside it, under it.
        (void)AttachNode(root, shown.name + "Box", x, y, depth - 1);
    }
    if (shown.slider) AttachSliderParts(shown);
    if (item.kind == EDialogControl::kSpin) BuildSpin(shown, r);
    if (item.kind == EDialogControl::kTextView) {
        // The bar: a vertical Slider along the right edge, its Head the thumb.
        auto* bar = AttachScrollBar(*shown.node, "Scroll", r.right - r.left - 1 - kBarWidth, 1, 1, true, tabOrder,
                                    [this, self](const char*) {
                                        if (self->bar && self->bar->GetValue() != ItemOf(m_model, self->ref).scroll) {
                                            ScrollView(*self, self->bar->GetValue());
                                        }
                                    });
        bar->SetGroup(GroupsOf(shown.ref));
        shown.bar = bar;
    }
}

void CWidgetDialogView::Relook(CShown& shown) {
    const CDialogItem& item = ItemOf(m_model, shown.ref);
    const CIntRect r = ItemRect(m_model, shown.ref);
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    CDecor& node = shown.edit ? *m_stage->GetRoot().FindChild(shown.name + "Box") : *shown.node;
    node.DestroyByPath("Look");
    auto* look = new CDecorNode(0, 0, 0);
    node.AddChild("Look", look);
    look->Activate();
    look->Show();
    const uint32_t colour = item.enabled ? kText : kGrayText;
    const bool focused = shown.focused;
    switch (item.kind) {
    case EDialogControl::kLabel:
        // Wrapped to its rectangle and clipped there, as a dialog's static text.
        (void)AttachLabel(*look, "Text", {0, 0, width, height}, item.text, colour);
        break;
    case EDialogControl::kGroup: {
        // A frame takes no clicks: the controls in it do.
        AttachFrame(*look, "Frame", {0, LineHeight() / 2, width, height}, kLight, 1, 0, false);
        AttachBox(*look, "Back", {6, 0, 10 + TextWidth(item.text), LineHeight()}, kFaceColour, 1, false);
        CTextLines text(width, LineHeight(), colour);
        text.Add(0, 0, item.text);
        text.Attach(*look, "Text", 8, 0);
        break;
    }
    case EDialogControl::kButton:
    case EDialogControl::kDefaultButton: {
        const auto* button = static_cast<const CDecorButton*>(shown.node);
        AttachBox(*look, "Face", {0, 0, width, height}, button->IsPressed() ? 0xFFCCE4F7 : 0xFFE1E1E1, 0);
        const bool strong = focused || item.kind == EDialogControl::kDefaultButton;
        AttachFrame(*look, "Frame", {0, 0, width, height}, focused ? kFocus : strong ? 0xFF0078D7 : 0xFFADADAD,
                    focused ? 2 : 1, 1);
        CTextLines text(width, height, colour);
        const int32_t textWidth = static_cast<int32_t>(item.text.size()) * kFontPixels / 2;
        text.Add(std::max(0, (width - textWidth) / 2), (height - LineHeight()) / 2 + 1, item.text);
        text.Attach(*look, "Text", 0, 0);
        break;
    }
    case EDialogControl::kCheck: {
        const int32_t top = (height - LineHeight()) / 2 + 1;
        AttachBox(*look, "Box", {0, top, 13, top + 13}, item.enabled ? kWhite : kFaceColour, 0);
        AttachFrame(*look, "BoxFrame", {0, top, 13, top + 13}, item.enabled ? 0xFF333333 : kGrayText, 1, 1);
        if (item.checked) {
            for (int32_t i = 0; i < 3; ++i)
                AttachBox(*look, "TickA" + std::to_string(i), {3 + i, top + 6 + i, 5 + i, top + 8 + i}, colour, 2);
            for (int32_t i = 0; i < 5; ++i)
                AttachBox(*look, "TickB" + std::to_string(i), {6 + i, top + 7 - i, 8 + i, top + 9 - i}, colour, 2);
        }
        CTextLines text(width - 18, height, colour);
        const std::vector<std::string> lines = SplitLines(item.text);
        int32_t lineTop = (height - LineHeight()) / 2 - (lines.size() > 1 ? LineHeight() / 2 : 0);
        for (const std::string& line : lines) {
            text.Add(0, lineTop, line);
            lineTop += LineHeight() + kLineGap;
        }
        text.Attach(*look, "Text", 18, 0);
        // The whole line takes the click.
        // Of the face's own colour, so that it hits without showing.
        AttachBox(*look, "Hit", {0, 0, width, height}, 0x01000000 | (kFaceColour & 0xFFFFFF), 3);
        if (focused) {
            const int32_t textWidth = static_cast<int32_t>(lines.front().size()) * kFontPixels / 2;
            AttachFrame(*look, "Focus", {16, 0, std::min(width, 20 + textWidth), height}, kFocus, 1, 3);
        }
        break;
    }
    case EDialogControl::kCombo: {
        AttachBox(*look, "Back", {0, 0, width, height}, item.enabled ? kWhite : kFaceColour, 0);
        const bool open = m_dropped == &shown;
        AttachFrame(*look, "Frame", {0, 0, width, height}, focused || open ? kFocus : kBorder, 1, 1);
        AttachBox(*look, "Button", {width - 17, 1, width - 1, height - 1}, 0xFFE1E1E1, 2);
        AttachArrow(*look, width - 9, height / 2, colour);
        if (item.selection >= 0 && item.selection < static_cast<int32_t>(item.itemTexts.size())) {
            CTextLines text(width - 22, height, colour);
            text.Add(0, (height - LineHeight()) / 2 + 1, item.itemTexts[static_cast<size_t>(item.selection)]);
            text.Attach(*look, "Text", 3, 0);
        }
        break;
    }
    case EDialogControl::kEdit: {
        const bool writable = !item.readOnly && item.enabled;
        AttachBox(*look, "Back", {0, 0, width, height}, writable ? kWhite : kFaceColour, 0);
        AttachFrame(*look, "Frame", {0, 0, width, height}, focused || shown.editing ? kFocus : kBorder, 1, 1);
        if (shown.edit) LookCaret(shown, ScrollField(shown));
        if (!shown.edit) {
            CTextLines text(width - 6, height, colour);
            text.Add(0, (height - LineHeight()) / 2 + 1, item.text);
            text.Attach(*look, "Text", 3, 0);
        }
        break;
    }
    case EDialogControl::kTextView: {
        AttachBox(*look, "Back", {0, 0, width, height}, kWhite, 0);
        AttachFrame(*look, "Frame", {0, 0, width, height}, focused ? kFocus : kBorder, 1, 3);
        const bool hasBar = MaxScroll(item) > 0;
        const int32_t textWidth = width - 5 - (hasBar ? kBarWidth : 0);
        CTextLines text(textWidth, height - 4, colour);
        const int32_t rows = VisibleRows(item);
        const auto count = static_cast<int32_t>(item.lineStarts.size());
        for (int32_t i = 0; i < rows && item.scroll + i < count; ++i) {
            const size_t start = item.lineStarts[static_cast<size_t>(item.scroll + i)];
            size_t end = item.scroll + i + 1 < count ? item.lineStarts[static_cast<size_t>(item.scroll + i + 1)] - 1
                                                     : item.text.size();
            if (end > start && item.text[end - 1] == '\r') --end;
            // Only what can be seen of a long line is laid out; NULs show as blanks.
            std::string line = item.text.substr(start, std::min<size_t>(end - start, 512));
            std::replace(line.begin(), line.end(), '\0', ' ');
            text.Add(0, i * kRowHeight + 1, line);
        }
        text.Attach(*look, "Text", 3, 2);
        if (shown.bar) {
            LookScrollBar(*shown.bar, {0, 0, width, height}, item);
            // A text that fits has no bar to focus: the keys go to the buttons.
            if (shown.bar->IsTabStop() != hasBar) shown.bar->SetTabStop(hasBar, shown.tabOrder);
        }
        break;
    }
    case EDialogControl::kList: shown.list->Look(*look, focused); break;
    case EDialogControl::kTab: LookTabs(shown, *look, width, height); break;
    case EDialogControl::kSlider: LookSlider(shown, *look, width, height); break;
    case EDialogControl::kSpin: LookSpin(shown); break;
    default: break;
    }
    m_changed = true;
}

CWidgetDialogView::CShown* CWidgetDialogView::FocusedShown() const {
    CFocusManager* focus = m_stage->GetFocusKeyDispatcher();
    const CFocusTarget* held = focus ? focus->GetFocused() : nullptr;
    if (!held) return nullptr;
    // Asked every frame (whether a field edits): the last answer first.
    if (m_focusedMemo && m_focusedMemo->target == held) return m_focusedMemo;
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->target != held) continue;
        m_focusedMemo = shown.get();
        return m_focusedMemo;
    }
    return nullptr;
}

CItemRef CWidgetDialogView::GetFocus() const {
    const CShown* shown = FocusedShown();
    return shown ? shown->ref : CItemRef{};
}

CDecor* CWidgetDialogView::FindControlDecor(int32_t panel, int32_t id) const {
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->ref.panel == panel && ItemOf(m_model, shown->ref).id == id) return shown->node;
    }
    return nullptr;
}

void CWidgetDialogView::Sync() {
    ShowPages();
    const CShown* focused = FocusedShown();
    for (const std::unique_ptr<CShown>& owned : m_shown) {
        CShown& shown = *owned;
        if (!shown.node) continue; // on a page not shown yet
        const CDialogItem& item = ItemOf(m_model, shown.ref);
        bool isFocused = focused == &shown, pressed = false;
        if (shown.edit) FollowText(shown);
        if (auto* button = dynamic_cast<CDecorButton*>(shown.node)) {
            if (item.enabled && !button->IsEnabled()) button->Enable();
            if (!item.enabled && button->IsEnabled()) button->Disable();
            // A button shows the focus as its widget holds it (the cursor
            // resting on it gives it too).
            isFocused = button->IsHighlighted() || focused == &shown;
            pressed = button->IsPressed();
        }
        if (shown.slider) {
            if (item.enabled && !shown.slider->IsEnabled()) shown.slider->Enable();
            if (!item.enabled && shown.slider->IsEnabled()) shown.slider->Disable();
            // The widget's thumb follows the model (the procedure may clamp it).
            if (shown.slider->GetValue() != item.position && !shown.moved) shown.slider->SetValue(item.position);
        }
        const bool editing = shown.edit && shown.edit->IsEditing();
        // A viewer's text may be megabytes: its size and line count stand for it.
        const bool isView = item.kind == EDialogControl::kTextView;
        const bool textChanged = isView ? item.text.size() != shown.textSize : item.text != shown.text;
        bool changed = shown.scroll < 0 || textChanged || item.selection != shown.selection || item.enabled != shown.enabled ||
                       item.checked != shown.checked || isFocused != shown.focused || pressed != shown.pressed ||
                       editing != shown.editing || item.position != shown.position ||
                       (shown.edit && (shown.caret != shown.caretShown || shown.allSelected != shown.allSelectedShown));
        if (item.kind == EDialogControl::kTextView) {
            changed = changed || item.scroll != shown.scroll || item.lineStarts.size() != shown.lines;
        }
        if (shown.list) changed = changed || shown.list->IsStale();
        if (shown.edit && (textChanged || item.enabled != shown.enabled)) {
            // The field shows the model's text: typed, erased or put there
            // by the procedure; grey while the field is disabled.
            if (CDecorDynamicText* text = shown.edit->GetText()) {
                CTextStyle style = text->baseStyle;
                style.Font().color = item.enabled ? kText : kGrayText;
                text->SetBaseStyle(style);
                // One line, which scrolls within the field.
                text->wrap = false;
                text->Clear();
                text->AppendMarkup(EscapePunctuation(item.text), std::string());
                text->TypeOut();
            }
        }
        if (shown.edit && shown.edit->IsTabStop() != item.enabled) shown.edit->SetTabStop(item.enabled, shown.tabOrder);
        if (!changed) continue;
        if (isView) shown.textSize = item.text.size();
        else shown.text = item.text;
        shown.enabled = item.enabled;
        shown.checked = item.checked;
        shown.scroll = item.scroll;
        shown.selection = item.selection;
        shown.position = item.position;
        shown.lines = item.lineStarts.size();
        shown.focused = isFocused;
        shown.pressed = pressed;
        shown.editing = editing;
        shown.caretShown = shown.caret;
        shown.allSelectedShown = shown.allSelected;
        Relook(shown);
    }
}

void CWidgetDialogView::ReportEditing() {
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (!shown->edit) continue;
        const bool editing = shown->edit->IsEditing();
        if (shown->wasEditing && !editing) {
            shown->wasEditing = false;
            const CDialogItem& item = ItemOf(m_model, shown->ref);
            m_model.SendCommand(shown->ref.panel, item.id, EN_KILLFOCUS);
            if (!m_model.IsEnded()) shown->reportedText = ItemOf(m_model, shown->ref).text;
        }
        shown->wasEditing = editing;
    }
}

void CWidgetDialogView::KeepFocus() {
    CFocusManager* focus = m_stage->GetFocusKeyDispatcher();
    if (!focus) return;
    if (CFocusTarget* held = focus->GetFocused()) {
        m_lastFocus = held;
        return;
    }
    // The cursor leaving a control lets its focus go; in a dialog the focus
    // stays where it was (unless a list is open over the dialog).
    if (m_dropped || !m_lastFocus) return;
    const std::vector<CFocusTarget*>& list = focus->GetTabList();
    if (std::find(list.begin(), list.end(), m_lastFocus) == list.end() || !m_lastFocus->CanTakeFocus()) {
        m_lastFocus = nullptr;
        return;
    }
    focus->FocusControl(m_lastFocus);
}

void CWidgetDialogView::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_model.IsEnded()) return;
    m_stage->OnMessage(nullptr, message, wParam, lParam);
    ReportSliders();
    RelookDrop();
    KeepFocus();
    ReportEditing();
    if (!m_model.IsEnded()) Sync();
    m_changed = true;
}

void CWidgetDialogView::Click(CShown& shown) {
    CDialogItem& item = ItemOf(m_model, shown.ref);
    if (!item.enabled || m_model.IsEnded()) return;
    if (item.kind == EDialogControl::kCombo) {
        if (m_dropped == &shown) CloseDrop(false);
        else OpenDrop(shown);
        return;
    }
    if (item.kind == EDialogControl::kTab) {
        ClickTab(shown);
        return;
    }
    if (item.kind == EDialogControl::kCheck) item.checked = !item.checked;
    m_model.SendCommand(shown.ref.panel, item.id, BN_CLICKED);
    if (!m_model.IsEnded()) Sync();
}

void CWidgetDialogView::ScrollView(CShown& shown, int32_t row) {
    CDialogItem& item = ItemOf(m_model, shown.ref);
    const int32_t to = std::clamp(row, 0, MaxScroll(item));
    if (to == item.scroll) return;
    item.scroll = to;
    m_model.SendScroll(shown.ref.panel, item.id, false, SB_THUMBTRACK);
    Sync();
}

void CWidgetDialogView::PressDefault() {
    // The field being edited is read first.
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->edit && shown->edit->IsEditing()) shown->edit->EndEditing();
    }
    ReportEditing();
    if (m_model.IsEnded()) return;
    int32_t id = IDOK;
    for (const CDialogItem& item : m_model.GetItems(0)) {
        if (item.kind == EDialogControl::kDefaultButton && item.enabled) id = item.id;
    }
    m_model.SendCommand(0, id, BN_CLICKED);
    if (!m_model.IsEnded()) {
        // Editing goes on in the field that held the focus.
        if (CShown* focused = FocusedShown(); focused && focused->edit) focused->edit->StartEditing();
        Sync();
    }
}

void CWidgetDialogView::OnKey(int32_t key, bool shift, bool ctrl, bool alt) {
    m_idleFrames = 0;
    if (m_model.IsEnded()) return;
    if (m_dropped && DropKey(key, alt)) {
        m_changed = true;
        return;
    }
    CShown* focused = FocusedShown();
    if (focused && ItemOf(m_model, focused->ref).kind == EDialogControl::kCombo && key != DialogKey::kTab &&
        key != DialogKey::kEscape && key != DialogKey::kReturn) {
        const CDialogItem& item = ItemOf(m_model, focused->ref);
        if ((alt && (key == DialogKey::kDown || key == DialogKey::kUp)) || key == DialogKey::kF4) OpenDrop(*focused);
        else if (key == DialogKey::kLeft || key == DialogKey::kUp) StepCombo(*focused, item.selection - 1);
        else if (key == DialogKey::kRight || key == DialogKey::kDown) StepCombo(*focused, item.selection + 1);
        else if (key == DialogKey::kHome) StepCombo(*focused, 0);
        else if (key == DialogKey::kEnd) StepCombo(*focused, static_cast<int32_t>(item.itemTexts.size()) - 1);
        m_changed = true;
        return;
    }
    switch (key) {
    case DialogKey::kEscape:
        m_model.SendCommand(0, IDCANCEL, BN_CLICKED);
        if (!m_model.IsEnded()) Sync();
        m_changed = true;
        return;
    case DialogKey::kReturn:
        // Enter presses a focused push button; on anything else (a check
        // box too) it is the default button.
        if (focused && IsPushButton(ItemOf(m_model, focused->ref).kind)) Click(*focused);
        else PressDefault();
        m_changed = true;
        return;
    case DialogKey::kTab:
        if (ctrl) {
            // Ctrl+Tab pages forward, Ctrl+Shift+Tab back, wherever the focus is.
            const CItemRef tabs = FindTabControl(m_model);
            if (CShown* shown = tabs.IsValid() ? FindShown(tabs) : nullptr)
                SelectPage(*shown, ItemOf(m_model, tabs).selection + (shift ? -1 : 1));
            return;
        }
        StepFocus(shift ? -1 : 1);
        ReportEditing();
        if (!m_model.IsEnded()) Sync();
        m_changed = true;
        return;
    default: break;
    }
    if (focused && focused->edit && focused->edit->IsEditing() && ctrl && key == kKeySelectAll) {
        SelectWholeField(*focused);
        Sync();
        m_changed = true;
        return;
    }
    if (focused && focused->edit && focused->edit->IsEditing() && FieldKey(*focused, key)) {
        Sync();
        m_changed = true;
        return;
    }
    if (focused && focused->list && focused->list->OnKey(key)) {
        if (!m_model.IsEnded()) Sync();
        m_changed = true;
        return;
    }
    if (focused && focused->slider && SliderKey(*focused, key)) {
        m_changed = true;
        return;
    }
    if (focused && focused->edit && (key == DialogKey::kUp || key == DialogKey::kDown) && SpinKey(*focused, key)) {
        m_changed = true;
        return;
    }
    if (focused && ItemOf(m_model, focused->ref).kind == EDialogControl::kTab) {
        // Left and Right page; Space and the other keys do not press it.
        const int32_t selection = ItemOf(m_model, focused->ref).selection;
        if (key == DialogKey::kLeft || key == DialogKey::kRight)
            SelectPage(*focused, selection + (key == DialogKey::kLeft ? -1 : 1));
        else if (key == DialogKey::kUp || key == DialogKey::kDown) StepFocus(key == DialogKey::kUp ? -1 : 1);
        m_changed = true;
        return;
    }
    if (focused && focused->bar) {
        // The viewer's keys scroll it.
        const CDialogItem& item = ItemOf(m_model, focused->ref);
        const int32_t page = VisibleRows(item);
        int32_t row = item.scroll;
        switch (key) {
        case DialogKey::kUp: row -= 1; break;
        case DialogKey::kDown: row += 1; break;
        case DialogKey::kPageUp: row -= page; break;
        case DialogKey::kPageDown:
        case DialogKey::kSpace: row += page; break;
        case DialogKey::kHome: row = 0; break;
        case DialogKey::kEnd: row = MaxScroll(item); break;
        default: return;
        }
        ScrollView(*focused, row);
        m_changed = true;
        return;
    }
    if (key >= DialogKey::kLeft && key <= DialogKey::kDown) {
        ArrowInGroup(key);
        return;
    }
    Dispatch(WM_KEY_PRESSED, static_cast<WPARAM>(key), 0);
}

void CWidgetDialogView::OnKeyUp(int32_t key) {
    m_idleFrames = 0;
    Dispatch(WM_KEY_RELEASED, static_cast<WPARAM>(key), 0);
}

void CWidgetDialogView::OnText(const std::string& text) {
    m_idleFrames = 0;
    CShown* focused = FocusedShown();
    if (!focused || !focused->edit || !focused->edit->IsEditing()) return;
    TypeInto(*focused, text);
    Sync();
    m_changed = true;
}

void CWidgetDialogView::OnMouseDown(int32_t x, int32_t y) {
    m_idleFrames = 0;
    // A press soon after the last one at the same place is the second or
    // third of a double or triple click (the window hears single presses).
    const bool repeated = m_sincePress < kRepeatPressMs && std::abs(x - m_pressX) <= kRepeatPressSlack &&
                          std::abs(y - m_pressY) <= kRepeatPressSlack;
    m_pressX = x;
    m_pressY = y;
    m_sincePress = 0;
    m_mouseX = x;
    m_mouseY = y + kCaptionHeight;
    if (m_dropped) {
        const CIntRect list = DropListRect(m_model, m_dropped->ref);
        if (!Contains(list, x, y)) {
            // A click beside the open list closes it; on its own combo it
            // does no more.
            CShown* combo = m_dropped;
            CloseDrop(false);
            if (Contains(ItemRect(m_model, combo->ref), x, y)) return;
        }
    }
    // A click away from the field being edited ends its editing and goes
    // on to what it hit (the field alone would take it to end editing).
    CShown* at = ShownAt(m_mouseX, m_mouseY);
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->edit && shown->edit->IsEditing() && shown.get() != at) shown->edit->EndEditing();
    }
    ReportEditing();
    if (m_model.IsEnded()) return;
    if (at && at->slider && ClickTrack(*at, m_mouseX, m_mouseY)) {
        m_changed = true;
        return;
    }
    // A list takes the focus and selects the row under the press.
    if (at && at->list && at->list->GetButton()->CanTakeFocus()) {
        if (CFocusManager* focus = m_stage->GetFocusKeyDispatcher()) focus->FocusControl(at->list->GetButton());
        at->list->OnMouseDown(x, y);
        if (m_model.IsEnded()) return;
    }
    // A field clicked takes the focus (and so starts editing) at once, the
    // caret where it was clicked.
    if (at && at->edit && !at->edit->IsEditing() && at->edit->CanTakeFocus()) {
        if (CFocusManager* focus = m_stage->GetFocusKeyDispatcher()) focus->FocusControl(at->edit);
    }
    if (at && at->edit && at->edit->IsEditing()) {
        // The press stays the view's: the field's widget would end its
        // editing for a press beside its text, within the field's margin.
        PlaceCaret(*at, x - ItemRect(m_model, at->ref).left - 3 + at->fieldScroll);
        // A double or triple click selects the whole text, to be typed
        // over: a player who triple-clicked the name box to replace its
        // name found only the caret moved.
        if (repeated) SelectWholeField(*at);
        Sync();
        m_changed = true;
        return;
    }
    m_stage->RefreshMouseAt(m_mouseX, m_mouseY);
    Dispatch(WM_LBUTTONDOWN, 0, MakePointLParam(m_mouseX, m_mouseY));
}

void CWidgetDialogView::OnMouseMove(int32_t x, int32_t y) {
    m_idleFrames = 0;
    m_mouseX = x;
    m_mouseY = y + kCaptionHeight;
    Dispatch(WM_MOUSEMOVE, 0, MakePointLParam(m_mouseX, m_mouseY));
}

void CWidgetDialogView::OnMouseUp(int32_t x, int32_t y) {
    m_idleFrames = 0;
    m_mouseX = x;
    m_mouseY = y + kCaptionHeight;
    m_stage->RefreshMouseAt(m_mouseX, m_mouseY);
    Dispatch(WM_LBUTTONUP, 0, MakePointLParam(m_mouseX, m_mouseY));
    // A thumb let go: the procedure hears the end of the drag.
    ReportSliders();
}

CWidgetDialogView::CShown* CWidgetDialogView::ShownAt(int32_t x, int32_t y) {
    // Pages lie above the body, later controls above earlier ones; labels
    // and frames take no input.
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it) {
        const CShown& shown = **it;
        if (!shown.node) continue;
        const EDialogControl kind = ItemOf(m_model, shown.ref).kind;
        if (kind == EDialogControl::kLabel || kind == EDialogControl::kGroup) continue;
        if (shown.ref.panel > 0 && !m_model.IsPanelShown(shown.ref.panel)) continue;
        if (Contains(ItemRect(m_model, shown.ref), x, y - kCaptionHeight)) return it->get();
    }
    return nullptr;
}

CWidgetDialogView::CShown* CWidgetDialogView::FindShown(CItemRef ref) {
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->ref == ref) return shown.get();
    }
    return nullptr;
}

CWidgetDialogView::CShown* CWidgetDialogView::FindShownById(int32_t panel, int32_t id) {
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->ref.panel == panel && ItemOf(m_model, shown->ref).id == id) return shown.get();
    }
    return nullptr;
}

CIntRect CWidgetDialogView::StageRect(int32_t panel, int32_t id) const {
    for (const std::unique_ptr<CShown>& shown : m_shown) {
        if (shown->ref.panel != panel || ItemOf(m_model, shown->ref).id != id) continue;
        CIntRect r = ItemRect(m_model, shown->ref);
        r.top += kCaptionHeight;
        r.bottom += kCaptionHeight;
        return r;
    }
    return {};
}

void CWidgetDialogView::OnWheel(int32_t notches) {
    m_idleFrames = 0;
    if (m_dropped) {
        const auto count = static_cast<int32_t>(ItemOf(m_model, m_dropped->ref).itemTexts.size());
        m_dropScroll = std::clamp(m_dropScroll - notches * 3, 0, std::max(0, count - kDropRows));
        BuildDrop();
        return;
    }
    // A track bar under the cursor (else the focused one) steps a line a
    // notch.
    CShown* track = ShownAt(m_mouseX, m_mouseY);
    if (!track || !track->slider) track = FocusedShown();
    if (track && track->slider) {
        if (!ItemOf(m_model, track->ref).enabled) return;
        for (int32_t i = 0; i < std::min(std::abs(notches), 100) && !m_model.IsEnded(); ++i)
            StepSlider(m_model, track->ref, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
        if (!m_model.IsEnded()) Sync();
        m_changed = true;
        return;
    }
    // The viewer or list under the cursor scrolls, else the one with the focus.
    CShown* shown = ShownAt(m_mouseX, m_mouseY);
    if (!shown || !(shown->bar || shown->list)) shown = FocusedShown();
    if (shown && shown->list) {
        shown->list->OnWheel(notches);
        Sync();
        m_changed = true;
        return;
    }
    if (!shown || !shown->bar) return;
    ScrollView(*shown, ItemOf(m_model, shown->ref).scroll - notches * 3);
    m_changed = true;
}

void CWidgetDialogView::StepFocus(int32_t step) {
    CFocusManager* focus = m_stage->GetFocusKeyDispatcher();
    if (!focus) return;
    const std::vector<CFocusTarget*>& list = focus->GetTabList();
    const auto count = static_cast<int32_t>(list.size());
    int32_t at = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (list[static_cast<size_t>(i)] == focus->GetFocused()) at = i;
    }
    if (at < 0) at = step > 0 ? -1 : count;
    for (int32_t n = 1; n <= count; ++n) {
        const int32_t i = ((at + step * n) % count + count) % count;
        CFocusTarget* target = list[static_cast<size_t>(i)];
        if (target == focus->GetFocused() || !target->CanTakeFocus()) continue;
        // Given as the script's Focus gives it: the cursor's hover does not
        // take it away until the cursor moves.
        focus->FocusControl(target);
        return;
    }
}

bool CWidgetDialogView::IsEditing() const {
    const CShown* focused = FocusedShown();
    return focused && focused->edit && focused->edit->IsEditing();
}

void CWidgetDialogView::FocusInitial() {
    m_idleFrames = 0;
    CFocusManager* focus = m_stage->GetFocusKeyDispatcher();
    if (!focus) return;
    CShown* first = nullptr;
    if (m_model.GetInitialFocusPanel() >= 0) {
        for (const std::unique_ptr<CShown>& shown : m_shown) {
            if (shown->ref.panel == m_model.GetInitialFocusPanel() &&
                ItemOf(m_model, shown->ref).id == m_model.GetInitialFocusId())
                first = shown.get();
        }
    }
    CFocusTarget* target = nullptr;
    if (first) target = first->target;
    if (target && target->CanTakeFocus()) focus->FocusControl(target);
    else StepFocus(1);
    ReportEditing();
    Sync();
}

bool CWidgetDialogView::Advance(uint32_t milliseconds) {
    // Some frames after the last input let hover, typing out and the focus
    // settle; after them an untouched dialog stands still and costs nothing
    // (the stage's walk over every page's decors would cost a tenth of a frame).
    if (m_sincePress < kRepeatPressMs) m_sincePress += milliseconds;
    if (m_idleFrames >= kSettleFrames) return false;
    ++m_idleFrames;
    m_stage->PreUpdate();
    if (m_mouseX >= 0) m_stage->RefreshMouseAt(m_mouseX, m_mouseY);
    m_stage->UpdateFrame(milliseconds);
    ReportSliders();
    RelookDrop();
    KeepFocus();
    ReportEditing();
    if (!m_model.IsEnded()) Sync();
    const bool changed = m_changed;
    Draw();
    const bool drawn = changed || !m_stage->GetDirtyRects().empty();
    if (drawn) m_idleFrames = 0;
    return drawn;
}

void CWidgetDialogView::Draw() {
    m_changed = false;
    const CDrawState identity;
    if (!m_canvas.HasPixels()) {
        // The dialog and the longest drop list any combo may open below
        // it, no more: the stage's dirty rectangles are cut to it (and a
        // fill of the whole stage to the picture), so opening and closing
        // the dialog takes and frees only what it shows.
        const int32_t height = std::max(m_height, kCaptionHeight + DropListReach(m_model));
        if (m_canvas.CreateFilled(std::max(m_model.GetWidth(), 1), height, kWhite) != CImage::kCreateOk) return;
    }
    const CIntRect clip{0, 0, m_canvas.GetWidth(), m_canvas.GetHeight()};
    m_stage->PrepareDraw(identity);
    m_stage->Draw(m_canvas, identity, clip);
}

void CWidgetDialogView::Paint(CImage& target, int32_t x, int32_t y) {
    if (!m_canvas.HasPixels()) Draw();
    if (!target.HasPixels() || !m_canvas.HasPixels()) return;
    const int32_t width = m_model.GetWidth();
    // The shadow, then the dialog's own pixels.
    for (int32_t row = std::max(y + kShadowOffset, 0); row < std::min(y + m_height + kShadowOffset, target.GetHeight());
         ++row) {
        uint32_t* line = target.GetRow(row);
        for (int32_t col = std::max(x + kShadowOffset, 0); col < std::min(x + width + kShadowOffset, target.GetWidth());
             ++col) {
            const uint32_t d = line[col];
            uint32_t out = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t dc = (d >> shift) & 0xFF;
                out |= ((dc * (255 - (kShadow >> 24)) + 127) / 255) << shift;
            }
            line[col] = out;
        }
    }
    const auto copy = [&](const CIntRect& part) {
        for (int32_t row = std::max(part.top, 0); row < std::min(part.bottom, m_canvas.GetHeight()); ++row) {
            const int32_t ty = y + row;
            if (ty < 0 || ty >= target.GetHeight()) continue;
            const int32_t from = std::max({part.left, -x, 0});
            const int32_t to = std::min({part.right, target.GetWidth() - x, m_canvas.GetWidth()});
            if (to <= from) continue;
            std::memcpy(target.GetRow(ty) + x + from, m_canvas.GetRow(row) + from, static_cast<size_t>(to - from) * 4);
        }
    };
    copy({0, 0, width, m_height});
    PlaceComposition(x, y);
    // An open drop list may reach below the dialog.
    if (m_dropped) {
        const CIntRect list = DropListRect(m_model, m_dropped->ref);
        copy({list.left, list.top + kCaptionHeight, list.right, list.bottom + kCaptionHeight});
    }
}

void InstallWidgetDialogs() {
    InstallDrawnDialogs();
    (void)SetDialogViewFactory([](CDialogModel& model) -> std::unique_ptr<CDialogView> {
        if (!CWidgetDialogView::CanShow(model)) return nullptr;
        return std::make_unique<CWidgetDialogView>(model);
    });
}

/*
 * Keeps an editable text as tokens in a child decor and a caret given as a token index plus a
 * side, before or after that token. Window messages bring characters, composed strings, clicks and
 * editing keys, while the arrow keys and the keyboard focus come through the focus manager. Typing
 * and deleting both end in ReplaceTokens, which changes the child's text and then sets the caret
 * through SetCaret; that moves the caret picture and the composition window and tells the script.
 * m_editing gates input, and StartEditing and EndEditing switch the platform's text input and
 * input context along with it.
 */
#include "widget/CDecorEdit.h"

#include "core/CMatrix3.h"
#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "graphics/draw/CDrawState.h"
#include "platform/PlatformText.h"
#include "platform/PlatformTextInput.h"
#include "script/runtime/CoreBuiltins.h"
#include "decor/StageQueries.h"
#include "decor/focus/CFocusManager.h"
#include "text/decor/TextHost.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/ButtonInput.h"
#include "widget/CDecorHit.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kKeyBack = 8;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyShift = 16;
constexpr int32_t kKeyControl = 17;
constexpr int32_t kKeyA = 'A';
constexpr int32_t kKeyEnd = 35;
constexpr int32_t kKeyHome = 36;
constexpr int32_t kKeyDelete = 46;
} // namespace

CDecorEdit::CDecorEdit(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, int32_t width,
                       int32_t height)
    : CFocusableControl(0, 0, depth, scriptPath, classCommand, true, 0), m_width(width), m_height(height) {}

// Only the configuration is copied. Focus, editing, caret and m_textInputOn keep their defaults,
// so a clone never ends text input that the original turned on.
CDecorEdit::CDecorEdit(const CDecorEdit& other)
    : CFocusableControl(other),
      m_width(other.m_width),
      m_height(other.m_height),
      m_style(other.m_style),
      m_initialText(other.m_initialText),
      m_horizontal(other.m_horizontal),
      m_lineBreaks(other.m_lineBreaks),
      m_markupInput(other.m_markupInput),
      m_limit(other.m_limit),
      m_ime(other.m_ime) {}

// The class id is checked before the cast because the script may have put another kind of decor
// under "Text". Callers must expect null.
CDecorDynamicText* CDecorEdit::GetText() {
    auto it = m_children.find("Text");
    if (it == m_children.end() || it->second->GetClassId() != kClassDynamicText) return nullptr;
    return static_cast<CDecorDynamicText*>(it->second);
}

// ---- Editing --------------------------------------------------------------

void CDecorEdit::StartEditing() {
    if (!m_enabled || IsLocked() || m_editing) return;
    m_editing = true;
    // m_textInputOn is kept apart from m_editing so that each BeginTextInput is matched by one
    // EndTextInput, also when DetachInput turns input off while m_editing stays set.
    if (!m_textInputOn) {
        m_textInputOn = true;
        BeginTextInput();
    }
    RaiseEvent(CCommand("OnEdit_Begin"));
    // m_editing is read again after the event: a handler that ended editing must not leave an
    // input context attached.
    if (m_ime && m_editing) AttachInputContext();
    // The desktop may show its composition before telling the program, so
    // the composition goes to the caret from the start.
    if (m_editing) OnImeStartComposition();
}

void CDecorEdit::EndEditing() {
    if (!m_editing) return;
    // Cleared before the event, so a handler that calls EndEditing again returns at once.
    m_editing = false;
    StopTextInput();
    if (m_ime) DetachInputContext();
    RaiseEvent(CCommand("OnEdit_End"));
}

void CDecorEdit::StopTextInput() {
    if (!m_textInputOn) return;
    m_textInputOn = false;
    EndTextInput();
}

// Unlike EndEditing, this raises no event and leaves m_editing as it is. Destroy and Release use
// it to give the platform its input back without running "OnEdit_End".
void CDecorEdit::DetachInput() {
    if (!m_editing) return;
    if (m_ime) DetachInputContext();
    StopTextInput();
}

void CDecorEdit::SetCaret(int32_t index, bool after) {
    m_caretIndex = index;
    m_caretAfter = after;
    UpdateCaret();
}

CIntRect CDecorEdit::CaretBox() {
    CIntRect box;
    CDecorDynamicText* text = GetText();
    if (!text) return box;
    // Zero means the box was filled. A token without a box, such as one past the end, falls back
    // to the last item before it, and with no such item the box is a default one.
    if (text->GetItemBox(m_caretIndex, box) == 0) return box;
    const int32_t before = text->LastItemBefore(m_caretIndex);
    if (before < 0 || text->GetItemBox(before, box) != 0) box = CIntRect();
    return box;
}

void CDecorEdit::UpdateCaret() {
    const CIntRect box = CaretBox();
    if (CDecor* caret = FindChild("Caret")) caret->SetPosition(m_caretAfter ? box.right : box.left, box.top);
    // The composition window follows the caret only while editing; the event below is raised in
    // either state.
    if (m_editing) OnImeStartComposition();
    RaiseEvent(CCommand("OnEdit_CaretMove"));
}

// The text moves a copy of the caret, which SetCaret then stores. SetCaret runs even if the caret
// could not move, so "OnEdit_CaretMove" is raised all the same.
void CDecorEdit::CaretBack() {
    CDecorDynamicText* text = GetText();
    if (!text) return;
    CTextCaret caret{m_caretIndex, m_caretAfter};
    text->CaretBack(caret);
    SetCaret(caret.index, caret.after);
}

void CDecorEdit::CaretForward() {
    CDecorDynamicText* text = GetText();
    if (!text) return;
    CTextCaret caret{m_caretIndex, m_caretAfter};
    text->CaretForward(caret);
    SetCaret(caret.index, caret.after);
}

// ---- Text input -----------------------------------------------------------

namespace {

// Typed text for a field that takes markup. An "&" escape passes as typed,
// but nothing typed may open a tag or a reading: a stray "<" or "(" would,
// and the markup reader ends the game on what follows. A lone "&" at the
// end escapes nothing and goes, so it cannot take the next text's escape.
std::string TypedMarkup(const std::string& text) {
    std::string out;
    // At worst each character gains an "&", which doubles the length.
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '&') {
            // After an "&" the next character is copied below without a test, so a typed "&<"
            // stays "&<", while "a<b" becomes "a&<b" and "x&" becomes "x".
            if (i + 1 >= text.size()) break;
            out += c;
            ++i;
        } else if (c == '<' || c == '(') {
            out += '&';
        }
        // A double-byte character is copied whole. A lead byte that ends the text has no partner
        // and is copied alone.
        const size_t n = IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        out.append(text, i, n);
        i += n;
    }
    return out;
}

} // namespace

// The text goes in at the caret or over the selection, not always at the end. A plain field
// escapes punctuation so that it shows as typed.
void CDecorEdit::AppendTyped(const std::string& text) {
    if (!GetText()) return;
    InsertMarkup(m_markupInput ? TypedMarkup(text) : EscapePunctuation(text));
}

// ---- Editing at the caret ---------------------------------------------------

namespace {

// The tokens one key edits: what shows (characters, pictures, objects) and
// the line breaks typed with Enter.
bool IsEditUnit(EDynamicToken kind) { return IsDynamicItem(kind) || kind == EDynamicToken::LineBreak; }

// Signed, so that loops can run down to -1 and caret positions can be compared with it.
int32_t TokenCount(const CDecorDynamicText& text) { return static_cast<int32_t>(text.GetTokens().size()); }

int32_t UnitsFrom(const CDecorDynamicText& text, int32_t first) {
    int32_t units = 0;
    for (int32_t i = std::max(0, first); i < TokenCount(text); ++i) units += IsEditUnit(text.GetTokens()[i]->Kind());
    return units;
}

} // namespace

// Turns token and side into a boundary between tokens: before token 4 is 4, after it is 5. The
// clamp covers an index left over from a longer text, so after token 9 in a text of 3 tokens gives
// 3.
int32_t CDecorEdit::InsertionToken() {
    CDecorDynamicText* text = GetText();
    if (!text) return 0;
    if (m_selectedAll) return 0;
    return std::clamp(m_caretAfter ? m_caretIndex + 1 : m_caretIndex, 0, TokenCount(*text));
}

// Tokens are replaced by rewriting the whole text as markup, since the inserted markup may make
// any number of tokens. Positions out of range are clamped, with `end` never below `first`.
void CDecorEdit::ReplaceTokens(int32_t first, int32_t end, const std::string& markup) {
    CDecorDynamicText* text = GetText();
    if (!text) return;
    m_selectedAll = false;
    const int32_t count = TokenCount(*text);
    first = std::clamp(first, 0, count);
    end = std::clamp(end, first, count);
    // What stays after the edit, counted in units, places the caret.
    const int32_t unitsAfter = UnitsFrom(*text, end);
    // Nothing is removed and nothing that shows follows, so no rewrite is needed. Tokens that are
    // not units may still stand after `first`; the new text then goes behind them.
    if (first == end && unitsAfter == 0) {
        // Typing at the end appends, as the text would type it.
        text->AppendMarkup(markup, std::string());
    } else {
        // Line breaks must be written out too, or those typed with Enter would be lost in the
        // rewrite.
        CTextRecordOptions whole;
        whole.writeLineBreaks = true;
        std::string rebuilt;
        text->WriteMarkup(0, first, rebuilt, whole);
        rebuilt += markup;
        text->WriteMarkup(end, count, rebuilt, whole);
        // Both kept parts have to be written out before this, as Clear drops the tokens they are
        // read from.
        text->Clear();
        text->AppendMarkup(rebuilt, std::string());
    }
    // The caret stands before the first unit that followed the edit, or
    // after the last one.
    const CDynamicTokenList& tokens = text->GetTokens();
    // Counting from the end works whatever the markup turned into. Replacing "b" in "abcd" with
    // "XY" leaves 2 units after the edit; in "aXYcd" the count passes "d" and stops at "c", so the
    // caret stands before token 3.
    int32_t unitsLeft = unitsAfter;
    for (int32_t i = TokenCount(*text) - 1; i >= 0 && unitsLeft > 0; --i) {
        if (!IsEditUnit(tokens[i]->Kind())) continue;
        if (--unitsLeft == 0) {
            SetCaret(i, false);
            return;
        }
    }
    // No unit followed the edit, so the caret goes behind the last one. A text without units gets
    // the caret before token 0.
    for (int32_t i = TokenCount(*text) - 1; i >= 0; --i) {
        if (IsEditUnit(tokens[i]->Kind())) {
            SetCaret(i, true);
            return;
        }
    }
    SetCaret(0, false);
}

void CDecorEdit::InsertMarkup(const std::string& markup) {
    CDecorDynamicText* text = GetText();
    if (!text) return;
    if (m_selectedAll) {
        ReplaceTokens(0, TokenCount(*text), markup);
        return;
    }
    // An empty range at the boundary removes nothing and only inserts.
    const int32_t at = InsertionToken();
    ReplaceTokens(at, at, markup);
}

void CDecorEdit::DeleteUnit(bool forward) {
    CDecorDynamicText* text = GetText();
    if (!text) return;
    if (m_selectedAll) {
        ReplaceTokens(0, TokenCount(*text), std::string());
        return;
    }
    const CDynamicTokenList& tokens = text->GetTokens();
    // The caret is a boundary: Delete searches from it onwards, Backspace from the token before
    // it. Tokens that are not units are skipped, so with boundary 3 and a style token at 2,
    // Backspace removes token 1. If no unit is found, nothing changes and no event is raised.
    const int32_t at = InsertionToken();
    if (forward) {
        for (int32_t i = at; i < TokenCount(*text); ++i) {
            // Return at once, because the edit may rebuild the list that `tokens` refers to.
            if (IsEditUnit(tokens[i]->Kind())) return ReplaceTokens(i, i + 1, std::string());
        }
    } else {
        for (int32_t i = at - 1; i >= 0; --i) {
            if (IsEditUnit(tokens[i]->Kind())) return ReplaceTokens(i, i + 1, std::string());
        }
    }
}

// The ends are the outermost units, not the outermost tokens. The selection is dropped even when
// there is no text child.
void CDecorEdit::CaretToEnd(bool end) {
    CDecorDynamicText* text = GetText();
    m_selectedAll = false;
    if (!text) return;
    const CDynamicTokenList& tokens = text->GetTokens();
    if (end) {
        for (int32_t i = TokenCount(*text) - 1; i >= 0; --i) {
            if (IsEditUnit(tokens[i]->Kind())) return SetCaret(i, true);
        }
    } else {
        for (int32_t i = 0; i < TokenCount(*text); ++i) {
            if (IsEditUnit(tokens[i]->Kind())) return SetCaret(i, false);
        }
    }
    SetCaret(0, false);
}

void CDecorEdit::SelectAll() {
    CDecorDynamicText* text = GetText();
    // A text without units cannot be selected.
    if (!text || UnitsFrom(*text, 0) == 0) return;
    // The caret goes to the end, where typing goes once the selection is
    // dropped by a caret key.
    CaretToEnd(true);
    // Set last, since CaretToEnd clears it.
    m_selectedAll = true;
}

void CDecorEdit::OnChar(WPARAM character) {
    if (!m_editing || !GetText()) return;
    // Printable single-byte characters only; double-byte text comes as a
    // result string.
    if (character < 0x20 || character > 0x7E) return;
    AppendTyped(std::string(1, static_cast<char>(character)));
}

bool CDecorEdit::OnImeComposition(WPARAM id, LPARAM flags) {
    // Without GCS_RESULTSTR the composition is still going on, and the text stays untouched.
    if (!m_editing || !GetText() || (flags & GCS_RESULTSTR) == 0) return false;
    std::string text;
    if (!ReadImeResultString(id, text)) return false;
    // An empty result inserts nothing but still counts as handled.
    if (!text.empty()) AppendTyped(text);
    return true;
}

void CDecorEdit::OnImeStartComposition() {
    if (!GetText()) return;
    // The caret token's box on the screen: the composition starts at its
    // top-left (top-right for vertical text).
    CIntRect box = CaretBox();
    CDrawState global;
    GetGlobalDrawState(global);
    global.TransformRect(box);
    PlaceTextInputAtFramePoint(m_horizontal ? box.left : box.right, box.top, box.bottom - box.top);
}

void PlaceTextInputAtFramePoint(double x, double y, double height) {
    // Off-screen pixels to the window's client pixels.
    if (const CMainWindowLink* link = GetMainWindowLink()) {
        // With no window link the point is passed on unscaled.
        double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
        link->GetMouseScale(scaleX, scaleY, offsetX, offsetY);
        x = x * scaleX + offsetX;
        y = y * scaleY + offsetY;
        // The height is a length, so it takes the scale but not the offset. With scaleY 2 and
        // offsetY 10, y 30 becomes 70 and height 16 becomes 32.
        height *= scaleY;
    }
    // Converting a double beyond the int32_t range is undefined, hence the clamp before the cast.
    auto toInt = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); };
    SetTextInputRect(toInt(x), toInt(y), 1, std::max(toInt(height), 1));
}

// Handles the keys that edit; the arrow keys reach the caret through OnKeyDown.
void CDecorEdit::OnEditKey(int32_t key) {
    if (!m_editing) return;
    CDecorDynamicText* text = GetText();
    if (!text) return;
    switch (key) {
    case kKeyBack: DeleteUnit(false); break;
    case kKeyDelete: DeleteUnit(true); break;
    case kKeyHome:
    case kKeyEnd: CaretToEnd(key == kKeyEnd); break;
    case kKeyA:
        // Without Ctrl the key does nothing here, and the letter is typed through WM_CHAR.
        if (IsKeyDownAtMessageWhileActive(kKeyControl)) SelectAll();
        break;
    case kKeyReturn:
        // In a field with line breaks, Shift+Enter is the key that ends editing.
        if (m_lineBreaks && !IsKeyDownAtMessageWhileActive(kKeyShift)) {
            InsertMarkup("<BR>");
        } else {
            EndEditing();
        }
        break;
    default:
        break;
    }
}

// True means the click is used up. A click elsewhere is used up only if it ended editing.
bool CDecorEdit::OnMouseDown(UINT message, int32_t x, int32_t y) {
    CScriptHost* host = GetHost();
    if (!host || !host->IsExtraClick(message)) return false;
    if (IsSuspendedByGroup() || !m_enabled || IsLocked() || !IsVisibleOnScreen()) return false;
    CStage* stage = GetStage();
    std::string name;
    // The name found may be that of a child such as "Text" or "Caret", which counts as the field.
    const bool hit = stage && StageHitTestAt(*stage, 0, name, x, y) && IsNameAtOrBelow(name, *this);
    if (!hit) {
        if (!m_editing) return false;
        EndEditing();
        return true;
    }
    if (!MayTakeClick(message)) return true;
    m_selectedAll = false;
    if (CDecorDynamicText* text = GetText()) {
        CDrawState state;
        GetGlobalDrawState(state);
        double fx = 0, fy = 0;
        const int32_t item = text->HitTestItem(x, y, state, false, fx, fy);
        if (item >= 0) {
            CTextCaret caret{item, false};
            // Past the middle of the item the caret goes behind it: 0.7 steps forward, 0.3 stays
            // before the item.
            if ((m_horizontal ? fx : fy) > 0.5) text->CaretForward(caret);
            SetCaret(caret.index, caret.after);
        } else {
            const std::vector<CFlowLine>& lines = text->GetLines();
            int32_t line = text->LineAt(state, x, y);
            // A click outside all lines counts for the last one.
            if (line < 0) line = static_cast<int32_t>(lines.size()) - 1;
            if (line >= 0) {
                const CFlowLine& at = lines[static_cast<size_t>(line)];
                // The caret goes behind the line's last token: tokens 5 to 9 (end excluded) give
                // after token 8. An empty line with both at 5 gives before token 5.
                SetCaret(std::max(at.firstToken, at.endToken - 1), at.endToken > at.firstToken);
            }
        }
    }
    // StartEditing returns at once while m_editing is set, so a running edit is ended first. The
    // script then sees "OnEdit_End" and "OnEdit_Begin" for a click inside the field.
    EndEditing();
    StartEditing();
    return true;
}

// ---- Hover and focus --------------------------------------------------------

void CDecorEdit::Focus() {
    // The pointer's way to the focus. It does not call StartEditing as GiveFocus does, and while
    // editing the pointer changes nothing.
    if (m_editing || m_focused) return;
    if (CFocusManager* focus = GetFocusManager()) focus->SetFocusedControl(this);
    m_focused = true;
    RaiseEvent(CCommand("OnEdit_Focus"));
}

void CDecorEdit::UnFocus() {
    if (m_editing || !m_focused) return;
    // TakeFocus does nothing while m_clearingHolder is set, so a call back from the manager during
    // the clearing cannot raise "OnEdit_UnFocus" a second time.
    ClearFocusHolder(GetFocusManager(), this, m_clearingHolder);
    m_focused = false;
    RaiseEvent(CCommand("OnEdit_UnFocus"));
}

void CDecorEdit::UpdateHover() {
    // Focus and UnFocus raise events whose handlers may lead back here; the guard stops the nested
    // test.
    if (m_hoverGuard) return;
    if (IsSuspendedByGroup() || !IsVisibleOnScreen() || !m_enabled || IsLocked()) return;
    if (!MayTestHover(*this)) return;
    m_hoverGuard = true;
    const std::string name = StageDecorNameAtMouse(*GetStage(), false);
    if (IsNameAtOrBelow(name, *this)) {
        Focus();
    } else {
        UnFocus();
    }
    m_hoverGuard = false;
}

bool CDecorEdit::CanTakeFocus() const { return CFocusableControl::CanTakeFocus() && m_enabled; }

void CDecorEdit::GiveFocus() {
    if (m_focused) return;
    m_focused = true;
    RaiseEvent(CCommand("OnEdit_Focus"));
    StartEditing();
}

// Editing ends before the focus event, so the script gets "OnEdit_End" ahead of "OnEdit_UnFocus".
void CDecorEdit::TakeFocus() {
    if (!m_focused || m_clearingHolder) return;
    m_focused = false;
    EndEditing();
    RaiseEvent(CCommand("OnEdit_UnFocus"));
}

bool CDecorEdit::OnKeyDown(CFocusManager& manager, int32_t key) {
    (void)manager;
    if (!m_editing) return false;
    // Vertical text runs downwards, so Up goes back and Down forward. Keys across the text are not
    // used and return false.
    const int32_t back = m_horizontal ? kKeyLeft : kKeyUp;
    const int32_t forward = m_horizontal ? kKeyRight : kKeyDown;
    if (key == back) {
        m_selectedAll = false;
        CaretBack();
        return true;
    }
    if (key == forward) {
        m_selectedAll = false;
        CaretForward();
        return true;
    }
    return false;
}

bool CDecorEdit::OnKeyUp(CFocusManager& manager, int32_t key) {
    (void)manager, (void)key;
    return false;
}

void CDecorEdit::SuspendByGroup() {
    CFocusableControl::SuspendByGroup();
    // Editing stays on, but the input method is closed while switched out.
    if (m_editing && m_ime) DetachInputContext();
}

void CDecorEdit::ResumeByGroup() { CFocusableControl::ResumeByGroup(); }

// ---- Window messages ----------------------------------------------------------

int32_t CDecorEdit::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Cases that break go on to the base class, while those that return keep the message from it.
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        UpdateHover();
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return OnMouseDown(message, PointX(lParam), PointY(lParam)) ? 1 : 0;
    case WM_CHAR:
        OnChar(wParam);
        return 0;
    case WM_IME_STARTCOMPOSITION:
        if (m_editing) OnImeStartComposition();
        return 0;
    case WM_IME_COMPOSITION:
        return OnImeComposition(wParam, lParam) ? 1 : 0;
    case WM_KEY_PRESSED:
    // Repeats count as presses, so holding Backspace keeps deleting.
    case WM_KEY_REPEATED:
        OnEditKey(static_cast<int32_t>(wParam));
        return 0;
    default:
        break;
    }
    return CFocusableControl::OnMessage(window, message, wParam, lParam);
}

// ---- Decor operations -----------------------------------------------------------

void CDecorEdit::Activate() {
    m_enabled = true;
    m_focused = m_editing = m_hoverGuard = false;
    m_caretIndex = 0;
    m_caretAfter = false;
    m_selectedAll = false;
    CFocusableControl::Activate();
    // A "Text" child that is already there keeps its content and style; the initial text is used
    // only for one made here.
    if (m_children.count("Text") != 0) return;
    auto* text = new CDecorDynamicText(0, 0, 0, m_width, m_height);
    AddChild("Text", text);
    text->SetBaseStyle(m_style);
    text->SetHitMode(kHitRect);
    text->horizontal = m_horizontal;
    text->Activate();
    text->Show();
    text->AppendMarkup(m_initialText, std::string());
}

void CDecorEdit::Destroy() {
    DetachInput();
    CFocusableControl::Destroy();
}

void CDecorEdit::Release() {
    if (!IsActive()) return;
    DetachInput();
    // Cleared after DetachInput, which does nothing once m_editing is false.
    m_editing = false;
    CFocusableControl::Release();
}

void CDecorEdit::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

void CDecorEdit::GetLocalRect(CIntRect& rect) const { rect = CIntRect{0, 0, m_width, m_height}; }

bool CDecorEdit::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    // `force` passes over the hit mode and tests the full rectangle, but an invisible field is
    // still not hit.
    if ((!force && GetHitMode() == kHitNone) || !IsVisible()) return false;
    CDrawState local;
    GetLocalTransformWithOrigin(local);
    CDrawState composed = state;
    composed.Compose(local);
    if (IsDegenerateTransform(composed)) return false;
    // The point is brought into the field's own space, so a turned or scaled field is tested as a
    // plain area from 0, 0.
    InverseMapPoint(composed, composed.translateOnly, x, y);
    return CDecorHit::AreaContains(force ? kHitRect : GetHitMode(), m_width, m_height, x, y);
}

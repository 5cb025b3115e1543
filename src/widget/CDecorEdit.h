#pragma once
#include "decor/DecorTypes.h"
#include "graphics/text/CTextStyle.h"
#include "widget/CFocusableControl.h"

#include <cstdint>
#include <string>

class CDecorDynamicText;

// The one-field text entry (CreateEdit). Its text lives in a DynamicText
// child "Text" that it makes itself; the script may give it a "Caret"
// child, which follows the caret. While editing it takes typed characters
// and the input method's finished strings, puts them in at the caret, and
// ends on Enter or a click elsewhere. Backspace removes the character
// before the caret, Delete the one after it, Home and End move to the ends,
// and Ctrl+A selects the whole text, which the next typed text, Backspace
// or Delete replaces. The keyboard focus starts editing.
class CDecorEdit : public CFocusableControl {
public:
    CDecorEdit(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, int32_t width, int32_t height);
    CDecorEdit(const CDecorEdit& other);

    // ---- Configuration (the create reader sets it) -----------------------
    void SetTextStyle(const CTextStyle& style) { m_style = style; }
    void SetInitialText(const std::string& markup) { m_initialText = markup; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    void SetLineBreaks(bool lineBreaks) { m_lineBreaks = lineBreaks; }
    void SetMarkupInput(bool markup) { m_markupInput = markup; }
    // Kept for the scripts that give it; entry is not limited by it.
    void SetLimit(int32_t limit) { m_limit = limit; }
    void SetIme(bool ime) { m_ime = ime; }

    // ---- CDecor ---------------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorEdit(*this); }
    int32_t GetClassId() const override { return kClassEdit; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;

    // ---- CFocusTarget ---------------------------------------------------
    bool CanTakeFocus() const override;
    void GiveFocus() override;
    void TakeFocus() override;
    bool OnKeyDown(CFocusManager& manager, int32_t key) override;
    bool OnKeyUp(CFocusManager& manager, int32_t key) override;

    // ---- CControlGroupMember --------------------------------------------
    void SuspendByGroup() override;
    void ResumeByGroup() override;

    int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- Editing --------------------------------------------------------
    void StartEditing();
    void EndEditing();
    void CaretBack();
    void CaretForward();
    // Places the "Caret" child at the caret's token box and raises
    // "OnEdit_CaretMove".
    void UpdateCaret();

    bool IsEditing() const { return m_editing; }
    bool IsFocused() const { return m_focused; }
    bool IsEnabled() const { return m_enabled; }
    int32_t GetCaretIndex() const { return m_caretIndex; }
    bool IsAllSelected() const { return m_selectedAll; }
    bool IsCaretAfter() const { return m_caretAfter; }
    bool IsHorizontal() const { return m_horizontal; }
    bool HasLineBreaks() const { return m_lineBreaks; }
    bool IsMarkupInput() const { return m_markupInput; }
    bool UsesIme() const { return m_ime; }
    int32_t GetLimit() const { return m_limit; }
    const std::string& GetInitialText() const { return m_initialText; }
    const CTextStyle& GetTextStyle() const { return m_style; }
    // The "Text" child when it is a DynamicText, else null.
    CDecorDynamicText* GetText();

private:
    void OnChar(WPARAM character);
    bool OnImeComposition(WPARAM id, LPARAM flags);
    void OnImeStartComposition();
    void OnEditKey(int32_t key);
    bool OnMouseDown(UINT message, int32_t x, int32_t y);
    // Typed text, escaped unless the field takes markup.
    void AppendTyped(const std::string& text);
    // The token position typed text goes in at.
    int32_t InsertionToken();
    // Tokens first..end-1 give way to `markup`; the caret follows what was
    // put in.
    void ReplaceTokens(int32_t first, int32_t end, const std::string& markup);
    void InsertMarkup(const std::string& markup);
    // Backspace (the unit before the caret) or Delete (the one after it).
    void DeleteUnit(bool forward);
    void CaretToEnd(bool end);
    void SelectAll();
    void SetCaret(int32_t index, bool after);
    // The caret token's box in the Text child's space.
    CIntRect CaretBox();
    void Focus();
    void UnFocus();
    void UpdateHover();
    // What leaving the editing state owes the platform: the input context
    // detached (for a field that uses the input method) and text input off.
    void DetachInput();
    void StopTextInput();

    int32_t m_width;
    int32_t m_height;
    CTextStyle m_style;
    std::string m_initialText;
    bool m_horizontal = true;
    bool m_lineBreaks = false;
    bool m_markupInput = false;
    int32_t m_limit = -1;
    bool m_ime = true;
    bool m_focused = false;
    bool m_enabled = false;
    bool m_editing = false;
    int32_t m_caretIndex = 0;
    bool m_caretAfter = false;
    // Ctrl+A: the whole text is selected until the caret moves.
    bool m_selectedAll = false;
    bool m_hoverGuard = false;
    bool m_clearingHolder = false;
    // This field has turned the desktop's text input on.
    bool m_textInputOn = false;
};

// Places the desktop's composition window at (x, y) of the off-screen frame,
// `height` pixels tall, in the window's client pixels.
void PlaceTextInputAtFramePoint(double x, double y, double height);

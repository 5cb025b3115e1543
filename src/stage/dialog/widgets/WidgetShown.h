#pragma once
// One control as the widget view shows it, for the view's files.
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/CWidgetList.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CDecor;
class CDecorEdit;
class CDecorSlider;
class CFocusTarget;

// Its node in the tree, the widget that takes its input, and the model's
// values it shows.
struct CWidgetDialogView::CShown {
    CItemRef ref;
    std::string name;          // the node's name below the root
    CDecor* node = nullptr;    // the widget itself, or a plain node
    CDecorEdit* edit = nullptr;
    CDecorSlider* bar = nullptr;    // a viewer's scroll bar
    CDecorSlider* slider = nullptr; // a track bar
    std::unique_ptr<CWidgetList> list;
    CFocusTarget* target = nullptr; // what takes its focus (null for none, or not built yet)
    int32_t tabOrder = 0;
    bool wasEditing = false;
    std::string reportedText; // a field's text as the procedure last read it
    // A field's caret (a byte offset), and the text it was placed in: a
    // text the procedure put there puts it at the end.
    size_t caret = 0;
    std::string caretText;
    size_t caretShown = SIZE_MAX;
    // Ctrl+A took the field's whole text: the next typed text replaces it,
    // Backspace or Delete empties the field, a move of the caret drops it.
    bool allSelected = false;
    bool allSelectedShown = false;
    int32_t fieldScroll = 0; // pixels of the text scrolled out at the left
    bool moved = false;       // the track bar's thumb moved by the mouse, not told yet
    bool dragging = false;
    // What the look shows.
    std::string text;
    size_t textSize = 0;
    bool enabled = true;
    bool checked = false;
    bool focused = false;
    bool pressed = false;
    bool editing = false;
    int32_t scroll = -1;
    int32_t selection = -1;
    int32_t position = INT32_MIN;
    size_t lines = 0;
};

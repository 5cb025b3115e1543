#pragma once
#include "text/flow/FlowTypes.h"

#include <cstdint>
#include <vector>

// The ruby group the flow is in. A ruby must begin and end within one pass.
struct CFlowRuby {
    bool open = false;
    bool broken = false; // a break split it: its reading covers the items before the break
    int32_t begin = -1;  // index of its begin element
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t count = 0; // base items placed
};

// Places the elements of a source into lines: pen and character spacing,
// indents, line breaks at the box edge with the forbidden-character rules
// (hanging, evicting the character before, keeping the one that must not
// end a line with the next) and ruby groups that stay whole unless they may
// split. Lines are appended to `lines`; the flow state carries the open line
// from one pass to the next, so text can be appended and flowed again
// without touching the lines before.
class CFlowEngine {
public:
    CFlowEngine(const CFlowSettings& settings, IFlowSource& source, CFlowState& state, std::vector<CFlowLine>& lines);

    // A fresh flow whose first line starts at (x, y).
    static void Restart(CFlowState& state, int32_t x, int32_t y);

    // Places elements first..end-1 and finishes the open line. When the last
    // record is the open line finished by the previous pass, it is taken
    // back first (answers true then), so the line is finished again with the
    // new elements.
    bool Flow(int32_t first, int32_t end);

    // Steps of the flow, public for the layout tables.
    void PlaceItem(int32_t index);
    void BreakLine(bool paragraph);
    const CFlowLine& FinishLine();
    // -1 hang, 0 may start the next line, 1 the one before must not end a
    // line, 2 the item must not start one.
    int32_t CheckKinsoku(int32_t index, bool hangAllowed);

    const CFlowRuby& Ruby() const { return m_ruby; }

private:
    struct CSaved {
        CFlowState state;
        CFlowRuby ruby;
        int32_t rubyBaseCount = 0;
    };

    void Visit(int32_t index);
    void CheckBreak(int32_t index, const CFlowItem& item);
    bool BacktrackBreak(int32_t index);
    // Answers the index that starts the next line, or -1.
    int32_t FindBreakPoint(int32_t index);
    CSaved Save();
    void Restore(const CSaved& saved);
    int32_t& Along(int32_t& x, int32_t& y) const { return m_settings.horizontal ? x : y; }
    int32_t PenAlong() const { return m_settings.horizontal ? m_state.penX : m_state.penY; }
    int32_t SizeAlong(const CFlowItem& item) const { return m_settings.horizontal ? item.width : item.height; }
    int32_t BoxAlong() const { return m_settings.horizontal ? m_settings.boxWidth : m_settings.boxHeight; }
    int32_t& LineAdvance() { return m_settings.horizontal ? m_state.line.width : m_state.line.height; }
    void AlignAcross(CFlowLine& record);

    const CFlowSettings& m_settings;
    IFlowSource& m_source;
    CFlowState& m_state;
    std::vector<CFlowLine>& m_lines;
    CFlowRuby m_ruby;
};

// Aligns lines `firstLine` on: along each line and of the lines in the box
// by the line alignment codes, then mirrors vertical text so that its first
// column stands at the right of the box. `extentRight` and `extentBottom`
// are the right and bottom of the flowed text.
void AlignFlowLines(const CFlowSettings& settings, IFlowSource& source, std::vector<CFlowLine>& lines,
                    int32_t firstLine, int32_t extentRight, int32_t extentBottom);

// What a ruby reading's box is made from: the first, last and all base
// items' boxes, the reading's extent and its number of characters, and the
// extents (along the line) of its first and last characters.
struct CRubyPlacement {
    CIntRect first;
    CIntRect last;
    CIntRect all;
    int32_t width = 0;  // the reading's extent
    int32_t height = 0;
    int32_t characters = 0;
    int32_t baseCount = 0;
    int32_t firstExtent = 0;
    int32_t lastExtent = 0;
};

// The box of a ruby reading over its base: the outer reading characters
// centred over the outer base items (or their inner edges when the reading
// is shorter than the base), never shorter than the reading; above a
// horizontal line, right of a vertical one. Older scripts spread it evenly.
CIntRect PlaceRubyBox(const CRubyPlacement& ruby, bool horizontal, int32_t version, int32_t rubyOffset,
                      int32_t rubySize);

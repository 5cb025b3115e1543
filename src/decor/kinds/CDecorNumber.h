#pragma once
#include "core/CPath.h"
#include "decor/CDecorDrawable.h"
#include "script/value/CVariant.h"

class CImage;

// An integer shown as a row of digit cells cut from one picture: a strip of
// ten equal cells holding 0 to 9. "SetValue" changes the value.
class CDecorNumber : public CDecorDrawable {
public:
    enum : int32_t { kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 3 };

    // `cellWidth` and `cellHeight`: an int, or the string "Auto".
    CDecorNumber(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth, const CPath& path,
                 const CVariant& cellWidth, const CVariant& cellHeight, int32_t value, int32_t digits, bool expand,
                 bool fill, int32_t alignment, int32_t offset);
    // The picture and the loaded flag start clear.
    CDecorNumber(const CDecorNumber& other);
    ~CDecorNumber() override;

    // 0, or 1 when the picture cannot be loaded.
    int32_t LoadNumber();
    void LoadResources() override { (void)LoadNumber(); }
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void Command(const CCommand& command) override;
    int32_t GetClassId() const override { return kClassNumber; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value);
    int32_t GetCellWidth() const { return m_cellWidth; }
    int32_t GetCellHeight() const { return m_cellHeight; }
    // A field wider than this is a script fault, not a number to show:
    // the digit count is held to it so drawing stays bounded.
    static constexpr int32_t kMaxDigits = 1024;
    // Left edge of drawn cell k (0 = most significant).
    int32_t CellLeft(int32_t k) const;
    // The number of cells drawn.
    int32_t DrawnCount() const;

private:
    int32_t DigitCount() const;
    // In 64 bits: script sizes and offsets may be anything.
    int64_t Pitch() const { return static_cast<int64_t>(m_cellWidth) + m_offset; }
    int64_t Width(int64_t cells) const { return m_cellWidth + Pitch() * (cells - 1); }
    int32_t LayoutCount() const;
    // Calls visit(k, digit) for each drawn cell from the least significant
    // on; visit answers true to stop.
    template <class Visit>
    bool ForEachCell(Visit visit) const;
    CDrawState PaintState(const CDrawState& state) const;

    CPath m_path;
    CVariant m_cellWidthSetting;
    CVariant m_cellHeightSetting;
    int32_t m_digits;
    bool m_expand;
    bool m_fill;
    int32_t m_value;
    int32_t m_alignment;
    int32_t m_offset;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    CImage* m_picture = nullptr;
    bool m_loaded = false;
};

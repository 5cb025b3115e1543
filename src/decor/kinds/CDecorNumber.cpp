/*
 * Shows an integer as digits cut from a picture strip that holds the cells for 0 to 9 side by
 * side. Loading takes the strip from the image cache and settles the cell size; layout then turns
 * the value, the digit setting and the alignment into cell positions. Drawing and hit testing
 * share one walk over the cells and the same positions, so a hit matches what is seen. The layout
 * size and the drawn area are worked out separately and can differ.
 */
#include "decor/kinds/CDecorNumber.h"

#include "core/ErrorBox.h"
#include "decor/DecorErrors.h"
#include "decor/kinds/KindErrors.h"
#include "graphics/draw/DrawImage.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <cmath>

// Cell sizes stay as given here, because "Auto" needs the picture and is settled in LoadNumber.
// The digit setting is held to 0..kMaxDigits.
CDecorNumber::CDecorNumber(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth, const CPath& path,
                           const CVariant& cellWidth, const CVariant& cellHeight, int32_t value, int32_t digits,
                           bool expand, bool fill, int32_t alignment, int32_t offset)
    : CDecorDrawable(x, y, depth, blendMode, smooth), m_path(path), m_cellWidthSetting(cellWidth),
      m_cellHeightSetting(cellHeight), m_digits(std::clamp(digits, 0, kMaxDigits)), m_expand(expand), m_fill(fill), m_value(value),
      m_alignment(alignment), m_offset(offset) {}

// Takes over the resolved cell sizes but not the picture: the cache hold belongs to the decor that
// acquired it.
CDecorNumber::CDecorNumber(const CDecorNumber& other)
    : CDecorDrawable(other), m_path(other.m_path), m_cellWidthSetting(other.m_cellWidthSetting),
      m_cellHeightSetting(other.m_cellHeightSetting), m_digits(other.m_digits), m_expand(other.m_expand),
      m_fill(other.m_fill), m_value(other.m_value), m_alignment(other.m_alignment), m_offset(other.m_offset),
      m_cellWidth(other.m_cellWidth), m_cellHeight(other.m_cellHeight) {}

// The qualified name makes plain that this class's Release runs, as a virtual call in a destructor
// would not reach a derived one.
CDecorNumber::~CDecorNumber() { CDecorNumber::Release(); }

CDecor* CDecorNumber::Clone() const { return new CDecorNumber(*this); }

namespace {
// A cell size setting: an int, or "Auto" for the size the picture gives.
int32_t ResolveCellSize(const CVariant& setting, int32_t automatic, int line) {
    if (setting.IsInt()) return setting.GetInt();
    if (setting.GetCode() == kTypeString && setting.GetString() == "Auto") return automatic;
    ThrowDecorInternal(kSourceNumber, line);
}
} // namespace

int32_t CDecorNumber::LoadNumber() {
    // Set before anything can fail, so Activate does not retry a strip that could not be loaded.
    // The cell sizes then stay 0 and nothing is drawn.
    m_loaded = true;
    m_cellWidth = 0;
    m_cellHeight = 0;
    if (m_path.IsEmpty()) ThrowDecorInternal(kSourceNumber, 467);
    m_picture = GetImageCache().Acquire(m_path, nullptr, true, 1000);
    if (!m_picture) {
        ReportLoadError(kSourceNumber, 473, 0);
        return 1;
    }
    // A strip 160 pixels wide gives cells of 16; the division drops a remainder, so 165 also gives
    // 16 and leaves the last 5 columns unused.
    m_cellWidth = ResolveCellSize(m_cellWidthSetting, m_picture->GetWidth() / 10, 489);
    m_cellHeight = ResolveCellSize(m_cellHeightSetting, m_picture->GetHeight(), 495);
    return 0;
}

void CDecorNumber::Activate() {
    if (!m_loaded) (void)LoadNumber();
    ActivateDecor();
}

void CDecorNumber::Release() {
    if (m_picture) {
        GetImageCache().Release(m_path, nullptr);
        // Cleared so that the destructor's call after an explicit Release does not give the hold
        // back twice.
        m_picture = nullptr;
    }
    CDecorDrawable::Release();
}

void CDecorNumber::Command(const CCommand& command) {
    if (command.GetName() != "SetValue") return;
    int32_t value = 0;
    GetParams(command, {ParamInt("value", value)});
    SetValue(value);
}

void CDecorNumber::SetValue(int32_t value) {
    m_value = value;
    m_dirty = true;
}

// ---- Layout ---------------------------------------------------------------

int32_t CDecorNumber::DigitCount() const {
    // Starts at 1, so 0 takes one cell; 1234 takes four. A negative value never enters the loop
    // and also counts as one.
    int32_t count = 1;
    for (int32_t v = m_value; v > 9; v /= 10) ++count;
    return count;
}

// The cells reserved for the size. With a setting of 3, the value 12345 reserves five cells when
// expanding and three otherwise; the value 7 reserves three either way.
int32_t CDecorNumber::LayoutCount() const { return m_expand ? std::max(DigitCount(), m_digits) : m_digits; }

// The cells really shown. With a setting of 4, the value 27 shows two cells, or four when filling.
// 12345 shows four when not expanding, and ForEachCell then drops the leading 1.
int32_t CDecorNumber::DrawnCount() const {
    int32_t n = DigitCount();
    if (!m_expand) n = std::min(n, m_digits);
    if (m_fill) n = std::max(n, m_digits);
    return n;
}

namespace {
// Half the int32_t range, so adding two clamped values cannot overflow.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }
} // namespace

// The left edge of drawn cell k, counted from the left. Aligned right with a setting of 5, two
// drawn digits and a pitch of 20, the cells start at 60 and 80. When expanding draws more digits
// than the setting, the result goes negative: five digits for a setting of 3 start at -40.
int32_t CDecorNumber::CellLeft(int32_t k) const {
    switch (m_alignment) {
    case kAlignLeft: return Clamp32(k * Pitch());
    case kAlignCenter: return Clamp32(k * Pitch() + (Width(m_digits) - Width(DrawnCount())) / 2);
    case kAlignRight: return Clamp32((m_digits - DrawnCount() + k) * Pitch());
    default: ThrowDecorInternal(kSourceNumber, 264);
    }
}

void CDecorNumber::GetSize(int32_t& width, int32_t& height) const {
    width = Clamp32(Width(LayoutCount()));
    height = m_cellHeight;
}

void CDecorNumber::GetLocalRect(CIntRect& rect) const {
    int32_t width = 0, height = 0;
    GetSize(width, height);
    // Below version 604 the rectangle starts at 0 whatever the alignment. From 604 it moves with
    // the layout, so it can start left of the decor's origin.
    if (m_version < 604) {
        rect = CIntRect{0, 0, width, height};
        return;
    }
    int32_t left = 0;
    switch (m_alignment) {
    case kAlignLeft: break;
    case kAlignCenter: left = Clamp32((Width(m_digits) - width) / 2); break;
    case kAlignRight: left = Clamp32(Pitch() * (m_digits - LayoutCount())); break;
    default: ThrowDecorInternal(kSourceNumber, 229);
    }
    rect = CIntRect{left, 0, Clamp32(static_cast<int64_t>(left) + width), height};
}

// Covers the drawn cells, not the reserved ones, so it can be narrower than GetSize. An empty
// result is turned into the default rectangle.
void CDecorNumber::GetDrawRect(CIntRect& rect) const {
    const int32_t left = CellLeft(0);
    rect = CIntRect{left, 0, Clamp32(left + Width(DrawnCount())), m_cellHeight};
    if (rect.IsEmpty()) rect = CIntRect();
}

// Walks from the last digit to the first, as the remainder by ten yields them: 305 visits cell 2
// with 5, cell 1 with 0 and cell 0 with 3. The last cell is exempt from the zero check so that the
// value 0 still shows a digit. Filling continues with zeros on the left. A visitor that returns
// true ends the walk, and that becomes the result.
template <class Visit>
bool CDecorNumber::ForEachCell(Visit visit) const {
    const int32_t n = DrawnCount();
    int32_t v = m_value;
    for (int32_t k = n - 1; k >= 0; --k) {
        if (v == 0 && k != n - 1 && !m_fill) break;
        const int32_t digit = v % 10;
        v /= 10;
        if (visit(k, digit)) return true;
    }
    return false;
}

CDrawState CDecorNumber::PaintState(const CDrawState& state) const {
    CDrawState result = ComposeLocal(state);
    return result;
}

bool CDecorNumber::IsDrawable(const CDrawState& state) const { return m_visible && PaintState(state).IsVisible(); }

void CDecorNumber::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) {
    (void)clip;
    UniteDrawRect(state);
}

// ---- Drawing and hits -----------------------------------------------------------

void CDecorNumber::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    if (!m_picture || m_cellWidth <= 0 || m_cellHeight <= 0) return;
    const CDrawState paint = PaintState(state);
    ForEachCell([&](int32_t k, int32_t digit) {
        // A negative value's remainder has no cell in the strip: such a
        // cell is left out.
        if (digit < 0) return false;
        CDrawState cell;
        // The shift is composed inside the paint state, so scaling or rotating the decor moves the
        // cells along with it.
        cell.m[2][0] = CellLeft(k);
        CDrawState placed = paint;
        placed.Compose(cell);
        // Digit 7 with cells 16 wide reads columns 112 up to 128. The product is formed in 64 bits
        // and then clamped.
        const CIntRect source{Clamp32(int64_t{digit} * m_cellWidth), 0, Clamp32(int64_t{digit + 1} * m_cellWidth),
                              m_cellHeight};
        DrawImage(target, *m_picture, placed, &source, m_blendMode, m_smooth, false, false, m_tintColor, m_tintMode,
                  composition, &clip, nullptr);
        return false;
    });
}

bool CDecorNumber::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    if ((!force && m_hitMode == kHitNone) || !m_visible) return false;
    const CDrawState paint = PaintState(state);
    if (!paint.IsVisible() || !m_picture) return false;
    // From here on x and y are in the decor's own space, where CellLeft and the drawn rectangle
    // are measured.
    InverseMapPoint(paint, paint.translateOnly, x, y);
    x = std::floor(x);
    y = std::floor(y);
    CIntRect drawn;
    GetDrawRect(drawn);
    // A quick rejection for the whole number; gaps between cells still pass and are settled by the
    // cell tests below.
    if (!(x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom)) return false;
    if (m_alignment < kAlignLeft || m_alignment > kAlignRight) ThrowDecorInternal(kSourceNumber, 341);
    return ForEachCell([&](int32_t k, int32_t digit) {
        const double left = CellLeft(k);
        const CRealRect cell{left, 0, left + m_cellWidth, static_cast<double>(m_cellHeight)};
        // A forced test goes by pixels whatever the hit mode is, even when hits are turned off.
        if (force || m_hitMode == kHitDetail) {
            if (!RectContainsPoint(cell, x, y)) return false;
            if (!m_picture->IsAlphaSignificant()) return true;
            // Maps the point to the strip: x = 45 in a cell starting at 40 and 20 wide, showing
            // digit 3, reads column 5 + 60 = 65. A cell size set larger than the strip can lead
            // outside the picture, which counts as a miss.
            const int64_t column = static_cast<int64_t>(x - left) + static_cast<int64_t>(digit) * m_cellWidth;
            const int64_t row = static_cast<int64_t>(y);
            if (column < 0 || row < 0 || column >= m_picture->GetWidth() || row >= m_picture->GetHeight())
                return false;
            const uint32_t pixel = m_picture->GetRow(static_cast<int>(row))[column];
            return paint.ScaleAlpha(static_cast<int32_t>(pixel >> 24)) > 64;
        }
        if (m_hitMode == kHitEllipse) return EllipseContainsPoint(cell, x, y);
        if (m_hitMode == kHitRect) return RectContainsPoint(cell, x, y);
        return false;
    });
}

#pragma once
#include "core/CPath.h"
#include "core/Rect.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <vector>

class CDecor;
class CDecorObserver;
class CDrawState;
class CImage;

// The pieces left of a rectangle after taking one or two others from it:
// each subtraction makes at most four of each piece, so sixteen hold the
// result of two, without a trip to the heap.
class CRectPieces {
public:
    static constexpr int kMaxPieces = 16;
    const CIntRect* begin() const { return m_rects; }
    const CIntRect* end() const { return m_rects + m_count; }
    bool empty() const { return m_count == 0; }
    void push_back(const CIntRect& rect) {
        if (m_count < kMaxPieces) m_rects[m_count++] = rect;
    }

private:
    CIntRect m_rects[kMaxPieces];
    int m_count = 0;
};

// A - B as at most four rectangles (below, above, left, right of B, the
// sides limited to the rows both share); A itself when they do not overlap,
// nothing when A is empty.
void SubtractRect(const CIntRect& a, const CIntRect& b, CRectPieces& out);
// Every rectangle of `in` minus B (at most four rectangles in).
void SubtractRects(const CRectPieces& in, const CIntRect& b, CRectPieces& out);
CIntRect MoveRect(const CIntRect& rect, int64_t dx, int64_t dy);

// Whether a string names a picture file: it holds "." outside double-byte
// characters.
bool NamesPictureFile(const std::string& text);

// The source lines of one transition class's faults at Begin.
struct CPictureSourceLines {
    int sourceFile;
    int loadFailed;  // non-fatal load error
    int notFound;    // a decor path that names nothing
    int wrongType;   // a value of another type
    int wrongKind;   // a decor of another kind, or one that leads back to the target
};

// Where the picture of a transit comes from: a picture file from the shared
// cache, a decor (by path or handle) whose current picture is taken at
// every frame, or nothing.
class CTransitPicture {
public:
    explicit CTransitPicture(CVariant source = CVariant()) : m_source(std::move(source)) {}
    CTransitPicture(const CTransitPicture& other) : m_source(other.m_source) {}
    CTransitPicture& operator=(const CTransitPicture&) = delete;

    // Finds the picture or the decor for a copy that begins on `target`.
    // A source decor that is the target, or that draws the target through
    // its own transit, would make the two preparations call each other: it
    // is refused like a decor of another kind.
    void Resolve(CDecor& target, CDecorObserver* observer, const CPictureSourceLines& lines);
    // Gives back what Resolve took.
    void Release(CDecorObserver* observer);
    // The observed decor is being destroyed: forget it. True when it was ours.
    bool Forget(CDecor* decor, CDecorObserver* observer);
    // Takes the source decor's picture of this frame; true when it changed.
    bool Prepare(const CDrawState& state);
    // Takes the picture another source of the same decor took this frame.
    void ShareFrame(const CTransitPicture& other) { m_picture = other.m_picture; }

    const CVariant& GetSource() const { return m_source; }
    // The picture to draw, or null.
    const CImage* GetPicture() const;
    CDecor* GetDecor() const { return m_decor; }
    bool HasSource() const { return m_picture || m_decor; }
    // The area the source covers at (0, 0): the picture, or the source
    // decor's size cut to its visible region.
    CIntRect GetArea() const;

private:
    CVariant m_source;
    CImage* m_picture = nullptr; // from the cache, or the decor's of this frame
    bool m_cached = false;
    CPath m_path;
    CDecor* m_decor = nullptr;
};

// Whether drawing `source` can lead back to drawing `target` through the
// pictures of transits (a source that is the target included).
bool LeadsBackTo(CDecor* source, const CDecor* target);

// What the transit classes answer to LeadsBackTo: their source decors.
class CTransitSources {
public:
    virtual ~CTransitSources() = default;
    virtual void GetSourceDecors(std::vector<CDecor*>& decors) const = 0;
};

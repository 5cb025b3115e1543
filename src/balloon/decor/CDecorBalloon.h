#pragma once
#include "balloon/outline/BalloonOutline.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"
#include "decor/CDecorSurface.h"
#include "graphics/image/CImage.h"
#include "script/value/CCommand.h"

#include <memory>
#include <string>

class CDecorText;
class CTempoGroup;

// While set, balloons that activate lay themselves out (their text exists
// and is placed) but build their picture only when it is first needed.
extern bool DeferResourceLoading;

// Where an unseeded balloon takes its seed (0..999). By default the
// monotonic clock's nanoseconds; runs that compare frames fix it.
void SetBalloonSeedSource(int32_t (*source)());

// Source-file numbers of the balloon's faults.
enum : int32_t { kBalloonDecorFile = 20009 };

// A speech balloon: a picture of a named outline shape, rendered once, and
// a child Text decor named "Text" that the balloon fits itself around. The
// text enters with the balloon by its text-entry setting (1 Before: when the
// balloon's enter begins, 2 After: when it ends, 3 None: only when a script
// enters it) and leaves when the balloon's exit ends.
class CDecorBalloon : public CDecorSurface {
public:
    enum ETextEnter : int32_t { kEnterBefore = 1, kEnterAfter = 2, kEnterNone = 3 };

    // A negative width or height is an internal fault. The text prototype
    // starts as a Text decor at (0, 0), depth 1, holding `text`.
    CDecorBalloon(int32_t depth, int32_t width, int32_t height, bool widthAuto, bool heightAuto, const CCommand& shape,
                  int32_t tailAngle, bool hasTail, int32_t effect, uint32_t rimColor, uint32_t bodyColor,
                  int32_t blendMode = 1, bool smooth = false, const std::string& text = std::string());
    // Copies every construction value, the text prototype and the shape; the
    // copy is not laid out and has no picture, regions or transition.
    CDecorBalloon(const CDecorBalloon& other);
    ~CDecorBalloon() override;

    void LoadResources() override;
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorBalloon(*this); }
    int32_t GetClassId() const override { return kClassBalloon; }
    CImage* GetPicture() override;
    const CIntRect* GetSourceRect() const override { return nullptr; }
    void GetPictureSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override { GetContentRect(rect); }
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void OnEnterBegin(uint32_t milliseconds) override;
    void OnEnterEnd(uint32_t milliseconds) override;
    void OnExitEnd() override;

    // ---- Settings (the Create reader and the adventure player) -------------
    // Left, right, top, bottom, as the reader hands them over.
    void SetBalloonPadding(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void SetAutoSize(bool width, bool height) { m_widthAuto = width, m_heightAuto = height; }
    void SetSeed(int32_t seed) { m_seedGiven = true, m_seed = seed; }
    void SetTextEnter(int32_t enter) { m_textEnter = enter; }
    // The Text decor each layout clones into the child "Text" (its size is
    // set to follow the words then).
    void SetTextPrototype(std::unique_ptr<CDecorText> prototype);
    CDecorText& GetTextPrototype() { return *m_textPrototype; }
    const CDecorText& GetTextPrototype() const { return *m_textPrototype; }

    // ---- Views ---------------------------------------------------------------
    // The part of the picture that can hold pixels: empty for "None", the
    // running transition's rectangle, the outline's content box, or the
    // whole picture for a drawn shape. Builds the picture first when needed.
    void GetContentRect(CIntRect& rect) const;
    // The child "Text" when it is a Text decor.
    CDecorText* FindBalloonText() const;
    const CCommand& GetShape() const { return m_shape; }
    int32_t GetShapeId() const { return m_shapeId; }
    int32_t GetEffect() const { return m_effect; }
    int32_t GetTextEnter() const { return m_textEnter; }
    int32_t GetSeed() const { return m_seed; }
    bool IsSeedGiven() const { return m_seedGiven; }
    bool IsLaidOut() const { return m_laidOut; }
    bool IsPictureBuilt() const { return m_pictureBuilt; }
    bool HasPicture() const { return m_picture.HasPixels(); }
    int32_t GetDrawKind() const { return m_outline.drawKind; }
    const CBalloonOutline& GetOutline() const { return m_outline; }
    const CBalloonPadding& GetOwnPadding() const { return m_ownPadding; }

private:
    void Layout();
    void BuildPicture();

    CCommand m_shape;
    int32_t m_effect;
    uint32_t m_bodyColor;
    uint32_t m_rimColor;
    bool m_widthAuto;
    bool m_heightAuto;
    int32_t m_width;
    int32_t m_height;
    bool m_hasTail;
    int32_t m_margin = 18;
    int32_t m_tailAngle;
    bool m_seedGiven = false;
    int32_t m_seed = 0;
    std::unique_ptr<CDecorText> m_textPrototype;
    int32_t m_textEnter = kEnterAfter;
    CBalloonPadding m_ownPadding;
    bool m_laidOut = false;
    bool m_pictureBuilt = false;
    int32_t m_shapeId = 0;
    int32_t m_pictureWidth = 0;
    int32_t m_pictureHeight = 0;
    CImage m_picture;
    CBalloonOutline m_outline;
    CRandom m_random;
    CTempoGroup* m_tempoGroup = nullptr;
};

#pragma once
#include "decor/CDecorDrawable.h"
#include "script/value/CVariant.h"

class CDecorTransition;
class CDirectionFlipper;

// Base of the decors that paint one picture (images, animations, buffers,
// masks, movies, snapshots): a source rectangle given in pixels or percent
// of the picture, flips, an optional transition that paints in place of the
// plain draw (command kind 3), and an optional direction flipper (kind 11).
class CDecorSurface : public CDecorDrawable {
public:
    CDecorSurface(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth);
    // Copies the settings and source values; transition and flipper start
    // empty.
    CDecorSurface(const CDecorSurface& other);
    ~CDecorSurface() override;

    // What the kind supplies.
    virtual CImage* GetPicture() = 0;
    virtual const CIntRect* GetSourceRect() const { return &m_sourceRect; }
    virtual void GetPictureSize(int32_t& width, int32_t& height) const = 0;
    virtual const CIntRect* GetClipRect() const { return nullptr; }
    virtual bool HasPictureChanged() const { return false; }

    void Release() override;
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    bool IsOpaque(const CDrawState& state) const override;
    void MapPaintRect(const CDrawState& paint, CIntRect& rect) const override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;
    void PrepareDraw(const CDrawState& state) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    bool ApplyCommand(const CCodeNode& command) override;
    void StepActions(uint32_t milliseconds) override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    CFlipSetting* GetFlipSetting() override { return &m_flipSetting; }

    // Source rectangle: each value an int (pixels) or a percent of the
    // picture size; any other type is fatal when the rect is computed.
    void SetSourceValues(const CVariant& x, const CVariant& y, const CVariant& width, const CVariant& height);
    void SetSourcePixels(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetSourceFromRect(const CIntRect& rect);
    // A cell of a sheet of cells the size of the current source rect.
    void SelectSourceCell(int32_t column, int32_t row);
    // Recomputes the source rect from the values and the picture size;
    // kinds call it whenever their picture size changes.
    void UpdateSourceRect();

    bool GetFlipX() const { return m_flipX; }
    bool GetFlipY() const { return m_flipY; }
    void SetNoCover(bool noCover) { m_noCover = noCover; }
    bool IsNoCover() const { return m_noCover; }
    CDecorTransition* GetTransition() const { return m_transition.get(); }

protected:
    // The surface's part of IsAtRest, for kinds that answer it: besides the
    // Node's, no colour action, transition or direction flipper.
    bool IsSurfaceAtRest() const { return IsNodeAtRest() && !m_colorAction && !m_transition && !m_flipper; }
    // The paint state: the parent-space state followed by the decor's own
    // placement and origin.
    CDrawState PaintState(const CDrawState& state) const;
    // Whether the source rect lies inside the picture.
    bool SourceInsidePicture() const;
    void EndTransition();

private:
    class CFlip : public CFlipSetting {
    public:
        explicit CFlip(CDecorSurface& owner) : m_owner(owner) {}
        void SetFlipX(bool flip) override;
        void SetFlipY(bool flip) override;
        bool GetFlipX() const override { return m_owner.m_flipX; }
        bool GetFlipY() const override { return m_owner.m_flipY; }

    private:
        CDecorSurface& m_owner;
    };

    CFlip m_flipSetting{*this};
    CVariant m_sourceX;
    CVariant m_sourceY;
    CVariant m_sourceWidth;
    CVariant m_sourceHeight;

protected:
    bool m_flipX = false;
    bool m_flipY = false;
    bool m_noCover = false;
    CIntRect m_sourceRect;
    std::unique_ptr<CDecorTransition> m_transition;
    std::unique_ptr<CDirectionFlipper> m_flipper;
};

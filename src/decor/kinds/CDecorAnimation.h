#pragma once
#include "core/CPath.h"
#include "decor/CDecorSurface.h"

#include <string>

class CAnimationDefinition;
struct CAnimationAction;
struct CAnimationImage;
class CImage;

// What both animation kinds share: the frame picture on screen, placed by
// the origin of its image entry, its flips, and the drawing and hit test of
// it. The surface's source rectangle is not used.
class CDecorFramePicture : public CDecorSurface {
public:
    using CDecorSurface::CDecorSurface;
    CDecorFramePicture(const CDecorFramePicture& other);
    ~CDecorFramePicture() override;

    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void BeginFrame() override;
    CImage* GetPicture() override { return m_picture; }
    const CIntRect* GetSourceRect() const override { return nullptr; }
    void GetPictureSize(int32_t& width, int32_t& height) const override;
    bool HasPictureChanged() const override { return m_pictureChanged; }

    bool GetFrameFlipX() const { return m_frameFlipX; }
    bool GetFrameFlipY() const { return m_frameFlipY; }

protected:
    // The origin of the frame on screen, flipped with the frame.
    void FrameOrigin(int32_t& ox, int32_t& oy) const;
    void ReleaseFramePicture();
    // Takes the frame's picture from the cache; reports at (file, line) and
    // leaves none on failure.
    bool AcquireFramePicture(const CPath& path, bool keep, int file, int line);

    CImage* m_picture = nullptr;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    bool m_frameFlipX = false;
    bool m_frameFlipY = false;
    bool m_pictureChanged = false;
};

// Plays the actions of an animation definition on its own clock, starting
// with "Main"; a string command naming another action switches to it.
class CDecorAnimation : public CDecorFramePicture {
public:
    enum : int32_t { kSyncNormal = 1, kSyncSmooth = 2 };

    CDecorAnimation(int32_t x, int32_t y, int32_t depth, const CPath& path, bool cache, int32_t sync,
                    int32_t blendMode, bool smooth);
    // Path, cache flag and sync mode.
    CDecorAnimation(const CDecorAnimation& other);
    ~CDecorAnimation() override;

    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void Update(uint32_t milliseconds) override;
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassAnimation; }
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    void StepActions(uint32_t milliseconds) override;

    void SelectFrame();
    // The action's interval as this decor reads it (whole ms below 500).
    double GetInterval(const CAnimationAction& action) const;
    int32_t GetShownIndex() const { return m_shownIndex; }
    uint32_t GetOwnTime() const { return m_ownTime; }
    bool IsStopped() const { return m_stopped; }
    const std::string& GetActionName() const { return m_actionName; }

private:
    // The product frame count x interval of a running non-repeating action,
    // or -1 for a repeating one, or -2 when it does not count.
    int64_t ActionSpan() const;

    CPath m_path;
    bool m_cache;
    int32_t m_sync;
    CAnimationDefinition* m_definition = nullptr;
    std::string m_actionName = "Main";
    bool m_stopped = false;
    uint32_t m_ownTime = 0;
    uint64_t m_lastIndex = 0;
    uint32_t m_frameStart = 0;
    uint32_t m_repeatCount = 0;
    std::string m_shownAction;
    int64_t m_shownIndex = -1;
    const CAnimationImage* m_entry = nullptr;
};

// The older kind: always plays "Main", at an interval and loop setting of
// its own; ignores string commands.
class CDecorAnimationEx : public CDecorFramePicture {
public:
    CDecorAnimationEx(int32_t x, int32_t y, int32_t depth, const CPath& path, double interval, bool loop, bool cache,
                      int32_t blendMode, bool smooth);
    CDecorAnimationEx(const CDecorAnimationEx& other);
    ~CDecorAnimationEx() override;

    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void Update(uint32_t milliseconds) override;
    void PrepareDraw(const CDrawState& state) override;
    void Pause() override;
    void Resume() override;
    int32_t GetClassId() const override { return kClassAnimation; }
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;

    void SelectFrame();
    int32_t GetCurrentIndex() const { return m_currentIndex; }
    double GetOwnTime() const { return m_ownTime; }

private:
    bool Running() const;
    int64_t Span() const;

    CPath m_path;
    double m_interval;
    bool m_loop;
    bool m_cache;
    bool m_finished = false;
    CAnimationDefinition* m_definition = nullptr;
    double m_ownTime = 0;
    int32_t m_currentIndex = -1;
    CPath m_picturePath;
};

#pragma once
#include "core/CVector3.h"
#include "decor/CDecorNode.h"
#include "scene3d/CModelInstance.h"

#include <string>

// The 2-D decor that hosts a 3-D scene: a view of width × height local
// pixels centred on the screen origin, into which its model instance
// renders the scene objects of the 3-D nodes below it. It finds its light,
// camera and camera target among its children named "ParallelLight",
// "Camera" and "Target", renders again only when something below changed
// (or its own place on the screen did), and answers hit tests by picking
// the polygon drawn on top.
class CDecor3DStage : public CDecorNode {
public:
    CDecor3DStage(int32_t depth, int32_t width, int32_t height, double screenX, double screenY);
    // Copies the settings; the copy's instance starts empty.
    CDecor3DStage(const CDecor3DStage& other);
    ~CDecor3DStage() override;

    void Activate() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecor3DStage(*this); }
    void Update(uint32_t milliseconds) override;
    void PrepareDraw(const CDrawState& state) override;
    int32_t GetClassId() const override { return kClass3DStage; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override;
    // The area the last render covers, in local coordinates.
    void GetDrawRect(CIntRect& rect) const override { rect = m_contentRect; }
    bool IsDrawable(const CDrawState& state) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    bool HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) override;
    void GetLocalTransform(CDrawState& state) const override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;

    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    void SetRenderMode(int32_t mode) { m_renderMode = mode; }
    void SetFieldOfView(double radians) { m_fovY = radians; }
    void SetAspect(double aspect) { m_aspect = aspect; }
    void SetClipDistances(double nearZ, double farZ) {
        m_near = nearZ;
        m_far = farZ;
    }
    bool IsOrthographic() const { return m_orthographic; }
    int32_t GetRenderMode() const { return m_renderMode; }
    double GetFieldOfView() const { return m_fovY; }
    double GetAspect() const { return m_aspect; }
    double GetScreenOriginX() const { return m_screenX; }
    double GetScreenOriginY() const { return m_screenY; }

    // Something below changed: the next draw preparation renders again.
    void RequestRedraw() { m_redraw = true; }
    bool IsRedrawPending() const { return m_redraw; }
    // How many times the scene was prepared (tests watch it).
    int32_t GetRenderCount() const { return m_renderCount; }
    CModelInstance& Instance() { return m_instance; }
    const CVector3& GetLightUsed() const { return m_light; }
    const CVector3& GetCameraUsed() const { return m_camera; }
    const CVector3& GetTargetUsed() const { return m_target; }

private:
    // The decor whose model owns the polygon on top at the screen point,
    // under the hit conditions; null when none.
    CDecor* PickOwner(double x, double y, const CDrawState& state, bool force);
    // The render preparation with the decor's global draw state.
    void Render(const CDrawState& global);
    // Light, camera or target from the child of that name when it is a 3-D
    // node with a scene object.
    void TakeChildPosition(const char* name, CVector3& value, CVector3& copy);

    CModelInstance m_instance;
    int32_t m_width, m_height;
    double m_screenX, m_screenY;
    CVector3 m_light, m_camera, m_target;
    bool m_orthographic = false;
    int32_t m_renderMode = 6;
    double m_near = 0, m_far = 1000;
    double m_fovY = 1.5707963267948966;
    double m_aspect = 0;
    bool m_redraw = true;
    int32_t m_renderCount = 0;
    // The global draw state of the last render, and the area it covers.
    CDrawState m_rendered;
    bool m_hasRendered = false;
    CIntRect m_contentRect;
};

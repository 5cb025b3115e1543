#pragma once
#include "scene3d/control/CControl3D.h"
#include "widget/CDecorButton.h"

// The push button of a 3-D scene (Create3DButton): the Button's state
// machine, string commands and events, raised to its own script class. It
// draws nothing; the mouse finds it by picking the polygons of the 3-D
// decors below it (the stage names the decor that owns the polygon on top,
// and a name at or below the button's own counts). A held button raises
// "OnButton_Press" 600 ms after going down and then every 100 ms. The wheel
// raises nothing, nor does a key going down ("OnControl_KeyDown").
class CDecor3DButton : public CControl3D<CDecorButton> {
public:
    static constexpr int32_t kPressBegin = 500;
    static constexpr int32_t kPressCycle = 100;

    CDecor3DButton(const CPath& scriptPath, const CCommand& classCommand, bool tabStop, int32_t tabOrder);
    CDecor3DButton(const CDecor3DButton& other) = default;

    CDecor* Clone() const override { return new CDecor3DButton(*this); }
    int32_t GetClassId() const override { return kClass3DButton; }
    // A button resumed while still highlighted holds the focus again.
    void Resume() override;
    CRealPoint GetFocusPoint() const override { return ProjectedOrigin(); }
    CRealRect GetFocusRect() const override { return {}; }

protected:
    bool RaisesKeyDown() const override { return false; }
    bool RaiseWheelUp() override { return false; }
    bool RaiseWheelDown() override { return false; }
};

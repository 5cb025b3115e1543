#pragma once
#include "scene3d/decor/CNode3D.h"
#include "widget/CControl.h"

// A control of the widget library (`Control`: the control base, the Object
// control, the focusable base or the Button) living in a 3-D scene: its
// scripts, events, focus and state machine are the control's own, its
// placement is a 3-D node's. The scene object is made before the class's
// constructor runs, so what the constructor creates hangs below it, and a
// 3-D motion of the control's own script without a target moves it.
template <class Control>
class CControl3D : public CNode3D<Control> {
public:
    using CNode3D<Control>::CNode3D;

    bool ApplyOwnAction(const CCodeNode& command) override { return this->ApplyAction3D(command); }

protected:
    void ActivateNodeLevel() override {
        this->ActivateDecor();
        this->AttachOrFail();
    }
};

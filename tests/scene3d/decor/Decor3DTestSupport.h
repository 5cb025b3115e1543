#pragma once
// A headless scene host holding one 3-D stage, with helpers that hang 3-D
// decors below it as the create command does (added, activated, shown).
#include "decor/CDecor.h"
#include "scene3d/Scene3DFixtures.h"
#include "scene3d/decor/CDecor3DKinds.h"
#include "scene3d/decor/CDecor3DStage.h"
#include "support/CSceneTestHost.h"

#include <memory>
#include <string>

class CStage3DTest : public CModelFolderTest {
protected:
    // A stage of w × h at (x, y) of the root, its screen origin at the view's
    // centre unless given.
    CDecor3DStage& MakeStage(double x = 0, double y = 0, int32_t w = 200, int32_t h = 100, double ox = -1,
                             double oy = -1) {
        auto* stage = new CDecor3DStage(0, w, h, ox < 0 ? w / 2 : ox, oy < 0 ? h / 2 : oy);
        stage->SetPosition(x, y);
        Add(host->Root(), "stage", stage);
        return *stage;
    }
    template <class Decor>
    Decor& Add(CDecor& parent, const std::string& name, Decor* decor) {
        parent.AddChild(name, decor);
        decor->Activate();
        decor->Show();
        return *decor;
    }
    // A coloured plane of w × h units at `at`, picked as "Normal".
    CDecor3DColor& Plane(CDecor& parent, const std::string& name, double w, double h, const CVector3& at,
                         uint32_t colour = 0xFF4080C0u) {
        auto* plane = new CDecor3DColor(w, h, colour, 1, 1);
        plane->SetHitMode3D(2);
        plane->SetPosition3D(at);
        return Add(parent, name, plane);
    }

    std::unique_ptr<CSceneTestHost> host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
};

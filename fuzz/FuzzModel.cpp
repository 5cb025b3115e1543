// Any model file is read and drawn, or read as nothing; nothing else may
// happen. The last byte picks the render mode.
#include "core/CException.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"
#include "scene3d/ModelFileReader.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        // Missing textures: go on without them.
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerYes); });
        return true;
    }();
    (void)ready;
    auto model = std::make_unique<CModel3D>();
    if (ReadModelData(data, size, "", *model) != 0) return 0;
    CModel3D* shown = model.get();
    shown->shown = true;
    shown->cullBackFaces = size % 2 == 0;
    shown->drawMode = size == 0 ? kRenderFlat : 2 + data[size - 1] % 6;
    shown->sampling = size % 3 == 0;
    CModelInstance instance;
    instance.SetViewport(0, 0, 64, 48);
    instance.SetPerspective(0.1, 100, 1, 64.0 / 48);
    instance.LookAt(CVector3(0.3, 0.4, -3), CVector3(0, 0, 0), CVector3(0, 1, 0));
    instance.AttachToRoot(std::move(model));
    instance.Prepare();
    CImage target;
    if (target.CreateFilled(64, 48, 0xFF000000u) != 0) return 0;
    instance.Render(target, CIntRect{0, 0, 64, 48}, 1);
    (void)instance.Pick(32, 24, true);
    return 0;
}

/*
 * Fits a camera to a model's points and draws one still picture. Staging measures the points, sets
 * the camera and light from them and hands the model to the instance; rendering reads the file,
 * stages, then prepares and draws. The camera stays on the z axis while the model itself is
 * turned.
 */
#include "ModelPreview.h"

#include "graphics/image/CImage.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"
#include "scene3d/ModelFileReader.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

void StageModelPreview(CModelInstance& instance, CModel3D* model, const CModelPreview& options) {
    CVector3 low(1e300, 1e300, 1e300), high(-1e300, -1e300, -1e300);
    for (const ModelPoint& p : model->points) {
        low = CVector3(std::min(low.x, p.position.x), std::min(low.y, p.position.y), std::min(low.z, p.position.z));
        high = CVector3(std::max(high.x, p.position.x), std::max(high.y, p.position.y), std::max(high.z, p.position.z));
    }
    const CVector3 centre = model->points.empty() ? CVector3()
                                                  : CVector3((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    // The farthest point from the centre bounds the model at any yaw and pitch.
    double radius = 0;
    for (const ModelPoint& p : model->points) {
        const CVector3 d = CVector3::Subtract(p.position, centre);
        radius = std::max(radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    // No points, or all in one place, would put the camera at distance 0 with equal near and far
    // planes.
    if (!(radius > 1e-9) || !std::isfinite(radius)) radius = 1;
    const double fov = std::numbers::pi / 4;
    // Sine, not tangent, keeps the whole sphere inside the cone: radius 1 gives 1 / 0.383 * 1.1,
    // about 2.87, with planes near 1.37 and 4.37.
    const double distance = radius / std::sin(fov / 2) * 1.1;
    instance.SetViewport(0, 0, options.width, options.height);
    instance.SetPerspective(std::max(distance - radius * 1.5, distance * 0.01), distance + radius * 1.5, fov,
                            static_cast<double>(options.width) / options.height);
    instance.LookAt(CVector3(0, 0, -distance), CVector3(0, 0, 0), CVector3(0, 1, 0));
    instance.lightDirection = CVector3(-1, 1, -1);
    instance.ambientColour = 0xFF808080u;
    instance.defaultDrawMode = options.mode;
    model->pivot = centre;
    model->rotation = CVector3(options.pitch, options.yaw, 0);
    model->shown = true;
    model->sampling = options.sampling;
    // Takes ownership, so the caller must pass a heap model it has released.
    instance.AttachToRoot(std::unique_ptr<CSceneObject3D>(model));
}

int RenderModelPreview(const CPath& path, const CModelPreview& options, CImage& out) {
    CModelInstance instance;
    auto model = std::make_unique<CModel3D>();
    // A failed read still goes on to draw; the code is returned at the end.
    const int result = ReadModelFile(path, *model);
    StageModelPreview(instance, model.release(), options);
    out.Free();
    if (out.CreateFilled(options.width, options.height, options.background) != 0) return result;
    instance.Prepare();
    instance.Render(out, CIntRect{0, 0, options.width, options.height}, 1);
    return result;
}

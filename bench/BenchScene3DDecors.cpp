// The 3-D decors over the model instance they drive: a 1280 × 720 stage
// showing the six sample models and 44 coloured planes (50 nodes), one node
// moving per frame, beside the same meshes moved and rendered through the
// instance alone.
// - Scene3DDecors/ours: the node's write-through, the decor tree's draw
//   preparation (model alpha, light/camera/target lookup, projection
//   setup) and the stage's render pass;
// - Scene3DDecors/instance: the same move, Prepare and Render on a bare
//   instance.
#include "ModelWriter.h"
#include "decor/CDecorNode.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"
#include "scene3d/ModelFileReader.h"
#include "scene3d/decor/CDecor3DKinds.h"
#include "scene3d/decor/CDecor3DStage.h"

#include "SampleTextures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kWidth = 1280, kHeight = 720;
// Four rows of the eleven columns that PlanePlace lays out.
constexpr int kPlanes = 44;

// A sample model read from its bytes, as a 3-D decor.
class CBenchModel : public CDecor3DNode {
public:
    // The bytes are kept for the life of the decor, since the model is parsed when the scene
    // object is asked for and not here.
    explicit CBenchModel(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    CDecor* Clone() const override { return new CBenchModel(*this); }

protected:
    // Parses the kept bytes into a new model and leaves them untouched, so a clone, which copies
    // them, can build its own. The owner pointer leads from the model back to this decor.
    std::unique_ptr<CSceneObject3D> CreateSceneObject() override {
        auto model = std::make_unique<CModel3D>();
        (void)ReadModelData(m_bytes.data(), m_bytes.size(), SampleTextureFolder(), *model);
        model->owner = this;
        return model;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Eleven columns and three depths. Plane 25 is in column 3, row 2, depth 1, so it stands at (-1.6,
// 0.1, 2.3).
CVector3 PlanePlace(int i) { return {-4.0 + (i % 11) * 0.8, -1.5 + (i / 11) * 0.8, 2.0 + (i % 3) * 0.3}; }
// Six models run from x = -3 to x = 3 at z = 0, in front of the planes, whose z starts at 2.
CVector3 ModelPlace(int i) { return {-3.0 + i * 1.2, 0.2, 0.0}; }
// The i + 1 keeps plane 0 from coming out black. Plane 1 gets 0x3A5F9B * 2, that is 0xFF74BF36;
// whatever overflows into the top byte is covered by the full alpha.
uint32_t PlaneColour(int i) { return 0xFF000000u | (0x3A5F9Bu * static_cast<uint32_t>(i + 1)); }
// The step is relative to the place passed in: 0.05 up on odd frames and down on even ones. Both
// Frame methods pass the current place, so steps add to earlier ones.
CVector3 Moved(const CVector3& p, int frame) { return {p.x, p.y + ((frame & 1) ? 0.05 : -0.05), p.z}; }

// Both scenes call this before they load a model, so that a message box cannot hold up the run.
void Quiet() {
    SetHeadless(true);
    SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerYes); });
}

// nodes lists what Frame moves, the models and then the planes. The camera is left out, so the
// view stays still.
struct CDecorScene {
    CDecorNode root;
    CDecor3DStage* stage = nullptr;
    std::vector<CDecor3DNode*> nodes;
    CImage target;

    CDecorScene() {
        Quiet();
        stage = new CDecor3DStage(0, kWidth, kHeight, kWidth / 2.0, kHeight / 2.0);
        Add(root, "stage", stage);
        // The same place as the eye in CInstanceScene's LookAt; the two must change together for
        // both sides to show the same view.
        Add(*stage, "Camera", new CDecor3DNode)->SetPosition3D({0, 0.8, -6});
        const auto& samples = GetSampleModels();
        for (size_t i = 0; i < samples.size(); ++i) {
            auto* model = new CBenchModel(samples[i].write());
            model->SetPosition3D(ModelPlace(static_cast<int>(i)));
            // Models first and planes after, as in CInstanceScene::objects, so that a frame number
            // picks the same thing in both scenes.
            nodes.push_back(Add(*stage, "m" + std::to_string(i), model));
        }
        for (int i = 0; i < kPlanes; ++i) {
            // A plane of 0.6 × 0.6, matching the corners at 0.3 either side of the centre in
            // CInstanceScene.
            auto* plane = new CDecor3DColor(0.6, 0.6, PlaneColour(i), 1, 1);
            plane->SetPosition3D(PlanePlace(i));
            nodes.push_back(Add(*stage, "p" + std::to_string(i), plane));
        }
        (void)target.CreateFilled(kWidth, kHeight, 0xFF102030u);
    }
    // The decor is attached first, then activated and shown. Returning the derived type lets
    // callers go on with SetPosition3D or store a CDecor3DNode.
    template <class Decor>
    static Decor* Add(CDecor& parent, const std::string& name, Decor* decor) {
        parent.AddChild(name, decor);
        decor->Activate();
        decor->Show();
        return decor;
    }
    // The order matters: the node is moved first so that PrepareDraw sees its new place, and
    // DrawSelf draws what was prepared.
    void Frame(int frame) {
        // Takes the nodes in turn: with 50 of them, frame 53 moves node 3.
        CDecor3DNode* node = nodes[static_cast<size_t>(frame) % nodes.size()];
        node->SetPosition3D(Moved(node->GetPosition3D(), frame));
        root.PrepareDraw(CDrawState());
        stage->DrawSelf(target, CDrawState(), CIntRect{0, 0, kWidth, kHeight}, 1);
    }
};

// Rebuilds the content of CDecorScene directly on an instance, without decors. Places and colours
// come from the shared functions, but sizes, light and camera are written out here and have to be
// kept in step by hand. objects borrows models that the instance owns.
struct CInstanceScene {
    CModelInstance instance;
    std::vector<CSceneObject3D*> objects;
    CImage target;

    CInstanceScene() {
        Quiet();
        instance.ambientColour = 0xFF808080u;
        instance.lightDirection = CVector3(-1, 1, -1);
        instance.SetViewport(0, 0, kWidth, kHeight);
        // The angle is pi / 2, and the cast keeps the ratio from being cut to 1.
        instance.SetPerspective(0, 1000, 1.5707963267948966, double(kWidth) / kHeight);
        instance.LookAt(CVector3(0, 0.8, -6), CVector3(0, 0, 0), CVector3(0, 1, 0));
        const auto& samples = GetSampleModels();
        for (size_t i = 0; i < samples.size(); ++i) {
            auto model = std::make_unique<CModel3D>();
            const std::vector<uint8_t> bytes = samples[i].write();
            (void)ReadModelData(bytes.data(), bytes.size(), SampleTextureFolder(), *model);
            model->position = ModelPlace(static_cast<int>(i));
            model->shown = true;
            // The pointer is noted before the move, which hands the model to the instance.
            objects.push_back(model.get());
            instance.AttachToRoot(std::move(model));
        }
        for (int i = 0; i < kPlanes; ++i) {
            auto plane = std::make_unique<CModel3D>();
            plane->twoSidedLighting = true;
            // The corners surround the origin, so position places the centre of the plane.
            plane->AddPoint(-0.3, -0.3, 0);
            plane->AddPoint(0.3, -0.3, 0);
            plane->AddPoint(0.3, 0.3, 0);
            plane->AddPoint(-0.3, 0.3, 0);
            // The model is new, so the surface added here is the one reached as surfaces[0] below.
            plane->AddQuad(3, 2, 1, 0)->surface = plane->AddSurface("Color");
            plane->surfaces[0].colour = PlaneColour(i);
            plane->surfaces[0].diffuse = 1;
            plane->NormalizePointNormals();
            plane->position = PlanePlace(i);
            plane->shown = true;
            objects.push_back(plane.get());
            instance.AttachToRoot(std::move(plane));
        }
        (void)target.CreateFilled(kWidth, kHeight, 0xFF102030u);
    }
    void Frame(int frame) {
        CSceneObject3D* object = objects[static_cast<size_t>(frame) % objects.size()];
        // Writing the field is the whole move here; the decor side goes through SetPosition3D.
        object->position = Moved(object->position, frame);
        instance.ClearPrimitives();
        instance.Prepare();
        instance.Render(target, CIntRect{0, 0, kWidth, kHeight}, 1);
    }
};

// The scene is built outside the timed loop. The frame number runs on between iterations, so they
// move one node after another.
void BM_Scene3DDecors_ours(benchmark::State& state) {
    CDecorScene scene;
    int frame = 0;
    for (auto _ : state) scene.Frame(frame++);
    benchmark::DoNotOptimize(scene.target.GetRow(0));
    // Set beside the instance's counter, this shows whether both sides prepared equally many
    // primitives.
    state.counters["primitives"] = static_cast<double>(scene.stage->Instance().DrawList().size());
}

void BM_Scene3DDecors_instance(benchmark::State& state) {
    CInstanceScene scene;
    int frame = 0;
    for (auto _ : state) scene.Frame(frame++);
    benchmark::DoNotOptimize(scene.target.GetRow(0));
    state.counters["primitives"] = static_cast<double>(scene.instance.DrawList().size());
}
} // namespace

BENCHMARK(BM_Scene3DDecors_ours)->Name("BM_Scene3DDecors/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scene3DDecors_instance)->Name("BM_Scene3DDecors/instance")->Unit(benchmark::kMillisecond);

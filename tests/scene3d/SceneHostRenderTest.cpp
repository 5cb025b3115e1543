// The sample models drawn inside a decor tree on the headless scene host,
// as the 3-D stage decor will draw them: one frame each, the same pixels as
// the model drawn straight into a picture.
#include "ModelPreview.h"
#include "Scene3DFixtures.h"
#include "core/Rect.h"
#include "decor/CDecorNode.h"
#include "decor/DecorHooks.h"
#include "graphics/draw/DrawFixtures.h"
#include "scene3d/CModel3D.h"
#include "scene3d/CModelInstance.h"
#include "scene3d/ModelFileReader.h"
#include "support/CSceneTestHost.h"

namespace {
// A decor showing a model instance over its whole area.
class CModelView : public CDecorNode {
public:
    CModelView(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    CModelInstance& Instance() { return m_instance; }
    void GetSize(int32_t& width, int32_t& height) const override {
        width = m_width;
        height = m_height;
    }
    void GetDrawRect(CIntRect& rect) const override { rect = CIntRect{0, 0, m_width, m_height}; }
    bool IsDrawable(const CDrawState& state) const override { return IsVisible() && state.IsVisible(); }
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override {
        (void)clip;
        if (IsDrawable(state)) m_drawnRect = UnionRect(m_drawnRect, CIntRect{0, 0, m_width, m_height});
    }
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override {
        (void)state;
        m_instance.Prepare();
        m_instance.Render(target, clip, composition);
    }

private:
    int32_t m_width, m_height;
    CModelInstance m_instance;
};

class SceneHostRender : public CModelFolderTest {
protected:
    void SetUp() override {
        CModelFolderTest::SetUp();
        InstallDecorHooks();
    }
};
} // namespace

TEST_F(SceneHostRender, SampleModelsDrawInADecorTree) {
    CModelPreview options;
    options.width = 240;
    options.height = 180;
    for (const CSampleModel& sample : GetSampleModels()) {
        const CPath path = WriteModel(sample.name, sample.write());
        CSceneTestHost host(options.width, options.height, options.background);
        auto* view = new CModelView(options.width, options.height);
        host.Root().AddChild("model", view);
        view->Activate();
        view->Show();
        auto model = std::make_unique<CModel3D>();
        ASSERT_EQ(ReadModelFile(path, *model), 0) << sample.name;
        StageModelPreview(view->Instance(), model.release(), options);
        host.RunFrame(16);
        ASSERT_EQ(host.GetFramesPainted(), 1) << sample.name;
        CImage direct;
        ASSERT_EQ(RenderModelPreview(path, options, direct), 0) << sample.name;
        EXPECT_TRUE(SamePixels(host.Picture(), direct)) << sample.name;
        // The model moved is drawn again on the next frame.
        view->Instance().Root().children[0]->rotation.y += 0.5;
        view->OnChanged();
        host.RunFrame(16);
        EXPECT_FALSE(SamePixels(host.Picture(), direct)) << sample.name;
    }
}

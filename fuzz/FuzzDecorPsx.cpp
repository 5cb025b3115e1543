// Any layered picture that the parser accepts becomes child decors of an
// Image decor and is drawn; a bad layer may end in an error box, nothing
// else may happen. A corpus seed is a well-formed file with nested groups.
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "decor/CDecorNode.h"
#include "decor/DecorHooks.h"
#include "decor/kinds/CDecorImage.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CLayeredImage.h"
#include "platform/PlatformMessageBox.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
// Builds the layers of parsed bytes, as loading a "psx" file does.
class CFuzzLayeredImage : public CDecorImage {
public:
    CFuzzLayeredImage() : CDecorImage(0, 0, 0, CPath("fuzz.psx"), 1, false) {}
    void Build(const CLayeredImage& layers) { BuildLayers(layers); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        InstallDecorHooks();
        return true;
    }();
    (void)ready;
    CLayeredImage layers;
    if (layers.Parse(std::vector<uint8_t>(data, data + size)) != 0 || layers.GetCount() == 0) return 0;
    static CImage target;
    if (!target.HasPixels() && target.Create(96, 96) != 0) return 0;
    CDecorNode root;
    root.Activate();
    root.Show();
    auto* image = new CFuzzLayeredImage();
    root.AddChild("logo", image);
    try {
        image->Build(layers);
        image->Activate();
        image->Show();
        root.BeginFrame();
        root.Update(16);
        root.PrepareDraw(CDrawState());
        const CIntRect clip{0, 0, 96, 96};
        root.DrawTree(target, CDrawState(), &clip, 0);
    } catch (const CException_Abort&) {
    }
    return 0;
}

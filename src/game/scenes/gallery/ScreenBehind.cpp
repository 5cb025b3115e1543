/*
 * Lays a full-screen backdrop into a scene, either the given picture or plain black.
 */
#include "game/scenes/gallery/ScreenBehind.h"

#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "graphics/image/CImage.h"
#include "stage/CStage.h"

void AttachScreenBehind(CStage& scene, const std::string& name, std::unique_ptr<CImage> picture, int32_t depth) {
    if (!picture) {
        scene.AttachToRoot(name, new CDecorColor(0, 0, depth, 1280, 720, 0xFF000000u, 1));
        return;
    }
    auto* image = new CDecorImage(0, 0, depth, CPath(), 1, false);
    // The decor starts with an empty path, as its picture is not loaded but moved in on the next
    // line.
    scene.GetRoot().AddChild(name, image);
    image->AttachImage(std::move(picture));
    image->Activate();
    image->Show();
}

/*
 * Registers factories that make the gallery and backlog scenes on request, and the measure for a
 * play's backlog. One backlog factory serves both ways of opening that screen.
 */
#include "game/scenes/gallery/GalleryInstall.h"

#include "game/adventure/player/AdvGameData.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/gallery/BackLogLayout.h"
#include "game/scenes/gallery/CBackLogScene.h"
#include "game/scenes/gallery/CGalleryScene.h"
#include "graphics/image/CImage.h"

#include <new>

namespace {

CStage* MakeBackLog(CGameScene&, std::unique_ptr<CImage> capture) {
    return new (std::nothrow) CBackLogScene(std::move(capture));
}

// The gallery has no use for the capture, which is freed with the parameter.
CStage* MakeGallery(CGameScene&, std::unique_ptr<CImage>) { return new (std::nothrow) CGalleryScene(); }

// Lives as long as the program, because only its address is handed over.
CBackLogLayoutMeasure g_measure;

} // namespace

void InstallGalleryScenes() {
    SetCalledSceneFactory(ECalledScene::kGallery, MakeGallery);
    SetBackLogSceneFactory(MakeBackLog);
    SetCalledSceneFactory(ECalledScene::kBackLog, MakeBackLog);
    SetAdvBackLogMeasure(&g_measure);
}

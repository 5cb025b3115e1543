#include "game/adventure/player/AdvTyping.h"

#include "decor/CRenderList.h"
#include "decor/commands/CommandProtocol.h"
#include "decor/DecorTypes.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/campaign/CGameConfig.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "text/decor/CDecorText.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CSubStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {
// The waits a typing text holds its script in.
constexpr int32_t kTypingWaitIds[] = {30003, 30006};
} // namespace

int32_t FinishTypingTexts(CSubStage& game, CDecor* message, bool& messageTyping) {
    messageTyping = false;
    std::vector<CDecor*> finishedTexts;
    std::vector<CDecor*> pending;
    for (const auto& child : game.GetChildren()) pending.push_back(child.second);
    while (!pending.empty()) {
        CDecor* decor = pending.back();
        pending.pop_back();
        for (const auto& child : decor->GetChildren()) pending.push_back(child.second);
        if (!decor->IsEntered()) continue;
        if (decor->GetClassId() == kClassText) {
            auto* text = static_cast<CDecorText*>(decor);
            if (text->GetState() == CDecorText::EState::Typing) {
                text->SetState(CDecorText::EState::Shown);
                finishedTexts.push_back(decor);
            }
        } else if (decor->GetClassId() == kClassDynamicText) {
            auto* text = static_cast<CDecorDynamicText*>(decor);
            if (text->GetTypingState() == 2) {
                if (decor == message) messageTyping = true;
                // Finished means on screen whole: the typing clock goes to
                // the end, not only the text's sounds and readings.
                text->TypeOut();
                finishedTexts.push_back(decor);
            }
        }
    }
    CSubStageHost& host = game.GetScriptHost();
    if (!finishedTexts.empty()) {
        // A wait on the typing slept through the stack's wait counter until
        // the typing's planned end: ended outright it left that counter
        // running, and the script reached its key wait only then, so a
        // press on the finished line was lost. Told that the typing ended,
        // the wait cuts its sleep short and ends at its next step, unless
        // something else it watches still moves.
        game.WakeTree();
        for (CDecor* text : finishedTexts) NotifyActionEnded(*text, kChannelEnterExit);
    } else if (host.GetCurrentWait() &&
               std::find(std::begin(kTypingWaitIds), std::end(kTypingWaitIds), host.GetWaitNodeId()) !=
                   std::end(kTypingWaitIds)) {
        host.EndWait(CVariant());
    }
    return static_cast<int32_t>(std::min<size_t>(finishedTexts.size(), INT32_MAX));
}

int DrawOverBlack(CDecor& root, CImage& picture, int width, int height) {
    const CDrawState identity;
    const CIntRect clip{0, 0, width, height};
    // The opaque decors are found front to back as a frame finds them;
    // black goes only where none of them paints.
    CRenderList cover;
    cover.AddOpenRect(clip);
    root.CollectDraws(identity, cover, nullptr);
    if (picture.CreateForOverwrite(width, height) != 0) return 1;
    for (const CRectListNode* open = cover.GetOpenRects().First(); open; open = open->next) {
        picture.FillRect(open->rect.left, open->rect.top, open->rect.right, open->rect.bottom, 0xFF000000u);
    }
    root.DrawTree(picture, identity, &clip, kComposeNormal);
    return 0;
}

std::unique_ptr<CImage> DrawAdvSnapshot(CAdvControl& owner, const std::vector<std::string>& hidden) {
    CSubStage* system = owner.GetSystemStage();
    CSubStage* game = owner.GetGameStage();
    CGameScene* scene = owner.GetOwnerStage();
    CDecor* root = scene ? scene->GetRootDecor() : nullptr;
    if (!system || !game || !root) return nullptr;
    // Hidden while the picture is drawn, each put back as it was.
    std::vector<std::pair<CDecor*, double>> opacities{{system, system->GetOpacity()}};
    for (const std::string& path : hidden) {
        if (CDecor* decor = game->FindByPath(path)) opacities.emplace_back(decor, decor->GetOpacity());
    }
    for (auto& [decor, opacity] : opacities) decor->SetOpacity(0.0);
    auto picture = std::make_unique<CImage>();
    (void)DrawOverBlack(*root, *picture, 1280, 720);
    for (auto& [decor, opacity] : opacities) decor->SetOpacity(opacity);
    return picture;
}

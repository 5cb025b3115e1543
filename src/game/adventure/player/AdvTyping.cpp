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
#include "script/value/CDecorRef.h"
#include "text/decor/CDecorText.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CSubStage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {
// The waits a typing text holds its script in; they also wait on the
// decors' effects.
constexpr int32_t kTypingWaitIds[] = {30003, 30006};
// The longest rest of an effect a press runs to its end: beyond it (a loop
// has no end at all) the effect goes on as it was.
constexpr uint32_t kSkipEffectLimitMilliseconds = 10 * 60 * 1000;

// Every decor below the stage, parents before their children.
std::vector<CDecor*> StageDecors(CSubStage& game) {
    std::vector<CDecor*> decors;
    std::vector<CDecor*> pending;
    for (const auto& child : game.GetChildren()) pending.push_back(child.second);
    while (!pending.empty()) {
        CDecor* decor = pending.back();
        pending.pop_back();
        decors.push_back(decor);
        for (const auto& child : decor->GetChildren()) pending.push_back(child.second);
    }
    return decors;
}

// Shows whole every entered text still typing below the stage.
std::vector<CDecor*> TypeOutTexts(CSubStage& game, CDecor* message, bool& messageTyping) {
    std::vector<CDecor*> finished;
    for (CDecor* decor : StageDecors(game)) {
        if (!decor->IsEntered()) continue;
        if (decor->GetClassId() == kClassText) {
            auto* text = static_cast<CDecorText*>(decor);
            if (text->GetState() == CDecorText::EState::Typing) {
                text->SetState(CDecorText::EState::Shown);
                finished.push_back(decor);
            }
        } else if (decor->GetClassId() == kClassDynamicText) {
            auto* text = static_cast<CDecorDynamicText*>(decor);
            if (text->GetTypingState() == 2) {
                if (decor == message) messageTyping = true;
                // Finished means on screen whole: the typing clock goes to
                // the end, not only the text's sounds and readings.
                text->TypeOut();
                finished.push_back(decor);
            }
        }
    }
    return finished;
}

// Runs every effect under way below the stage to its end at once, as if
// its rest had passed: its end tells the host, so a wait on it goes on. An
// effect with no known end, or one longer than the limit, goes on. The
// number of decors stepped.
int32_t FinishStageEffects(CSubStage& game) {
    // Handles, not pointers: an effect's end may take a decor away (a
    // cross-fade leaves its replacement in its place).
    std::vector<CDecorRef> acting;
    for (CDecor* decor : StageDecors(game)) {
        if (decor->IsActing(kChannelAny)) acting.emplace_back(decor);
    }
    int32_t stepped = 0;
    for (const CDecorRef& handle : acting) {
        CDecor* decor = handle.GetDecor();
        if (!decor || !decor->IsActing(kChannelAny)) continue;
        const uint32_t rest = decor->GetRestActionTime(kChannelAny);
        if (rest == 0 || rest > kSkipEffectLimitMilliseconds) continue;
        decor->WakeTree();
        decor->StepActions(rest);
        ++stepped;
    }
    return stepped;
}
} // namespace

int32_t FinishTypingTexts(CSubStage& game, CDecor* message, bool& messageTyping) {
    messageTyping = false;
    std::vector<CDecor*> finishedTexts = TypeOutTexts(game, message, messageTyping);
    CSubStageHost& host = game.GetScriptHost();
    const bool waitsOnEffects =
        host.GetCurrentWait() && std::find(std::begin(kTypingWaitIds), std::end(kTypingWaitIds),
                                           host.GetWaitNodeId()) != std::end(kTypingWaitIds);
    const bool wasTyping = !finishedTexts.empty();
    // With nothing typing, the press skips the effects the script waits on:
    // they end at once (a balloon stands whole, a flip's old picture is
    // gone), and the words that start to type as they end show whole too.
    if (!wasTyping && waitsOnEffects && FinishStageEffects(game) > 0) {
        finishedTexts = TypeOutTexts(game, message, messageTyping);
    }
    if (!finishedTexts.empty()) {
        // A wait on the typing slept through the stack's wait counter until
        // the typing's planned end: told that the typing ended, the wait
        // cuts its sleep short and ends at its next step, unless something
        // else it watches still moves.
        game.WakeTree();
        for (CDecor* text : finishedTexts) NotifyActionEnded(*text, kChannelEnterExit);
    }
    // A press on finished words ends the wait on the effects outright, what
    // still moves going on under the reader's next line.
    if (!wasTyping && waitsOnEffects && host.GetCurrentWait()) host.EndWait(CVariant());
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

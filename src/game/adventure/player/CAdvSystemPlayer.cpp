/*
 * Runs an engine script as the "Game" stage under the owner's root decor and keeps the wait icon
 * beside the last text. BuildGame swaps the stage; while the new layer's script is active, its
 * passages hand their block number to the owner. OnTextState stores a text reference with a point
 * local to that text, and ShowWaitIcon later turns the point into a global position. The reference
 * is dropped when that decor goes or a new stage is built.
 */
#include "game/adventure/player/CAdvSystemPlayer.h"

#include "decor/commands/EnterExitCommands.h"
#include "graphics/image/CImage.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/AdvTyping.h"
#include "game/scenes/VoicePlayback.h"
#include "widget/CControl.h"

namespace {
constexpr const char* kSystemScript = "ZELSysMain\\Script\\Adventure.txt";
constexpr int32_t kStyleInstant = 1;
constexpr int32_t kTimedWaitId = 10000;
} // namespace

// ---- The game layer ------------------------------------------------------------------

CAdvGameLayer::CAdvGameLayer(const CPath& script, const CCommand& call, CAdvControl& owner)
    : CSubStage(0, 0, 100, 1280, 720, script, call), m_owner(owner), m_script(script) {}

bool CAdvGameLayer::ExecuteOwnNode(const CCodeNode& node) { return RunAdvGameCommand(node, m_owner, *this); }

bool CAdvGameLayer::HandlePassage(const CPath& program, int32_t block) {
    if (program.Equals(m_script) && GetScriptHost().IsActive()) {
        m_position = block;
        m_owner.SetAdvPosition(block);
    }
    // The notice goes on to the host above.
    return false;
}

// ---- The system player ---------------------------------------------------------------

void CAdvSystemPlayer::OnHookObject(CScriptHost* object) {
    // The hooked object (a text typing inside the layer) is a host of its
    // own: it re-tests its waits.
    if (object) object->YieldFrame();
}

void CAdvSystemPlayer::OnTextState(CDecor* text, int32_t x, int32_t y, int32_t typing) {
    m_text = CDecorRef(text);
    m_x = x;
    m_y = y;
    m_typing = typing;
    CSubStage* game = m_owner.GetGameStage();
    // The tests run left to right: EndShortSkip is called only when a Game stage exists, and the
    // animation test only after it returned true.
    if (!game || !m_owner.EndShortSkip(true) || game->IsActingTree(1, false)) return;
    CSubStageHost& host = game->GetScriptHost();
    // A wait with the id kTimedWaitId is left to run; another current wait ends with an empty
    // value.
    if (host.GetCurrentWait() && host.GetWaitNodeId() != kTimedWaitId) host.EndWait(CVariant());
}

void CAdvSystemPlayer::OnDecorGoing(CDecor* decor) {
    if (decor && decor == m_text.GetDecor()) m_text = CDecorRef();
}

void CAdvSystemPlayer::BuildGame(const CPath& script, const CCommand& call) {
    CDecor* root = m_owner.GetRootDecor();
    if (!root) return;
    // The icon hangs under "System", not "Game", so it outlives stage changes and later calls find
    // it already there.
    if (!root->ExistsByPath("System/Wait") && root->FindByPath("System")) {
        auto icon = std::make_unique<CControl>(0, 0, 0, CPath(kSystemScript), CCommand("CWaitIcon"));
        root->AddChild("System/Wait", icon.get());
        CControl* attached = icon.release();
        attached->Activate();
        attached->Show();
    }
    // The old text belongs to the stage about to go, so the icon must not be placed by it any
    // more.
    m_text = CDecorRef();
    m_x = m_y = m_typing = 0;
    auto layer = std::make_unique<CAdvGameLayer>(script, call, m_owner);
    // Both layers use the path "Game", so the old one is removed before the new one is attached.
    root->DestroyByPath("Game");
    root->AddChild("Game", layer.get());
    CAdvGameLayer* attached = layer.release();
    attached->Activate();
    attached->Show();
}

void CAdvSystemPlayer::ShowWaitIcon(bool show) {
    CDecor* root = m_owner.GetRootDecor();
    CDecor* icon = root ? root->FindByPath("System/Wait") : nullptr;
    CDecor* sign = root ? root->FindByPath("System/Wait/S") : nullptr;
    if (!icon || !sign) return;
    const CExitCommand exitNow(0, kStyleInstant, false, nullptr);
    if (!show) {
        sign->ApplyCommand(exitNow);
        icon->ApplyCommand(exitNow);
        return;
    }
    // Leaving first makes the enter start afresh even when the sign is already showing.
    sign->ApplyCommand(exitNow);
    sign->ApplyCommand(CEnterCommand(0, kStyleInstant, false, nullptr));
    icon->ApplyCommand(exitNow);
    icon->ApplyCommand(CEnterCommand(300, kStyleInstant, false, nullptr));
    double x = kIconX;
    double y = kIconY;
    // LocalToGlobal rewrites x and y in place; without a live text the fixed icon position stands.
    if (CDecor* text = m_text.GetDecor()) {
        x = m_x;
        y = m_y;
        text->LocalToGlobal(x, y);
    }
    icon->SetPosition(x, y);
}

std::unique_ptr<CImage> CAdvSystemPlayer::MakeSnapshot() {
    return DrawAdvSnapshot(m_owner, {});
}

int32_t CAdvSystemPlayer::CompleteTyping() {
    CSubStage* game = m_owner.GetGameStage();
    if (!game) return 0;
    bool messageTyping = false;
    const int32_t finished = FinishTypingTexts(*game, nullptr, messageTyping);
    // The script is woken even if no text was still typing.
    m_owner.WakeScript();
    return finished;
}

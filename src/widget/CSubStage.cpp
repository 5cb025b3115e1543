/*
 * Implements a decor node that runs a script of its own. CSubStage holds the children, two
 * transform layers, the fades and a pause timer; its CSubStageHost, m_script, runs the program and
 * hands what it does not settle to an owner, if one is set, or to the host above. Time enters
 * through Update and reaches the children by way of the script host, while input enters through
 * m_dispatcher. Drawing and hit tests use CDecorNode's passes while both layers are at rest, and
 * otherwise put the layer's transform between the SubStage and its child. A resting tree skips its
 * updates, so calls that may start work wake it first.
 */
#include "widget/CSubStage.h"

#include "engine/EngineServices.h"
#include "engine/CStageManager.h"
#include "core/EngineMessages.h"
#include "platform/PlatformTextInput.h"
#include "decor/CRenderList.h"
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/DecorPaths.h"
#include "script/runtime/ScriptCalls.h"
#include "script/value/CFunctionRef.h"
#include "decor/commands/CommandProtocol.h"
#include "decor/steps/Waits.h"

#include <cmath>
#include <typeinfo>

namespace {
constexpr int kSourceSubStage = 20704;

// Names the messages that the control lock holds back. Messages not listed here still reach the
// listeners inside a locked SubStage.
bool IsInputMessage(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED:
    case WM_KEY_RELEASED:
    // Typed text and its composition are keys too: an edit field inside
    // must not take them while the lock is set.
    case WM_CHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION: return true;
    default: return false;
    }
}

// A call without a name becomes Main, and any arguments it carried are dropped with it.
CCommand CallOrMain(const CCommand& call) { return call.GetName().empty() ? CCommand("Main") : call; }
} // namespace

// ---- The SubStage ------------------------------------------------------------------

CSubStage::CSubStage(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, const CPath& scriptPath,
                     const CCommand& call)
    : CDecorNode(x, y, depth), m_dispatcher(*this), m_width(width), m_height(height), m_scriptPath(scriptPath),
      m_call(call), m_script(*this) {
    // This just records the path. The program is loaded by PushScript, when Activate or a later
    // call starts it.
    m_script.SetScriptPath(scriptPath);
}

// A copy takes over settings and the script call, not running state. Dispatcher and script host
// are built around the new object, and neither registration, fades nor pause timer come along; the
// copy's script starts with its own Activate.
CSubStage::CSubStage(const CSubStage& other)
    : CDecorNode(other), CSubStageValues(), m_dispatcher(*this), m_width(other.m_width), m_height(other.m_height),
      m_controlLock(other.m_controlLock), m_sceneMode(other.m_sceneMode), m_passFrameSkips(other.m_passFrameSkips),
      m_markFrameSkips(other.m_markFrameSkips), m_timerInOwnTime(other.m_timerInOwnTime),
      m_passText(other.m_passText), m_priority(other.m_priority), m_scriptPath(other.m_scriptPath), m_call(other.m_call), m_script(*this) {
    m_script.SetScriptPath(m_scriptPath);
}

CSubStage::~CSubStage() {
    // Leaving the host first keeps messages out during the teardown. The steps belong in the
    // destructor's body because m_script calls back into this object, whose members are still
    // whole here.
    Unregister();
    DropActions();
    m_script.StopScript();
    m_script.EndWait(CVariant());
    // Children go first: their hosts are this SubStage's.
    ReleaseNode();
    m_script.GetThreadList().DeleteAll();
}

CDecor* CSubStage::Clone() const { return new CSubStage(*this); }

void CSubStage::Register() {
    // Activate and Resume both come here, so an earlier registration is removed first and the
    // dispatcher is not entered twice. m_registeredAt keeps the host for Unregister, which must
    // reach the same one even if GetHost has changed since.
    Unregister();
    m_registeredAt = GetHost();
    if (m_registeredAt) m_registeredAt->AddListener(&m_dispatcher, m_priority);
}

void CSubStage::Unregister() {
    if (!m_registeredAt) return;
    m_registeredAt->RemoveListener(&m_dispatcher);
    m_registeredAt = nullptr;
}

void CSubStage::Activate() {
    ActivateDecor();
    Register();
    // The script takes its first steps inside this call, so the decor is activated and registered
    // beforehand.
    if (!m_scriptPath.IsEmpty()) CallScript(m_scriptPath, CallOrMain(m_call));
}

void CSubStage::Destroy() {
    DropActions();
    // The script may be what runs now: it stops, and everything goes when
    // the parent frees the SubStage in a later frame.
    m_script.StopScript();
    m_script.StopEverything();
    Unregister();
    DestroyDecor();
}

// Unlike Destroy, this empties the program table and frees the node at once, so it does not suit a
// call from the SubStage's own running script.
void CSubStage::Release() {
    m_script.EndWait(CVariant());
    DropActions();
    m_script.GetProgramTable().Clear();
    Unregister();
    ReleaseNode();
}

void CSubStage::DropActions() {
    if (m_layerFade) {
        // The fade is moved out of its slot before End runs. Whatever End sets off then finds the
        // slot empty: it cannot end the same fade twice, and a new fade it starts is not thrown
        // away with the old one.
        std::unique_ptr<CSubStageFade> fade = std::move(m_layerFade);
        fade->End(*this);
    }
    if (m_textFade) {
        std::unique_ptr<CSubStageFade> fade = std::move(m_textFade);
        fade->End(*this);
    }
    // Dropped without setting the script running again; EndPauseTimer is the call that does so.
    m_pauseTimer.reset();
}

void CSubStage::BeginFrame() {
    // The batch asks its pending objects in the update, as the stage's does.
    CDecorNode::BeginFrame();
}

void CSubStage::StepActions15(uint32_t milliseconds) {
    if (m_layerFade) {
        m_layerFade->Step(*this, milliseconds);
        // Tested again because Step may have led to DropActions or to another fade in this slot.
        if (m_layerFade && m_layerFade->IsFinished()) {
            std::unique_ptr<CSubStageFade> fade = std::move(m_layerFade);
            fade->End(*this);
        }
    }
    if (m_textFade) {
        m_textFade->Step(*this, milliseconds);
        if (m_textFade && m_textFade->IsFinished()) {
            std::unique_ptr<CSubStageFade> fade = std::move(m_textFade);
            fade->End(*this);
        }
    }
}

// A derived class may have work in its frame that these tests do not see, so only an object of
// exactly this type reports itself at rest.
bool CSubStage::IsAtRest() const { return typeid(*this) == typeid(CSubStage) && IsSubStageAtRest(false); }

// With waits set, a script held by a wait that is itself at rest counts as resting too; without
// it, the script must have nothing left to do.
bool CSubStage::IsSubStageAtRest(bool waits) const {
    return IsNodeAtRest() && !m_layerFade && !m_textFade && !m_pauseTimer &&
           (waits ? m_script.IsIdleOrWaitingAtRest() : m_script.IsIdle());
}

bool CSubStage::IsFramePassIdleWhileResting() const { return typeid(*this) == typeid(CSubStage); }

void CSubStage::Update(uint32_t milliseconds) {
    // Paused, the layer's time stands still: its stage was suspended (a
    // scene pushed over it) or it left the tree. The stage's host may still
    // step the rest of the frame it was suspended in, and the script must
    // not go on past the request that pushed the scene until the stage
    // resumes.
    if (IsPaused()) return;
    // Nothing in a resting subtree runs on time.
    if (m_restingTree) return;
    // The tempo moves first, so GetTempo below already gives this frame's value.
    StepTempo(milliseconds);
    StepActions15(milliseconds);
    if (m_pauseTimer) {
        uint32_t timerTime = milliseconds;
        if (m_timerInOwnTime) {
            // In own time, 33 ms at tempo 0.5 give 16.5, floored to 16. Zero and negative results
            // become 0, and large ones stop at the highest uint32_t, since converting a double
            // outside the target's range is undefined.
            const double scaled = std::floor(static_cast<double>(milliseconds) * GetTempo());
            timerTime = scaled > 0 ? static_cast<uint32_t>(std::min(scaled, 4294967295.0)) : 0;
        }
        m_pauseTimer->Step(*this, timerTime);
    }
    // The script comes after the timer, so a script that the timer has just let go on can run in
    // the same frame. The limit keeps a long step from turning negative in the signed parameter.
    m_script.Update(static_cast<int32_t>(std::min<uint32_t>(LocalElapsed(milliseconds), INT32_MAX)));
}

// The flag is read in two places: the dispatcher stops input messages by it, and
// CFocusableControl::IsInputClosed reports it for controls inside. Other command names are
// ignored.
void CSubStage::Command(const CCommand& command) {
    if (command.GetName() == "ControlLock") m_controlLock = true;
    else if (command.GetName() == "ControlRelease") m_controlLock = false;
}

bool CSubStage::ApplyCommand(const CCodeNode& command) {
    // A node sent from outside takes the way of the script's own nodes, so the kinds that the
    // SubStage handles itself are sorted out before the rest reaches the decor.
    WakeTree();
    m_script.ExecuteNode(MakeStringVariant(""), command);
    return false;
}

void CSubStage::Pause() {
    // The script gives up the rest of its frame before the listeners go, so it does not run on
    // while the SubStage is suspended.
    m_script.YieldFrame();
    Unregister();
    CDecor::Pause();
}

void CSubStage::Resume() {
    // A SubStage that was not yet activated, or no longer is, stays unregistered; Activate takes
    // care of it.
    if (IsActive()) Register();
    CDecor::Resume();
}

void CSubStage::GetSize(int32_t& width, int32_t& height) const {
    width = m_width;
    height = m_height;
}

bool CSubStage::IsActing(int32_t channel) const {
    // A script that has not stopped counts as an enter or exit action, so whoever waits on that
    // channel waits for the script's end.
    if ((channel == kChannelAny || channel == kChannelEnterExit) && !m_script.IsStoppedConst()) return true;
    return CDecorNode::IsActing(channel);
}

uint32_t CSubStage::GetRestActionTime(int32_t channel) const {
    // How long a script still runs cannot be computed, so its rest time is reported as endless
    // until it has stopped.
    if ((channel == kChannelAny || channel == kChannelEnterExit) && !m_script.IsStoppedConst())
        return kEndlessActionTime;
    return CDecorNode::GetRestActionTime(channel);
}

int32_t CSubStage::CDispatcher::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Locked input goes on to the host's later listeners.
    if (m_owner.m_controlLock && IsInputMessage(message)) return 0;
    return Dispatch(window, message, wParam, lParam);
}

// ---- Game-code operations ---------------------------------------------------------------

void CSubStage::CallScript(const CPath& path, const CCommand& command) {
    // The path may name another program than m_scriptPath, which stays as it is; RestartScript is
    // the call that replaces it.
    BeforeCall();
    m_script.CallScript(path, command);
}

void CSubStage::RestartScript(const CPath& path, const CCommand& command, bool clearChildren) {
    if (clearChildren) ClearChildren();
    // The script is stopped before its threads and programs are removed, since they are what it
    // runs on. With the table empty, CallScript below loads the program anew.
    m_script.StopScript();
    m_script.GetThreadList().DeleteAll();
    m_script.GetProgramTable().Clear();
    if (!path.Equals(m_scriptPath)) {
        m_scriptPath = path;
        m_script.SetScriptPath(path);
    }
    // Stored after Main has been filled in, so a later Activate or a copy of this SubStage starts
    // with the same call.
    m_call = CallOrMain(command);
    CallScript(m_scriptPath, m_call);
}

CVariant CSubStage::CallFunction(const CPath* path, const std::string& name, const std::vector<CVariant>& arguments) {
    const CPath program = path ? *path : m_scriptPath;
    CScriptProgram* loaded = m_script.GetProgramTable().Find(program);
    // The program must already be in the table, as this call loads nothing; a missing one raises
    // an internal error.
    if (!loaded) ThrowRuntimeInternal(kSourceSubStage, 880);
    // The function gets a scope chain of its own and runs to its result within this call, so the
    // main line's chain is left alone.
    CScopeChain chain;
    chain.PushProgram(program, &m_script.GetLocalScopes(), *loaded);
    CFunctionRef call;
    call.name = name;
    call.arguments = arguments;
    CVariant result;
    CallFunctionFromHost(chain, m_script, call, result);
    return result;
}

bool CSubStage::IsPauseTimerRunning() const { return m_pauseTimer && !m_pauseTimer->IsDone(); }

void CSubStage::EndPauseTimer() {
    if (!m_pauseTimer) return;
    // An unfinished timer is what still holds the script, so the script is set running here. After
    // a finished one its state is left as it is.
    if (!m_pauseTimer->IsDone()) m_script.SetRunning(true);
    m_pauseTimer.reset();
}

void CSubStage::EndWaitKey() {
    // The node id outlives the wait that set it, so it means something only while a wait is
    // present.
    if (m_script.GetCurrentWait() && m_script.GetWaitNodeId() == CWaitKeyCommand::kClassId)
        m_script.EndWait(CVariant());
}

CDrawState CSubStage::GetLayerTransform(const CDecor& child) const { return ChildState(CDrawState(), child); }

// The order of composition is the given state, the SubStage's own transform, then the child's
// layer; the child adds its own transform afterwards. For a SubStage at x 100 with layer x 10,
// unscaled and unrotated, the child's space starts at x 110.
CDrawState CSubStage::ChildState(const CDrawState& state, const CDecor& child) const {
    CDrawState local;
    GetLocalTransform(local);
    CDrawState result = state;
    result.Compose(local);
    ComposeChildLayer(child, result);
    return result;
}

void CSubStage::ComposeChildLayer(const CDecor& child, CDrawState& state) const {
    // Children of negative depth move with m_layerB, those of depth 0 and above with m_layerA. The
    // cast is needed because GetDrawState is not const.
    CTransformBlock& layer = const_cast<CTransformBlock&>(child.GetDepth() < 0 ? m_layerB : m_layerA);
    state.Compose(layer.GetDrawState());
}

// The comparison is exact: even an opacity of 0.999 makes the SubStage take the layered passes
// instead of CDecorNode's.
bool CSubStage::LayersAtRest() const {
    auto atRest = [](const CTransformBlock& b) {
        return b.x == 0 && b.y == 0 && b.opacity == 1 && b.scaleX == 1 && b.scaleY == 1 && b.rotation == 0;
    };
    return atRest(m_layerA) && atRest(m_layerB);
}

void CSubStage::SetLayer(bool back, double x, double y, double opacity, double scaleX, double scaleY,
                         double rotation) {
    // What a resting subtree recorded of its place no longer holds.
    WakeTree();
    // This must come before the new values are set: it hands over the areas where the children
    // stand now, which could not be found once they have moved. OnChanged then reports the new
    // place.
    Invalidate(nullptr, true);
    (back ? m_layerB : m_layerA).Set(x, y, opacity, scaleX, scaleY, rotation);
    OnChanged();
}

void CSubStage::SetFadeValue(double value) {
    WakeTree();
    Invalidate(nullptr, true);
    // The field is written directly, so the block has to be marked dirty by hand for its draw
    // state to follow. Children in m_layerB do not take part in this fade.
    m_layerA.opacity = value;
    m_layerA.dirty = true;
    OnChanged();
}

// ---- Layered passes -------------------------------------------------------------------------

void CSubStage::Invalidate(const CIntRect* clip, bool clear) {
    if (LayersAtRest()) {
        CDecorNode::Invalidate(clip, clear);
        return;
    }
    for (const auto& entry : m_children) {
        // The children's areas in the SubStage's parent space without the
        // parent's part: what GetChildTransform gives, with the layer.
        CDecor& child = *entry.second;
        CDrawState childState;
        GetChildTransform(childState);
        ComposeChildLayer(child, childState);
        child.HandOverRegions(m_pendingRegions, childState, clip, clear);
    }
}

void CSubStage::MarkChildrenDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                       bool markCover) {
    if (LayersAtRest()) {
        CDecorNode::MarkChildrenDirtyTiles(grid, state, clip, markCover);
        return;
    }
    // Runs from the last entry to the first, the reverse of DrawTree, so children lying on top are
    // asked before those beneath them. The index is tested again because a call may have shortened
    // the list.
    for (size_t i = m_drawList.size(); i-- > 0;) {
        if (i < m_drawList.size())
            m_drawList[i]->MarkDirtyTiles(grid, ChildState(state, *m_drawList[i]), clip, markCover);
    }
}

void CSubStage::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    if (LayersAtRest()) {
        CDecorNode::CollectDraws(state, list, clip);
        return;
    }
    // The SubStage paints nothing itself.
    if (!m_visible || !list.HasOpenRects()) return;
    for (size_t i = m_drawList.size(); i-- > 0;) {
        if (i < m_drawList.size()) m_drawList[i]->CollectDraws(ChildState(state, *m_drawList[i]), list, clip);
    }
}

void CSubStage::DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) {
    if (LayersAtRest()) {
        CDecorNode::DrawTree(target, state, clip, composition);
        return;
    }
    if (!m_visible) return;
    // Runs forward, so later entries are painted over earlier ones.
    for (size_t i = 0; i < m_drawList.size(); ++i)
        m_drawList[i]->DrawTree(target, ChildState(state, *m_drawList[i]), clip, composition);
}

bool CSubStage::HitTestTree(double x, double y, const CDrawState& state, bool force) {
    if (LayersAtRest()) return CDecorNode::HitTestTree(x, y, state, force);
    return HitWalk(x, y, state, force, nullptr);
}

bool CSubStage::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    if (LayersAtRest()) return CDecorNode::HitTestNamed(x, y, state, force, name);
    return HitWalk(x, y, state, force, &name);
}

bool CSubStage::HitWalk(double x, double y, const CDrawState& state, bool force, std::string* name) {
    // A hit mode of none closes the whole subtree unless the test is forced; an invisible SubStage
    // is not hit even then.
    if ((!force && m_hitMode == kHitNone) || !m_visible) return false;
    // By index: a hit callback may destroy or detach children.
    for (size_t i = m_drawList.size(); i-- > 0;) {
        // Skips on instead of stopping: if a callback shrinks the list from 5 entries to 2 while i
        // is 4, the walk passes over 3 and 2 and goes on with entry 1.
        if (i >= m_drawList.size()) continue;
        CDecor* child = m_drawList[i];
        const CDrawState childState = ChildState(state, *child);
        // The walk goes from top to bottom, so the first child that reports a hit decides and
        // nothing below it is asked.
        if (name ? child->HitTestNamed(x, y, childState, force, *name) : child->HitTestTree(x, y, childState, force))
            return true;
    }
    return false;
}

bool CSubStage::HasTextHook() const { return const_cast<CSubStageHost&>(m_script).GetTextHook() != nullptr; }

bool CSubStage::ApplySubStageAction(const CCodeNode& node) {
    switch (node.ClassId()) {
    case kIdSubStageValueFade:
    case kIdSubStageTextFade: {
        // Each of the two fade kinds has its own slot, so they can run side by side. A new fade of
        // the same kind first ends the one in its slot.
        std::unique_ptr<CSubStageFade>& slot = node.ClassId() == kIdSubStageValueFade ? m_layerFade : m_textFade;
        if (slot) {
            std::unique_ptr<CSubStageFade> ended = std::move(slot);
            ended->End(*this);
        }
        // The node belongs to the program and may be executed again, so a clone carries the
        // running state. The switch on the class id is what makes the cast below valid.
        std::unique_ptr<CCodeNode> copy = node.Clone();
        slot.reset(static_cast<CSubStageFade*>(copy.release()));
        // Started after it has been put in its slot, so code that Start sets off finds this fade
        // in place.
        slot->Start(*this);
        return true;
    }
    case kIdSubStageScriptPause: {
        std::unique_ptr<CCodeNode> copy = node.Clone();
        m_pauseTimer.reset(static_cast<CSubStageScriptPause*>(copy.release()));
        m_pauseTimer->Begin(*this);
        // A step of 0 ms gives the timer its first turn right away instead of in the next Update.
        m_pauseTimer->Step(*this, 0);
        return true;
    }
    default: return false;
    }
}

// ---- The SubStage's host ------------------------------------------------------------------

CSubStageHost::CSubStageHost(CSubStage& subStage) : m_subStage(subStage) {}

// Null until the SubStage is attached; CNestedHost's methods then use their answers without a host
// above.
CScriptHost* CSubStageHost::Up() const { return m_subStage.GetHost(); }

void CSubStageHost::CallScript(const CPath& path, const CCommand& command) {
    PushScript(path, command);
    // Runs the new call at once without letting time pass, so its first statements take effect
    // before this method returns.
    Update(0);
}

void CSubStageHost::PushScript(const CPath& path, const CCommand& command) {
    m_subStage.WakeTree();
    // The old scope frames go before the load, so the new program's frame becomes the first in the
    // chain.
    m_chain.Reset();
    LoadProgram(path);
    CScriptProgram* program = GetProgramTable().Find(path);
    if (!program) ThrowRuntimeInternal(kSourceSubStage, 610);
    m_active = true;
    // CallMethodInProgram pushes the program's scope frame.
    CallMethodInProgram(path, command);
}

void CSubStageHost::StopEverything() {
    EndWait(CVariant());
    // Threads are aborted and the walk over them is stopped, but none is deleted: the call may
    // come from one of them, by way of Destroy.
    for (const auto& entry : GetThreadList().GetNamedThreads()) entry.second->Abort();
    GetThreadList().StopWalk();
}

bool CSubStageHost::IsIdle() const {
    // The thread list is fetched from CScriptHostBase by name below, because this class's
    // GetThreadList wakes the tree, and a mere question about rest would then end it.
    auto& self = const_cast<CSubStageHost&>(*this);
    const bool mainLineDone = m_stack.IsStopped() || (!m_active && !m_stack.GetCurrent());
    return mainLineDone && m_stack.GetWait() == 0 && !GetCurrentWait() && self.CScriptHostBase::GetThreadList().IsIdle() &&
           !self.GetBatch().IsOpen() && self.GetBatch().GetPendingCount() == 0;
}

bool CSubStageHost::IsIdleOrWaitingAtRest() const {
    if (IsIdle()) return true;
    auto& self = const_cast<CSubStageHost&>(*this);
    const CWaitObject* wait = GetCurrentWait();
    // The wait must need no time itself and the main line must be held by it. Threads and batch
    // have to be idle as in IsIdle, since they could act without the wait ending.
    return wait && wait->IsAtRest() && !m_active && !m_stack.IsStopped() && m_stack.GetWait() == 0 &&
           self.CScriptHostBase::GetThreadList().IsIdle() && !self.GetBatch().IsOpen() &&
           self.GetBatch().GetPendingCount() == 0;
}

void CSubStageHost::WakeForWait() { m_subStage.WakeTree(); }

// This method and the overrides after it can get the script going again. The tree is woken before
// the base call, as CSubStage::Update returns early while it rests and the script would stand
// still.
void CSubStageHost::EndWait(const CVariant& value) {
    m_subStage.WakeTree();
    CNestedHost::EndWait(value);
}

void CSubStageHost::SetActive(bool active) {
    m_subStage.WakeTree();
    CNestedHost::SetActive(active);
}

void CSubStageHost::StopScript() {
    m_subStage.WakeTree();
    CNestedHost::StopScript();
}

void CSubStageHost::CallMethod(const CCommand& command) {
    m_subStage.WakeTree();
    CNestedHost::CallMethod(command);
}

void CSubStageHost::CallMethodAt(CMethodCallSite& site) {
    m_subStage.WakeTree();
    CNestedHost::CallMethodAt(site);
}

void CSubStageHost::CallMethodInProgram(const CPath& path, const CCommand& command) {
    m_subStage.WakeTree();
    CNestedHost::CallMethodInProgram(path, command);
}

// The caller may add or start threads through the reference, so handing it out already wakes the
// tree.
CThreadList& CSubStageHost::GetThreadList() {
    m_subStage.WakeTree();
    return CScriptHostBase::GetThreadList();
}

bool CSubStageHost::SharesPrograms() const { return m_subStage.m_sceneMode; }

bool CSubStageHost::PassesTextHooks() const { return m_subStage.m_passText; }

void CSubStageHost::YieldFrame() {
    if (IsMovieClock || IsSoundClock) return;
    // Ends the script's turn for this frame. Whether the host above loses its turn as well, and
    // whether a stage switch is marked, are separate settings of the SubStage.
    m_consuming = false;
    if (m_subStage.m_passFrameSkips) {
        if (CScriptHost* up = Up()) up->YieldFrame();
    }
    if (m_subStage.m_markFrameSkips) SetStageSwitched();
}

void CSubStageHost::ExecuteNode(const CVariant& operand, const CCodeNode& node) {
    // A node may start an action, a fade or a timer.
    m_subStage.WakeTree();
    // The tests run in a fixed order and the first match takes the node: a decor path, a decor as
    // operand, then the SubStage itself and the kinds below. What nobody claims goes to the
    // SubStage as a decor.
    if (operand.GetCode() == kTypeString && !operand.GetString().empty()) {
        SendToDecorPath(operand.GetString(), node);
        return;
    }
    if (IsDecorTargetType(operand.GetType())) {
        ApplyToTargets(operand, node);
        return;
    }
    // A node claimed here skips the rest, including the record of the wait's node id that
    // EndWaitKey relies on.
    if (m_subStage.ExecuteOwnNode(node)) return;
    // What made the wait tells game code whether it is a key wait.
    if (node.Kind() == ENodeKind::kWait) m_waitNodeId = node.ClassId();
    if (ExecuteOwnKind(node)) return;
    if (static_cast<int32_t>(node.Kind()) == kCommandSubStage) {
        m_subStage.ApplySubStageAction(node);
        return;
    }
    ApplyToRootDecor(node);
}

void CSubStageHost::AdvanceTime(int32_t milliseconds) {
    const uint32_t step = static_cast<uint32_t>(milliseconds);
    // This is where the children get their time: CSubStage::Update hands it to the script host and
    // steps no child itself.
    m_subStage.UpdateChildren(step);
    m_subStage.StepActions(step);
}

void CSubStageHost::SendToDecorPath(const std::string& path, const CCodeNode& node) {
    m_subStage.ApplyCommandByPath(path, node);
}

// The base class is named on purpose: CSubStage::ApplyCommand leads back into ExecuteNode, and a
// plain call would go round in circles.
void CSubStageHost::ApplyToRootDecor(const CCodeNode& node) { m_subStage.CDecorNode::ApplyCommand(node); }

CDecor* CSubStageHost::GetRootDecor() { return &m_subStage; }

// Decors inside follow the SubStage's own group instead of the scene's; GetElapsedOverride applies
// its rate.
CTempoGroup* CSubStageHost::GetTempoGroup() { return &m_subStage.m_tempoGroup; }

void CSubStageHost::PassBlockPassed(const CPath& program, int32_t version, const std::string& function,
                                    int32_t block) {
    // The SubStage is asked first, and the host above hears of the block only if it declines.
    // System orders below work the same way.
    if (!m_subStage.HandlePassage(program, block)) CNestedHost::PassBlockPassed(program, version, function, block);
}

void CSubStageHost::ExecuteSystemOrder(const CCommand& order) {
    if (!m_subStage.HandleSystemOrder(order)) CNestedHost::ExecuteSystemOrder(order);
}

int64_t CSubStageHost::GetElapsedOverride(CDecor* decor, uint32_t milliseconds) {
    const int64_t dictated = m_subStage.DictateElapsed(decor, milliseconds);
    // Any value from 0 up counts as dictated, so a SubStage can also hold a decor still with 0.
    if (dictated >= 0) return dictated;
    // The decors inside follow the tempo group's rate.
    const double rate = m_subStage.m_tempoGroup.GetRate();
    // At rate 1 the host above decides. Otherwise the scaled time is final and the host above is
    // not asked: 33 ms at rate 1.5 give 49.5, floored to 49.
    if (rate == 1.0) return CNestedHost::GetElapsedOverride(decor, milliseconds);
    return static_cast<int64_t>(std::floor(static_cast<double>(milliseconds) * rate));
}

void CSubStageHost::AddListener(CWindowListener* listener, int32_t priority) {
    // Listeners inside hang on the SubStage's dispatcher, not on the host above. They come and go
    // with its one registration there, and the control lock covers them together.
    m_subStage.m_dispatcher.AddListener(listener, priority);
}

void CSubStageHost::RemoveListener(CWindowListener* listener) { m_subStage.m_dispatcher.RemoveListener(listener); }

// ---- What an owning SubStage answers for the hosts inside ----------------------------

CSubStageOwner* CSubStageHost::Owner() const { return m_subStage.m_owner; }

bool CSubStageHost::AllowsBatch() {
    return Owner() ? Owner()->AllowsBatch() : CNestedHost::AllowsBatch();
}
// Each call picks its receiver anew, so the owner must not change between a begin and its end, or
// the two would go to different places. This holds for key waits and selections too.
void CSubStageHost::BeginPassBlock(const CPassBlockRecord& record) {
    if (Owner()) Owner()->BeginPassBlock(record);
    else CNestedHost::BeginPassBlock(record);
}
void CSubStageHost::EndPassBlock(const CPassBlockRecord& record) {
    if (Owner()) Owner()->EndPassBlock(record);
    else CNestedHost::EndPassBlock(record);
}
void CSubStageHost::GetTextRecordOptions(CTextRecordOptions& options) {
    if (Owner()) Owner()->GetTextRecordOptions(options);
    else CNestedHost::GetTextRecordOptions(options);
}
void CSubStageHost::OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                                 const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) {
    if (Owner()) Owner()->OnTextRecord(logIds, markup, voiceFiles, bracketed, flags);
    else CNestedHost::OnTextRecord(logIds, markup, voiceFiles, bracketed, flags);
}
void CSubStageHost::PlayTextVoices(const std::vector<std::string>& logIds,
                                   const std::vector<std::string>& voiceFiles) {
    if (Owner()) Owner()->PlayTextVoices(logIds, voiceFiles);
    else CNestedHost::PlayTextVoices(logIds, voiceFiles);
}
void CSubStageHost::OnTextBegin(CDecor* decor) {
    if (Owner()) Owner()->OnTextBegin(decor);
    else CNestedHost::OnTextBegin(decor);
}
void CSubStageHost::OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) {
    if (Owner()) Owner()->OnTextEnd(decor, tailX, tailY, glyphCount);
    else CNestedHost::OnTextEnd(decor, tailX, tailY, glyphCount);
}
void CSubStageHost::OnTextDecorDestroyed(CDecor* decor) {
    if (Owner()) Owner()->OnTextDecorDestroyed(decor);
    else CNestedHost::OnTextDecorDestroyed(decor);
}
void CSubStageHost::KeyWaitBegin() {
    if (Owner()) Owner()->KeyWaitBegin();
    else CNestedHost::KeyWaitBegin();
}
void CSubStageHost::KeyWaitEnd() {
    if (Owner()) Owner()->KeyWaitEnd();
    else CNestedHost::KeyWaitEnd();
}
bool CSubStageHost::IsKeyWaitClick(uint32_t message) {
    return Owner() ? Owner()->IsKeyWaitClick(message) : CNestedHost::IsKeyWaitClick(message);
}
bool CSubStageHost::IsKeyWaitKey(int32_t key) {
    return Owner() ? Owner()->IsKeyWaitKey(key) : CNestedHost::IsKeyWaitKey(key);
}
void CSubStageHost::SelectBegin(CWaitObject* wait) {
    if (Owner()) Owner()->SelectBegin(wait);
    else CNestedHost::SelectBegin(wait);
}
void CSubStageHost::SelectDecided(CWaitObject* wait, const std::string& name) {
    if (Owner()) Owner()->SelectDecided(wait, name);
    else CNestedHost::SelectDecided(wait, name);
}
void CSubStageHost::SelectEnded(CWaitObject* wait) {
    if (Owner()) Owner()->SelectEnded(wait);
    else CNestedHost::SelectEnded(wait);
}

namespace {
// Null covers three cases alike: no owner, an owner without modules, and modules that lack the
// name.
const CModuleMap* OwnModules(CSubStageOwner* owner, const std::string& name) {
    const CModuleMap* modules = owner ? owner->GetOwnModules() : nullptr;
    return modules && modules->Has(name) ? modules : nullptr;
}
} // namespace

// The owner's built-ins come first, then the SubStage's own (its scripts'
// built-ins), then the host's above.
const CModuleMap* CSubStageHost::FindOwnModules(const std::string& name, CDecor*& rootDecor) const {
    // The owner's match leaves rootDecor as the caller passed it; a match in the SubStage's own
    // modules sets it to the SubStage.
    if (const CModuleMap* owner = OwnModules(Owner(), name)) return owner;
    const CModuleMap* own = m_subStage.GetOwnModules();
    if (!own || !own->Has(name)) return nullptr;
    rootDecor = &m_subStage;
    return own;
}

bool CSubStageHost::HasBuiltin(const std::string& name) {
    // Just a place for the lookup to write to; the questions about existence, type and side
    // effects have no use for the decor.
    CDecor* root = nullptr;
    return FindOwnModules(name, root) != nullptr || CNestedHost::HasBuiltin(name);
}
void CSubStageHost::GetBuiltinType(CTypeInfo& result, const std::string& name,
                                   const std::vector<CTypeInfo>& argumentTypes) {
    CDecor* root = nullptr;
    // Type, side effects and the call itself go through the same lookup, so what is known about a
    // name belongs to the built-in that will run.
    if (const CModuleMap* own = FindOwnModules(name, root)) own->GetResultType(result, name, argumentTypes);
    else CNestedHost::GetBuiltinType(result, name, argumentTypes);
}
void CSubStageHost::IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) {
    CDecor* root = nullptr;
    if (const CModuleMap* own = FindOwnModules(name, root)) sideEffecting = own->IsSideEffecting(name);
    else CNestedHost::IsBuiltinSideEffecting(name, sideEffecting);
}
const CModuleMap* CSubStageHost::FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) {
    // A call site binds to one chain; with modules of their own the owner's
    // and the SubStage's names must win over the host's, and no map chains
    // to whichever host is above, so calls take the general way.
    if ((Owner() && Owner()->GetOwnModules()) || m_subStage.GetOwnModules()) return nullptr;
    return CNestedHost::FindBuiltinModules(callee, rootDecor);
}
void CSubStageHost::CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) {
    // rootDecor is passed by reference and may now be the SubStage. If nothing is found it is
    // unchanged, and the call goes on as it came.
    if (const CModuleMap* own = FindOwnModules(call.name, rootDecor)) {
        own->Call(result, *this, rootDecor, call);
        return;
    }
    CNestedHost::CallBuiltin(result, call, rootDecor);
}

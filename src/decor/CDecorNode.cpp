// The Node kind: time flow, action channels and the queries waits ask.
#include "decor/CDecorNode.h"

#include "core/CMatrix3.h"
#include "core/Rect.h"
#include "decor/PreparePass.h"
#include "script/runtime/CDecorAction.h"
#include "script/runtime/CCodeNode.h"

#include <algorithm>
#include <typeinfo>

CDecorNode::CDecorNode(int32_t x, int32_t y, int32_t depth) : CDecor(x, y, depth) {}

// Hands on only the CDecor part; members that CDecorNode itself declares take their initial
// values, not those of other.
CDecorNode::CDecorNode(const CDecorNode& other) : CDecor(other) {}

CDecorNode::~CDecorNode() { ReleaseNode(); }

void CDecorNode::Activate() { ActivateDecor(); }

void CDecorNode::Destroy() { DestroyDecor(); }

void CDecorNode::Release() { ReleaseNode(); }

// Shared by Release and the destructor. Each slot is ended through StopAction, so every action
// gets its End call while the node is still whole.
void CDecorNode::ReleaseNode() {
    for (ESlot slot : {ESlot::kPosition, ESlot::kZoom, ESlot::kOpacity, ESlot::kRotation, ESlot::kEnterExit,
                       ESlot::kTempo}) {
        StopAction(slot);
    }
    // Must follow the loop, because ending an action may park it in m_spare through Retire.
    m_spare.reset();
    m_active = false;
    m_paused = false;
    RemoveAllChildren();
    DeleteRemovedChildren();
}

CDecor* CDecorNode::Clone() const { return new CDecorNode(*this); }

void CDecorNode::BeginFrame() {
    if (m_restingTree) return;
    DeleteRemovedChildren();
    ForEachPassChild([](CDecor* child) { child->BeginFrame(); });
}

void CDecorNode::Update(uint32_t milliseconds) {
    // Nothing in a resting subtree runs on time; a resting root counts the
    // time it would have handed on.
    if (m_restingTree) {
        AddRestingRootTime(milliseconds);
        return;
    }
    // The tempo action runs on the incoming time, while the children and the other actions get
    // what LocalElapsed makes of it. It is stepped first, so LocalElapsed is asked after any
    // change the action made.
    StepTempo(milliseconds);
    const uint32_t local = LocalElapsed(milliseconds);
    UpdateChildren(local);
    StepActions(local);
}

void CDecorNode::StepTempo(uint32_t milliseconds) {
    std::unique_ptr<CDecorAction>& tempo = m_slots[static_cast<int>(ESlot::kTempo)];
    if (tempo) StepSlot(tempo, milliseconds);
}

void CDecorNode::UpdateChildren(uint32_t milliseconds) {
    // Counted before the children are visited, so a child that asks during its update finds this
    // step already included.
    m_passedTime += milliseconds;
    // Open while the children are visited, also when an update throws.
    struct COpen {
        // A reference to m_delivery itself, so the destructor can put the outer delivery back. The
        // records live on the stack and form a chain through outer, which keeps nested updates of
        // the same node apart.
        CDecor::CDelivery*& at;
        CDelivery delivery;
        COpen(CDecor::CDelivery*& slot, uint32_t milliseconds) : at(slot) {
            delivery.milliseconds = milliseconds;
            delivery.outer = at;
            at = &delivery;
        }
        ~COpen() { at = delivery.outer; }
        COpen(const COpen&) = delete;
        COpen& operator=(const COpen&) = delete;
    } open(m_delivery, milliseconds);
    ForEachPassChild([this, &open, milliseconds](CDecor* child) {
        // Refreshed for each child, so the open delivery carries the current walk value while that
        // child updates.
        open.delivery.walk = m_childWalks;
        child->Update(milliseconds);
    });
}

// Steps the action in a slot and ends it once it has stopped running. The slot must not be empty.
// Steps can nest: a command run by an action may start another one, which StartInSlot steps at
// once.
void CDecorNode::StepSlot(std::unique_ptr<CDecorAction>& slot, uint32_t milliseconds) {
    CDecorAction* action = slot.get();
    // Remembered so that a nested step restores the outer action instead of clearing m_stepping
    // too early.
    CDecorAction* outer = m_stepping;
    m_stepping = action;
    action->Step(*this, milliseconds);
    m_stepping = outer;
    // A command run by the step may have stopped or replaced the action; it
    // was then kept alive until here.
    const bool stillThere = slot.get() == action;
    // Only the outermost step may free retired actions, since an outer action may itself be among
    // them with its Step still on the call stack. From here on the action pointer may dangle, so
    // stillThere is worked out before and tested first below.
    if (!outer) m_retired.clear();
    if (stillThere && !action->IsRunning()) {
        // Taken out before End, as in EndSlot, so that End can fill the slot again.
        std::unique_ptr<CDecorAction> ended = std::move(slot);
        ended->End(*this);
        Retire(std::move(ended));
    }
}

// Takes over an action that has already ended. During a step it is kept in m_retired, as its own
// code may still be running; otherwise one reusable action is kept as the spare and any further
// one is destroyed on return.
void CDecorNode::Retire(std::unique_ptr<CDecorAction> action) {
    if (m_stepping) m_retired.push_back(std::move(action));
    else if (!m_spare && action->IsReusable()) m_spare = std::move(action);
}

bool CDecorNode::IsNodeAtRest() const {
    // A tempo other than 1 carries fractions of a millisecond from frame to
    // frame, and a decor that does not follow its parent's tempo asks for
    // it every step: both keep their time only by being stepped.
    if (m_tempo != 1.0 || !m_follow || m_stepping || !m_retired.empty()) return false;
    // A slot counts even when its action no longer runs, because it takes one more step to end and
    // remove it.
    return std::none_of(std::begin(m_slots), std::end(m_slots), [](const auto& action) { return action != nullptr; });
}

// Holds for the exact type only. A derived class may have more to step, as CDecorDrawable has its
// colour action, which IsNodeAtRest does not see.
bool CDecorNode::IsAtRest() const { return typeid(*this) == typeid(CDecorNode) && IsNodeAtRest(); }

bool CDecorNode::IsFramePassIdleWhileResting() const { return typeid(*this) == typeid(CDecorNode); }

bool CDecorNode::GetSelfHitBox(const CDrawState& state, CIntRect& box) const {
    (void)state;
    box = CIntRect();
    // The empty box is a valid answer only for a plain Node, whose HitTestSelf never hits; a
    // derived type gets false.
    return typeid(*this) == typeid(CDecorNode);
}

void CDecorNode::StepActions(uint32_t milliseconds) {
    // Tempo is left out because StepTempo has already stepped it with the unscaled time. Each slot
    // is read afresh in its turn, since an earlier step may have emptied or refilled it.
    for (ESlot slot : {ESlot::kPosition, ESlot::kZoom, ESlot::kOpacity, ESlot::kRotation, ESlot::kEnterExit}) {
        std::unique_ptr<CDecorAction>& action = m_slots[static_cast<int>(slot)];
        if (action) StepSlot(action, milliseconds);
    }
}

void CDecorNode::StopAction(ESlot slot) { EndSlot(m_slots[static_cast<int>(slot)]); }

void CDecorNode::EndSlot(std::unique_ptr<CDecorAction>& slot) {
    if (!slot) return;
    // Out of the slot before End runs, so an End that applies a new command
    // of the same kind finds the slot free.
    std::unique_ptr<CDecorAction> ended = std::move(slot);
    ended->End(*this);
    Retire(std::move(ended));
}

// Replaces whatever the slot holds with the action made from the command. If the command yields
// none, the old action has still been ended and the slot is not refilled.
void CDecorNode::StartInSlot(std::unique_ptr<CDecorAction>& slot, const CCodeNode& command) {
    WakeTree();
    // Comes before ReuseDecorAction, because outside a step the ended action may become the spare
    // that is offered there.
    EndSlot(slot);
    std::unique_ptr<CDecorAction> action = command.ReuseDecorAction(m_spare);
    if (!action) return;
    CDecorAction* begun = action.get();
    slot = std::move(action);
    begun->Begin(*this);
    // Begin may have stopped or replaced the action, so only the pointers are compared. The step
    // of 0 ms gives the action its first step within this call, and one that is already finished
    // is ended right away.
    if (slot.get() == begun) StepSlot(slot, 0);
}

// Only an execute command can return true; the others start an action, or do nothing for an
// unknown kind, and return false.
bool CDecorNode::ApplyCommand(const CCodeNode& command) {
    // A command may start an action or change the decor in any way.
    WakeTree();
    const int32_t kind = static_cast<int32_t>(command.Kind());
    ESlot slot;
    switch (kind) {
    case kCommandExecute: return command.ExecuteOnDecor(*this);
    case kCommandOpacity: slot = ESlot::kOpacity; break;
    case kCommandZoom: slot = ESlot::kZoom; break;
    case kCommandPosition: slot = ESlot::kPosition; break;
    case kCommandRotation: slot = ESlot::kRotation; break;
    case kCommandTempo: slot = ESlot::kTempo; break;
    case kCommandEnterExit: {
        WakeTree();
        std::unique_ptr<CDecorAction> action = command.MakeDecorAction();
        // Unlike the other kinds, the new action begins before the old one is ended, so a failed
        // Begin leaves the running enter or exit action untouched.
        if (!action || !action->Begin(*this)) return false;
        std::unique_ptr<CDecorAction>& enterExit = m_slots[static_cast<int>(ESlot::kEnterExit)];
        EndSlot(enterExit);
        CDecorAction* begun = action.get();
        enterExit = std::move(action);
        if (enterExit.get() == begun) StepSlot(enterExit, 0);
        return false;
    }
    default: return false;
    }
    StartInSlot(m_slots[static_cast<int>(slot)], command);
    return false;
}

namespace {
// The slot of a channel, or -1 for channel 1 (all) and unknown channels.
int SlotOfChannel(int32_t channel) {
    switch (channel) {
    case kChannelPosition: return static_cast<int>(CDecorNode::ESlot::kPosition);
    case kChannelZoom: return static_cast<int>(CDecorNode::ESlot::kZoom);
    case kChannelRotation: return static_cast<int>(CDecorNode::ESlot::kRotation);
    case kChannelOpacity: return static_cast<int>(CDecorNode::ESlot::kOpacity);
    case kChannelEnterExit: return static_cast<int>(CDecorNode::ESlot::kEnterExit);
    case kChannelTempo: return static_cast<int>(CDecorNode::ESlot::kTempo);
    default: return -1;
    }
}
} // namespace

bool CDecorNode::IsActing(int32_t channel) const {
    // Channel 1 covers every slot, tempo included; an unknown channel gives slot -1 and so false.
    if (channel == kChannelAny) {
        return std::any_of(std::begin(m_slots), std::end(m_slots), [](const auto& a) { return a && a->IsRunning(); });
    }
    const int slot = SlotOfChannel(channel);
    return slot >= 0 && m_slots[slot] && m_slots[slot]->IsRunning();
}

bool CDecorNode::IsActionStarted(int32_t channel) const {
    if (channel == kChannelAny) {
        return std::any_of(std::begin(m_slots), std::end(m_slots), [](const auto& a) { return a && a->IsStarted(); });
    }
    const int slot = SlotOfChannel(channel);
    return slot >= 0 && m_slots[slot] && m_slots[slot]->IsStarted();
}

uint32_t CDecorNode::GetRestActionTime(int32_t channel) const {
    if (channel == kChannelAny) {
        uint32_t rest = 0;
        for (const auto& action : m_slots) {
            // The longest rest, not the sum: slots with 200 and 500 left give 500.
            if (action) rest = std::max(rest, action->GetRestTime());
        }
        return rest;
    }
    const int slot = SlotOfChannel(channel);
    return slot >= 0 && m_slots[slot] ? m_slots[slot]->GetRestTime() : 0;
}

// ---- Subtree queries ---------------------------------------------------------

bool CDecor::IsActingTree(int32_t channel, bool respectSilent) const {
    // A silent decor hides its whole subtree, not just its own actions.
    if (respectSilent && m_silent) return false;
    for (const auto& entry : m_children) {
        if (entry.second->IsActingTree(channel, respectSilent)) return true;
    }
    // Asked on the decor's own type, so extra channels such as the colour action count too.
    return IsActing(channel);
}

bool CDecor::IsActionStartedTree(int32_t channel, bool respectSilent) const {
    if (respectSilent && m_silent) return false;
    for (const auto& entry : m_children) {
        if (entry.second->IsActionStartedTree(channel, respectSilent)) return true;
    }
    return IsActionStarted(channel);
}

uint32_t CDecor::GetRestActionTimeTree(int32_t channel) const {
    // Silence is always respected here, unlike in the two queries above. With 300 left on this
    // decor, 500 on one child and 900 on a silent child, the result is 500.
    if (m_silent) return 0;
    uint32_t rest = GetRestActionTime(channel);
    for (const auto& entry : m_children) rest = std::max(rest, entry.second->GetRestActionTimeTree(channel));
    return rest;
}

// ---- What a Node paints: nothing -------------------------------------------

void CDecorNode::GetSize(int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
}

void CDecorNode::GetLocalRect(CIntRect& rect) const {
    int32_t width = 0, height = 0;
    GetSize(width, height);
    rect = CIntRect{0, 0, width, height};
}

bool CDecorNode::IsDrawable(const CDrawState& state) const {
    (void)state;
    return false;
}

bool CDecorNode::IsOpaque(const CDrawState& state) const {
    (void)state;
    return false;
}

bool CDecorNode::HitTestSelf(double x, double y, const CDrawState& state, bool force) {
    (void)x, (void)y, (void)state, (void)force;
    return false;
}

void CDecorNode::DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) {
    (void)target, (void)state, (void)clip, (void)composition;
}

void CDecorNode::AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) { (void)state, (void)clip; }

// Widens m_drawnRect by the bounds of this decor's draw rectangle after its local transform. The
// state decides only whether the decor is drawable; it is not composed into the mapping.
void CDecorNode::UniteDrawRect(const CDrawState& state, bool withOrigin) {
    if (!IsDrawable(state)) return;
    CIntRect rect;
    GetDrawRect(rect);
    // Left out before mapping, so an empty rectangle cannot affect the union.
    if (rect.IsEmpty()) return;
    CDrawState local;
    if (withOrigin) GetLocalTransformWithOrigin(local);
    else GetLocalTransform(local);
    MapRectBounds(rect, local, local.translateOnly);
    m_drawnRect = UnionRect(m_drawnRect, rect);
}

void CDecorNode::PrepareDraw(const CDrawState& state) {
    // Declared first, so it lives until the method returns and spans the visits to the children.
    const CPreparePass pass;
    if (m_children.empty() || m_restingTree) return;
    CDrawState childState = state;
    CDrawState local;
    GetLocalTransform(local);
    // Composed once and shared by all children: the incoming state combined with this node's local
    // transform.
    childState.Compose(local);
    ForEachPassChild([&childState](CDecor* child) { child->PrepareDraw(childState); });
}

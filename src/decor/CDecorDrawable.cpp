/*
 * Adds one colour action to the slots of CDecorNode and lets three small setting objects write the
 * paint fields of their owner. Each setter returns early on an equal value, so m_dirty is raised
 * only by a real change. A colour command goes through the base's StartInSlot, and the step and
 * query methods then add m_colorAction to the base's answer, because the base looks only at
 * m_slots.
 */
#include "decor/CDecorDrawable.h"

#include "script/runtime/CDecorAction.h"
#include "script/runtime/CCodeNode.h"

#include <algorithm>

CDecorDrawable::CDecorDrawable(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth)
    : CDecorNode(x, y, depth), m_blendMode(blendMode), m_smooth(smooth) {}

CDecorDrawable::CDecorDrawable(const CDecorDrawable& other)
    : CDecorNode(other), m_blendMode(other.m_blendMode), m_smooth(other.m_smooth), m_tintColor(other.m_tintColor),
      m_tintMode(other.m_tintMode) {}

// Ends the colour action while the drawable's fields still exist; the base destructor would be too
// late, and its ReleaseNode does not reach this slot.
CDecorDrawable::~CDecorDrawable() { StopColorAction(); }

void CDecorDrawable::CBlend::Set(int32_t mode) {
    if (m_owner.m_blendMode == mode) return;
    m_owner.m_blendMode = mode;
    m_owner.m_dirty = true;
}

void CDecorDrawable::CSampling::Set(bool smooth) {
    if (m_owner.m_smooth == smooth) return;
    m_owner.m_smooth = smooth;
    m_owner.m_dirty = true;
}

void CDecorDrawable::CTint::Set(const uint32_t* color) {
    // Null counts as colour 0, so null on a tint that is already 0 changes nothing.
    const uint32_t value = color ? *color : 0;
    if (m_owner.m_tintColor == value) return;
    m_owner.m_tintColor = value;
    m_owner.m_dirty = true;
}

void CDecorDrawable::Release() {
    StopColorAction();
    CDecorNode::Release();
}

bool CDecorDrawable::ApplyCommand(const CCodeNode& command) {
    if (static_cast<int32_t>(command.Kind()) != kCommandColor) return CDecorNode::ApplyCommand(command);
    StartInSlot(m_colorAction, command);
    return false;
}

void CDecorDrawable::StepActions(uint32_t milliseconds) {
    // StepSlot dereferences the slot untested, so an empty one must be caught here.
    if (m_colorAction) StepSlot(m_colorAction, milliseconds);
    CDecorNode::StepActions(milliseconds);
}

bool CDecorDrawable::IsActing(int32_t channel) const {
    if (CDecorNode::IsActing(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && m_colorAction && m_colorAction->IsRunning();
}

bool CDecorDrawable::IsActionStarted(int32_t channel) const {
    if (CDecorNode::IsActionStarted(channel)) return true;
    return (channel == kChannelAny || channel == kChannelEnterExit) && m_colorAction && m_colorAction->IsStarted();
}

uint32_t CDecorDrawable::GetRestActionTime(int32_t channel) const {
    const uint32_t rest = CDecorNode::GetRestActionTime(channel);
    // The actions run side by side, so the longer rest wins: 300 in the base and 500 here give
    // 500.
    if ((channel == kChannelAny || channel == kChannelEnterExit) && m_colorAction)
        return std::max(rest, m_colorAction->GetRestTime());
    return rest;
}

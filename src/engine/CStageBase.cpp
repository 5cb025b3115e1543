/*
 * Gives stages a common life cycle: entering binds a stage to its manager and joins the listener
 * list, suspending or tearing down leaves the list, and resuming joins it again. Drawing gathers a
 * changed rectangle, which the end of the frame presents and clears. The empty stage builds on
 * this to paint once per refresh.
 */
#include "engine/CStageBase.h"

#include "engine/CEngineDisplay.h"
#include "engine/CStageManager.h"
#include "graphics/image/CImage.h"

#include <new>

CStageBase::~CStageBase() { Unsubscribe(); }

void CStageBase::Subscribe() {
    // The flag keeps a Resume that follows Enter from listing the stage twice.
    if (m_manager && !m_subscribed) {
        m_manager->AddListener(this, 0);
        m_subscribed = true;
    }
}

void CStageBase::Unsubscribe() {
    if (m_manager && m_subscribed) m_manager->RemoveListener(this);
    m_subscribed = false;
}

void CStageBase::Enter(CStageManager& manager) {
    // Must come first, since Subscribe does nothing while m_manager is null.
    m_manager = &manager;
    SetStageSwitched();
    Subscribe();
    Refresh();
}

void CStageBase::Teardown() { Unsubscribe(); }
void CStageBase::Suspend() { Unsubscribe(); }

void CStageBase::Resume() { Subscribe(); }

bool CStageBase::AcceptReturn(CStageBase*, const std::string&) { return true; }
void CStageBase::BeforeReturn(CStageBase*, const std::string&) {}
void CStageBase::OnCalleeReturned(CStageBase*, const std::string&) {}

void CStageBase::Draw(CImage&, const CDrawState&, const CIntRect&) {}

void CStageBase::EndFrame(CEngineDisplay& display) {
    if (m_dirty.IsEmpty()) return;
    display.Present(&m_dirty);
    m_dirty = CIntRect();
}

int32_t CStageBase::ReturnToCaller(const std::string& result) { return m_manager ? m_manager->PopStage(result) : -1; }

int32_t CStageBase::OnMessage(CPlatformWindow*, UINT, WPARAM, LPARAM) { return 0; }

CStageBase* CEmptyStage::Clone() const { return new (std::nothrow) CEmptyStage(); }

void CEmptyStage::Draw(CImage& target, const CDrawState&, const CIntRect& clip) {
    // A target without pixels leaves m_painted false, so a later pass tries again.
    if (m_painted || !target.HasPixels()) return;
    target.FillRect(clip.left, clip.top, clip.right, clip.bottom, kBackground);
    MarkDirty(clip);
    m_painted = true;
}

/*
 * A stage listens to its manager from entering or resuming until it is suspended, torn down or
 * destroyed, and presents the area marked dirty at the end of a frame. The base hooks accept a
 * return and draw nothing, so a derived stage overrides what it needs.
 */
#include "app/CStage.h"

#include "app/CEngineDisplay.h"
#include "app/CStageManager.h"
#include "graphics/image/CImage.h"

CStage::~CStage() { Unsubscribe(); }

void CStage::Subscribe() {
    // The flag keeps a second call, such as Resume after Enter, from adding the listener twice.
    if (m_manager && !m_subscribed) {
        m_manager->AddListener(this, 0);
        m_subscribed = true;
    }
}

void CStage::Unsubscribe() {
    if (m_manager && m_subscribed) m_manager->RemoveListener(this);
    m_subscribed = false;
}

void CStage::Enter(CStageManager& manager) {
    m_manager = &manager;
    SetStageSwitched();
    Subscribe();
    Refresh();
}

void CStage::Teardown() { Unsubscribe(); }
void CStage::Suspend() { Unsubscribe(); }

void CStage::Resume() { Subscribe(); }

bool CStage::AcceptReturn(CStage*, int32_t) { return true; }
void CStage::BeforeReturn(CStage*, int32_t) {}
void CStage::OnCalleeReturned(CStage*, int32_t) {}

void CStage::Draw(CImage&, const CDrawState&, const CIntRect&) {}

void CStage::EndFrame(CEngineDisplay& display) {
    if (m_dirty.IsEmpty()) return;
    display.Present(&m_dirty);
    m_dirty = CIntRect();
}

int32_t CStage::ReturnToCaller(int32_t result) { return m_manager ? m_manager->PopStage(result) : -1; }

int32_t CStage::OnMessage(CPlatformWindow*, UINT, WPARAM, LPARAM) { return 0; }

void CEmptyStage::Draw(CImage& target, const CDrawState&, const CIntRect& clip) {
    // A target without pixels leaves the flag unset, so a later frame tries again.
    if (m_painted || !target.HasPixels()) return;
    target.FillRect(clip.left, clip.top, clip.right, clip.bottom, kBackground);
    MarkDirty(clip);
    m_painted = true;
}

/*
 * Runs the clock and progress of a transition on behalf of its subclasses. Begin ties a copy to
 * its decor and Step moves the clock on, turning elapsed time into eased progress and redrawing
 * the decor when that value changes. End unties the decor and reports to its host.
 */
#include "stage/transitions/CTransitionCommand.h"

#include "core/Rect.h"
#include "decor/CDecor.h"
#include "decor/DecorTypes.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CScriptHost.h"

#include <algorithm>

CTransitionCommand::CTransitionCommand(uint32_t time, EasingFunction easing, double begin, double end)
    : m_tween(1, time, easing), m_begin(begin), m_end(end), m_progress(begin) {}

// A copy starts over: its own clock, no decor.
CTransitionCommand::CTransitionCommand(const CTransitionCommand& other)
    : CCodeNode(other), CDecorTransition(other), m_tween(1, other.m_tween.total, other.m_tween.easing),
      m_begin(other.m_begin), m_end(other.m_end), m_progress(other.m_begin) {}

std::unique_ptr<CDecorTransition> CTransitionCommand::MakeDecorTransition() const { return CreateAction(); }

void CTransitionCommand::Begin(CDecor& decor) {
    m_progress = m_begin;
    m_decor = &decor;
    OnBegin();
    decor.SetDirty();
}

// OnEnd runs while m_decor is still set, so a subclass can still reach its decor there; the host
// hears of the end last, once the tie is gone.
void CTransitionCommand::End(CDecor& decor) {
    OnEnd();
    m_decor = nullptr;
    if (CScriptHost* host = decor.GetHost()) host->OnActionEnded(&decor, kChannel);
}

void CTransitionCommand::AdvanceClock(uint32_t milliseconds) {
    // Summed in 64 bits so that a huge step cannot wrap: at 900 of 1000, a step of 200 stops at
    // 1000.
    const uint64_t sum = static_cast<uint64_t>(m_tween.current) + milliseconds;
    m_tween.current = static_cast<uint32_t>(std::min<uint64_t>(sum, m_tween.total));
}

void CTransitionCommand::Step(uint32_t milliseconds) {
    AdvanceClock(milliseconds);
    const double p = GetProgress();
    if (p != m_progress) {
        m_progress = p;
        MarkDirty();
    }
}

double CTransitionCommand::GetProgress() const {
    if (m_tween.total == 0 || m_tween.current >= m_tween.total) return m_end;
    return m_tween.Interpolate(m_begin, m_end);
}

// Once the time is over GetProgress gives m_end, so just a transition that ends at 0 finishes; one
// ending at 1 stays in place.
bool CTransitionCommand::IsFinished() const { return !IsRunning() && GetProgress() == 0.0; }

bool CTransitionCommand::Covers(const CImage& picture, const CIntRect* sourceRect, const CDrawState& state) const {
    (void)picture, (void)sourceRect, (void)state;
    return true;
}

void CTransitionCommand::GetDrawRect(CIntRect& rect, int32_t width, int32_t height) const {
    rect = CIntRect{0, 0, width, height};
}

void CTransitionCommand::GetPictureDrawRect(CIntRect& rect, const CImage& picture, const CIntRect* sourceRect) const {
    (void)sourceRect;
    if (!picture.HasPixels()) {
        rect = CIntRect{0, 0, 0, 0};
        return;
    }
    // A virtual call, so a subclass that overrides GetDrawRect alone changes this area too.
    GetDrawRect(rect, picture.GetWidth(), picture.GetHeight());
}

uint32_t CTransitionCommand::GetRestTime() const {
    return m_tween.current >= m_tween.total ? 0 : m_tween.total - m_tween.current;
}

void CTransitionCommand::MarkDirty() const {
    if (m_decor) m_decor->SetDirty();
}

bool IsPictureSourceKind(int32_t classId) {
    return classId == kClassImage || classId == kClassMovie || classId == kClassBuffer || classId == kClassMask ||
           classId == kClassSnapshot;
}

/*
 * Ties a script control to the window messages of its host. Activation runs the base control's
 * activation and then adds the object as a listener; pausing, releasing or destroying takes it off
 * again, and resuming adds it back if the control is active. OnMessage turns the messages it knows
 * into script events and returns 0 in every case.
 */
#include "widget/CDecorObject.h"

#include "core/EngineMessages.h"
#include "core/KeyNames.h"

#include <typeinfo>

CDecorObject::CDecorObject(int32_t x, int32_t y, int32_t depth, const CPath& scriptPath,
                           const CCommand& classCommand)
    : CControl(x, y, depth, scriptPath, classCommand) {}

// The registration is not copied: m_listeningAt stays null in the copy until it adds itself.
CDecorObject::CDecorObject(const CDecorObject& other)
    : CControl(other), CWindowListener(), m_priority(other.m_priority), m_keyHandler(other.m_keyHandler) {}

CDecorObject::~CDecorObject() { RemoveSelfAsListener(); }

CDecor* CDecorObject::Clone() const { return new CDecorObject(*this); }

// Removing first keeps one registration at most, even when the host has changed since.
void CDecorObject::AddSelfAsListener() {
    RemoveSelfAsListener();
    m_listeningAt = GetHost();
    if (m_listeningAt) m_listeningAt->AddListener(this, m_priority);
}

void CDecorObject::RemoveSelfAsListener() {
    if (!m_listeningAt) return;
    m_listeningAt->RemoveListener(this);
    m_listeningAt = nullptr;
}

void CDecorObject::Activate() { ActivateObject(); }

// The exact type test leaves derived classes out, since they may have work of their own between
// events.
bool CDecorObject::IsAtRest() const { return typeid(*this) == typeid(CDecorObject) && IsControlAtRest(); }

void CDecorObject::ActivateObject() {
    // Cleared first, so no key event is raised while activation is still running.
    m_keyHandler = false;
    ActivateControl();
    AddSelfAsListener();
    m_keyHandler = RaisesKeyDown() && HasEvent("OnControl_KeyDown");
}

void CDecorObject::Destroy() {
    RemoveSelfAsListener();
    CControl::Destroy();
}

void CDecorObject::Release() {
    if (!IsActive()) return;
    RemoveSelfAsListener();
    ReleaseControl();
}

void CDecorObject::Pause() {
    RemoveSelfAsListener();
    CControl::Pause();
}

void CDecorObject::Resume() {
    CDecor::Resume();
    if (IsActive()) AddSelfAsListener();
}

int32_t CDecorObject::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window, (void)lParam;
    // Mouse buttons go by the key table's names of their virtual keys.
    int32_t key = 0;
    switch (message) {
    case WM_LBUTTONDOWN: key = 1; break;
    case WM_RBUTTONDOWN: key = 2; break;
    case WM_MBUTTONDOWN: key = 4; break;
    case WM_KEY_PRESSED: key = static_cast<int32_t>(wParam); break;
    case WM_CONFIG_CHANGED: RaiseEvent(CCommand("OnConfig_Changed")); return 0;
    default: return 0;
    }
    // Settings changes have returned above, so this flag gates key and button events only.
    if (!m_keyHandler) return 0;
    CCommand event("OnControl_KeyDown");
    event.AddStringParam("key", KeyCodeToName(key));
    RaiseEvent(event);
    return 0;
}

#include "decor/focus/CFocusManager.h"

#include "core/CSystemConfig.h"
#include "core/KeyState.h"
#include "core/MainWindowLink.h"
#include "core/Timing.h"
#include "core/EngineMessages.h"
#include "decor/CDecor.h"
#include "decor/focus/CControlGroups.h"
#include "decor/focus/FocusInterfaces.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyShift = 16;
constexpr int32_t kKeyControl = 17;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDown = 40;

// Scores and distances saturate here, so "nothing found yet" compares above
// every real candidate.
constexpr double kFar = 10000000000.0;
constexpr double kEdgeCap = 1000000.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

bool HasArea(const CRealRect& box) { return box.top < box.bottom && box.left < box.right; }

CRealPoint CentreOf(const CRealRect& box, const CRealPoint& point) {
    if (!HasArea(box)) return point;
    return {box.left + (box.right - box.left) * 0.5, box.top + (box.bottom - box.top) * 0.5};
}

double PointDistance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// Horizontal segments [x1, x2] at y and [u1, u2] at v: the gap between
// their heights where their x-ranges overlap, else the nearest end points.
double SegmentDistance(double x1, double x2, double y, double u1, double u2, double v) {
    if (u1 < x2 && x1 < u2) return std::fabs(y - v);
    const double d = std::min({PointDistance(x1, y, u1, v), PointDistance(x1, y, u2, v),
                               PointDistance(x2, y, u1, v), PointDistance(x2, y, u2, v)});
    return std::min(d, kEdgeCap);
}

bool IsHorizontal(double angle) { return angle == 0.0 || angle == 180.0; }

bool IsAutoPauseOn() { return GetSystemConfig().settings.IsAutoPause; }

bool SamePoint(const CIntPoint& a, const CIntPoint& b) { return a.x == b.x && a.y == b.y; }

CIntPoint CursorNow() {
    const CMainWindowLink* link = GetMainWindowLink();
    return link ? link->GetCursorPos() : CIntPoint{};
}
} // namespace

double BoxEdgeDistance(const CRealRect& a, const CRealRect& b) {
    double d = kEdgeCap;
    d = std::min(d, SegmentDistance(a.left, a.right, a.top, b.left, b.right, b.bottom));
    d = std::min(d, SegmentDistance(b.left, b.right, b.top, a.left, a.right, a.bottom));
    // Vertical edges: the same with x and y exchanged.
    d = std::min(d, SegmentDistance(a.top, a.bottom, a.left, b.top, b.bottom, b.right));
    d = std::min(d, SegmentDistance(b.top, b.bottom, b.left, a.top, a.bottom, a.right));
    return d;
}

bool BoxesOverlap(const CRealRect& a, const CRealRect& b) {
    return b.left < a.right && b.top < a.bottom && b.right > a.left && b.bottom > a.top;
}

CFocusManager::CFocusManager() {
    const CMainWindowLink* link = GetMainWindowLink();
    m_windowActive = link && link->IsActive();
}

int32_t CFocusManager::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window, (void)lParam;
    switch (message) {
    case WM_ACTIVATE:
        // A minimised activation carries a non-zero high word: not active.
        m_windowActive = wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE;
        if ((wParam >> 16) != 0) m_windowMinimized = true;
        KeepKeyFocusAcrossPlacement();
        return 0;
    case WM_SIZE:
        m_windowMinimized = wParam == SIZE_MINIMIZED;
        KeepKeyFocusAcrossPlacement();
        return 0;
    case WM_MOVE:
        // Restored from the task bar or switched to or from full screen:
        // the window moved under a cursor that did not.
        KeepKeyFocusAcrossPlacement();
        return 0;
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: {
        const bool outer = m_keyRepeat;
        m_keyRepeat = message == WM_KEY_REPEATED;
        const int32_t handled = DispatchFocusKey(static_cast<int32_t>(wParam));
        m_keyRepeat = outer;
        return handled;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        m_clickRun = m_clickReading = false;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        // The mouse ends a read-through (as it moving does): the reading key
        // presses what it lights again.
        m_readingKey = 0;
        return 0;
    case WM_KEY_RELEASED:
        if (m_focused && !m_focused->IsInputClosed() && InScope(m_focused) && (m_windowActive || !IsAutoPauseOn())) {
            return m_focused->OnKeyUp(*this, static_cast<int32_t>(wParam)) ? 1 : 0;
        }
        return 0;
    default: return 0;
    }
}

int32_t CFocusManager::DispatchFocusKey(int32_t key) {
    if (!m_windowActive && IsAutoPauseOn()) return 0;
    if (m_readingKey != 0 && !SamePoint(CursorNow(), m_readingCursor)) m_readingKey = 0;
    const uint32_t now = GetTimeMs();
    if (m_readingKey == kKeyReturn && now - m_readingAt >= kEnterReadingPauseMs) m_readingKey = 0;
    if (key == m_readingKey && m_focused) {
        m_readingAt = now;
        // The reader's presses came after the page they turned: the light
        // that came up under them shows where the keys go but is not pressed
        // by them (one Space or Enter too many after a report started a
        // mission; the Enters that skipped the title's opening loaded the
        // newest save).
        return 1;
    }
    if (key != m_readingKey && key != kKeyShift && key != kKeyControl) m_readingKey = 0;
    if (key != kKeyShift && key != kKeyControl) m_clickRun = m_clickReading = false;
    if (!m_focused && RestorePlace(key)) return 1;
    const CFocusTarget* before = m_focused;
    int32_t handled = 0;
    // A closed control is passed over: the keys move the focus as if it
    // had not handled them, so the player is never stuck on it.
    if (m_focused && !m_focused->IsInputClosed() && InScope(m_focused) && m_focused->OnKeyDown(*this, key)) {
        handled = 1;
    } else {
        switch (key) {
        case kKeyTab: handled = (IsKeyDownAtMessageWhileActive(kKeyShift) ? FocusPrevious() : FocusNext()) ? 1 : 0; break;
        case kKeyShift: handled = m_focused ? 1 : 0; break;
        case kKeyLeft: handled = MoveFocusInDirection(180) ? 1 : 0; break;
        case kKeyUp: handled = MoveFocusInDirection(90) ? 1 : 0; break;
        case kKeyRight: handled = MoveFocusInDirection(0) ? 1 : 0; break;
        case kKeyDown: handled = MoveFocusInDirection(270) ? 1 : 0; break;
        default: break;
        }
    }
    if (m_focused && m_focused != before) {
        HoldKeyFocus();
        m_placedByScript = false;
    }
    // A Space or an Enter that no control took turned a page, closed a
    // report or went through a wait: the player is reading with it.
    if ((key == kKeySpace || key == kKeyReturn) && !handled && !m_focused) {
        if (m_readingKey == 0) {
            m_readingKey = key;
            m_readingCursor = CursorNow();
        }
        if (key == m_readingKey) m_readingAt = now;
    }
    return handled;
}

void CFocusManager::BeginClick(CIntPoint at) {
    m_readingKey = 0;
    m_clickOpen = true;
    m_clickTaken = false;
    if (m_clickRun) {
        const bool still = std::abs(static_cast<int64_t>(at.x) - m_clickPoint.x) <= kClickReadingSlop &&
                           std::abs(static_cast<int64_t>(at.y) - m_clickPoint.y) <= kClickReadingSlop;
        if (!still || GetTimeMs() - m_clickAt >= kClickReadingPauseMs) m_clickRun = m_clickReading = false;
    }
    if (m_clickRun) return;
    // A new run of clicks at one place: what stands now is what the player
    // saw when it began. A control behind a layer that holds the keys (the
    // map's buttons under a story page or a report) is not one they could
    // have clicked.
    m_clickRun = true;
    m_clickPoint = at;
    m_clickStanding.clear();
    for (const CFocusTarget* target : m_tabList) {
        if (!target->IsStanding() || !InScope(target)) continue;
        m_clickStanding.push_back({target->GetFullName(), target->GetFocusRect(), target->GetControlKind()});
    }
}

bool CFocusManager::TakeClick(const CFocusTarget* control) {
    if (!m_clickOpen) return true;
    if (m_clickReading && !(control && StoodAtClickThrough(*control))) return false;
    m_clickTaken = true;
    return true;
}

bool CFocusManager::StoodAtClickThrough(const CFocusTarget& control) const {
    const std::string name = control.GetFullName();
    const CRealRect box = control.GetFocusRect();
    const int32_t kind = control.GetControlKind();
    const auto near = [](double a, double b) { return std::abs(a - b) <= kClickReadingSlop; };
    return std::any_of(m_clickStanding.begin(), m_clickStanding.end(), [&](const CStandingControl& stood) {
        if (stood.name == name) return true;
        return stood.kind == kind && near(stood.box.left, box.left) && near(stood.box.top, box.top) &&
               near(stood.box.right, box.right) && near(stood.box.bottom, box.bottom);
    });
}

void CFocusManager::EndClick() {
    if (!m_clickOpen) return;
    m_clickOpen = false;
    // Reached no control, or refused by one: the reader goes on; taken, the
    // next click of the run is pressed as ever. Either renews the pause.
    m_clickReading = !m_clickTaken;
    m_clickAt = GetTimeMs();
}

void CFocusManager::HoldKeyFocus() {
    const CMainWindowLink* link = GetMainWindowLink();
    m_keyFocusHeld = true;
    m_keyFocusCursor = link ? link->GetCursorPos() : CIntPoint{};
}

void CFocusManager::KeepKeyFocusAcrossPlacement() {
    if (!m_keyFocusHeld) return;
    const CMainWindowLink* link = GetMainWindowLink();
    m_keyFocusCursor = link ? link->GetCursorPos() : CIntPoint{};
}

bool CFocusManager::IsKeyFocusHeld() {
    if (!m_keyFocusHeld) return false;
    // Where the cursor seems to be while the window is minimised says
    // nothing of the player's mouse.
    if (m_windowMinimized) return true;
    const CMainWindowLink* link = GetMainWindowLink();
    const CIntPoint cursor = link ? link->GetCursorPos() : CIntPoint{};
    if (cursor.x != m_keyFocusCursor.x || cursor.y != m_keyFocusCursor.y) {
        m_keyFocusHeld = false;
        m_lost.clear();
        m_return.clear();
        m_covered.clear();
    }
    return m_keyFocusHeld;
}

void CFocusManager::InsertByTabOrder(CFocusTarget* target) {
    if (!target) return;
    const int32_t order = target->GetTabOrder();
    auto it = std::find_if(m_tabList.begin(), m_tabList.end(),
                           [order](const CFocusTarget* entry) { return entry->GetTabOrder() > order; });
    m_tabList.insert(it, target);
}

void CFocusManager::RemoveTarget(CFocusTarget* target) {
    std::erase(m_tabList, target);
    if (m_focused != target) return;
    m_focused = nullptr;
    // Only a light the keys put there is looked for again: one the mouse
    // lit follows the mouse.
    if (m_keyFocusHeld) m_lost = target->GetFullName();
}

namespace {
bool IsAtOrBelow(const std::string& name, const std::string& decor) {
    return !decor.empty() && name.compare(0, decor.size(), decor) == 0 &&
           (name.size() == decor.size() || name[decor.size()] == '/');
}

bool IsAtOrBelowAny(const std::string& name, const std::vector<std::string>& decors) {
    return std::any_of(decors.begin(), decors.end(), [&](const std::string& decor) { return IsAtOrBelow(name, decor); });
}

std::vector<std::string> NamesOf(const std::string& list) {
    std::vector<std::string> names = SplitNameList(list);
    std::erase(names, std::string());
    return names;
}
} // namespace

bool CFocusManager::InScope(const CFocusTarget* target) const {
    if (m_scopeNames.empty() && m_fenceNames.empty()) return true;
    const std::string name = target->GetFullName();
    if (!m_scopeNames.empty() && !IsAtOrBelowAny(name, m_scopeNames)) return false;
    return !IsAtOrBelowAny(name, m_fenceNames);
}

bool CFocusManager::IsReachable(const CFocusTarget* target) const { return target->CanTakeFocus() && InScope(target); }

void CFocusManager::SetKeyScope(const std::string& scope) {
    m_scope = scope;
    m_scopeNames = NamesOf(scope);
    DropHolderOutOfScope();
}

void CFocusManager::SetKeyFence(const std::string& fence) {
    m_fence = fence;
    m_fenceNames = NamesOf(fence);
    DropHolderOutOfScope();
}

void CFocusManager::DropHolderOutOfScope() {
    if (!m_focused || InScope(m_focused)) return;
    if (m_keyFocusHeld && !m_placedByScript) m_return = m_focused->GetFullName();
    const std::string covered = m_keyFocusHeld ? m_focused->GetFullName() : std::string();
    MoveFocusTo(nullptr);
    m_covered = covered;
}

bool CFocusManager::UncoverHolder() {
    const std::string covered = std::move(m_covered);
    m_covered.clear();
    if (m_focused || covered.empty()) return false;
    CFocusTarget* found = FindByName(covered);
    if (!found) return false;
    MoveFocusTo(found);
    HoldKeyFocus();
    return true;
}

const CFocusTarget* CFocusManager::NoteReturnPlace() {
    if (m_focused && m_keyFocusHeld && !m_placedByScript) m_return = m_focused->GetFullName();
    return m_focused;
}

CFocusTarget* CFocusManager::FindByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (CFocusTarget* entry : m_tabList) {
        if (IsReachable(entry) && entry->GetFullName() == name) return entry;
    }
    return nullptr;
}

bool CFocusManager::RestorePlace(int32_t key) {
    // Only the keys that light a control anyway when nothing is lit:
    // Enter and Space go on to whoever waits for them (a story page).
    const bool moves = key == kKeyTab || (key >= kKeyLeft && key <= kKeyDown);
    if (!moves || (m_lost.empty() && m_return.empty())) return false;
    CFocusTarget* found = FindByName(m_lost);
    if (!found) found = FindByName(m_return);
    // A place out of reach for now (under a story page) is kept.
    if (!found) return false;
    m_lost.clear();
    m_return.clear();
    MoveFocusTo(found);
    HoldKeyFocus();
    return true;
}

bool CFocusManager::OfferLostFocus(CFocusTarget* target) {
    if (m_lost.empty() || !target) return false;
    if (m_focused) {
        m_lost.clear();
        return false;
    }
    if (!IsReachable(target) || IndexOf(target) < 0 || target->GetFullName() != m_lost) return false;
    m_lost.clear();
    MoveFocusTo(target);
    return true;
}

int32_t CFocusManager::IndexOf(const CFocusTarget* target) const {
    auto it = std::find(m_tabList.begin(), m_tabList.end(), target);
    return it == m_tabList.end() ? -1 : static_cast<int32_t>(it - m_tabList.begin());
}

void CFocusManager::MoveFocusTo(CFocusTarget* target) {
    if (target) m_lost.clear();
    // The stage itself lit anew: the place a layer covered is old news.
    if (target && m_scopeNames.empty()) m_covered.clear();
    if (m_focused) m_focused->TakeFocus();
    m_focused = target;
    if (target) target->GiveFocus();
}

bool CFocusManager::SetFocusedControl(CFocusTarget* target) {
    if (target && target == m_focused) return true;
    if (target) m_lost.clear();
    if (target && target->CanTakeFocus() && IndexOf(target) >= 0) {
        if (m_focused) m_focused->TakeFocus();
        m_focused = target;
        return true;
    }
    if (m_focused) m_focused->TakeFocus();
    m_focused = nullptr;
    return false;
}

bool CFocusManager::FocusControl(CFocusTarget* target) {
    if (target && target == m_focused) return true;
    if (target && target->CanTakeFocus() && IndexOf(target) >= 0) {
        MoveFocusTo(target);
        HoldKeyFocus();
        return true;
    }
    MoveFocusTo(nullptr);
    return false;
}

bool CFocusManager::FocusNext() {
    const int32_t count = static_cast<int32_t>(m_tabList.size());
    if (count == 0) return false;
    CFocusTarget* found = nullptr;
    const int32_t at = m_focused ? IndexOf(m_focused) : -1;
    if (at < 0) {
        for (CFocusTarget* entry : m_tabList) {
            if (entry != m_focused && IsReachable(entry)) {
                found = entry;
                break;
            }
        }
    } else {
        // After the holder to the end, then from the front up to it.
        for (int32_t step = 1; step < count && !found; ++step) {
            CFocusTarget* entry = m_tabList[static_cast<size_t>((at + step) % count)];
            if (entry != m_focused && IsReachable(entry)) found = entry;
        }
    }
    if (found) MoveFocusTo(found);
    return m_focused != nullptr;
}

bool CFocusManager::FocusPrevious() {
    const int32_t count = static_cast<int32_t>(m_tabList.size());
    if (count == 0) return false;
    CFocusTarget* found = nullptr;
    const int32_t at = m_focused ? IndexOf(m_focused) : -1;
    if (at < 0) {
        for (auto it = m_tabList.rbegin(); it != m_tabList.rend(); ++it) {
            if (*it != m_focused && IsReachable(*it)) {
                found = *it;
                break;
            }
        }
    } else {
        for (int32_t step = 1; step < count && !found; ++step) {
            CFocusTarget* entry = m_tabList[static_cast<size_t>((at - step + count) % count)];
            if (entry != m_focused && IsReachable(entry)) found = entry;
        }
    }
    if (found) MoveFocusTo(found);
    return m_focused != nullptr;
}

bool CFocusManager::MoveFocusInDirection(double angle) {
    if (!m_focused || !InScope(m_focused)) return FocusNext();
    CFocusTarget* found = FindFocusNeighbour(angle);
    if (found && found != m_focused) MoveFocusTo(found);
    return m_focused != nullptr;
}

CFocusTarget* CFocusManager::FindFocusNeighbour(double angle) const {
    if (m_tabList.empty() || !m_focused || IndexOf(m_focused) < 0) return nullptr;
    const CRealRect box0 = m_focused->GetFocusRect();
    const CRealPoint point0 = m_focused->GetFocusPoint();
    const CRealPoint centre0 = CentreOf(box0, point0);
    const bool horizontal = IsHorizontal(angle);
    double bestScore = kFar;
    double bestDistance = kFar;
    double edge = (angle == 180.0 || angle == 270.0) ? -kFar : kFar;
    CFocusTarget* result = nullptr;
    for (CFocusTarget* entry : m_tabList) {
        if (entry == m_focused || !IsReachable(entry)) continue;
        const CRealRect box = entry->GetFocusRect();
        const CRealPoint point = entry->GetFocusPoint();
        const CRealPoint centre = CentreOf(box, point);
        // A control on the holder's own line is never a neighbour across it.
        if (horizontal ? point.x == point0.x : point.y == point0.y) continue;
        double a = std::fabs(angle - std::atan2(-(centre.y - centre0.y), centre.x - centre0.x) * kDegreesPerRadian);
        a = std::fmod(a, 360.0);
        if (a < 0) a += 360.0;
        if (a > 180.0) a = 360.0 - a;
        if (a >= 90.0) continue;
        double score = 0, distance = 0;
        if (HasArea(box0) && HasArea(box)) {
            const double d = BoxEdgeDistance(box0, box);
            const double sign = BoxesOverlap(box0, box) ? -1.0 : 1.0;
            score = (a * 0.5) * (a * 0.5) + sign * (d * 0.5) * (d * 0.5);
            distance = d;
        } else {
            const double d = std::hypot(centre.x - centre0.x, centre.y - centre0.y);
            score = (d * 0.5) * (d * 0.5) + (a * 0.5) * (a * 0.5);
            distance = d;
        }
        score = std::min(score, kFar);
        distance = std::min(distance, kFar);
        bool better = score < bestScore;
        if (!better && score == bestScore) {
            if (distance < bestDistance) {
                better = true;
            } else if (distance == bestDistance) {
                // Ties go to the lower (right), upper (left), further right
                // (up) or further left (down) candidate.
                if (angle == 0.0) better = centre.y > edge;
                else if (angle == 180.0) better = centre.y < edge;
                else if (angle == 90.0) better = centre.x > edge;
                else if (angle == 270.0) better = centre.x < edge;
            }
        }
        if (!better) continue;
        bestScore = score;
        bestDistance = distance;
        result = entry;
        edge = horizontal ? centre.y : centre.x;
    }
    return result;
}

void CFocusManager::MoveFocusByKey(const std::string& targets, CDecor* base, double angle) {
    const CFocusTarget* before = m_focused;
    MoveFocusByList(targets, base, angle);
    if (m_focused && m_focused != before) HoldKeyFocus();
}

void CFocusManager::TakeFocusAway() {
    if (m_focused && IsKeyFocusHeld()) {
        m_return = m_focused->GetFullName();
        m_lost.clear();
    }
    MoveFocusTo(nullptr);
}

void CFocusManager::MoveFocusByList(const std::string& targets, CDecor* base, double angle) {
    if (targets.empty()) {
        MoveFocusTo(nullptr);
        return;
    }
    for (const std::string& entry : SplitNameList(targets)) {
        if (entry.empty()) {
            MoveFocusTo(nullptr);
            return;
        }
        if (entry == ".") return;
        if (entry == "*") {
            if (CFocusTarget* found = FindFocusNeighbour(angle)) {
                MoveFocusTo(found);
                return;
            }
            continue;
        }
        if (entry == ">>") {
            FocusNext();
            return;
        }
        if (entry == "<<") {
            FocusPrevious();
            return;
        }
        std::string fullName = entry;
        if (base) {
            CDecor* decor = base->FindByPath(entry);
            if (!decor) continue;
            fullName = decor->GetFullName();
        }
        auto it = std::find_if(m_tabList.begin(), m_tabList.end(),
                               [&](const CFocusTarget* target) { return target->GetFullName() == fullName; });
        if (it == m_tabList.end() || !(*it)->CanTakeFocus()) continue;
        MoveFocusTo(*it);
        return;
    }
}

void CFocusManager::RememberFocus() {
    if (!m_focused) return;
    m_remembered = m_focused->GetFullName();
    m_focused = nullptr;
}

void CFocusManager::RestoreFocus() {
    if (!m_remembered.empty() && !m_focused) {
        auto it = std::find_if(m_tabList.begin(), m_tabList.end(),
                               [&](const CFocusTarget* target) { return target->GetFullName() == m_remembered; });
        if (it != m_tabList.end() && (*it)->CanTakeFocus()) m_focused = *it;
    }
    m_remembered.clear();
}

void CFocusManager::Clear() {
    m_focused = nullptr;
    m_scope.clear();
    m_fence.clear();
    m_scopeNames.clear();
    m_fenceNames.clear();
    m_lost.clear();
    m_return.clear();
    m_covered.clear();
    m_keyFocusHeld = false;
    m_readingKey = 0;
    m_clickRun = m_clickReading = m_clickOpen = false;
    m_clickStanding.clear();
    m_tabList.clear();
}

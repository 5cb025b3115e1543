/*
 * Runs a choice between decors as a small state machine. Begin hooks the object up as a window
 * listener and sets the host inactive; the first Advance announces the choices and opens them for
 * input. From then on OnMessage moves m_focus by mouse or keys, and Decide turns the focus into a
 * jump in the current execution frame. A later Advance sees the decided state and asks the host to
 * end the wait, while End reports the outcome, removes the listener and sets the host active
 * again. Decide works only in the choosing state, so a choice is made once.
 */
#include "decor/steps/CSelectWaitObject.h"
#include "decor/steps/ListenerHost.h"

#include "decor/CDecor.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/CExecutionStack.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CVariant.h"
#include "decor/steps/CStepHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// The deviation of a choice's direction from the wanted angle, 0..180.
double Deviation(double wanted, double angle) {
    // The remainder folds full turns away: wanted 270 against an angle of -90 gives 360, then 0.
    // Results above 180 are measured the other way round, so 350 becomes 10.
    double deviation = std::fmod(std::fabs(wanted - angle), 360.0);
    if (deviation > 180) deviation = 360 - deviation;
    return deviation;
}

uint32_t Score(double value) {
    // The negated test also catches NaN. Both limits are handled before the cast because
    // converting a double outside the range of uint32_t is undefined.
    if (!(value >= 0)) return 0;
    return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::unique_ptr<CWaitObject> MakeSelectWait(const CSelectWait& node) {
    std::vector<CSelectWaitObject::CChoice> choices;
    for (const auto& [name, offset] : node.GetChoices()) choices.push_back({name, offset});
    const CSelectWait::CNavigation& way = node.GetNavigation();
    return std::make_unique<CSelectWaitObject>(std::move(choices), way.up, way.down, way.left, way.right, way.wrap);
}
} // namespace

void InstallSelectWait() { SetSelectWaitFactory(MakeSelectWait); }

CSelectWaitObject::CSelectWaitObject(std::vector<CChoice> choices, bool up, bool down, bool left, bool right,
                                     bool wrap)
    : m_choices(std::move(choices)), m_up(up), m_down(down), m_left(left), m_right(right), m_wrap(wrap) {}

CSelectWaitObject::~CSelectWaitObject() {
    // Covers a wait destroyed before End ran, which would leave the listener host with a dangling
    // pointer. End clears the flag, so the listener is not removed twice.
    if (m_listening) m_listenerHost->RemoveListener(this);
}

void CSelectWaitObject::Begin(CScriptHost& host) {
    m_host = &host;
    m_stepHost = &GetStepHost(host);
    m_state = EState::kBegun;
    m_mainActive = m_stepHost->IsMainWindowActive();
    m_busy = false;
    m_root = host.GetRootDecor();
    host.SetActive(false);
    // The host found here is kept, so that End and the destructor take the listener off the same
    // object it was added to.
    m_listenerHost = &GetListenerHost(host);
    m_listenerHost->AddListener(this, 0);
    m_listening = true;
    m_host->SelectBegin(this);
}

void CSelectWaitObject::Advance(int32_t milliseconds) {
    (void)milliseconds;
    switch (m_state) {
    case EState::kBegun:
        // The state is still kBegun during these sends, so OnMessage and Decide ignore input until
        // every choice has been told that the selection begins.
        for (size_t i = 0; i < m_choices.size(); ++i) Send(m_choices[i].name, "OnSelect_Begin");
        if (!m_stepHost->IsKeyboardInput()) {
            HoverUpdate(true);
        } else {
            // A player on the keys sees at once where Enter goes: the first
            // choice shown is lit, as the first arrow would light it.
            for (const CChoice& choice : m_choices) {
                if (!m_root || !m_root->ExistsByPath(choice.name)) continue;
                SetFocus(choice.name);
                break;
            }
        }
        // Tested again so that a state change made during the events above is not overwritten.
        if (m_state == EState::kBegun) m_state = EState::kChoosing;
        return;
    case EState::kChoosing:
        // Repeated on each advance, so the focus follows decors that move under a resting mouse.
        // It is left alone while the keyboard leads, or the mouse position would undo a focus set
        // by keys.
        if (!m_focus.empty() && !m_stepHost->IsKeyboardInput()) HoverUpdate(true);
        return;
    case EState::kDecided: m_host->EndWait(CVariant()); return;
    default: return;
    }
}

void CSelectWaitObject::End(const CVariant& value) {
    if (m_state != EState::kDecided && value.GetCode() == kTypeString && !value.GetString().empty() &&
        FindChoice(value.GetString())) {
        // Forces the choosing state because Decide refuses any other; a wait ended before its
        // first Advance can thus still jump to the named choice. The focus is set directly,
        // without focus events.
        m_state = EState::kChoosing;
        m_focus = value.GetString();
        Decide();
    }
    if (m_state == EState::kDecided) m_host->SelectDecided(this, m_focus);
    else m_host->SelectEnded(this);
    m_listenerHost->RemoveListener(this);
    m_listening = false;
    m_host->SetActive(true);
}

void CSelectWaitObject::Send(const std::string& choice, const char* event) {
    if (m_root) m_root->SendCommandTextByPath(choice, event);
}

const CSelectWaitObject::CChoice* CSelectWaitObject::FindChoice(const std::string& name) const {
    for (const CChoice& choice : m_choices) {
        if (choice.name == name) return &choice;
    }
    return nullptr;
}

void CSelectWaitObject::SetFocus(const std::string& name) {
    if (name == m_focus) return;
    // The old name is copied and m_focus changed before any event goes out. Code reached from the
    // events therefore sees the new focus, and asking for the same name again returns at once.
    const std::string old = m_focus;
    m_focus = name;
    if (!old.empty()) Send(old, "OnSelect_UnFocus");
    if (!name.empty()) Send(name, "OnSelect_Focus");
}

std::string CSelectWaitObject::ChoiceAtPath(const std::string& fullName) const {
    if (fullName.empty()) return std::string();
    const std::string rootName = m_root ? m_root->GetFullName() : std::string();
    const CChoice* best = nullptr;
    for (const CChoice& choice : m_choices) {
        const std::string path = NormalizePath(rootName, choice.name);
        if (!IsSameOrAncestorPath(path, fullName)) continue;
        // The longer name wins so that a nested choice beats the one around it: with choices
        // "menu" and "menu/yes", a hit on a decor inside "menu/yes" gives "menu/yes". On equal
        // length the earlier choice stays.
        if (!best || choice.name.size() > best->name.size()) best = &choice;
    }
    return best ? best->name : std::string();
}

void CSelectWaitObject::HoverUpdate(bool windowCheck) {
    if (m_busy) return;
    if (m_stepHost->IsMouseCaptured()) return;
    if (!m_mainActive && m_stepHost->IsAutoPause()) return;
    if (m_stepHost->IsHoverBlocked()) return;
    // SetFocus sends events to decors, and a hover update arriving meanwhile would start a second
    // focus change inside the first. The flag makes such a nested call return.
    m_busy = true;
    const std::string name = m_stepHost->GetDecorNameAtMouse(*m_host, windowCheck);
    // An empty result is passed on as well, so moving the mouse off all choices takes the focus
    // away.
    SetFocus(ChoiceAtPath(name));
    m_busy = false;
}

void CSelectWaitObject::Decide() {
    if (m_state != EState::kChoosing) return;
    const CChoice* chosen = FindChoice(m_focus);
    if (!chosen) return;
    CExecutionStack& stack = m_host->GetExecutionStack();
    stack.SetStopped(false);
    // The offset counts from the instruction after the wait, so the frame has to stand there
    // already: index 40 with offset 12 goes on at 52. Without a frame the choice still counts as
    // decided, but nothing jumps.
    if (CExecFrame* frame = stack.GetCurrent()) {
        // Whole 32-bit positions: a case far down a long page is reached,
        // never a wrapped one; a sum past the range stops at its end.
        const int64_t index = int64_t{frame->GetIndex()} + chosen->offset;
        frame->SetIndex(static_cast<int32_t>(std::clamp<int64_t>(index, 0, INT32_MAX)));
    }
    // Set before the events, so that a Decide reached from one of them returns without adding the
    // offset a second time. The copy of the focus keeps both sends on the same choice even if
    // m_focus changes meanwhile.
    m_state = EState::kDecided;
    const std::string focus = m_focus;
    for (const CChoice& choice : m_choices) {
        if (choice.name != focus) Send(choice.name, "OnSelect_UnSelect");
    }
    Send(focus, "OnSelect_Select");
}

void CSelectWaitObject::SelectByName(const std::string& name) {
    // Brings a wait that has only begun into the choosing state, with its begin events sent;
    // otherwise Decide would refuse.
    Advance(0);
    if (name.empty()) return;
    m_focus = name;
    Decide();
}

bool CSelectWaitObject::ChoicePosition(const std::string& name, double& x, double& y) const {
    if (!m_root || !m_root->ExistsByPath(name)) return false;
    m_root->GetPositionByPath(name, x, y);
    return true;
}

// Looks at every other choice whose decor exists, from the focus: choices
// whose direction deviates 90 degrees or more from `angle` are skipped, the
// rest are scored by `score` (distance, deviation); the lowest score wins,
// and on an equal score a later choice takes the lead only when `overtakes`
// (its distance, the leader's distance truncated) says so.
template <class Score, class Overtakes>
const CSelectWaitObject::CChoice* CSelectWaitObject::Survey(double angle, Score score, Overtakes overtakes) const {
    double x0 = 0, y0 = 0;
    if (!ChoicePosition(m_focus, x0, y0)) return nullptr;
    const CChoice* best = nullptr;
    uint32_t bestScore = 0;
    double bestDistance = 0;
    for (const CChoice& choice : m_choices) {
        if (choice.name == m_focus) continue;
        double x = 0, y = 0;
        if (!ChoicePosition(choice.name, x, y)) continue;
        const double dx = x - x0, dy = y - y0;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // Picture rows grow downwards while angles grow upwards, hence -dy: a choice 100 pixels
        // above has dy = -100 and gets 90 degrees, the angle for up.
        const double deviation = Deviation(angle, std::atan2(-dy, dx) * kDegreesPerRadian);
        if (deviation >= 90) continue;
        bool skip = false;
        const uint32_t value = score(distance, deviation, skip);
        if (skip) continue;
        if (!best || value < bestScore || (value == bestScore && overtakes(distance, std::trunc(bestDistance)))) {
            best = &choice;
            bestScore = value;
            bestDistance = distance;
        }
    }
    return best;
}

int32_t CSelectWaitObject::MoveFocus(double angle) {
    if (m_state != EState::kChoosing) return 1;
    // Without a focus the direction plays no part: the first choice with an existing decor is
    // taken.
    if (m_focus.empty()) {
        for (const CChoice& choice : m_choices) {
            if (m_root && m_root->ExistsByPath(choice.name)) {
                SetFocus(choice.name);
                return 0;
            }
        }
        return 2;
    }
    if (!FindChoice(m_focus)) return 3;
    const CChoice* best = Survey(
        angle,
        [](double distance, double deviation, bool&) {
            // Ten pixels weigh as much as one degree. A choice 100 pixels away straight ahead
            // scores 100, one 50 pixels away but 30 degrees off scores 25 + 900 = 925, so the
            // straight one wins.
            return Score((distance * 0.1) * (distance * 0.1) + deviation * deviation);
        },
        [](double distance, double leader) { return distance < leader; });
    if (!best) return 5;
    SetFocus(best->name);
    return 0;
}

// The farthest choice on the opposite side.
bool CSelectWaitObject::WrapAround(double angle) {
    const CChoice* best = Survey(
        angle + 180,
        [](double distance, double deviation, bool& skip) {
            skip = distance == 0;
            // Beyond 10 pixels the distance term is below 1 and the score is cut to a whole
            // number, so choices 100 and 300 pixels away in line both score 0. The tie rule then
            // picks the farther one. Distance 0 is skipped because it would be a divisor.
            return skip ? 0 : Score((10 / distance) * (10 / distance) + deviation * deviation);
        },
        [](double distance, double leader) { return distance > leader; });
    if (!best) return false;
    SetFocus(best->name);
    return true;
}

void CSelectWaitObject::TabFocus(bool backwards) {
    if (m_choices.empty()) return;
    if (m_focus.empty()) {
        SetFocus(m_choices.front().name);
        return;
    }
    for (size_t i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].name != m_focus) continue;
        const size_t n = m_choices.size();
        // Goes round in list order, not by position. Adding n before subtracting keeps the
        // unsigned index from wrapping: backwards from 0 of 3 gives (0 + 3 - 1) % 3 = 2.
        SetFocus(m_choices[backwards ? (i + n - 1) % n : (i + 1) % n].name);
        return;
    }
}

int32_t CSelectWaitObject::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window;
    if (m_state != EState::kChoosing) return 0;
    const bool inputAllowed = m_mainActive || !m_stepHost->IsAutoPause();
    switch (message) {
    case 6: {
        const uint32_t w = static_cast<uint32_t>(wParam);
        const uint32_t low = w & 0xFFFF;
        const bool became = (low == 1 || low == 2) && (w >> 16) == 0;
        const bool was = m_mainActive;
        m_mainActive = became;
        // The mouse may have moved while the window was inactive, so the hover is looked up afresh
        // on the change to active only.
        if (became && !was && !m_stepHost->IsKeyboardInput()) HoverUpdate(true);
        return 0;
    }
    case 512: HoverUpdate(false); return 0;
    case 514:
    case 517:
    case 520:
        if (!m_busy) HoverUpdate(false);
        return 0;
    case 513:
    case 516:
    case 519: {
        if (!inputAllowed || !m_host->IsSelectClick(message)) return 0;
        const auto l = static_cast<uint32_t>(lParam);
        // The halves are signed: 0xFFF6 means -10, which would read as 65526 without the 16-bit
        // cast.
        const int32_t x = static_cast<int16_t>(l & 0xFFFF), y = static_cast<int16_t>((l >> 16) & 0xFFFF);
        // A click decides the choice under its own point, not the one in focus, so a focus left
        // elsewhere by the keys cannot be chosen by mistake.
        const std::string choice =
            m_stepHost->IsHoverBlocked() ? std::string() : ChoiceAtPath(m_stepHost->GetDecorNameAt(*m_host, x, y));
        if (choice.empty()) return 0;
        m_focus = choice;
        Decide();
        return m_state == EState::kDecided ? 1 : 0;
    }
    case 32778:
    case 32779: break;
    default: return 0;
    }
    if (!inputAllowed) return 0;
    const auto key = static_cast<int32_t>(wParam);
    auto move = [&](bool allowed, double angle) -> int32_t {
        if (!allowed) return 0;
        // Wrapping is tried only when no choice lies that way. An allowed direction counts as
        // handled even if the focus stays; a forbidden one returns 0.
        if (MoveFocus(angle) == 5 && m_wrap) WrapAround(angle);
        return 1;
    };
    switch (key) {
    case 9: TabFocus(m_mainActive && m_stepHost->IsShiftDown()); return 1;
    case 38:
    case 104: return move(m_up, 90);
    case 40:
    case 98: return move(m_down, 270);
    case 37:
    case 100: return move(m_left, 180);
    case 39:
    case 102: return move(m_right, 0);
    default:
        if (!m_host->IsSelectKey(key)) return 0;
        // Only a press that starts while the choices stand decides: a key
        // held since it turned the page before them repeats without
        // choosing (a reader holding Enter through the pages took the
        // first choice unseen). The repeats stop here, so nothing behind
        // the choices takes them either.
        if (message == 32779) return 1;
        Decide();
        return m_state == EState::kDecided ? 1 : 0;
    }
}

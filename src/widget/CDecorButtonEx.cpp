/*
 * Gives the push button pictures and a click: activation adds one child image for each state
 * picture that is set, and the transitions raised by CDecorButton fade those children in and out.
 * The Raise overrides apply their effects first, then call the base, which raises the script
 * event. The first press and the automatic ones share ClickEffects for sound, flash and order.
 */
#include "widget/CDecorButtonEx.h"

#include "core/Easing.h"
#include "core/SjisString.h"
#include "decor/DecorSettings.h"
#include "decor/kinds/CDecorImage.h"
#include "graphics/pixel/CBlendOp.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundManager.h"
#include "decor/commands/PropertyMotions.h"

namespace {
// Child names in drawing order, with the picture each shows.
struct CStatePicture {
    const char* name;
    CPath CDecorButtonEx::CPictures::*picture;
    double opacity; // at activation
};
// The Fade calls address the children by these names, so the two must stay in step. None of them
// touches Normal, which stays visible under the others.
constexpr CStatePicture kStatePictures[] = {
    {"Normal", &CDecorButtonEx::CPictures::normal, 1.0},
    {"Highlight", &CDecorButtonEx::CPictures::focus, 0.0},
    {"Down", &CDecorButtonEx::CPictures::down, 0.0},
    {"Invalid", &CDecorButtonEx::CPictures::invalid, 0.0},
};
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A button whose lit picture is its plain one (a city's flag) is lit by
// its own picture added over itself at this weight, so the keys' light
// shows on it too.
constexpr double kSelfLightOpacity = 0.45;
} // namespace

CDecorButtonEx::CDecorButtonEx(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                               int32_t tabOrder, const CCommand& order, const CPictures& pictures,
                               const CPath& sound, const std::string& target, int32_t pressBegin,
                               int32_t pressCycle)
    : CDecorButton(depth, scriptPath, classCommand, tabStop, tabOrder, pressBegin, pressCycle),
      m_pictures(pictures),
      m_sound(sound),
      m_target(target),
      m_order(order) {}

void CDecorButtonEx::Activate() {
    // The base resets the state and raises OnButton_Create, so on a first activation that handler
    // runs before the loop below adds the pictures.
    CDecorButton::Activate();
    for (const CStatePicture& state : kStatePictures) {
        const CPath& path = m_pictures.*state.picture;
        // A button activated again may still hold its pictures.
        if (path.IsEmpty() || FindChild(state.name)) continue;
        auto* image = new CDecorImage(0, 0, 0, path, 1, false);
        AddChild(state.name, image);
        image->Activate();
        if (state.picture == &CPictures::focus && IsSelfLit()) {
            image->GetBlendSetting()->Set(static_cast<int32_t>(BlendMode::Add));
        }
        image->SetOpacity(state.opacity);
        image->Show();
    }
}

void CDecorButtonEx::Fade(const char* child, double opacity, int32_t ms, const char* easing) {
    const COpaqueCommand fade(ms, FindEasingByName(easing), opacity, false);
    ApplyCommandByPath(child, fade);
}

bool CDecorButtonEx::IsSelfLit() const {
    // Lower-cased paths are compared, so spellings differing only in case count as one picture;
    // with both paths empty the button is not self-lit.
    return !m_pictures.focus.IsEmpty() && m_pictures.focus.GetLowerString() == m_pictures.normal.GetLowerString();
}

double CDecorButtonEx::LitOpacity() const { return IsSelfLit() ? kSelfLightOpacity : 1.0; }

void CDecorButtonEx::RaiseFocus() {
    Fade("Down", 0, 200);
    Fade("Highlight", LitOpacity(), 100);
    CDecorButton::RaiseFocus();
}

void CDecorButtonEx::RaiseUnFocus() {
    Fade("Down", 0, 200);
    Fade("Highlight", 0, 200);
    CDecorButton::RaiseUnFocus();
}

void CDecorButtonEx::RaiseDown() {
    ClickEffects();
    CDecorButton::RaiseDown();
}

// Each automatic press repeats the sound and the order. With a begin of 500 and a cycle of 100, a
// 750 ms hold gives (750 - 500) / 100 = 2 of them, three clicks with the initial RaiseDown.
void CDecorButtonEx::RaisePress() {
    ClickEffects();
    CDecorButton::RaisePress();
}

void CDecorButtonEx::RaiseEnable() {
    Fade("Invalid", 0, 200);
    CDecorButton::RaiseEnable();
}

// Disable drops the light without calling RaiseUnFocus, so Highlight has to be faded out here.
void CDecorButtonEx::NotifyDisable() {
    Fade("Down", 0, 200);
    Fade("Highlight", 0, 200);
    Fade("Invalid", 1, 200);
}

void CDecorButtonEx::RaisePressLock() {
    Fade("Down", 1, 0);
    Fade("Highlight", 0, 0);
    CDecorButton::RaisePressLock();
}

// Highlight is left alone: PressRelease calls Focus afterwards if the button has the focus, and
// otherwise the refresh's hover test can light it.
void CDecorButtonEx::RaisePressRelease() {
    Fade("Down", 0, 200);
    CDecorButton::RaisePressRelease();
}

void CDecorButtonEx::PlayClickSound() {
    CScriptHost* host = GetHost();
    if (!IsSoundAvailable() || m_sound.IsEmpty() || !host) return;
    CSoundManager* manager = host->GetSoundManager();
    if (!manager) return;
    int32_t type = 0;
    std::string name;
    ParseSoundReference(m_channel, type, name);
    CSoundGroup* group = manager->GetGroup(type);
    if (!group) return;
    group->LoadSound(name, m_sound);
    group->PlaySound(name, false, m_volume, 0.0, 1.0);
}

void CDecorButtonEx::ClickEffects() {
    PlayClickSound();
    Fade("Down", 1, 0);
    Fade("Highlight", IsHighlighted() ? LitOpacity() : 0, 0);
    Fade("Down", 0, 500, "Acc4");
    if (m_order.GetName().empty()) return;
    // The order goes out before the script's own event. When a target is set but its base decor is
    // not found, the order is dropped, not passed to the host.
    if (!m_target.empty()) {
        if (CDecor* base = GetBaseDecor(m_targetBase)) base->SendCommandByPath(m_target, m_order);
    } else if (CScriptHost* host = GetHost()) {
        host->ExecuteSystemOrder(m_order);
    }
}

// Accepts a group with a name ("SE/click") or a channel with a number ("SE3"), case-sensitively.
// The first matching prefix decides: "SE/a,b", a bare "SE" and "VOICE/x" are all refused.
bool IsButtonSoundChannel(const std::string& channel) {
    static const char* const kGroups[] = {"BGM/", "SE/", "Voice/", "System/", "Other/"};
    for (const char* prefix : kGroups) {
        if (!StartsWith(channel, prefix)) continue;
        const std::string name = channel.substr(std::char_traits<char>::length(prefix));
        return !name.empty() && SjisFindChar(name, '*') < 0 && SjisFindChar(name, ',') < 0 &&
               SjisFindChar(name, '/') < 0;
    }
    static const char* const kChannels[] = {"BGM", "SE", "VOICE", "SYSTEM"};
    for (const char* prefix : kChannels) {
        if (!StartsWith(channel, prefix)) continue;
        const std::string digits = channel.substr(std::char_traits<char>::length(prefix));
        // Nine digits at most keep the number within int32_t.
        if (digits.empty() || digits.size() > 9) return false;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    }
    return false;
}

#pragma once
#include "widget/CDecorButton.h"

#include <string>

// A Button with its own look, sound and action (CreateButtonEx): up to four
// state pictures as Image children ("Normal", "Highlight", "Down",
// "Invalid", drawn in that order) cross-faded on the transitions, a click
// sound through the script sound manager, and an order command sent when it
// is pressed. Everything else is the Button's.
class CDecorButtonEx : public CDecorButton {
public:
    struct CPictures {
        CPath normal, focus, down, invalid;
    };

    CDecorButtonEx(int32_t depth, const CPath& scriptPath, const CCommand& classCommand, bool tabStop,
                   int32_t tabOrder, const CCommand& order, const CPictures& pictures, const CPath& sound,
                   const std::string& target, int32_t pressBegin, int32_t pressCycle);
    CDecorButtonEx(const CDecorButtonEx& other) = default;

    void Activate() override;
    CDecor* Clone() const override { return new CDecorButtonEx(*this); }
    int32_t GetClassId() const override { return kClassButtonEx; }

    // The sound reference the click sound plays in ("SYSTEM0", "SE/click").
    void SetChannel(const std::string& channel) { m_channel = channel; }
    // Volume factor of the click sound (1.0 = as recorded).
    void SetVolume(double volume) { m_volume = volume; }
    const std::string& GetChannel() const { return m_channel; }
    double GetVolume() const { return m_volume; }
    const CCommand& GetOrder() const { return m_order; }
    const std::string& GetTarget() const { return m_target; }
    const CPictures& GetPictures() const { return m_pictures; }
    const CPath& GetSound() const { return m_sound; }

protected:
    void RaiseFocus() override;
    void RaiseUnFocus() override;
    void RaiseDown() override;
    void RaisePress() override;
    void RaiseEnable() override;
    void NotifyDisable() override;
    void RaisePressLock() override;
    void RaisePressRelease() override;

private:
    // Fades the child picture to `opacity` in `ms` (0: at once); a missing
    // child is not matched.
    void Fade(const char* child, double opacity, int32_t ms, const char* easing = "Linear");
    // Sound, the flash of "Down" and the order, on every press.
    void ClickEffects();
    void PlayClickSound();
    // The lit picture is the plain one: it is added over the button.
    bool IsSelfLit() const;
    double LitOpacity() const;

    CPictures m_pictures;
    CPath m_sound;
    std::string m_channel = "SYSTEM0";
    double m_volume = 1.0;
    std::string m_target;
    // The target path is resolved from the root decor of the top host.
    int32_t m_targetBase = 2;
    CCommand m_order;
};

// Whether a ButtonEx channel names one sound of one group: "SE/name",
// "BGM/name", "Voice/name", "System/name", "Other/name" with a name that is
// neither empty nor a pattern, or a numbered channel ("SYSTEM0", "SE3",
// "BGM1", "VOICE2"). "*", group patterns and lists are refused, so no click
// can meet a missing group.
bool IsButtonSoundChannel(const std::string& channel);

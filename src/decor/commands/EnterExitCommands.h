#pragma once
// The enter/exit channel: `Enter` shows a decor with an entry effect, `Exit`
// hides it with an exit effect, and two commands of the adventure layer
// (a cross-fade that replaces a decor by a sibling, and a cancel). The
// effects never touch the decor's own placement: they are the decor's
// enter/exit draw state (its extra transform), applied while the effect is
// on (the extra transform is active).
#include "decor/commands/CMotionCommand.h"

#include <string>
#include <vector>

class CDrawState;

// Style codes of Enter (21 to 23 unused) and of Exit.
enum : int32_t {
    kEnterInstant = 1, kEnterFade = 2, kEnterTap = 3, kEnterTapSoft = 4, kEnterTapHard = 5, kEnterShock = 6,
    kEnterShockSoft = 7, kEnterShockHard = 8, kEnterBound = 9, kEnterBoundSoft = 10, kEnterBoundHard = 11,
    kEnterExpand = 12, kEnterExpandSoft = 13, kEnterExpandHard = 14, kEnterShrink = 15, kEnterShrinkSoft = 16,
    kEnterShrinkHard = 17, kEnterPush = 18, kEnterPushSoft = 19, kEnterPushHard = 20, kEnterShake = 24,
    kEnterShakeSoft = 25, kEnterShakeHard = 26,
};
enum : int32_t { kExitInstant = 1, kExitFade = 2, kExitExpand = 3, kExitBound = 4, kExitTap = 5, kExitShock = 6 };

// The entry style code of a name; 0 for any other name.
int32_t ReadEnterExitStyle(const std::string& name);
// The exit style code of a name; 0 for any other name.
int32_t ReadExitStyle(const std::string& name);
// The names each of them accepts.
std::vector<std::string> ListEnterStyles();
std::vector<std::string> ListExitStyles();

// What Enter and Exit share: style, tween (quantum 1), the whole-subtree
// flag, whether Begin accepted, and the picture size and origin read then.
class CEnterExitCommand : public CTimedMotion {
public:
    CEnterExitCommand(int32_t time, int32_t style, bool all, EasingFunction easing);

    int32_t GetChannel() const override { return kChannelEnterExit; }
    ENodeKind Kind() const override { return ENodeKind::kDecorEnterExit; }
    bool IsRunning() const override { return m_accepted && CTimedMotion::IsRunning(); }
    bool IsStarted() const override { return m_accepted && CTimedMotion::IsStarted(); }
    uint32_t GetRestTime() const override { return m_accepted ? CTimedMotion::GetRestTime() : 0; }
    // True while the action hides the decor (an Exit, or a cross-fade
    // leaving): an Enter is then accepted on an entered decor.
    virtual bool IsExiting() const { return false; }

    int32_t GetStyle() const { return m_style; }
    bool IsAll() const { return m_all; }

protected:
    void ResetRun() override;
    // Reads the picture size and the origin the effects centre on.
    void ReadGeometry(CDecor& decor);
    // The scale about the picture's centre, a translation and an opacity.
    CDrawState EffectState(double scaleX, double scaleY, double offsetX, double offsetY, double opacity) const;

    int32_t m_style;
    bool m_all;
    bool m_accepted = false;
    int32_t m_width = 0, m_height = 0;
    double m_originX = 0, m_originY = 0;
};

class CEnterCommand : public CEnterExitCommand {
public:
    // An "Instant" entry lasts 0 ms whatever the time.
    CEnterCommand(int32_t time, int32_t style, bool all, EasingFunction easing);
    int32_t ClassId() const override { return kIdEnter; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    // The entry's draw state at eased progress p (0..1).
    CDrawState EffectAt(double p) const;

protected:
    void ResetRun() override;

private:
    // Numbers each action copy, so the Shake styles jitter the same way in
    // every run of a scene (the starting value never depends on an address).
    uint32_t m_serial = 0;
};

class CExitCommand : public CEnterExitCommand {
public:
    CExitCommand(int32_t time, int32_t style, bool all, EasingFunction easing);
    int32_t ClassId() const override { return kIdExit; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    bool IsExiting() const override { return m_exiting; }
    // The exit's draw state at eased progress p: the effect runs backwards,
    // at q = 1 - p.
    CDrawState EffectAt(double p) const;

protected:
    void ResetRun() override;

private:
    bool m_exiting = false;
};

// Fades the decor out while the named sibling fades in, then destroys the
// decor and gives the sibling its name.
class CCrossFadeReplaceCommand : public CEnterExitCommand {
public:
    CCrossFadeReplaceCommand(const std::string& replacement, int32_t time, EasingFunction easing);
    int32_t ClassId() const override { return kIdCrossFadeReplace; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override;
    void End(CDecor& decor) override;
    bool IsExiting() const override { return m_accepted; }
    const std::string& GetReplacement() const { return m_replacement; }

private:
    // Destroys the decor and renames the replacement to its name.
    void Replace(CDecor& decor);
    std::string m_replacement;
};

// Ends whatever runs on the enter/exit channel, and itself at once.
class CCancelEnterExitCommand : public CEnterExitCommand {
public:
    CCancelEnterExitCommand();
    int32_t ClassId() const override { return kIdCancelEnterExit; }
    std::unique_ptr<CMotionCommand> CreateAction() const override { return CopyOf(*this); }
    bool Begin(CDecor& decor) override;
    void Step(CDecor& decor, uint32_t milliseconds) override { (void)decor, (void)milliseconds; }
    bool IsRunning() const override { return false; }
    bool IsStarted() const override { return false; }
    uint32_t GetRestTime() const override { return 0; }
};

// Whether the decor runs an exit on its enter/exit channel.
bool IsDecorExiting(CDecor& decor);
// The effect flag: the enter/exit draw state is applied while it is on.
// A change hands over the decor's shown area and marks it changed.
void SetEffectOn(CDecor& decor, bool on);

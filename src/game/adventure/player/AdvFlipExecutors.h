#pragma once
// The executors of flips and action blocks: the transition that shows the
// changes of a flip as one, started in the script thread "@Flip", and the
// skip executors that close a flip or an action block.
#include "game/adventure/player/CAdvInstruction.h"

// `effect`: "Fade", a wipe pattern, "Universal" (with `mask` and `fade`)
// or a flip effect of the directives with its arguments.
class CAdvFlipStart final : public CAdvExecutorOf<CAdvFlipStart, kAdvFlipStart> {
public:
    CAdvFlipStart(CCommand effect, int32_t time, EasingFunction easing)
        : m_effect(std::move(effect)), m_time(time), m_easing(easing) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvFlipStart"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CCommand m_effect;
    int32_t m_time;
    EasingFunction m_easing;
};

// The close of a flip: the skip hooks while its effects still run (and no
// saved position is replayed), then `FlipEnd`. `skipEffect`: "Fade" or a
// skip effect of the directives.
class CAdvFlipSkip final : public CAdvExecutorOf<CAdvFlipSkip, kAdvFlipSkip> {
public:
    CAdvFlipSkip(uint8_t skipEnabled, CCommand skipEffect)
        : m_skipEnabled(skipEnabled), m_skipEffect(std::move(skipEffect)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvFlipSkip"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    uint8_t m_skipEnabled;
    CCommand m_skipEffect;
};

// The close of an action block: as the flip's, ending with `ActionEnd`.
class CAdvActionSkip final : public CAdvExecutorOf<CAdvActionSkip, kAdvActionSkip> {
public:
    CAdvActionSkip(uint8_t skipEnabled, CCommand skipEffect)
        : m_skipEnabled(skipEnabled), m_skipEffect(std::move(skipEffect)) {}
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvActionSkip"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    uint8_t m_skipEnabled;
    CCommand m_skipEffect;
};

#pragma once
// The executors of flips and action blocks: the transition that shows the
// changes of a flip as one, started in the script thread "@Flip", and the
// skip executors that close a flip or an action block.
#include "game/adventure/player/CAdvInstruction.h"

// `effect`: "Fade", a wipe pattern, "Universal" (with `mask` and `fade`)
// or a flip effect of the directives with its arguments.
class CAdvFlipStart final : public CAdvRunInPlace<CAdvFlipStart, CAdvExecutorOf<CAdvFlipStart, kAdvFlipStart>> {
public:
    CAdvFlipStart(CCommand effect, int32_t time, EasingFunction easing)
        : m_effect(std::move(effect)), m_time(time), m_easing(easing) {}
    void Run(CAdvScriptNode& node) const;
    const char* GetClassName() const override { return "CAdvFlipStart"; }
    void DescribeFields(CAdvFieldWriter& writer) const override;

private:
    CCommand m_effect;
    int32_t m_time;
    EasingFunction m_easing;
};

// The close of a flip or an action block: the skip hooks while its effects
// still run (and no saved position is replayed), then the closing hook.
// `skipEffect`: "Fade" or a skip effect of the directives.
template <class T, int32_t Id>
class CAdvSkipExecutor : public CAdvExecutorOf<T, Id> {
public:
    CAdvSkipExecutor(uint8_t skipEnabled, CCommand skipEffect)
        : m_skipEnabled(skipEnabled), m_skipEffect(std::move(skipEffect)) {}
    void DescribeFields(CAdvFieldWriter& writer) const override {
        writer.Int("skip", m_skipEnabled);
        writer.Command("effect", m_skipEffect);
    }

protected:
    uint8_t m_skipEnabled;
    CCommand m_skipEffect;
};

// Closes with `FlipEnd`.
class CAdvFlipSkip final : public CAdvRunInPlace<CAdvFlipSkip, CAdvSkipExecutor<CAdvFlipSkip, kAdvFlipSkip>> {
public:
    using CAdvRunInPlace::CAdvRunInPlace;
    void Run(CAdvScriptNode& node) const;
    const char* GetClassName() const override { return "CAdvFlipSkip"; }
};

// Closes with `ActionEnd`.
class CAdvActionSkip final : public CAdvSkipExecutor<CAdvActionSkip, kAdvActionSkip> {
public:
    using CAdvSkipExecutor::CAdvSkipExecutor;
    void Execute(CAdvScriptNode& node) override;
    const char* GetClassName() const override { return "CAdvActionSkip"; }
};

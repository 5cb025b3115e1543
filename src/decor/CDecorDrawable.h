#pragma once
#include "decor/CDecorNode.h"
#include "decor/DecorSettings.h"

// Base of the decors that paint: the blend mode, smooth sampling and tint
// they paint with, and a colour channel (command kind 9) counted under
// channels 1 and 6. Changing a setting only marks the decor for redrawing:
// its area does not change.
class CDecorDrawable : public CDecorNode {
public:
    CDecorDrawable(int32_t x, int32_t y, int32_t depth, int32_t blendMode, bool smooth);
    // Copies the settings; the colour action starts empty.
    CDecorDrawable(const CDecorDrawable& other);
    ~CDecorDrawable() override;

    void Release() override;
    bool ApplyCommand(const CCodeNode& command) override;
    void StepActions(uint32_t milliseconds) override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    CSamplingSetting* GetSamplingSetting() override { return &m_samplingSetting; }
    CBlendSetting* GetBlendSetting() override { return &m_blendSetting; }
    CTintSetting* GetTintSetting() override { return &m_tintSetting; }

    int32_t GetBlendMode() const { return m_blendMode; }
    bool IsSmooth() const { return m_smooth; }
    uint32_t GetTintColor() const { return m_tintColor; }
    int32_t GetTintMode() const { return m_tintMode; }
    // The blend mode of the tint colour; a change marks the decor dirty.
    void SetTintMode(int32_t mode) {
        if (m_tintMode == mode) return;
        m_tintMode = mode;
        m_dirty = true;
    }
    CDecorAction* GetColorAction() const { return m_colorAction.get(); }

protected:
    void StopColorAction() { EndSlot(m_colorAction); }

private:
    class CBlend : public CBlendSetting {
    public:
        explicit CBlend(CDecorDrawable& owner) : m_owner(owner) {}
        void Set(int32_t mode) override;
        int32_t Get() const override { return m_owner.m_blendMode; }

    private:
        CDecorDrawable& m_owner;
    };
    class CSampling : public CSamplingSetting {
    public:
        explicit CSampling(CDecorDrawable& owner) : m_owner(owner) {}
        void Set(bool smooth) override;
        bool Get() const override { return m_owner.m_smooth; }

    private:
        CDecorDrawable& m_owner;
    };
    class CTint : public CTintSetting {
    public:
        explicit CTint(CDecorDrawable& owner) : m_owner(owner) {}
        void Set(const uint32_t* color) override;
        const uint32_t* Get() const override { return &m_owner.m_tintColor; }

    private:
        CDecorDrawable& m_owner;
    };

    CBlend m_blendSetting{*this};
    CSampling m_samplingSetting{*this};
    CTint m_tintSetting{*this};

protected:
    int32_t m_blendMode;
    bool m_smooth;
    uint32_t m_tintColor = 0;
    int32_t m_tintMode = 1;
    std::unique_ptr<CDecorAction> m_colorAction;
};

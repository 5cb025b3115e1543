#pragma once
#include "decor/CDecorNode.h"
#include "decor/effects/CScreenEffect.h"
#include "script/value/CCommand.h"

#include <memory>
#include <string>

// The Effect kind: a width × height rectangle that shows one screen effect,
// named by its effect command. The effect is made at activation and given
// back at release; the prototype a Create statement builds never has one.
class CDecorEffect : public CDecorNode {
public:
    // `scriptFolder` is the folder of the script that made the decor; the
    // effect's relative picture paths are resolved against it.
    CDecorEffect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, const CCommand& effect,
                 std::string scriptFolder);
    // Copies the command, size and folder; the copy has no effect.
    CDecorEffect(const CDecorEffect& other);
    ~CDecorEffect() override;

    // Makes the effect by name (a second activation gives the old one back
    // first), sets it up, then activates as every decor does.
    void Activate() override;
    void Release() override;
    CDecor* Clone() const override;
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override;
    int32_t GetClassId() const override { return kClassEffect; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    bool IsActingTree(int32_t channel, bool respectSilent) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void StepActions(uint32_t milliseconds) override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;

    const CCommand& GetEffectCommand() const { return m_command; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const std::string& GetScriptFolder() const { return m_scriptFolder; }
    CScreenEffect* GetEffect() const { return m_effect.get(); }

private:
    // Release then delete the effect, when there is one.
    void DropEffect();
    // The parent-space state followed by the decor's placement and origin.
    CDrawState PaintState(const CDrawState& state) const;

    CCommand m_command;
    int32_t m_width;
    int32_t m_height;
    std::string m_scriptFolder;
    std::unique_ptr<CScreenEffect> m_effect;
};

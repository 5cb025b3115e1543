#pragma once
#include "decor/CDecor.h"

#include <memory>

class CDecorAction;

// The Node kind and the base of every concrete kind: paints nothing, groups
// children, gives a subtree a common transform, opacity, tempo and depth,
// and runs the six action channels in which motion commands live.
class CDecorNode : public CDecor {
public:
    // Slots in declaration order.
    enum class ESlot : int32_t { kZoom, kPosition, kOpacity, kRotation, kEnterExit, kTempo, kCount };

    CDecorNode(int32_t x = 0, int32_t y = 0, int32_t depth = 0);
    // Copies the base fields; the slots start empty.
    CDecorNode(const CDecorNode& other);
    ~CDecorNode() override;

    void LoadResources() override {}
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override;
    void BeginFrame() override;
    void Update(uint32_t milliseconds) override;
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override { (void)command; }
    bool ApplyCommand(const CCodeNode& command) override;
    int32_t GetClassId() const override { return kClassNode; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override;
    void GetDrawRect(CIntRect& rect) const override { rect = CIntRect(); }
    bool IsDrawable(const CDrawState& state) const override;
    bool IsOpaque(const CDrawState& state) const override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    CSamplingSetting* GetSamplingSetting() override { return nullptr; }
    CBlendSetting* GetBlendSetting() override { return nullptr; }
    CFlipSetting* GetFlipSetting() override { return nullptr; }
    CTintSetting* GetTintSetting() override { return nullptr; }
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void StepActions(uint32_t milliseconds) override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;
    bool IsAtRest() const override;
    bool IsFramePassIdleWhileResting() const override;
    // A plain Node's own hit test never answers.
    bool GetSelfHitBox(const CDrawState& state, CIntRect& box) const override;

    // Ends and deletes the action in the slot.
    void StopAction(ESlot slot);
    CDecorAction* GetAction(ESlot slot) const { return m_slots[static_cast<int>(slot)].get(); }

protected:
    // The Node's part of IsAtRest, for kinds that answer it: no action in a
    // slot and time at the parent's pace.
    bool IsNodeAtRest() const;
    // The Node's part of Release: the slots, the flags and the children.
    void ReleaseNode();
    // For a kind that paints its draw rect itself: adds that rect, mapped
    // through the local transform (with the origin where `withOrigin`), to
    // the drawn rect, which lives in the parent's space like the shown rect;
    // nothing when the decor does not draw under `state`.
    void UniteDrawRect(const CDrawState& state, bool withOrigin = true);
    // Steps the tempo motion, which runs on the parent's time before the
    // tempo applies.
    void StepTempo(uint32_t milliseconds);
    // Every child takes a step of the decor's own time.
    void UpdateChildren(uint32_t milliseconds);
    // Steps an action; ends, deletes and clears it when it stopped running.
    void StepSlot(std::unique_ptr<CDecorAction>& slot, uint32_t milliseconds);
    // The slot's old action ends, then the command's new action begins and
    // takes a step of 0 ms (a motion without duration ends at once).
    void StartInSlot(std::unique_ptr<CDecorAction>& slot, const CCodeNode& command);
    // Ends and deletes the slot's action.
    void EndSlot(std::unique_ptr<CDecorAction>& slot);
    // Deletes an ended action, keeps it until the step running on the
    // stack returns, or keeps it as the spare.
    void Retire(std::unique_ptr<CDecorAction> action);

private:
    std::unique_ptr<CDecorAction> m_slots[static_cast<int>(ESlot::kCount)];
    // The action whose Step is on the stack, and actions ended meanwhile.
    CDecorAction* m_stepping = nullptr;
    std::vector<std::unique_ptr<CDecorAction>> m_retired;
    // One ended reusable action, which the next command of its class fills
    // in place of a new one: a decor moved again and again takes nothing
    // from the heap.
    std::unique_ptr<CDecorAction> m_spare;
};

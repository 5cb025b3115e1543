#pragma once
// The instant decor commands (kind 2): each changes the decor it is applied
// to at once, in ExecuteOnDecor, and keeps no run state. Decors that lack
// the setting a command changes ignore it.
#include "script/runtime/CCodeNode.h"
#include "script/value/CVariant.h"
#include "decor/commands/CommandProtocol.h"

#include <string>

// The common part: kind 2, a class id, Clone by copy.
template <class Derived, int32_t Id>
class CInstantCommand : public CCodeNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    ENodeKind Kind() const override { return ENodeKind::kDecorCreate; }
    int32_t ClassId() const override { return Id; }
};

// `Delete`: the decors its own "to" addresses, relative to the decor it is
// applied to (normally the root); an empty path deletes that decor itself
// unless it is a root.
class CDeleteCommand : public CInstantCommand<CDeleteCommand, kIdDelete> {
public:
    explicit CDeleteCommand(const CVariant& target) : m_target(target) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    const CVariant& GetTarget() const { return m_target; }

private:
    CVariant m_target;
};

// `Rename`: the decor at the old path takes the new path's last name; the
// new path must lead to the same parent.
class CRenameCommand : public CInstantCommand<CRenameCommand, kIdRename> {
public:
    CRenameCommand(const std::string& oldPath, const std::string& newPath) : m_old(oldPath), m_new(newPath) {}
    bool ExecuteOnDecor(CDecor& decor) const override;

private:
    std::string m_old, m_new;
};

// `Rejoin`: the decor at the old path moves under the new path's parent.
class CRejoinCommand : public CInstantCommand<CRejoinCommand, kIdRejoin> {
public:
    CRejoinCommand(const std::string& oldPath, const std::string& newPath) : m_old(oldPath), m_new(newPath) {}
    bool ExecuteOnDecor(CDecor& decor) const override;

private:
    std::string m_old, m_new;
};

class CLockCommand : public CInstantCommand<CLockCommand, kIdLock> {
public:
    bool ExecuteOnDecor(CDecor& decor) const override;
};

class CUnlockCommand : public CInstantCommand<CUnlockCommand, kIdUnlock> {
public:
    bool ExecuteOnDecor(CDecor& decor) const override;
};

// Hit modes: 1 None, 2 Rect, 3 Ellipse, 4 Detail.
class CSetHitModeCommand : public CInstantCommand<CSetHitModeCommand, kIdSetHitMode> {
public:
    explicit CSetHitModeCommand(int32_t mode) : m_mode(mode) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode;
};

// `SetDepth`: a new depth (or one added to the current) re-sorts the decor
// among its siblings; the same depth raises it above its equals.
class CSetDepthCommand : public CInstantCommand<CSetDepthCommand, kIdSetDepth> {
public:
    CSetDepthCommand(int32_t depth, bool relative) : m_depth(depth), m_relative(relative) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    int32_t GetDepth() const { return m_depth; }
    bool IsRelative() const { return m_relative; }

private:
    int32_t m_depth;
    bool m_relative;
};

class CSetBlendCommand : public CInstantCommand<CSetBlendCommand, kIdSetBlend> {
public:
    explicit CSetBlendCommand(int32_t mode) : m_mode(mode) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode;
};

// Sampling: 0 nearest, 1 bilinear.
class CSetSamplingCommand : public CInstantCommand<CSetSamplingCommand, kIdSetSampling> {
public:
    explicit CSetSamplingCommand(uint8_t sampling) : m_sampling(sampling) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    uint8_t GetSampling() const { return m_sampling; }

private:
    uint8_t m_sampling;
};

// `SetFlip`: each axis is set only when given.
class CSetFlipCommand : public CInstantCommand<CSetFlipCommand, kIdSetFlip> {
public:
    CSetFlipCommand(bool setHorizontal, bool setVertical, bool horizontal, bool vertical)
        : m_setHorizontal(setHorizontal), m_setVertical(setVertical), m_horizontal(horizontal), m_vertical(vertical) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    bool SetsHorizontal() const { return m_setHorizontal; }
    bool SetsVertical() const { return m_setVertical; }
    bool GetHorizontal() const { return m_horizontal; }
    bool GetVertical() const { return m_vertical; }

private:
    bool m_setHorizontal, m_setVertical, m_horizontal, m_vertical;
};

// `SetOrigin`: the point of the decor's picture its position refers to, in
// pixels, a percent of its size or an anchor word; with `save` the decor
// moves by the change so that its picture stays where it was.
class CSetOriginCommand : public CInstantCommand<CSetOriginCommand, kIdSetOrigin> {
public:
    CSetOriginCommand(const CVariant& ox, const CVariant& oy, bool save) : m_ox(ox), m_oy(oy), m_save(save) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    const CVariant& GetOx() const { return m_ox; }
    const CVariant& GetOy() const { return m_oy; }
    bool IsSave() const { return m_save; }

private:
    CVariant m_ox, m_oy;
    bool m_save;
};

// `SetKeyControl`: the tab order (when valid) and the paths of the controls
// the arrow keys lead to, for decors with a key-control interface.
class CSetKeyControlCommand : public CInstantCommand<CSetKeyControlCommand, kIdSetKeyControl> {
public:
    CSetKeyControlCommand(bool tabValid, int32_t tabOrder, const std::string& left, const std::string& right,
                          const std::string& up, const std::string& down)
        : m_tabOrder(tabOrder), m_tabValid(tabValid), m_left(left), m_right(right), m_up(up), m_down(down) {}
    bool ExecuteOnDecor(CDecor& decor) const override;
    int32_t GetTabOrder() const { return m_tabOrder; }
    bool IsTabValid() const { return m_tabValid; }
    const std::string& GetLeft() const { return m_left; }
    const std::string& GetRight() const { return m_right; }
    const std::string& GetUp() const { return m_up; }
    const std::string& GetDown() const { return m_down; }

private:
    int32_t m_tabOrder;
    bool m_tabValid;
    std::string m_left, m_right, m_up, m_down;
};

// `Update`: advances the decor, its actions and its children at once.
class CUpdateCommand : public CInstantCommand<CUpdateCommand, kIdUpdate> {
public:
    explicit CUpdateCommand(int32_t time) : m_time(time) {}
    bool ExecuteOnDecor(CDecor& decor) const override;

private:
    int32_t m_time;
};

// Puts the decor just before a named sibling in its parent's draw order.
class CPlaceBeforeCommand : public CInstantCommand<CPlaceBeforeCommand, kIdPlaceBefore> {
public:
    explicit CPlaceBeforeCommand(const std::string& sibling) : m_sibling(sibling) {}
    bool ExecuteOnDecor(CDecor& decor) const override;

private:
    std::string m_sibling;
};

// Compile-time checks of the create statements' "ox" and "oy": an int, a
// float, a percent or an anchor word ("Sintax Error" otherwise).
void ReadHorizontalAnchor(const CVariant& value);
void ReadVerticalAnchor(const CVariant& value);

// What a key-controlled decor offers SetKeyControl; the focusable controls
// implement it beside their focus interface.
class CKeyControlTarget {
public:
    virtual ~CKeyControlTarget() = default;
    virtual void SetTabOrder(int32_t order, bool valid) = 0;
    virtual void SetKeyNeighbours(const std::string& left, const std::string& right, const std::string& up,
                                  const std::string& down) = 0;
};

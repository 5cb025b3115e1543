#pragma once
// The picture-source commands (kind 11): data that the picture decors read
// by class id. SetSource and SetChip choose the shown part of the picture;
// FlipDirection gives the decor a rule that mirrors its picture by the
// heading of a decor at every update.
#include "core/Rect.h"
#include "script/runtime/CCodeNode.h"
#include "decor/commands/CommandProtocol.h"

#include <string>

template <class Derived, int32_t Id>
class CSourceCommand : public CCodeNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    ENodeKind Kind() const override { return ENodeKind::kDecorSource; }
    int32_t ClassId() const override { return Id; }
};

class CSetSourceCommand : public CSourceCommand<CSetSourceCommand, kIdSetSource> {
public:
    CSetSourceCommand(int32_t left, int32_t top, int32_t right, int32_t bottom) : m_rect{left, top, right, bottom} {}
    void GetSourceRect(CIntRect& rect) const override { rect = m_rect; }

private:
    CIntRect m_rect;
};

class CSetChipCommand : public CSourceCommand<CSetChipCommand, kIdSetChip> {
public:
    CSetChipCommand(int32_t x, int32_t y) : m_x(x), m_y(y) {}
    void GetSourceCell(int32_t& column, int32_t& row) const override {
        column = m_x;
        row = m_y;
    }

private:
    int32_t m_x, m_y;
};

// The horizontal mirror follows the heading: on while the decor travels
// leftwards (heading beyond ±90 degrees). The vertical mirror is on while
// it travels downwards (heading strictly between -180 and 0 degrees).
class CFlipDirectionCommand : public CSourceCommand<CFlipDirectionCommand, kIdFlipDirection> {
public:
    // `target`: the decor whose heading counts, from the top host's root
    // ("." that root); empty: the decor itself.
    CFlipDirectionCommand(const std::string& target, bool flipH, bool flipV)
        : m_target(target), m_flipH(flipH), m_flipV(flipV) {}
    std::unique_ptr<CDirectionFlipper> MakeDirectionFlipper() const override;
    // Applies the rule to a decor once.
    void Apply(CDecor& decor) const;

    const std::string& GetTarget() const { return m_target; }

private:
    std::string m_target;
    int32_t m_baseCode = 2;
    bool m_flipH, m_flipV;
};

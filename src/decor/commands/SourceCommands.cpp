/*
 * Mirrors a decor's picture by a heading: MakeDirectionFlipper wraps a copy of the command, so the
 * flipper does not depend on the command's lifetime, and its Apply runs the rule on the decor it
 * is given.
 */
#include "decor/commands/SourceCommands.h"

#include "decor/CDecor.h"
#include "script/runtime/CDecorAction.h"
#include "decor/DecorSettings.h"

namespace {
class CFlipper final : public CDirectionFlipper {
public:
    explicit CFlipper(const CFlipDirectionCommand& command) : m_command(command) {}
    void Apply(CDecor& decor) override { m_command.Apply(decor); }

private:
    CFlipDirectionCommand m_command;
};
} // namespace

std::unique_ptr<CDirectionFlipper> CFlipDirectionCommand::MakeDirectionFlipper() const {
    return std::make_unique<CFlipper>(*this);
}

void CFlipDirectionCommand::Apply(CDecor& decor) const {
    CDecor* target = &decor;
    if (!m_target.empty()) {
        CDecor* base = decor.GetBaseDecor(m_baseCode);
        target = base ? base->FindByPath(m_target) : nullptr;
        if (!target) CommandInternalError(kSourceFlipDirection, 79);
    }
    // The heading may come from another decor, but the mirror is set on this one.
    CFlipSetting* flip = decor.GetFlipSetting();
    if (!flip) return;
    const double heading = target->GetDirection();
    // A heading of 135 mirrors, 45 does not, and exactly 90 or -90 does not either.
    if (m_flipH) flip->SetFlipX(heading < -90 || heading > 90);
    if (m_flipV) flip->SetFlipY(heading < 0 && heading > -180);
}

#include "decor/create/CCreateDecorCommand.h"

#include "decor/CDecor.h"
#include "decor/DecorErrors.h"

namespace {
constexpr int kSourceCreateCommand = 20190;
} // namespace

CCreateDecorCommand::CCreateDecorCommand(std::string name, std::unique_ptr<CDecor> prototype)
    : m_name(std::move(name)), m_prototype(std::move(prototype)) {
    if (m_name.empty()) ThrowDecorInternal(kSourceCreateCommand, 14);
}

CCreateDecorCommand::CCreateDecorCommand(const CCreateDecorCommand& other)
    : CCodeNode(other), m_name(other.m_name), m_prototype(other.m_prototype->Clone()) {}

CCreateDecorCommand::~CCreateDecorCommand() = default;

std::unique_ptr<CCodeNode> CCreateDecorCommand::Clone() const { return std::make_unique<CCreateDecorCommand>(*this); }

bool CCreateDecorCommand::ExecuteOnDecor(CDecor& decor) const {
    std::unique_ptr<CDecor> clone(m_prototype->Clone());
    // AddChild's own faults (a name in use, a missing parent, a wildcard)
    // are fatal there, before the tree owns the clone.
    decor.AddChild(m_name, clone.get());
    CDecor* made = clone.release();
    made->SetCreatorHost(decor.GetRootHost());
    made->Activate();
    return true;
}

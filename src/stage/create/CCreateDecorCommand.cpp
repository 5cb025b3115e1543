#include "stage/create/CCreateDecorCommand.h"

#include "decor/CDecor.h"
#include "decor/DecorErrors.h"
#include "script/runtime/CScriptHost.h"
#include "widget/CControl.h"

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

bool CCreateDecorCommand::CollectAhead(CScriptHost& host, CCodeBlock& target, const std::string& fullPath) const {
    if (!m_prototype->IsControl()) return false;
    std::unique_ptr<CDecor> clone(m_prototype->Clone());
    auto& control = static_cast<CControl&>(*clone);
    // Prepared for the scene it joins: the constructor's stage-wide
    // requests and its programs go where the attached control's would.
    CDecor* root = host.GetRootDecor();
    if (root) {
        clone->SetRootHost(root->GetRootHost());
        clone->SetHost(root->GetChildHost());
        clone->SetStage(root->GetStage());
    }
    control.SetCreatorHost(root ? root->GetRootHost() : &host);
    const std::string path = fullPath.empty() ? m_name : fullPath + "/" + m_name;
    // The attach goes first: the constructor's commands address the control.
    target.AppendNode(std::make_unique<CAttachPreparedDecorCommand>(path, std::move(clone)));
    control.ConstructIntoBatch(target, path);
    return true;
}

CAttachPreparedDecorCommand::CAttachPreparedDecorCommand(std::string path, std::unique_ptr<CDecor> decor)
    : m_path(std::move(path)), m_decor(std::move(decor)) {}

CAttachPreparedDecorCommand::~CAttachPreparedDecorCommand() = default;

// A copy carries a copy of the decor still held (a control's copy runs its
// constructor for itself when it is attached).
std::unique_ptr<CCodeNode> CAttachPreparedDecorCommand::Clone() const {
    return std::make_unique<CAttachPreparedDecorCommand>(m_path,
                                                         std::unique_ptr<CDecor>(m_decor ? m_decor->Clone() : nullptr));
}

bool CAttachPreparedDecorCommand::ExecuteOnDecor(CDecor& decor) const {
    if (!m_decor) return false;
    CScriptHost* creator = m_decor->GetCreatorHost();
    decor.AddChild(m_path, m_decor.get());
    CDecor* made = m_decor.release();
    made->SetCreatorHost(creator ? creator : decor.GetRootHost());
    made->Activate();
    return true;
}

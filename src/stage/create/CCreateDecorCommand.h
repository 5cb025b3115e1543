#pragma once
#include "script/runtime/CCodeNode.h"

#include <memory>
#include <string>

class CDecor;

// Makes one decor each time it runs: a clone of the prototype the compiler
// built from the statement's property block, attached under the name path
// to the decor the code runs on and activated. Copies of the command carry
// copies of the prototype.
class CCreateDecorCommand : public CCodeNode {
public:
    // Fatal "Internal Error" for an empty name.
    CCreateDecorCommand(std::string name, std::unique_ptr<CDecor> prototype);
    CCreateDecorCommand(const CCreateDecorCommand& other);
    ~CCreateDecorCommand() override;

    std::unique_ptr<CCodeNode> Clone() const override;
    ENodeKind Kind() const override { return ENodeKind::kDecorCreate; }
    int32_t ClassId() const override { return kNodeCreateDecor; }
    bool ExecuteOnDecor(CDecor& decor) const override;
    // Inside a ready block a control is made ahead: its clone is prepared
    // and constructed into the batch, which attaches it when it runs.
    bool CollectAhead(CScriptHost& host, CCodeBlock& target, const std::string& fullPath) const override;

    const std::string& GetName() const { return m_name; }
    const CDecor& GetPrototype() const { return *m_prototype; }

private:
    std::string m_name;
    std::unique_ptr<CDecor> m_prototype;
};

// What a ready block collects in place of a create command made ahead: the
// prepared decor, attached at the full path and activated when the batch
// runs. A decor never attached is destroyed with the command.
class CAttachPreparedDecorCommand : public CCodeNode {
public:
    static constexpr int32_t kId = 40027;
    CAttachPreparedDecorCommand(std::string path, std::unique_ptr<CDecor> decor);
    ~CAttachPreparedDecorCommand() override;

    std::unique_ptr<CCodeNode> Clone() const override;
    ENodeKind Kind() const override { return ENodeKind::kDecorCreate; }
    int32_t ClassId() const override { return kId; }
    // Attaches once; a second run does nothing.
    bool ExecuteOnDecor(CDecor& decor) const override;

private:
    std::string m_path;
    mutable std::unique_ptr<CDecor> m_decor;
};

#pragma once
#include "script/runtime/CCodeNode.h"

#include <memory>
#include <string>

class CSoundCommand;
class CSoundPreloadCommand;

// Class ids of the sound steps.
enum : int32_t {
    kNodeSoundUnsyncStep = 30025,
};

// One compiled sound statement: a reference list and the command object
// applied to every sound and group it names when the step runs.
class CSoundCommandStep : public CCodeNode {
public:
    CSoundCommandStep(std::string references, std::unique_ptr<CSoundCommand> command);
    CSoundCommandStep(const CSoundCommandStep& other);
    ~CSoundCommandStep() override;

    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundCommandStep>(*this); }
    ENodeKind Kind() const override { return ENodeKind::kStep; }
    int32_t ClassId() const override { return kNodeSoundStep; }
    void Execute(CScriptHost& host) const override;
    // In a ready block with batching on, a load becomes a preloading load
    // whose file is read before the block runs.
    bool CollectAhead(CScriptHost& host, CCodeBlock& target, const std::string& fullPath) const override;
    CPendingObject* GetPending() const override;

    const std::string& GetReferences() const { return m_references; }
    const CSoundCommand& GetCommand() const { return *m_command; }

private:
    class CPreload;

    std::string m_references;
    std::unique_ptr<CSoundCommand> m_command;
    std::unique_ptr<CPreload> m_pending;
};

// SoundUnsync: the synchronised sound stops driving the clock and may play
// virtually again.
class CSoundUnsyncStep : public CCodeNode {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSoundUnsyncStep>(); }
    ENodeKind Kind() const override { return ENodeKind::kStep; }
    int32_t ClassId() const override { return kNodeSoundUnsyncStep; }
    void Execute(CScriptHost& host) const override;
};

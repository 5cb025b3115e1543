/*
 * Runs compiled sound statements: a step hands its reference list and command to the sound
 * manager, which applies the command to what the list names. With IsReadyable on, CollectAhead
 * adds a step with a preloading copy of a load to the target block, and that step's pending object
 * reads the file through Load. The unsync step clears the shared sync state instead.
 */
#include "sound/commands/SoundSteps.h"

#include "engine/EngineServices.h"
#include "core/CSystemConfig.h"
#include "script/runtime/CScriptProgram.h"
#include "sound/CSoundVoice.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"

// The pending object of a preloading load: Load reads the file ahead.
class CSoundCommandStep::CPreload : public CPendingObject {
public:
    explicit CPreload(CSoundPreloadCommand& command) : m_command(command) {}
    int Load() override {
        m_command.Preload();
        return 0;
    }

private:
    CSoundPreloadCommand& m_command;
};

// m_pending exists only for a preload command, and the class id is what makes the downcast valid.
// It refers to *m_command, which is declared earlier and so is destroyed later.
CSoundCommandStep::CSoundCommandStep(std::string references, std::unique_ptr<CSoundCommand> command)
    : m_references(std::move(references)), m_command(std::move(command)) {
    if (m_command && m_command->ClassId() == kSoundPreloadId)
        m_pending = std::make_unique<CPreload>(static_cast<CSoundPreloadCommand&>(*m_command));
}

// Delegating gives the copy its own command and a pending object bound to that command, not to the
// source's. The source must hold a command.
CSoundCommandStep::CSoundCommandStep(const CSoundCommandStep& other)
    : CSoundCommandStep(other.m_references,
                        std::unique_ptr<CSoundCommand>(static_cast<CSoundCommand*>(other.m_command->Clone().release()))) {}

CSoundCommandStep::~CSoundCommandStep() = default;

void CSoundCommandStep::Execute(CScriptHost& host) const {
    (void)host;
    GetSoundManager().ApplyCommandToList(m_references, *m_command);
}

bool CSoundCommandStep::CollectAhead(CScriptHost& host, CCodeBlock& target, const std::string& fullPath) const {
    (void)host, (void)fullPath;
    if (!GetSystemConfig().settings.IsReadyable || m_command->ClassId() != kSoundLoadFileId) return false;
    const auto& load = static_cast<const CSoundLoadFileCommand&>(*m_command);
    target.AppendNode(std::make_unique<CSoundCommandStep>(m_references, std::make_unique<CSoundPreloadCommand>(load)));
    return true;
}

CPendingObject* CSoundCommandStep::GetPending() const { return m_pending.get(); }

void CSoundUnsyncStep::Execute(CScriptHost& host) const {
    (void)host;
    CSyncSoundState& state = SyncSoundState();
    if (!state.active) return;
    state.active = false;
    IsSoundClock = false;
    if (CScriptSound* sound = GetSoundManager().FindSound(state.name)) sound->GetVoice().SetVirtualPlay(true);
}

/*
 * Raises the faults of the flow compiler and the play scene, recording the cause in words first,
 * because the call that raises the fault does not return.
 */
#include "game/adventure/flow/FlowFaults.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "game/adventure/flow/FlowEpisodeNodes.h"
#include "script/compiler/CompileErrors.h"

void FlowFault(int line, const std::string& cause) {
    NoteCause(cause);
    SyntaxError(kFlowCompilerFile, line);
}

void FlowInternalFault(int line, const std::string& cause) {
    NoteCause(cause);
    CompileInternalError(kFlowCompilerFile, line);
}

void PlaySceneFault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kEpisodePlaySceneFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

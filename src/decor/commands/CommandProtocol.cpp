/*
 * Raises the command objects' faults, tells a decor's host, if it has one, that an action ended,
 * and finds a decor's 3-D interface by dynamic cast.
 */
#include "decor/commands/CommandProtocol.h"

#include "decor/CDecor.h"
#include "decor/DecorErrors.h"
#include "script/runtime/CScriptHost.h"
#include "decor/commands/CDecor3D.h"

void CommandInternalError(int sourceFile, int line) { ThrowDecorInternal(sourceFile, line); }

void NotifyActionEnded(CDecor& decor, int32_t channel) {
    if (CScriptHost* host = decor.GetHost()) host->OnActionEnded(&decor, channel);
}

CDecor3D* As3D(CDecor& decor) { return dynamic_cast<CDecor3D*>(&decor); }

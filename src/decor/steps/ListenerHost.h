#pragma once
#include "script/runtime/CScriptThread.h"

// The host that keeps the window listeners a wait joins. A script thread
// passes listener calls on to its owner, but a thread that is being
// deleted in the middle of a wait can no longer do so (its own part is
// gone when the wait is destroyed), and the listener would stay behind on
// the stage. Waits therefore join and leave the owner directly.
inline CScriptHost& GetListenerHost(CScriptHost& host) {
    CScriptHost* current = &host;
    while (auto* thread = dynamic_cast<CScriptThread*>(current)) current = thread->GetOwnerHost();
    return *current;
}

/*
 * Sets a non-empty cause on its own line below the fixed message, then throws.
 */
#include "game/adventure/player/AdvErrors.h"

#include "core/ErrorBox.h"

void AdvFault(int sourceFile, int line, const std::string& cause) {
    std::string message = "内部で不正な処理を行いました";
    if (!cause.empty()) message += "\n" + cause;
    ThrowFatalError(sourceFile, line, 0, "Internal Error", message);
}

/*
 * Forwards the caller's source number and line to ThrowFatalError with one fixed title and
 * message.
 */
#include "decor/kinds/KindErrors.h"

#include "core/ErrorBox.h"

void ThrowGraphicError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Graphic Error", "グラフィックス処理中に不正な処理を行いました");
}

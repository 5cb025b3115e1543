/*
 * Raises the fatal error boxes of the transitions through ThrowFatalError, and checks progress
 * ranges, failing with the internal error box.
 */
#include "stage/transitions/TransitionErrors.h"

#include "core/ErrorBox.h"

void ThrowTransitionInternal(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

void ThrowTransitionSyntax(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

void ThrowTransitionScript(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
}

double CheckProgressRange(double begin, double end, int sourceFile, int line) {
    // Written as a negated "inside" test because comparisons with not-a-number are false, which
    // makes it fail here.
    if (!(begin >= 0 && begin <= 1 && end >= 0 && end <= 1)) ThrowTransitionInternal(sourceFile, line);
    return begin;
}

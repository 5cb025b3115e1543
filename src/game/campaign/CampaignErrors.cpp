/*
 * Raises the campaign's fatal error boxes through ThrowFatalError; syntax faults always carry the
 * play state's source number.
 */
#include "game/campaign/CampaignErrors.h"

#include "core/ErrorBox.h"

void CampaignFault(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

void CampaignSyntaxFault(int line) {
    ThrowFatalError(kCampaignSource, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

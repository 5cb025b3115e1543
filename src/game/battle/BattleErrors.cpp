/*
 * Raises the battle's two fatal boxes through one shared helper, which appends the subject from a
 * replaceable global callback to the box text and the error cause.
 */
#include "game/battle/BattleErrors.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"

namespace {
std::string (*g_subject)() = nullptr;

[[noreturn]] void Fault(int sourceFile, int line, const std::string& cause, const char* caption, const char* message) {
    std::string text = message;
    if (g_subject) {
        const std::string subject = g_subject();
        if (!subject.empty()) {
            text += "\n" + subject;
            // With subject "Tech.txt: tech a" and cause "b", the cause line becomes "Tech.txt:
            // tech a: b".
            SetErrorCause(cause.empty() ? subject : subject + ": " + cause);
        }
    } else if (!cause.empty()) {
        SetErrorCause(cause);
    }
    ThrowFatalError(sourceFile, line, 0, caption, text);
}
} // namespace

void BattleFault(int sourceFile, int line, const std::string& cause) {
    Fault(sourceFile, line, cause, "Internal Error", "内部で不正な処理を行いました");
}

void BattleSyntaxFault(int sourceFile, int line, const std::string& cause) {
    Fault(sourceFile, line, cause, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

void SetBattleFaultSubject(std::string (*subject)()) { g_subject = subject; }

/*
 * Turns compiled story pages and whole compile runs into plain text that tests can compare. Body
 * names the nodes of one page, while Outcome adds the program dump, the instruction sources and
 * the boxes shown.
 */
#include "game/adventure/compiler/AdvCompileTestSupport.h"

#include "core/ErrorBox.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/CScriptEnvironment.h"

void CStoryTable::AdvTestLookupFault(const char* kind, const std::string& id) {
    // Any kind other than "BGM" gets number 2. The throw keeps the [[noreturn]] promise that
    // FindBGM and FindSE rely on.
    ThrowFatalError(40045, std::string(kind) == "BGM" ? 1 : 2, 0, "Internal Error", "no " + std::string(kind) + " " + id);
}

std::string CAdvCompileTest::Body(const std::string& name) const {
    const CCodeBlock& page = Page(name);
    std::string out;
    for (int32_t i = 0; i < page.GetInstructionCount(); ++i) {
        const CCodeNode& node = *page.GetInstruction(i)->GetNode();
        std::string word = NodeName(node);
        if (word == "CAdvPageStart" || word == "CAdvPageEnd") continue;
        if (const auto* call = dynamic_cast<const CFarCallStep*>(&node)) {
            // The command is evaluated without a running program, so an empty environment has to
            // do. A result that holds no command shows as "Call:?".
            CScriptEnvironment environment(nullptr, nullptr);
            const CVariant command = EvaluateExpression(environment, call->GetCommand());
            word = "Call:" + (command.GetCommand() ? command.GetCommand()->GetName() : std::string("?"));
        }
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

std::string CAdvCompileTest::Outcome(const std::string& text) {
    WriteNative("ZELGame\\Story\\Test.txt", text);
    std::string out;
    CMessageBoxScript boxes;
    try {
        CompileFile("ZELGame\\Story\\Test.txt");
        out = "ok" + DumpAdvProgram(*m_program);
        for (const auto& [name, page] : m_program->GlobalClass().Methods()) {
            out += "\nsources of " + name + ":";
            for (int32_t i = 0; i < page->GetInstructionCount(); ++i) {
                const CInstruction& instruction = *page->GetInstruction(i);
                const std::string* file = instruction.GetSourceFile();
                out += " " + (file ? *file : std::string("-")) + "(" + std::to_string(instruction.GetSourceLine()) + ")";
            }
        }
    } catch (const CException_Abort&) {
        // Replaces whatever was collected, so a failed compile is compared by its boxes alone.
        out = "aborted";
    }
    for (const CMessageBoxRequest& box : boxes.Shown()) out += " | " + box.caption + ": " + box.text;
    return out + " | " + boxes.TakeCodes();
}

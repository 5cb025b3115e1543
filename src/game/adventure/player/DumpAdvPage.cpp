#include "game/adventure/player/DumpAdvPage.h"

#include "core/SjisString.h"
#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/commands/InstantCommands.h"
#include "decor/steps/HostSteps.h"
#include "decor/steps/LabelSteps.h"
#include "game/adventure/player/CAdvInstruction.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/create/CCreateDecorCommand.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The node's own class name, without namespaces or templates' noise.
std::string NodeClassName(const CCodeNode& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

// What the engine nodes of story pages carry.
void DescribeEngineNode(const CCodeNode& node, CAdvFieldWriter& writer) {
    if (const auto* call = dynamic_cast<const CFarCallStep*>(&node)) {
        writer.Expression("path", call->GetPath());
        writer.Expression("call", call->GetCommand());
    } else if (const auto* thread = dynamic_cast<const CThreadCreateStep*>(&node)) {
        writer.Text("name", thread->GetName());
        writer.Path("script", thread->GetScript());
        writer.Command("call", thread->GetCall());
    } else if (const auto* system = dynamic_cast<const CSystemStep*>(&node)) {
        writer.Command("order", system->GetOrder());
    } else if (const auto* request = dynamic_cast<const CRequestStep*>(&node)) {
        writer.Value("target", request->GetTarget());
        writer.Command("order", request->GetOrder());
    } else if (const auto* jump = dynamic_cast<const CLabelJumpStep*>(&node)) {
        writer.Text("label", jump->GetLabel());
    } else if (const auto* branch = dynamic_cast<const CLabelBranchStep*>(&node)) {
        writer.Expression("condition", branch->GetCondition());
        writer.Text("true", branch->GetTrueLabel());
        writer.Text("false", branch->GetFalseLabel());
    } else if (const auto* create = dynamic_cast<const CCreateDecorCommand*>(&node)) {
        writer.Text("name", create->GetName());
        writer.Int("class", create->GetPrototype().GetClassId());
    } else if (const auto* origin = dynamic_cast<const CSetOriginCommand*>(&node)) {
        writer.Value("ox", origin->GetOx());
        writer.Value("oy", origin->GetOy());
    } else if (const auto* move = dynamic_cast<const CMoveCommand*>(&node)) {
        writer.Value("x", move->GetTargetX());
        writer.Value("y", move->GetTargetY());
    } else if (const auto* remove = dynamic_cast<const CDeleteCommand*>(&node)) {
        writer.Value("target", remove->GetTarget());
    } else if (const auto* fade = dynamic_cast<const CCrossFadeReplaceCommand*>(&node)) {
        writer.Text("replacement", fade->GetReplacement());
    }
}

} // namespace

void CAdvFieldWriter::Begin(const char* name) {
    m_text += ' ';
    m_text += name;
    m_text += '=';
}

void CAdvFieldWriter::Text(const char* name, const std::string& value) {
    Begin(name);
    m_text += '"';
    m_text += value;
    m_text += '"';
}

void CAdvFieldWriter::Int(const char* name, int64_t value) {
    Begin(name);
    m_text += std::to_string(value);
}

void CAdvFieldWriter::Float(const char* name, double value) {
    Begin(name);
    m_text += FormatString("%g", value);
}

void CAdvFieldWriter::Color(const char* name, uint32_t argb) {
    Begin(name);
    m_text += FormatString("0x%08X", argb);
}

void CAdvFieldWriter::Value(const char* name, const CVariant& value) {
    Begin(name);
    if (value.GetCode() == kTypeString) {
        m_text += '"' + value.GetString() + '"';
    } else if (value.IsEmpty()) {
        m_text += "-";
    } else {
        m_text += value.ToText();
    }
}

void CAdvFieldWriter::Command(const char* name, const CCommand& value) {
    Begin(name);
    m_text += value.ToText();
}

void CAdvFieldWriter::Path(const char* name, const CPath& value) {
    Begin(name);
    m_text += '"' + value.GetText() + '"';
}

void CAdvFieldWriter::List(const char* name, const std::vector<std::string>& values) {
    Begin(name);
    m_text += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) m_text += ',';
        m_text += '"' + values[i] + '"';
    }
    m_text += ']';
}

void CAdvFieldWriter::Easing(const char* name, EasingFunction easing) {
    Begin(name);
    m_text += GetEasingName(easing);
}

void CAdvFieldWriter::Expression(const char* name, const CExpression& value) {
    Begin(name);
    m_text += value.IsEmpty() ? std::string("-") : value.ToText();
}

std::string DumpAdvPage(const CCodeBlock& page) {
    std::string out;
    const int32_t count = page.GetInstructionCount();
    for (int32_t i = 0; i < count; ++i) {
        const CInstruction* instruction = page.GetInstruction(i);
        const CCodeNode* node = instruction->GetNode();
        out += FormatString("%04d ", i);
        const CVariant& operand = instruction->GetOperand();
        if (operand.GetCode() == kTypeString && !operand.GetString().empty()) {
            out += '"' + operand.GetString() + '"';
        } else {
            out += '-';
        }
        CAdvFieldWriter writer;
        if (const auto* executor = dynamic_cast<const CAdvInstruction*>(node)) {
            out += ' ';
            out += executor->GetClassName();
            executor->DescribeFields(writer);
        } else if (node) {
            out += ' ' + NodeClassName(*node);
            DescribeEngineNode(*node, writer);
        }
        out += writer.GetText();
        out += '\n';
    }
    return out;
}

std::string DumpAdvProgram(const CScriptProgram& program) {
    std::string out;
    const CBlockMap& pages = const_cast<CScriptProgram&>(program).GlobalClass().Methods();
    auto dumpPage = [&](const std::string& name, const CCodeBlock& block) {
        out += "page " + name + "\n";
        out += DumpAdvPage(block);
    };
    if (auto main = pages.find("Main"); main != pages.end() && main->second) dumpPage(main->first, *main->second);
    for (const auto& [name, block] : pages) {
        if (name != "Main" && block) dumpPage(name, *block);
    }
    return out;
}

/*
 * Turns compiled story pages into text that can be compared line by line. DumpAdvProgram picks the
 * pages and their order, and DumpAdvPage writes one line per instruction with a fresh
 * CAdvFieldWriter. Story executors describe their own fields, while engine nodes go through
 * DescribeEngineNode, which recognises them by dynamic_cast. Both paths append to the same writer,
 * so the field format is decided in one place. The order of the writer calls is the order in the
 * text, so moving a call changes the dump.
 */
#include "game/adventure/player/DumpAdvPage.h"

#include "core/SjisString.h"
#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/steps/HostSteps.h"
#include "decor/steps/LabelSteps.h"
#include "decor/steps/Waits.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/player/CAdvInstruction.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ControlFlowNodes.h"
#include "sound/commands/SoundSteps.h"
#include "sound/script/SoundCommands.h"
#include "stage/create/CCreateDecorCommand.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// The node's own class name, without namespaces or templates' noise.
std::string NodeClassName(const CCodeNode& node) {
    // CCodeNode is polymorphic, so typeid on the reference yields the class of the actual object,
    // not the base.
    const char* mangled = typeid(node).name();
    int status = 0;
    // __cxa_demangle returns a malloc buffer, hence std::free as the deleter. If it fails, the
    // mangled name is used, so the line still names a class.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

// What the engine nodes of story pages carry; `index` is the node's own
// place in its page, against which relative jumps are shown resolved.
// False for a class the dump does not know: its line then ends in
// fields="?", which the golden dumps of the sample stories refuse.
bool DescribeEngineNode(const CCodeNode& node, int32_t index, CAdvFieldWriter& writer) {
    // The first cast that matches wins and ends the chain. A class derived from another one tested
    // here must therefore stand before its base, or the base's branch would take it and its own
    // fields would be lost. A new node class needs a branch of its own or a place in the list of
    // nodes without fields at the end.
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
    } else if (const auto* block = dynamic_cast<const CBlockNode*>(&node)) {
        // The node keeps its offset and whether it counts from the next
        // node (the index a frame holds while the node runs).
        const int32_t offset = block->Target(0);
        // Target adds its argument only for a relative jump, so comparing the results for 0 and 1
        // reveals the kind. With a relative offset of 3 at index 7, Target(0) is 3, Target(1) is 4
        // and "to" becomes Target(8), which is 11. An absolute 3 gives 3 each time.
        const bool relative = block->Target(1) != offset;
        writer.Int("offset", offset);
        writer.Int("relative", relative ? 1 : 0);
        writer.Int("to", block->Target(index + 1));
    } else if (const auto* select = dynamic_cast<const CSelectWait*>(&node)) {
        std::vector<std::string> choices;
        for (const auto& [name, offset] : select->GetChoices()) {
            // Choice offsets count from the node after the select. At index 4, an offset of 2 is
            // written as name@2=7. Widening the index to 64 bits before the additions keeps a
            // large offset from overflowing.
            choices.push_back(name + "@" + std::to_string(offset) + "=" + std::to_string(static_cast<int64_t>(index) + 1 + offset));
        }
        writer.List("choices", choices);
        const CSelectWait::CNavigation& keys = select->GetNavigation();
        writer.Int("up", keys.up);
        writer.Int("down", keys.down);
        writer.Int("left", keys.left);
        writer.Int("right", keys.right);
        writer.Int("wrap", keys.wrap);
    } else if (const auto* expression = dynamic_cast<const CExpressionStep*>(&node)) {
        writer.Expression("exp", expression->GetExpression());
    } else if (const auto* pause = dynamic_cast<const CWaitStepNode*>(&node)) {
        writer.Int("time", pause->GetMilliseconds());
    } else if (const auto* threads = dynamic_cast<const CWaitThreadCommand*>(&node)) {
        writer.Text("threads", threads->GetPattern());
    } else if (const auto* decor = dynamic_cast<const CWaitDecorCommand*>(&node)) {
        writer.Value("target", decor->GetTarget());
        writer.Int("channel", decor->GetChannel());
    } else if (const auto* wait = dynamic_cast<const CWaitCommand*>(&node)) {
        // Only the conditions this wait really has are written, so a missing time differs from a
        // time of 0. The key setting is written in every case.
        if (wait->HasTime()) writer.Int("time", wait->GetTime());
        if (wait->HasDecor()) {
            writer.Value("decor", wait->GetDecorTarget());
            writer.Int("channel", wait->GetDecorChannel());
        }
        if (wait->HasSound()) {
            writer.Text("sounds", wait->GetSounds());
            writer.Int("action", wait->GetSoundAction());
        }
        writer.Int("key", wait->GetKeyAfterwards());
    } else if (const auto* sound = dynamic_cast<const CSoundCommandStep*>(&node)) {
        writer.Text("channels", sound->GetReferences());
        // The step wraps a second object, the sound command, whose class is shown as a field
        // because the line itself names only the step. Time and easing follow only for timed
        // commands.
        writer.Text("command", NodeClassName(sound->GetCommand()));
        if (const auto* timed = dynamic_cast<const CSoundTimedCommand*>(&sound->GetCommand())) {
            writer.Int("time", timed->GetTween().total);
            writer.Easing("easing", timed->GetTween().easing);
        }
    } else if (const auto* log = dynamic_cast<const CLogCommand*>(&node)) {
        writer.Int("type", log->type);
        writer.Text("text", log->text);
        writer.Text("text2", log->text2);
    } else if (const auto* load = dynamic_cast<const CSoundLoadCommand*>(&node)) {
        writer.Int("group", load->group);
        writer.Int("ch", load->ch);
        writer.Text("sound", load->sound);
        writer.Path("file", load->file);
    } else if (const auto* voice = dynamic_cast<const CPlayVoiceCommand*>(&node)) {
        writer.Int("ch", voice->ch);
        writer.Text("id", voice->id);
        writer.Path("voice", voice->voice);
    } else if (const auto* back = dynamic_cast<const CCreateBackCommand*>(&node)) {
        writer.Text("name", back->name);
        writer.Value("obj", back->obj);
        writer.Value("x", back->x);
        writer.Value("y", back->y);
        writer.Value("ox", back->ox);
        writer.Value("oy", back->oy);
        writer.Int("regist", back->regist);
    } else if (const auto* figure = dynamic_cast<const CCreateCharCommand*>(&node)) {
        writer.Text("name", figure->name);
        writer.Text("id", figure->id);
        writer.Text("obj", figure->obj);
        writer.Value("x", figure->x);
        writer.Value("y", figure->y);
        writer.Value("z", figure->z);
        writer.Value("ox", figure->ox);
        writer.Value("oy", figure->oy);
        writer.Int("regist", figure->regist);
        writer.Int("face", figure->face);
    } else if (const auto* sprite = dynamic_cast<const CCreateSpriteCommand*>(&node)) {
        writer.Text("name", sprite->name);
        writer.Text("obj", sprite->obj);
        writer.Value("x", sprite->x);
        writer.Value("y", sprite->y);
        writer.Value("z", sprite->z);
        writer.Value("ox", sprite->ox);
        writer.Value("oy", sprite->oy);
        writer.Int("regist", sprite->regist);
    } else if (const auto* create = dynamic_cast<const CCreateDecorCommand*>(&node)) {
        writer.Text("name", create->GetName());
        // Of the prototype only the class id is shown; two prototypes of the same class with other
        // differences give the same line.
        writer.Int("class", create->GetPrototype().GetClassId());
    } else if (const auto* depth = dynamic_cast<const CSetDepthCommand*>(&node)) {
        writer.Int("depth", depth->GetDepth());
        writer.Int("relative", depth->IsRelative());
    } else if (const auto* origin = dynamic_cast<const CSetOriginCommand*>(&node)) {
        writer.Value("ox", origin->GetOx());
        writer.Value("oy", origin->GetOy());
    } else if (const auto* move = dynamic_cast<const CMoveCommand*>(&node)) {
        writer.Value("x", move->GetTargetX());
        writer.Value("y", move->GetTargetY());
    } else if (const auto* zoom = dynamic_cast<const CZoomCommand*>(&node)) {
        writer.Value("sx", zoom->GetSx());
        writer.Value("sy", zoom->GetSy());
    } else if (const auto* rotate = dynamic_cast<const CRotateCommand*>(&node)) {
        writer.Value("angle", rotate->GetAngle());
    } else if (const auto* opaque = dynamic_cast<const COpaqueCommand*>(&node)) {
        writer.Value("alpha", opaque->GetAlpha());
    } else if (const auto* tempo = dynamic_cast<const CTempoCommand*>(&node)) {
        writer.Float("tempo", tempo->GetTempo());
    } else if (const auto* enter = dynamic_cast<const CEnterExitCommand*>(&node)) {
        writer.Int("style", enter->GetStyle());
        writer.Int("all", enter->IsAll());
    } else if (const auto* remove = dynamic_cast<const CDeleteCommand*>(&node)) {
        writer.Value("target", remove->GetTarget());
    } else if (const auto* fade = dynamic_cast<const CCrossFadeReplaceCommand*>(&node)) {
        writer.Text("replacement", fade->GetReplacement());
    } else if (!dynamic_cast<const CFinishStep*>(&node) && !dynamic_cast<const CReturnNode*>(&node) &&
               !dynamic_cast<const CWaitVoiceCommand*>(&node)) {
        // Nodes that carry nothing are named above; anything else is a
        // node whose fields this dump would hide.
        return false;
    }
    // Motions run over a time, shaped by an easing.
    if (const auto* motion = dynamic_cast<const CTimedMotion*>(&node)) {
        writer.Int("time", motion->GetTween().total);
        writer.Easing("easing", motion->GetTween().easing);
    }
    return true;
}

} // namespace

void CAdvFieldWriter::Begin(const char* name) {
    // Each field brings its own leading space, so the collected text can be put straight after the
    // class name without a separator.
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
    // %g keeps six significant digits and drops trailing zeros: 1.50 is written as 1.5 and 1.0 as
    // 1. Values that differ only beyond the sixth digit look the same in the dump.
    m_text += FormatString("%g", value);
}

void CAdvFieldWriter::Color(const char* name, uint32_t argb) {
    Begin(name);
    // The zero padding keeps all eight digits, so a clear top byte stays visible: 0xFF00 is
    // written as 0x0000FF00.
    m_text += FormatString("0x%08X", argb);
}

void CAdvFieldWriter::Value(const char* name, const CVariant& value) {
    Begin(name);
    // Strings are tested first and quoted, so the string "5" differs from the number 5 and an
    // empty string appears as two quotes, not as the "-" of an empty value.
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
    // The comma goes before every element but the first, so no values give [] and two give
    // ["a","b"].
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
    // An empty expression gets the same "-" as an empty variant, so the field still appears on the
    // line.
    m_text += value.IsEmpty() ? std::string("-") : value.ToText();
}

std::string DumpAdvPage(const CCodeBlock& page) {
    std::string out;
    const int32_t count = page.GetInstructionCount();
    for (int32_t i = 0; i < count; ++i) {
        const CInstruction* instruction = page.GetInstruction(i);
        // The node may be null; the line then holds only the index and the operand.
        const CCodeNode* node = instruction->GetNode();
        // The index is padded to at least four digits, so 7 becomes 0007, while 12345 is written
        // in full. It is the number that the "to" fields and the choices of DescribeEngineNode
        // refer to.
        out += FormatString("%04d ", i);
        const CVariant& operand = instruction->GetOperand();
        // Only a string with text in it counts as an operand to show; an empty string or another
        // type is written as "-".
        if (operand.GetCode() == kTypeString && !operand.GetString().empty()) {
            out += '"' + operand.GetString() + '"';
        } else {
            out += '-';
        }
        // A new writer for each instruction keeps the fields of one line out of the next.
        CAdvFieldWriter writer;
        // Story executors are tested before the engine nodes and supply both their class name and
        // their fields, so DescribeEngineNode needs no branch for them.
        if (const auto* executor = dynamic_cast<const CAdvInstruction*>(node)) {
            out += ' ';
            out += executor->GetClassName();
            executor->DescribeFields(writer);
        } else if (node) {
            out += ' ' + NodeClassName(*node);
            // DescribeEngineNode writes nothing before it returns false, so the question mark is
            // then the only field on the line.
            if (!DescribeEngineNode(*node, i, writer)) writer.Text("fields", "?");
        }
        out += writer.GetText();
        out += '\n';
    }
    return out;
}

std::string DumpAdvProgram(const CScriptProgram& program) {
    std::string out;
    // The const_cast serves only to reach the method map; it is bound as const and only read here.
    const CBlockMap& pages = const_cast<CScriptProgram&>(program).GlobalClass().Methods();
    auto dumpPage = [&](const std::string& name, const CCodeBlock& block) {
        out += "page " + name + "\n";
        out += DumpAdvPage(block);
    };
    // A script without "Main", or with a null block for it, simply starts with the other pages.
    if (auto main = pages.find("Main"); main != pages.end() && main->second) dumpPage(main->first, *main->second);
    for (const auto& [name, block] : pages) {
        // "Main" is skipped here because it has already been written above; names without a block
        // get no page heading.
        if (name != "Main" && block) dumpPage(name, *block);
    }
    return out;
}

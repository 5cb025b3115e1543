// Episode calls: their arguments, labels, kinds and the nodes they build.
#include "core/CException.h"
#include "core/CLexer.h"
#include "core/PathText.h"
#include "game/adventure/flow/CFlowCompiler.h"
#include "game/adventure/flow/FlowEpisodeNodes.h"
#include "game/adventure/flow/FlowFaults.h"
#include "script/compiler/CompileErrors.h"
#include "script/runtime/CCallInfo.h"
#include "script/runtime/CScriptEnvironment.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Argument type codes of the call kinds.
enum : int32_t {
    // Each code stands for one value type an argument must have, except kArgAny, which takes
    // whatever the expression gives, and kArgPath, which is written as a string and stored as a
    // resolved path.
    kArgBool = 2,
    kArgInt = 3,
    kArgFloat = 4,
    kArgPercent = 5,
    kArgColor = 6,
    kArgString = 7,
    kArgCommand = 8,
    kArgAny = 9,
    kArgPath = 11,
};

// These four kinds get a generated label when the flow text gives none; a Trace without a label
// stays unlabelled.
bool IsEpisodeKindName(const std::string& name) {
    return name == "QZR" || name == "AdvQZR" || name == "AdvMsg" || name == "Movie";
}

bool IsCallKindName(const std::string& name) { return IsEpisodeKindName(name) || name == "Trace"; }

// One row of a call kind's argument table. The store function writes straight into the node being
// built, through a reference it captured, so a row must not be used after its node is gone.
struct CArgument {
    const char* name;
    int32_t code;
    std::function<void(const CVariant&)> store;
};

// The value converted by the entry's code: the type must be exactly the
// code's, a path is a text resolved against the base path.
void StoreArgument(const CArgument& entry, const CVariant& value, const std::string& basePath) {
    // Pairs an argument code with the value type it demands, the number its fault reports and the
    // word the message uses.
    struct CCheck {
        int32_t code;
        int32_t type;
        int line;
        const char* word;
    };
    static const CCheck kChecks[] = {
        {kArgBool, kTypeBool, 1328, "bool"},       {kArgInt, kTypeInt, 1334, "int"},
        {kArgFloat, kTypeFloat, 1340, "float"},    {kArgPercent, kTypePercent, 1346, "percent"},
        {kArgColor, kTypeColor, 1352, "color"},    {kArgString, kTypeString, 1358, "string"},
        {kArgCommand, kTypeCommand, 1364, "command"}, {kArgPath, kTypeString, 1379, "string (a file)"},
    };
    // Taken before the table, as there is no type to check: a Movie's x may be a text, like its
    // default "Center", or a value of another type.
    if (entry.code == kArgAny) {
        entry.store(value);
        return;
    }
    for (const CCheck& check : kChecks) {
        if (check.code != entry.code) continue;
        // Nothing is converted between types here: an int given where the table says percent is a
        // fault, not a percentage.
        if (value.GetCode() != check.type) {
            FlowFault(check.line, std::string("the argument ") + entry.name + " is a " + value.GetType().ToText() +
                                      ", not a " + check.word);
        }
        if (entry.code == kArgPath) entry.store(MakeStringVariant(ResolvePath(basePath, value.GetString())));
        else entry.store(value);
        return;
    }
    // Reached only for a code without a row in kChecks, so a new argument code needs a row there
    // as well.
    FlowFault(1406, std::string("the argument ") + entry.name + " has no known type");
}

CPath PathOf(const CVariant& value) { return CPath(value.GetString()); }

} // namespace

// Picks the argument table of the call's kind, then evaluates each argument and stores it in the
// new node through that table. Arguments left out keep the defaults the node was constructed with.
// The answer is null for an unknown kind; a wrong name, type or value ends in a fault.
std::unique_ptr<CFlowNode> CFlowCompiler::ParseEpisodeKind(const CCallInfo& call, const std::string& label) {
    const std::string& kind = call.GetName();
    std::unique_ptr<CFlowNode> node;
    std::vector<CArgument> table;
    std::string traceText;
    // The returned function refers to the node's own field, not to a copy. Moving the unique_ptr
    // into "node" leaves the object where it is on the heap, so these references stay good during
    // the loop below.
    auto flag = [](bool& target) { return [&target](const CVariant& v) { target = v.GetBool(); }; };
    if (kind == "QZR") {
        auto qzr = std::make_unique<CFlowQZRNode>();
        CFlowQZRNode& n = *qzr;
        n.label = label;
        table = {{"script", kArgPath, [&n](const CVariant& v) { n.script = PathOf(v); }},
                 {"call", kArgCommand, [&n](const CVariant& v) { n.call = *v.GetCommand(); }},
                 {"skip", kArgBool, flag(n.skip)},
                 {"accel", kArgBool, flag(n.accel)}};
        node = std::move(qzr);
    } else if (kind == "AdvQZR" || kind == "AdvMsg") {
        const bool message = kind == "AdvMsg";
        auto adv = std::make_unique<CFlowAdvNode>(message);
        CFlowAdvNode& n = *adv;
        n.label = label;
        table = {{"script", kArgPath, [&n](const CVariant& v) { n.script = PathOf(v); }},
                 {"fade", kArgBool, flag(n.fade)}};
        // AdvMsg gets no such row because its entry is fixed to "Main"; writing call= in one is
        // therefore refused as an unknown argument.
        if (!message) table.push_back({"call", kArgCommand, [&n](const CVariant& v) { n.call = *v.GetCommand(); }});
        node = std::move(adv);
    } else if (kind == "Movie") {
        auto movie = std::make_unique<CFlowMovieNode>();
        CFlowMovieSettings& s = movie->settings;
        table = {{"movie", kArgPath, [&s](const CVariant& v) { s.movie = PathOf(v); }},
                 {"skip", kArgBool, flag(s.skip)},
                 {"auto_scale", kArgBool, flag(s.autoScale)},
                 {"x", kArgAny, [&s](const CVariant& v) { s.x = v; }},
                 {"y", kArgAny, [&s](const CVariant& v) { s.y = v; }},
                 {"ox", kArgAny, [&s](const CVariant& v) { s.ox = v; }},
                 {"oy", kArgAny, [&s](const CVariant& v) { s.oy = v; }},
                 {"sx", kArgPercent, [&s](const CVariant& v) { s.sx = v.GetFloat() / 100.0; }},
                 {"sy", kArgPercent, [&s](const CVariant& v) { s.sy = v.GetFloat() / 100.0; }},
                 {"back", kArgColor, [&s](const CVariant& v) { s.back = v.GetColor(); }}};
        node = std::move(movie);
    } else if (kind == "Trace") {
        // The text goes to a local first, because the trace node takes it in its constructor and
        // can only be made once the arguments are read.
        table = {{"text", kArgString, [&traceText](const CVariant& v) { traceText = v.GetString(); }}};
    } else {
        return nullptr;
    }
    CScriptEnvironment environment(m_functions, this);
    for (int32_t i = 0; i < call.GetParamCount(); ++i) {
        const CParam* param = call.GetParamAt(i);
        const CArgument* entry = nullptr;
        for (const CArgument& candidate : table) {
            // The names within a table differ, so going on after a match cannot replace it.
            if (param->GetName() == candidate.name) entry = &candidate;
        }
        if (!entry) FlowFault(1300, kind + " takes no argument " + param->GetName());
        CVariant value;
        try {
            value = param->IsExpression() ? EvaluateExpression(environment, *param->GetExpression()) : *param->GetValue();
        } catch (const CException_Abort&) {
            // An abort must pass through as it is and not turn into a syntax fault about the
            // argument.
            throw;
        } catch (const CException& failure) {
            NoteFailure(failure);
            FlowFault(1316, "the argument " + param->GetName() + " cannot be evaluated");
        }
        // Checked ahead of StoreArgument, which would let an empty value through for a kArgAny
        // argument.
        if (value.IsEmpty()) FlowFault(1288, "the argument " + param->GetName() + " gives no value");
        StoreArgument(*entry, value, m_basePath);
    }
    if (kind == "Trace") return std::make_unique<CFlowTraceNode>(traceText);
    return node;
}

// Entered with the opening "[" already read. Takes the label, "]" and the kind's name, then leaves
// the rest, from "(" to ";", to ParseEpisodeCall.
void CFlowCompiler::ParseLabelledCall(CLexer& lexer, CStatementBlock& block) {
    std::string label;
    const int32_t kind = lexer.NextToken(label);
    // "]" would fail the identifier test below too; this only gives the empty label a clearer
    // message.
    if (kind == LexerCode::kSymbol && label == "]") FlowFault(720, "\"[]\" holds no label");
    if (kind != LexerCode::kIdentifier) FlowFault(728, "the label \"" + label + "\" is not a name");
    if (lexer.ExpectSymbol("]") != 0) FlowFault(739, "\"]\" missing after the label " + label);
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) FlowFault(744, "the call's name is missing after the label " + label);
    if (!IsCallKindName(name)) FlowFault(749, "\"" + name + "\" is no call kind (QZR, AdvQZR, AdvMsg, Movie, Trace)");
    ParseEpisodeCall(label, lexer, name, block);
}

// Entered with the lexer just behind the kind's name. Reads name = expression pairs up to ")" and
// the closing ";", settles the label, and adds one node to the block: the finished one if all
// arguments are constant, otherwise a deferred one that keeps the call.
void CFlowCompiler::ParseEpisodeCall(const std::string& label, CLexer& lexer, const std::string& name,
                                     CStatementBlock& block) {
    if (lexer.ExpectSymbol("(") != 0) FlowFault(1164, "\"(\" missing after " + name);
    auto call = std::make_unique<CCallInfo>(name);
    bool constant = true;
    std::string text;
    // Only peeked at, so that the first argument's name is still there for the loop to read.
    int32_t kind = lexer.PeekToken(text);
    if (IsLexerError(kind)) FlowFault(1170, "a character that starts no word after \"" + name + "(\"");
    if (kind == LexerCode::kSymbol && text == ")") {
        lexer.SkipToken();
    } else {
        for (;;) {
            std::string argument;
            kind = lexer.NextToken(argument);
            if (IsLexerError(kind) || kind == LexerCode::kEnd) FlowFault(1193, "an argument's name cannot be read");
            // A comma leads back here, so a trailing one as in "(skip = true,)" faults on the ")".
            if (kind != LexerCode::kIdentifier) FlowFault(1195, "\"" + argument + "\" where an argument's name is expected");
            if (lexer.ExpectSymbol("=") != 0) FlowFault(1210, "\"=\" missing after the argument " + argument);
            CScriptEnvironment environment(m_functions, this);
            CExpression expression = CompileExpression(lexer, environment, false);
            if (expression.IsEmpty()) {
                FlowFault(1215, "the argument " + argument + " does not compile: " + environment.GetErrorText());
            }
            // A single argument that is not constant defers the whole call; a call without
            // arguments counts as constant.
            constant = constant && expression.GetRoot()->IsConstant();
            call->AddArgument(argument, expression);
            kind = lexer.NextToken(text);
            if (IsLexerError(kind) || kind == LexerCode::kEnd) FlowFault(1225, "the arguments of " + name + " end early");
            if (kind == LexerCode::kSymbol && text == ")") break;
            if (kind == LexerCode::kSymbol && text == ";") FlowFault(1227, "\";\" before \")\" in the call " + name);
            if (kind != LexerCode::kSymbol || text != ",") FlowFault(1231, "\"" + text + "\" where \",\" or \")\" is expected");
        }
    }
    if (lexer.ExpectSymbol(";") != 0) FlowFault(1020, "\";\" missing after the call " + name);
    std::string given = label;
    // The label is the method's name and a counter of at least four digits: in a method "Main"
    // with the counter at 7 it is "Main0007", and the next is "Main0008".
    if (given.empty() && IsEpisodeKindName(name)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d", m_labelCounter);
        given = m_method + buffer;
        // Stays at INT32_MAX, since counting past it would overflow a signed integer.
        if (m_labelCounter < INT32_MAX) ++m_labelCounter;
    }
    if (!given.empty()) m_labels.insert(given);
    if (constant) {
        // Constant arguments are evaluated now, so a wrong name or type in them shows while
        // compiling and not when the flow gets there.
        std::unique_ptr<CFlowNode> node = ParseEpisodeKind(*call, given);
        if (!node) FlowFault(688, "\"" + name + "\" is no call kind (QZR, AdvQZR, AdvMsg, Movie, Trace)");
        block.Add(std::move(node));
        return;
    }
    // The base path travels with the call because its path arguments are resolved against it only
    // later.
    block.Add(std::make_unique<CFlowDeferredEpisodeNode>(given, std::move(call), m_basePath));
}

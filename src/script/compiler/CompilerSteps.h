#pragma once
// The steps compiled statements run through on any script host.
#include "script/compiler/CompilerInternal.h"
#include "script/runtime/ControlFlowNodes.h"
#include "script/runtime/FlowNodes.h"
#include "script/runtime/SlotStatement.h"

#include <string>
#include <vector>

enum : int32_t {
    kNodeDeferredCommand = 30000,
    kNodeGlobalCallStep = 30010,
    kNodeFarCallStep = 30011,
    kNodeFinishStep = 30013,
    kNodeQuitStep = 30019,
    kNodeExpressionStep = 30023,
    kNodeDeclareLocal = 30027,
    kNodePassBegin = 30028,
    kNodePassEnd = 30029,
    kNodePassNext = 30039,
    kNodeDiagnostic = 30090,
};

// Evaluates an expression for its effect.
class CExpressionStep final : public CHostStep, public CSlotStatement {
public:
    explicit CExpressionStep(CExpression expression) : m_expression(std::move(expression)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CExpressionStep>(m_expression); }
    int32_t ClassId() const override { return kNodeExpressionStep; }
    void Execute(CScriptHost& host) const override;
    bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const override;
    const CExpression& GetExpression() const { return m_expression; }
    const CExpression* GetStatementExpression() const override { return &m_expression; }
    const CAssignExpr* GetAssignment() const override;
    [[noreturn]] void FailEmptyStore() const override;

private:
    CExpression m_expression;
};

// Declares a local variable in the host's innermost scope: the
// initializer's value, a new instance of a struct, or the type's default
// with the declared sizes.
class CDeclareLocalStep final : public CHostStep, public CSlotStatement {
public:
    // `place`: where the compiler put the variable in the call's frame.
    CDeclareLocalStep(std::string name, const CTypeInfo& type, std::vector<int32_t> dimensions, CExpression initializer,
                      const CSlotPlace& place)
        : m_name(std::move(name)), m_type(type), m_dimensions(std::move(dimensions)),
          m_initializer(std::move(initializer)), m_place(place),
          m_valueType(type.GetCode() == kTypeStruct ? CTypeInfo::MakeStructType(type.ClassName()) : CTypeInfo()) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CDeclareLocalStep>(m_name, m_type, m_dimensions, m_initializer, m_place);
    }
    int32_t ClassId() const override { return kNodeDeclareLocal; }
    void Execute(CScriptHost& host) const override;
    // A function body declares in its own environment, as its expression
    // statements run: no host dispatch, no environment per declaration.
    bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const override;
    const std::string& GetName() const { return m_name; }
    const CSlotPlace& GetPlace() const { return m_place; }
    [[noreturn]] void FailEmptyStore() const override;
    bool IsDeclaration() const override { return true; }
    const CExprNode* GetInitializer() const override { return m_initializer.GetRoot(); }
    void DeclareValue(CScriptHost& host, CVariant&& value) const override;
    uint64_t GetSlotEntry() const override { return m_place.entry; }
    const CTypeInfo* GetDeclaredType() const override { return &m_type; }
    bool HasDimensions() const override { return !m_dimensions.empty(); }
    bool MakeFreshStruct(CScriptHost& host, CVariant& value) const override;

private:
    // Declares the value the initializer gave (`value`, empty without one).
    void Declare(CScriptHost& host, CVariant&& value) const;
    // The struct class a declaration without initializer copies its members
    // from, kept while the host's program table shows the same generation
    // and the current program is the same; null when there is none.
    CScriptClass* StructClass(CScriptHost& host) const;

    std::string m_name;
    CTypeInfo m_type;
    std::vector<int32_t> m_dimensions;
    CExpression m_initializer;
    CSlotPlace m_place;
    // The value's type for a struct: the class name without the declaration's
    // flags, made once and shared by every instance declared here.
    CTypeInfo m_valueType;
    mutable const CProgramTable* m_classTable = nullptr;
    mutable uint32_t m_classGeneration = 0;
    mutable CPath m_classProgram;
    mutable CScriptClass* m_class = nullptr;
};

// "wait" with a duration known only at run time.
class CWaitStatementStep final : public CHostStep {
public:
    explicit CWaitStatementStep(CExpression duration) : m_duration(std::move(duration)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CWaitStatementStep>(m_duration); }
    int32_t ClassId() const override { return 30001; }
    void Execute(CScriptHost& host) const override;

private:
    CExpression m_duration;
};

// "finish": the host's script stops. "quit": the script stops and the
// program is asked to end after this frame.
class CFinishStep final : public CHostStep {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CFinishStep>(); }
    int32_t ClassId() const override { return kNodeFinishStep; }
    void Execute(CScriptHost& host) const override;
};
class CQuitStep final : public CHostStep {
public:
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CQuitStep>(); }
    int32_t ClassId() const override { return kNodeQuitStep; }
    void Execute(CScriptHost& host) const override;
};
// Set once a script ran "quit"; the frame loop ends the program.
bool IsQuitRequested();
void ResetQuitRequest();

// "global_call": the method runs in a fresh scope of the current program.
class CGlobalCallStep final : public CHostStep {
public:
    explicit CGlobalCallStep(CExpression command) : m_command(std::move(command)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CGlobalCallStep>(m_command); }
    int32_t ClassId() const override { return kNodeGlobalCallStep; }
    void Execute(CScriptHost& host) const override;

private:
    CExpression m_command;
};

// "far_call": the method of another script file, loaded when needed.
class CFarCallStep final : public CHostStep {
public:
    CFarCallStep(CExpression command, CExpression path, std::string folder)
        : m_command(std::move(command)), m_path(std::move(path)), m_folder(std::move(folder)) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CFarCallStep>(m_command, m_path, m_folder);
    }
    int32_t ClassId() const override { return kNodeFarCallStep; }
    void Execute(CScriptHost& host) const override;
    const CExpression& GetCommand() const { return m_command; }
    const CExpression& GetPath() const { return m_path; }

private:
    CExpression m_command;
    CExpression m_path;
    std::string m_folder;
};

// Passage-unit markers of tracked bodies. A host that follows passages
// implements CPassageListener; others ignore the markers.
class CPassageListener {
public:
    virtual ~CPassageListener() = default;
    virtual void OnPassage(int32_t marker, const CPath& source, int32_t version, const std::string& method,
                           int32_t unit) = 0;
};
class CPassStep final : public CHostStep {
public:
    CPassStep(int32_t id, CPath source, int32_t version, std::string method, int32_t unit)
        : m_id(id), m_source(std::move(source)), m_version(version), m_method(std::move(method)), m_unit(unit) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CPassStep>(m_id, m_source, m_version, m_method, m_unit);
    }
    int32_t ClassId() const override { return m_id; }
    void Execute(CScriptHost& host) const override;
    int32_t GetUnit() const { return m_unit; }

private:
    int32_t m_id;
    CPath m_source;
    int32_t m_version;
    std::string m_method;
    int32_t m_unit;
};

// A command statement with arguments known only at run time: evaluates
// them, compiles the command with the values and runs what it gives.
class CDeferredCommandStep final : public CHostStep {
public:
    CDeferredCommandStep(const CCallInfo& call, CSourceContext source);
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CDeferredCommandStep>(*m_call, m_source);
    }
    int32_t ClassId() const override { return kNodeDeferredCommand; }
    void Execute(CScriptHost& host) const override;
    const CCallInfo& GetCall() const { return *m_call; }

private:
    // What this statement last compiled: on which host, for which program
    // of its table (and the table's generation, which changes whenever a
    // program leaves it) and from which plain values of the arguments that
    // are not constants. A run whose values, host and program are the same
    // runs those instructions again instead of compiling the same command
    // anew: compiling depends on nothing else.
    struct CCompiled {
        const CScriptHost* host = nullptr;
        CScriptProgram* program = nullptr;
        uint32_t generation = 0;
        std::vector<CVariant> values;
        CCodeBlock block;
    };

    // The command value of one run: the constants as written, the others
    // from `values` (in the order of `m_runTime`).
    void BuildCommand(CScriptHost& host, const CVariant* const* values, CCommand& command) const;
    // Runs the kept instructions, which stay while any run is inside them.
    void RunCompiled(CScriptHost& host) const;

    std::unique_ptr<CCallInfo> m_call;
    CSourceContext m_source;
    // Positions of the arguments whose values are known only at run time,
    // and their expressions' roots (null for an empty expression).
    std::vector<int32_t> m_runTime;
    std::vector<const CExprNode*> m_runTimeRoots;
    // What the last kept compile gave, and how many runs are executing its
    // instructions now: a run that re-enters this statement (an action's
    // end may run script) keeps its own compile instead of freeing the
    // instructions an outer run is still executing.
    mutable std::unique_ptr<CCompiled> m_compiled;
    mutable int32_t m_compiledRuns = 0;
};

// Trace, Assert and MessageBox where a diagnostic sink is installed.
class CDiagnosticStep final : public CHostStep {
public:
    enum class EKind { kTrace, kAssert, kMessageBox };
    CDiagnosticStep(EKind kind, std::string first, std::string second, int32_t line)
        : m_kind(kind), m_first(std::move(first)), m_second(std::move(second)), m_line(line) {}
    std::unique_ptr<CCodeNode> Clone() const override {
        return std::make_unique<CDiagnosticStep>(m_kind, m_first, m_second, m_line);
    }
    int32_t ClassId() const override { return kNodeDiagnostic; }
    void Execute(CScriptHost& host) const override;

private:
    EKind m_kind;
    std::string m_first;
    std::string m_second;
    int32_t m_line;
};

// "select": waits until one of the named choices is taken and continues at
// that choice's body. The stage's commands install the wait that offers the
// choices; without them (the compiler alone) the wait ends only when its
// host ends it with the chosen name.
class CSelectWait;
using SelectWaitFactory = std::unique_ptr<CWaitObject> (*)(const CSelectWait& node);
void SetSelectWaitFactory(SelectWaitFactory factory);

class CSelectWait final : public CCodeNode {
public:
    static constexpr int32_t kClassId = 30017;
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSelectWait>(*this); }
    ENodeKind Kind() const override { return ENodeKind::kWait; }
    int32_t ClassId() const override { return kClassId; }
    std::unique_ptr<CWaitObject> MakeWait() const override;
    void AddChoice(const std::string& name, int32_t offset) { m_choices.emplace_back(name, offset); }
    const std::vector<std::pair<std::string, int32_t>>& GetChoices() const { return m_choices; }

    // Which arrow keys move the focus and whether a move past the last
    // option wraps to the far side. The select statement allows every
    // direction without wrapping; story choices stand in a column.
    struct CNavigation {
        bool up = true, down = true, left = true, right = true, wrap = false;
    };
    void SetNavigation(const CNavigation& navigation) { m_navigation = navigation; }
    const CNavigation& GetNavigation() const { return m_navigation; }

private:
    std::vector<std::pair<std::string, int32_t>> m_choices;
    CNavigation m_navigation;
};

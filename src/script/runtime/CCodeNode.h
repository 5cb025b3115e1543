#pragma once
#include <cstdint>
#include <memory>

#include <string>

struct CIntRect;
class CCodeBlock;
class CDecor;
class CDecorAction;
class CDecorTransition;
class CDirectionFlipper;
class CExpression;
class CExecutionStack;
class CPendingObject;
class CScriptEnvironment;
class CScriptHost;
class CWaitObject;

// Dispatch groups of compiled nodes: how a host runs an instruction.
enum class ENodeKind : int32_t {
    kLoopMarker = 1,   // break/continue/pop placeholder; ignored
    kDecorCreate = 2,  // decor commands applied to the host's root decor
    kDecorOpacity = 4,
    kDecorZoom = 5,
    kDecorMove = 6,
    // Kinds that only decors apply to themselves.
    kDecorTransition = 3,
    kDecorRotate = 7,
    kDecorEnterExit = 8,
    kDecorColor = 9,
    kDecorTempo = 10,
    kDecorSource = 11,
    kDecorText = 16, // text commands, read by the text decors
    kNodeExecutor1 = 22, // run by the host's node executor
    kNodeExecutor2 = 23,
    kWait = 24,  // the node makes a wait object for the host
    kStep = 25,  // Execute(host)
    kStack = 26, // Execute(execution stack)
    // The game's own commands: run on the game scene hosting the script, or
    // on the adventure host running the page. Engine hosts ignore them.
    kGameSceneCommand = 45,
    kAdvHostCommand = 46,
    kAdvExecutor = 47, // a story executor, run by the story's script node
};

// Identities of the nodes the runtime interprets itself.
enum : int32_t {
    kNodeBreak = 1,
    kNodeWaitStep = 10000,
    kNodeJump = 10004,
    kNodeReturn = 10005,
    kNodeExpandStep = 30000,
    kNodeBranchStep = 30007,
    kNodeSwitchStep = 30008,
    kNodeCallStep = 30009,
    kNodeReturnFromCall = 30012,
    kNodeSoundStep = 30022,
    kNodeScopeStep = 30026,
    kNodeBatchBegin = 30030,
    kNodeBatchEnd = 30031,
    kNodeReturnValue = 30045,
    kNodeCreateDecor = 40000,
    kNodeAttachDecor = 40027,
};

// The compiled operation of one instruction. Nodes keep no run-time state:
// one node may run on many hosts at once.
class CCodeNode {
public:
    virtual ~CCodeNode() = default;
    virtual std::unique_ptr<CCodeNode> Clone() const = 0;
    virtual ENodeKind Kind() const = 0;
    virtual int32_t ClassId() const = 0;
    // Kind 25 nodes act on the host.
    virtual void Execute(CScriptHost& host) const { (void)host; }
    // Kind 26 nodes act on the host's stack.
    virtual void Execute(CExecutionStack& stack) const { (void)stack; }
    // Nodes that move an instruction index held by the caller (jumps,
    // branches, switches) when a function runs to completion.
    virtual void ExecuteInline(CScriptHost& host, int32_t& index) const { (void)host, (void)index; }
    // Jumps, conditional jumps and expression statements run inside the
    // runner's inner loop, in `env` (the host's own environment): none of
    // them waits, calls a method or addresses a decor. They act on `stack`
    // (the host's) exactly as Execute would and answer true; every other
    // node answers false and is executed as usual.
    virtual bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const {
        (void)host, (void)stack, (void)env;
        return false;
    }
    // The expression an expression statement evaluates for its effect; null
    // for every other node.
    virtual const CExpression* GetStatementExpression() const { return nullptr; }
    // Kind 24 nodes: a new wait object for the host to begin.
    virtual std::unique_ptr<CWaitObject> MakeWait() const { return nullptr; }

    // Command batches. A node that must be prepared ahead of its batch
    // (a decor creation, a sound to load) appends its prepared form to
    // `target`, addressed at `fullPath`, and answers true.
    virtual bool CollectAhead(CScriptHost& host, CCodeBlock& target, const std::string& fullPath) const {
        (void)host, (void)target, (void)fullPath;
        return false;
    }
    // A step that stands for a list of instructions builds them into
    // `target` and answers true.
    virtual bool Expand(CScriptHost& host, CCodeBlock& target) const {
        (void)host, (void)target;
        return false;
    }
    // What a prepared node must finish loading before its batch runs.
    virtual CPendingObject* GetPending() const { return nullptr; }

    // Decor commands, as a decor applies them to itself. Kind 2 executes on
    // the decor at once and answers its result.
    virtual bool ExecuteOnDecor(CDecor& decor) const {
        (void)decor;
        return false;
    }
    // Kinds 4 to 10 (and 8, 9): the running action; null when none is made.
    virtual std::unique_ptr<CDecorAction> MakeDecorAction() const;
    // MakeDecorAction's action, made in `spare` (an ended action its decor
    // kept) when that is of the very class this command makes; `spare` is
    // then left empty. Commands whose actions are never kept make a new one.
    virtual std::unique_ptr<CDecorAction> ReuseDecorAction(std::unique_ptr<CDecorAction>& spare) const;
    // Kind 3: the transition that draws the decor's picture in its place.
    virtual std::unique_ptr<CDecorTransition> MakeDecorTransition() const;
    // Kind 11, FlipDirection: the object applied at every step.
    virtual std::unique_ptr<CDirectionFlipper> MakeDirectionFlipper() const;
    // Kind 11, SetSource: the source rectangle in picture pixels.
    virtual void GetSourceRect(CIntRect& rect) const { (void)rect; }
    // Kind 11, SetChip: the cell of a sheet of equal cells.
    virtual void GetSourceCell(int32_t& column, int32_t& row) const { (void)column, (void)row; }
};

// A resource a batch waits for: Load answers 0 once it is loaded.
class CPendingObject {
public:
    virtual ~CPendingObject() = default;
    virtual int Load() = 0;
};

// The run-time side of a wait: begun by the host that reached the wait node,
// advanced by its time slices, ended with a value.
class CWaitObject {
public:
    virtual ~CWaitObject() = default;
    virtual void Begin(CScriptHost& host) = 0;
    virtual void Advance(int32_t milliseconds) = 0;
    virtual void End(const class CVariant& value) { (void)value; }
    virtual void OnActionEnded(class CDecor* decor, int32_t action) { (void)decor, (void)action; }
    // Milliseconds until the wait ends by itself; -1 when unknown or never.
    virtual int32_t GetRestTime() const { return -1; }
    // Whether the wait can do without its time steps: it never ends by
    // time and tells its host when its event comes (WakeForWait).
    virtual bool IsAtRest() const { return false; }
};

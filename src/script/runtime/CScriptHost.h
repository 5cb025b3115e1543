#pragma once
#include "core/CPath.h"
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <string>
#include <vector>

class CCodeNode;
class CCommand;
class CControlGroups;
class CDecor;
class CExecutionStack;
class CExpression;
class CFocusManager;
class CFunctionRef;
class CLocalScopes;
class CModuleMap;
class CMethodCallSite;
class CProgramTable;
class CScopeChain;
class CScriptHost;
class CScriptClass;
class CScriptStruct;
class CScriptThread;
class CSoundManager;
class CStageManager;
class CTempoGroup;
class CTextHook;
class CTextSoundOutput;
struct CTextRecordOptions;
class CThreadList;
class CWaitObject;
class CWindowListener;

// A name as written in a script: an empty qualifier means unqualified; "::"
// is recorded as the qualifier "<global>".
class CQualifiedName {
public:
    CQualifiedName() = default;
    CQualifiedName(std::string name, std::string qualifier = std::string())
        : name(std::move(name)), qualifier(std::move(qualifier)) {}
    std::string name;
    std::string qualifier;
};

constexpr const char* kGlobalQualifier = "<global>";

// The identity of a run of statements compiled inside `pass`: hosts are told
// when one begins, ends and is passed.
struct CPassBlockRecord {
    CPath program;
    int32_t version = 0;
    std::string function;
    int32_t block = 0;
};

// Window messages and virtual keys the default input tests know.
constexpr uint32_t kHostLeftButtonDown = 513;
constexpr uint32_t kHostRightButtonDown = 516;
constexpr int32_t kHostKeyReturn = 13;
constexpr int32_t kHostKeySpace = 32;

// Kind number of stages and game scenes, passed to the compiler.
constexpr int32_t kStageHostKind = 604;

// How an expression reaches a host's variables.
class CVariableProvider {
public:
    virtual ~CVariableProvider() = default;
    virtual CTypedVariable* FindVariable(const CQualifiedName& name) = 0;
    // The engine-wide fallback (the share variables), or null.
    virtual CTypedVariable* FindGlobalVariable(const CQualifiedName& name) = 0;
    virtual CScriptClass* FindStructType(const std::string& className) = 0;
    virtual int32_t GetHostKind() const = 0;
    // The local scopes FindVariable searches first for an unqualified name,
    // so that a name node may look there by its remembered slot; null when
    // FindVariable does not work that way. A provider that looks anywhere before those locals answers null.
    virtual CLocalScopes* GetLocalsSearchedFirst() { return nullptr; }
    // The chain whose top frame FindVariable searches for an unqualified
    // name (its locals, then its instance members, host members and
    // globals; then FindGlobalVariable), or null when it works otherwise.
    virtual CScopeChain* GetResolvingChain() { return nullptr; }
};

// How an expression reaches a host's functions: script functions first,
// then the host's chain of built-in modules.
class CFunctionProvider {
public:
    virtual ~CFunctionProvider() = default;
    virtual bool HasFunction(const CQualifiedName& name) = 0;
    virtual void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                 const std::vector<CTypeInfo>& argumentTypes) = 0;
    virtual void IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) = 0;
    virtual void CallFunction(CVariant& result, const CFunctionRef& call) = 0;
    // Calls the function when HasFunction would find it and says whether it
    // did; a provider that can find the callee once overrides this.
    virtual bool TryCallFunction(CVariant& result, const CFunctionRef& call);
    virtual void CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                            const CFunctionRef& call) = 0;
    // The host whose scope chain TryCallFunction searches first for an
    // unqualified script function, so that a call site may keep the
    // function it found; null when the provider does not work that way. A
    // provider that looks anywhere before that chain answers null.
    virtual CScriptHost* GetFunctionHost() { return nullptr; }
    virtual bool HasBuiltin(const std::string& name) = 0;
    virtual void GetBuiltinType(CTypeInfo& result, const std::string& name,
                                const std::vector<CTypeInfo>& argumentTypes) = 0;
    virtual void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) = 0;
    virtual void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) = 0;
    // The module chain CallBuiltin(…, rootDecor) would call a module
    // built-in of from, so that a call site may keep the function it finds
    // there; `callee` and `rootDecor` become the host and decor the call runs
    // with. Null when CallBuiltin goes another way (a call site then calls
    // it). Names that read the caller's variables are never asked for.
    virtual const CModuleMap* FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) {
        (void)callee, (void)rootDecor;
        return nullptr;
    }
};

// Every object that runs scripts: stages, controls, sub-stages, 3-D objects
// and script threads. Operations a kind of host does not need keep their
// harmless defaults.
class CScriptHost {
public:
    virtual ~CScriptHost() = default;

    // Evaluates in an environment over this host's providers; an empty
    // result is fatal.
    virtual void Evaluate(CVariant& result, const CExpression& expression) = 0;
    // Drops the rest of this frame's time.
    virtual void YieldFrame() = 0;
    virtual void StopScript() = 0;

    virtual void CallMethodNow(const CCommand& command) = 0;
    virtual void CallMethod(const CCommand& command) = 0;
    virtual void CallMethodInPathNow(const CCommand& command) = 0;
    virtual void CallMethodInPath(const CCommand& command) = 0;
    virtual void CallMethodInProgramNow(const CPath& path, const CCommand& command) = 0;
    virtual void CallMethodInProgram(const CPath& path, const CCommand& command) = 0;
    // A call statement whose command is written out at the site: by default
    // the command is evaluated and called by name (CallMethod); a runner
    // binds the method once and the arguments straight into its parameters.
    virtual void CallMethodAt(CMethodCallSite& site);
    virtual void ReturnFromCall() = 0;
    // Loads (or reuses) the program of the path into the table, unshared.
    virtual void LoadProgram(const CPath& path) = 0;

    virtual void SetActive(bool active) = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsActive() = 0;
    virtual void EndWait(const CVariant& value) = 0;

    virtual CExecutionStack& GetExecutionStack() = 0;
    virtual CScriptClass* GetCurrentClass() = 0;
    virtual CProgramTable& GetProgramTable() = 0;
    virtual CLocalScopes& GetLocalScopes() = 0;
    virtual CThreadList& GetThreadList() = 0;
    virtual CScopeChain& GetScopeChain() = 0;
    virtual CPath GetScriptPath() = 0;
    virtual CPath GetCurrentPath() = 0;
    virtual CScriptStruct* GetInstanceMembers() = 0;
    virtual CVariableProvider& GetVariableProvider() = 0;
    virtual CFunctionProvider& GetFunctionProvider() = 0;

    // Runs one instruction: operand (a decor path, a decor target or
    // anything else) and node.
    virtual void ExecuteNode(const CVariant& operand, const CCodeNode& node) = 0;
    void ExecuteNode(const CCodeNode& node) { ExecuteNode(CVariant(), node); }

    virtual CDecor* GetRootDecor() { return nullptr; }
    virtual CScriptHost* GetDecorHost() { return this; }
    virtual CScriptHost* GetNodeExecutor() { return nullptr; }
    virtual CScriptHost* GetThreadOwner() { return this; }

    virtual void BeginBatch(int32_t duration) { (void)duration; }
    virtual void EndBatch() {}
    virtual bool AllowsBatch() { return false; }

    virtual void OnActionEnded(CDecor* decor, int32_t action) { (void)decor, (void)action; }

    // Notices and queries of the decor tree. The stage ignores the notices;
    // controls and sub-stages pass them on to their own host.
    virtual void OnDecorActivated(CDecor* decor) { (void)decor; }
    // Sent by a destroyed decor that was marked to report it.
    virtual void OnDecorDestroyed(CDecor* decor) { (void)decor; }
    // After a decor got a new name or parent; the former path is relative
    // to this host's root decor.
    virtual void OnDecorNameChanged(CDecor* decor, const std::string& formerPath) { (void)decor, (void)formerPath; }
    // The elapsed time a host dictates for a decor's step, or -1 to let the
    // decor's tempo decide.
    virtual int64_t GetElapsedOverride(CDecor* decor, uint32_t milliseconds) {
        (void)decor, (void)milliseconds;
        return -1;
    }
    virtual void OnThreadStarted(CScriptThread* thread) { (void)thread; }
    virtual void OnThreadEnded(CScriptThread* thread) { (void)thread; }

    // ---- Scene services ---------------------------------------------------
    // A host that shares its programs with another answers its own table
    // here and the shared one in GetProgramTable.
    virtual CProgramTable& GetOwnProgramTable() { return GetProgramTable(); }
    // A slot no host uses; kept so hosts line up with it.
    virtual int32_t Reserved() { return 0; }
    // The order of a `System` command; the game's scenes give it a meaning.
    virtual void ExecuteSystemOrder(const CCommand& order) { (void)order; }
    // The window messages of the host's scene (waits listen to keys and
    // clicks through them).
    virtual void AddListener(CWindowListener* listener, int32_t priority) { (void)listener, (void)priority; }
    virtual void RemoveListener(CWindowListener* listener) { (void)listener; }
    // The stage manager of the stage the host belongs to (null before Start).
    virtual CStageManager* GetOwner() { return nullptr; }
    // Keyboard focus of the scene's controls and their named groups.
    virtual CFocusManager* GetFocusKeyDispatcher() { return nullptr; }
    virtual CControlGroups* GetControlGroups() { return nullptr; }
    // The script sound manager of the scene (null without one).
    virtual CSoundManager* GetSoundManager() { return nullptr; }
    // The tempo group whose rate the host's decors follow (a SubStage's);
    // a stage has none.
    virtual CTempoGroup* GetTempoGroup() { return nullptr; }

    // Text hooks (text/decor/TextHost.h): what a text decor asks of the
    // host it types for. A plain stage keeps these defaults: no text hook,
    // silent typing, speed factor 1 and no backlog or voices.
    virtual CTextHook* GetTextHook() { return nullptr; }
    virtual CTextSoundOutput* GetTextSoundOutput() { return nullptr; }
    virtual double GetTextSpeedFactor() { return 1.0; }
    virtual void GetTextRecordOptions(CTextRecordOptions& options) { (void)options; }
    virtual void OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                              const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) {
        (void)logIds, (void)markup, (void)voiceFiles, (void)bracketed, (void)flags;
    }
    virtual void PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) {
        (void)logIds, (void)voiceFiles;
    }
    virtual void OnTextBegin(CDecor* decor) { (void)decor; }
    virtual void OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) {
        (void)decor, (void)tailX, (void)tailY, (void)glyphCount;
    }
    virtual void OnTextDecorDestroyed(CDecor* decor) { (void)decor; }

    // ---- Pass blocks, key waits and selections ----------------------------
    virtual void BeginPassBlock(const CPassBlockRecord& record) { (void)record; }
    virtual void EndPassBlock(const CPassBlockRecord& record) { (void)record; }
    virtual void PassBlockPassed(const CPath& program, int32_t version, const std::string& function,
                                 int32_t block) {
        (void)program, (void)version, (void)function, (void)block;
    }
    virtual void KeyWaitBegin() {}
    virtual void KeyWaitEnd() {}
    // What the current wait waits for came (a key for a key wait): a host
    // that rests between frames wakes, so its next update ends the wait.
    virtual void WakeForWait() {}
    // Whether a message (or wheel code) ends a key wait.
    virtual bool IsKeyWaitClick(uint32_t message) {
        return message == kHostLeftButtonDown || message == kHostRightButtonDown;
    }
    virtual bool IsKeyWaitKey(int32_t key) { return key == kHostKeyReturn || key == kHostKeySpace; }
    virtual void SelectBegin(CWaitObject* wait) { (void)wait; }
    virtual void SelectDecided(CWaitObject* wait, const std::string& name) { (void)wait, (void)name; }
    virtual void SelectEnded(CWaitObject* wait) { (void)wait; }
    virtual bool IsSelectClick(uint32_t message) { return message == kHostLeftButtonDown; }
    virtual bool IsSelectKey(int32_t key) { return key == kHostKeyReturn || key == kHostKeySpace; }
    // The same tests for controls and 3-D objects of other hosts.
    virtual bool IsExtraClick(uint32_t message) { return message == kHostLeftButtonDown; }
    virtual bool IsExtraKey(int32_t key) { return key == kHostKeyReturn || key == kHostKeySpace; }

    // ---- Notices ----------------------------------------------------------
    // A decor hands its host something the host asked for (the Image decor
    // its picture record).
    virtual void OnDecorNotice(const CVariant& notice) { (void)notice; }
    // A command was sent to a decor path.
    virtual void OnCommandSent(const std::string& path, const CCommand& command) { (void)path, (void)command; }
    virtual void OnControlNotice(const CVariant& value) { (void)value; }
    virtual void OnControlNotice2(const CVariant& value) { (void)value; }
    // A picture decor of this host began to show the picture file.
    virtual void OnPictureShown(const CPath& path) { (void)path; }
};

/*
 * Lets a host nested in another one pass on what it does not settle itself. The host above is
 * asked for through Up() at each call and not stored, so attaching or detaching the decor takes
 * effect at once; if that host is nested too, the call can climb further. Scene services and input
 * tests go straight through Up(), text hooks through Text(), which a derived host can shut, and
 * variables and built-ins through the upper host's provider objects. When there is no host above,
 * the answer is a neutral value, nothing at all, or Base's own.
 */
#pragma once
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/runtime/CScriptRunner.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/value/CFunctionRef.h"

#include <type_traits>

// A script host that lives inside another one (a control, a SubStage): what
// concerns the scene as a whole is the host above's, named by Up(); without
// one the operations keep the base's answers. Programs, main line, scopes
// and waits stay the nested host's own.
template <class Base>
class CNestedHost : public Base {
public:
    using Base::Base;

    // Before the nested host is attached it stands in for itself, so decors inside still get a
    // host and not null.
    CScriptHost* GetDecorHost() override {
        CScriptHost* up = Up();
        return up ? up : this;
    }
    CScriptHost* GetNodeExecutor() override {
        CScriptHost* up = Up();
        return up ? up->GetNodeExecutor() : nullptr;
    }
    // The own wait hears it first, so a wait on that action can end.
    void OnActionEnded(CDecor* decor, int32_t action) override {
        // Base is a template parameter, so its members are not found by plain name; this-> puts
        // the lookup off until the template is instantiated.
        if (CWaitObject* wait = this->GetCurrentWait()) wait->OnActionEnded(decor, action);
        // Up() is asked after the wait has run, so a change of host caused by the wait already
        // counts.
        if (CScriptHost* up = Up()) up->OnActionEnded(decor, action);
    }
    void OnDecorActivated(CDecor* decor) override {
        if (CScriptHost* up = Up()) up->OnDecorActivated(decor);
    }
    void OnDecorDestroyed(CDecor* decor) override {
        if (CScriptHost* up = Up()) up->OnDecorDestroyed(decor);
    }
    int64_t GetElapsedOverride(CDecor* decor, uint32_t milliseconds) override {
        CScriptHost* up = Up();
        // The answer is signed so that -1 can mean no override, while 0 remains a real answer: no
        // time passes for this decor.
        return up ? up->GetElapsedOverride(decor, milliseconds) : -1;
    }

    // ---- The scene's services and input tests ---------------------------
    void ExecuteSystemOrder(const CCommand& order) override {
        if (CScriptHost* up = Up()) up->ExecuteSystemOrder(order);
    }
    // Without a host above the listener is registered nowhere. CSubStageHost replaces this method
    // and RemoveListener with its own dispatcher, which puts the listeners inside under the
    // SubStage's lock.
    void AddListener(CWindowListener* listener, int32_t priority) override {
        if (CScriptHost* up = Up()) up->AddListener(listener, priority);
    }
    void RemoveListener(CWindowListener* listener) override {
        if (CScriptHost* up = Up()) up->RemoveListener(listener);
    }
    CStageManager* GetOwner() override { return Up() ? Up()->GetOwner() : nullptr; }
    // Null is a regular answer here and for the control groups below, as long as nothing is above.
    // CFocusableControl tests both results before using them.
    CFocusManager* GetFocusKeyDispatcher() override { return Up() ? Up()->GetFocusKeyDispatcher() : nullptr; }
    CControlGroups* GetControlGroups() override { return Up() ? Up()->GetControlGroups() : nullptr; }
    CSoundManager* GetSoundManager() override { return Up() ? Up()->GetSoundManager() : nullptr; }
    CTempoGroup* GetTempoGroup() override { return Up() ? Up()->GetTempoGroup() : nullptr; }
    // As a factor, 1.0 leaves the text speed as it is.
    double GetTextSpeedFactor() override { return Up() ? Up()->GetTextSpeedFactor() : 1.0; }
    void BeginPassBlock(const CPassBlockRecord& record) override {
        if (CScriptHost* up = Up()) up->BeginPassBlock(record);
    }
    void EndPassBlock(const CPassBlockRecord& record) override {
        if (CScriptHost* up = Up()) up->EndPassBlock(record);
    }
    void PassBlockPassed(const CPath& program, int32_t version, const std::string& function,
                         int32_t block) override {
        if (CScriptHost* up = Up()) up->PassBlockPassed(program, version, function, block);
    }
    void KeyWaitBegin() override {
        if (CScriptHost* up = Up()) up->KeyWaitBegin();
    }
    void KeyWaitEnd() override {
        if (CScriptHost* up = Up()) up->KeyWaitEnd();
    }
    // The input tests fall back on Base and not on a fixed value, so a detached nested host still
    // judges clicks and keys by Base's rules.
    bool IsKeyWaitClick(uint32_t message) override {
        return Up() ? Up()->IsKeyWaitClick(message) : Base::IsKeyWaitClick(message);
    }
    bool IsKeyWaitKey(int32_t key) override { return Up() ? Up()->IsKeyWaitKey(key) : Base::IsKeyWaitKey(key); }
    void SelectBegin(CWaitObject* wait) override {
        if (CScriptHost* up = Up()) up->SelectBegin(wait);
    }
    void SelectDecided(CWaitObject* wait, const std::string& name) override {
        if (CScriptHost* up = Up()) up->SelectDecided(wait, name);
    }
    void SelectEnded(CWaitObject* wait) override {
        if (CScriptHost* up = Up()) up->SelectEnded(wait);
    }
    bool IsSelectClick(uint32_t message) override {
        return Up() ? Up()->IsSelectClick(message) : Base::IsSelectClick(message);
    }
    bool IsSelectKey(int32_t key) override { return Up() ? Up()->IsSelectKey(key) : Base::IsSelectKey(key); }
    bool IsExtraClick(uint32_t message) override {
        return Up() ? Up()->IsExtraClick(message) : Base::IsExtraClick(message);
    }
    bool IsExtraKey(int32_t key) override { return Up() ? Up()->IsExtraKey(key) : Base::IsExtraKey(key); }
    void OnDecorNotice(const CVariant& notice) override {
        if (CScriptHost* up = Up()) up->OnDecorNotice(notice);
    }
    void OnCommandSent(const std::string& path, const CCommand& command) override {
        if (CScriptHost* up = Up()) up->OnCommandSent(path, command);
    }
    void OnControlNotice(const CVariant& value) override {
        if (CScriptHost* up = Up()) up->OnControlNotice(value);
    }
    void OnControlNotice2(const CVariant& value) override {
        if (CScriptHost* up = Up()) up->OnControlNotice2(value);
    }
    void OnPictureShown(const CPath& path) override {
        if (CScriptHost* up = Up()) up->OnPictureShown(path);
    }

    // ---- Text hooks: the scene's, for hosts that pass them ------------------
    CTextHook* GetTextHook() override { return Text() ? Text()->GetTextHook() : nullptr; }
    CTextSoundOutput* GetTextSoundOutput() override { return Text() ? Text()->GetTextSoundOutput() : nullptr; }
    // When no host is asked, the options stay as the caller filled them, so the caller has to set
    // usable defaults first.
    void GetTextRecordOptions(CTextRecordOptions& options) override {
        if (CScriptHost* up = Text()) up->GetTextRecordOptions(options);
    }
    void OnTextRecord(const std::vector<std::string>& logIds, const std::string& markup,
                      const std::vector<std::string>& voiceFiles, bool bracketed, int32_t flags) override {
        if (CScriptHost* up = Text()) up->OnTextRecord(logIds, markup, voiceFiles, bracketed, flags);
    }
    void PlayTextVoices(const std::vector<std::string>& logIds, const std::vector<std::string>& voiceFiles) override {
        if (CScriptHost* up = Text()) up->PlayTextVoices(logIds, voiceFiles);
    }
    void OnTextBegin(CDecor* decor) override {
        if (CScriptHost* up = Text()) up->OnTextBegin(decor);
    }
    void OnTextEnd(CDecor* decor, int32_t tailX, int32_t tailY, int32_t glyphCount) override {
        if (CScriptHost* up = Text()) up->OnTextEnd(decor, tailX, tailY, glyphCount);
    }
    void OnTextDecorDestroyed(CDecor* decor) override {
        if (CScriptHost* up = Text()) up->OnTextDecorDestroyed(decor);
    }

    // ---- Variables and built-ins beyond the own scopes --------------------
    // The scene's persistent variables and the built-ins of its modules.
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override {
        if (CScriptHost* up = Up()) return up->GetVariableProvider().FindGlobalVariable(name);
        // The branch is dropped at compile time if Base does not derive from CScriptHostBase, so
        // such a Base needs no lookup of its own. It is reached with no host above.
        if constexpr (kHasOwnModules) return Base::FindGlobalVariable(name);
        return nullptr;
    }
    int32_t GetHostKind() const override { return Up() ? Up()->GetVariableProvider().GetHostKind() : kStageHostKind; }
    bool HasBuiltin(const std::string& name) override {
        if (CScriptHost* up = Up()) return up->GetFunctionProvider().HasBuiltin(name);
        if constexpr (kHasOwnModules) return Base::HasBuiltin(name);
        return false;
    }
    // Without a host above and without own modules, result is left untouched; the same holds for
    // sideEffecting in the next method.
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override {
        if (CScriptHost* up = Up()) {
            up->GetFunctionProvider().GetBuiltinType(result, name, argumentTypes);
        } else if constexpr (kHasOwnModules) {
            Base::GetBuiltinType(result, name, argumentTypes);
        }
    }
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override {
        if (CScriptHost* up = Up()) {
            up->GetFunctionProvider().IsBuiltinSideEffecting(name, sideEffecting);
        } else if constexpr (kHasOwnModules) {
            Base::IsBuiltinSideEffecting(name, sideEffecting);
        }
    }
    // The host above fills in callee and rootDecor, so a call bound to the returned map runs there
    // and not on this host. Null means there is no map to bind to.
    const CModuleMap* FindBuiltinModules(CScriptHost*& callee, CDecor*& rootDecor) override {
        if (CScriptHost* up = Up()) return up->GetFunctionProvider().FindBuiltinModules(callee, rootDecor);
        if constexpr (kHasOwnModules) return Base::FindBuiltinModules(callee, rootDecor);
        return nullptr;
    }
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override {
        if (CScriptHost* up = Up()) {
            // Built-ins that read variables by name have to run here, on an environment made of
            // this host's two providers. If a script inside has a variable n and the host above
            // has another n, the name must find the inner one. rootDecor plays no part on this
            // path.
            if (ReadsCallerVariables(call.name)) {
                // Its names are this host's own: passed up, it would read
                // whatever method the host above is in at the moment.
                CScriptEnvironment environment(&this->GetFunctionProvider(), &this->GetVariableProvider());
                CallBuiltinByName(GetCoreBuiltins(), result, &environment, call);
                return;
            }
            // The remaining built-ins do not depend on the caller's scopes, so the provider above
            // runs them.
            up->GetFunctionProvider().CallBuiltin(result, call, rootDecor);
        } else if constexpr (kHasOwnModules) {
            Base::CallBuiltin(result, call, rootDecor);
        }
    }

protected:
    // The host of the nested host's decor (null before it is attached).
    virtual CScriptHost* Up() const = 0;
    // Whether the text hooks go up (a control always; a SubStage by choice).
    virtual bool PassesTextHooks() const { return true; }

private:
    // Null means either that the hooks are kept back or that no host is above. The text methods
    // treat both alike, so PassesTextHooks is tested in this one place.
    CScriptHost* Text() const { return PassesTextHooks() ? Up() : nullptr; }

    // Also true when Base is CScriptHostBase itself. It selects the fallback branches in the
    // variable and built-in methods.
    static constexpr bool kHasOwnModules = std::is_base_of_v<CScriptHostBase, Base>;
};

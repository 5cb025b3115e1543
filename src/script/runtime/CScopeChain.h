#pragma once
#include "core/CPath.h"
#include "script/runtime/CScriptProgram.h"

#include <memory>
#include <string>
#include <vector>

class CFunctionRef;
class CLocalScopes;
class CQualifiedName;
class CScriptHost;

// What an unqualified name means at one moment: the current program and the
// tables of variables and functions visible. No pointer is owned.
class CScopeFrame {
public:
    CPath program;
    CLocalScopes* locals = nullptr;
    CScriptStruct* instance = nullptr;
    CScriptStruct* hostMembers = nullptr;
    CScriptStruct* globals = nullptr;
    const CScriptClass* scriptClass = nullptr;
    const CBlockMap* ownFunctions = nullptr;
    const CBlockMap* globalFunctions = nullptr;

    void SetPath(const CPath& path) { program = path; }
    // Locals, instance members, host members, globals; first match wins.
    CTypedVariable* FindVariable(const std::string& name) const;
    // Class functions (where 1), own functions (2), global functions (3).
    const CCodeBlock* FindFunction(const std::string& name, int& where) const;
};

// One per host: the frames, the top last; never empty.
class CScopeChain {
public:
    CScopeChain() { Reset(); }
    CScopeChain(const CScopeChain&) = delete;
    CScopeChain& operator=(const CScopeChain&) = delete;
    virtual ~CScopeChain() = default;

    // Pushes a copy of the top frame.
    CScopeFrame& PushSame();
    // Pushes a copy of the top frame that sees no instance, host members or
    // class: what a global function runs in.
    CScopeFrame& PushGlobal();
    void Push(std::unique_ptr<CScopeFrame> frame) { m_frames.push_back(std::move(frame)); }
    // Pushes the frame of a method started in a program: its path, the
    // host's locals, the program's globals and global functions.
    CScopeFrame& PushProgram(const CPath& path, CLocalScopes* locals, CScriptProgram& program);
    // Never pops the base frame.
    void Pop();
    void Reset();
    CScopeFrame& Top() const { return *m_frames.back(); }
    int32_t GetDepth() const { return static_cast<int32_t>(m_frames.size()); }

private:
    std::vector<std::unique_ptr<CScopeFrame>> m_frames;
    // Popped frames kept for reuse, so a call does not allocate its frame.
    std::vector<std::unique_ptr<CScopeFrame>> m_spare;
};

CTypedVariable* ResolveVariable(CScopeChain& chain, CScriptHost& host, const CQualifiedName& name);

// What one unqualified name found among a scope frame's tables (instance
// members, host members, globals; not its locals) the last time, so that
// the next lookup in a frame showing the same tables takes it without a
// search by name. A table shows the same while it is the same table with
// the same stamp (no member removed); one searched before the table that
// held the name must also have as many members (none added that could
// hide it).
class CFrameVariableHint {
public:
    // The variable the frame's tables would give the name now when it is
    // the one kept; else null (look it up the usual way, then Keep).
    CTypedVariable* Get(const CScopeFrame& frame) const {
        if (m_where < 0) return nullptr;
        const CScriptStruct* tables[] = {frame.instance, frame.hostMembers, frame.globals};
        for (int i = 0; i <= m_where; ++i) {
            const CKept& kept = m_tables[i];
            if (tables[i] != kept.table) return nullptr;
            if (!kept.table) continue;
            if (kept.table->GetStamp() != kept.stamp) return nullptr;
            if (i < m_where && kept.table->GetMemberCount() != kept.count) return nullptr;
        }
        return m_variable;
    }
    // Keeps `found` when it is what the frame's tables give `name`.
    void Keep(const CScopeFrame& frame, const std::string& name, CTypedVariable* found);

private:
    struct CKept {
        const CScriptStruct* table = nullptr;
        uint64_t stamp = 0;
        int32_t count = 0;
    };
    CKept m_tables[3];
    int m_where = -1; // the table that held the name, or -1
    CTypedVariable* m_variable = nullptr;
};
const CCodeBlock* ResolveFunction(const CQualifiedName& name, CScopeChain& chain, CScriptHost& host);
// The program of the top frame; not loaded is fatal.
CScriptProgram* GetCurrentProgram(CScriptHost& host, CScopeChain& chain);
// "<global>" (exact bytes) is the current program; anything else a module
// alias of the current program. Unknown aliases are fatal.
CScriptProgram* ResolveModuleProgram(const std::string& qualifier, CScriptHost& host, CScopeChain& chain,
                                     CPath& path);
// 0 when a script function was found and run, 1 when none was found.
int CallFunctionFromHost(CScopeChain& chain, CScriptHost& host, const CFunctionRef& call, CVariant& result);
// Runs a function of a struct instance's class; a missing class or
// function is fatal.
int CallMethodFromHost(CScopeChain& chain, const std::string& className, CScriptHost& host,
                       CLocalScopes* locals, CScriptStruct* instance, const CFunctionRef& call,
                       CVariant& result);

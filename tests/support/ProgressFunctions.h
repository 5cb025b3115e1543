/*
 * Answers script function calls from plain containers and flags that a test sets directly. A
 * caller asks HasFunction whether a name is known, GetFunctionType whether the argument types fit,
 * and CallFunction for the value. The base class settles the methods, built-ins and side effects,
 * so that a derived provider writes only those three. Both providers read their public fields at
 * the moment of the call, so a test may change them between two evaluations.
 */
#pragma once
// Function sources for tests of definition conditions: the game's five
// progress built-ins over sets the test fills, and a battle source with one
// "Battle_" built-in. Signatures as the game module declares them.
#include "script/runtime/CScriptHost.h"
#include "script/runtime/ScriptProviders.h"
#include "script/value/CFunctionRef.h"
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// A provider of a few plain functions; the rest of the interface answers
// "none".
class CTestFunctionsBase : public CFunctionProvider {
public:
    void CallMethod(CVariant& result, CScriptStruct*, const std::string&, const CFunctionRef&) override {
        result = CVariant();
    }
    // No built-in is claimed, which is why GetBuiltinType can leave its result untouched.
    bool HasBuiltin(const std::string&) override { return false; }
    void GetBuiltinType(CTypeInfo&, const std::string&, const std::vector<CTypeInfo>&) override {}
    void IsBuiltinSideEffecting(const std::string&, bool& sideEffecting) override { sideEffecting = false; }
    void CallBuiltin(CVariant& result, const CFunctionRef&, CDecor*) override { result = CVariant(); }
    void IsSideEffecting(const CQualifiedName&, bool& sideEffecting) override { sideEffecting = false; }
};

// IsEventClear(string), IsMissionClear(string), IsMissionValid(string),
// IsEventClearElapse(string, int), IsMissionClearElapse(string, int), all
// bool. A cleared record maps to the turns since its clear.
class CProgressFunctions : public CTestFunctionsBase {
public:
    std::map<std::string, int32_t> clearedEvents;
    std::map<std::string, int32_t> clearedMissions;
    std::set<std::string> validMissions;
    // Counts every entry into CallFunction, unknown names included; the lookup and type queries
    // leave it alone. A test can compare it before and after a step to see whether a condition was
    // evaluated again.
    int64_t calls = 0;

    // Names with a qualifier are refused. Arity 0 stands for "unknown", so a function without
    // arguments could not be added to that table as it is.
    bool HasFunction(const CQualifiedName& name) override { return name.qualifier.empty() && Arity(name.name) != 0; }
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& types) override {
        const size_t arity = Arity(name.name);
        // The order of the tests matters: once the count equals the arity, types[0] exists, and
        // types[1] exists when the arity is 2. Any mismatch gives a default CTypeInfo in place of
        // bool.
        if (arity == 0 || types.size() != arity || types[0].GetCode() != kTypeString ||
            (arity == 2 && types[1].GetCode() != kTypeInt)) {
            result = CTypeInfo();
            return;
        }
        result = CTypeInfo(kTypeBool);
    }
    void CallFunction(CVariant& result, const CFunctionRef& call) override {
        ++calls;
        const std::string& id = call.arguments.at(0).GetString();
        const std::string& name = call.name;
        // A name that matches no branch answers false.
        bool answer = false;
        if (name == "IsEventClear") answer = clearedEvents.count(id) != 0;
        else if (name == "IsMissionClear") answer = clearedMissions.count(id) != 0;
        else if (name == "IsMissionValid") answer = validMissions.count(id) != 0;
        else if (name == "IsEventClearElapse") answer = Elapse(clearedEvents, id) >= call.arguments.at(1).GetInt();
        else if (name == "IsMissionClearElapse") answer = Elapse(clearedMissions, id) >= call.arguments.at(1).GetInt();
        result.SetBool(answer);
    }

private:
    static size_t Arity(const std::string& name) {
        if (name == "IsEventClear" || name == "IsMissionClear" || name == "IsMissionValid") return 1;
        if (name == "IsEventClearElapse" || name == "IsMissionClearElapse") return 2;
        return 0;
    }
    static int32_t Elapse(const std::map<std::string, int32_t>& cleared, const std::string& id) {
        auto found = cleared.find(id);
        // An id without a record gives -1, below any count from 0 up, so "cleared at least 0 turns
        // ago" is false for it, while a record of 0 makes it true.
        return found == cleared.end() ? -1 : found->second;
    }
};

// "Battle_IsLeft"() → bool, answering `left`.
class CBattleTestFunctions : public CTestFunctionsBase {
public:
    bool left = true;

    bool HasFunction(const CQualifiedName& name) override { return name.qualifier.empty() && name.name == "Battle_IsLeft"; }
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& types) override {
        // The function takes no arguments, so any argument type at all makes the call fail to
        // match.
        result = HasFunction(name) && types.empty() ? CTypeInfo(kTypeBool) : CTypeInfo();
    }
    void CallFunction(CVariant& result, const CFunctionRef&) override { result.SetBool(left); }
};

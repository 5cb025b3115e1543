#pragma once
#include "core/CSerializable.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CVariant.h"
#include "script/value/ValueInterfaces.h"

#include <cassert>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CExpression; // a compiled expression of a command template
class CPath;

// One named parameter as code that walks a command's parameters sees it. A
// command template's entries answer the same questions with an expression
// in place of a value.
class CParam {
public:
    virtual ~CParam() = default;
    virtual bool IsExpression() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual CTypeInfo GetType() const = 0;
    virtual const CVariant* GetValue() const = 0;
    virtual CExpression* GetExpression() const = 0;
};

// The parameter list of a command or a command template.
class CParamList {
public:
    virtual ~CParamList() = default;
    virtual const std::string& GetName() const = 0;
    virtual int32_t GetParamCount() const = 0;
    // 0 <= index < count.
    virtual const CParam* GetParamAt(int32_t index) const = 0;
};

// A named parameter of a command, owned by it.
class CCommandParam : public CParam, public CSerializable {
public:
    CCommandParam() = default;
    CCommandParam(std::string name, const CVariant& value) : m_name(std::move(name)), m_value(value) {}
    CCommandParam(std::string name, CVariant&& value) : m_name(std::move(name)), m_value(std::move(value)) {}

    bool IsExpression() const override { return false; }
    const std::string& GetName() const override { return m_name; }
    CTypeInfo GetType() const override { return m_value.GetType(); }
    const CVariant* GetValue() const override { return &m_value; }
    CExpression* GetExpression() const override { return nullptr; }
    CVariant& Value() { return m_value; }

    // Name, then the value's stored form.
    void Serialize(CBinaryStream& stream) override;

private:
    std::string m_name;
    CVariant m_value;
};

// A command value: a name and an ordered list of named parameters (names
// may repeat), written "@Name(x=3, y=\"a\")". Copies are deep.
class CCommand : public CParamList, public CMethodTarget, public CSerializable, public CPrintable {
public:
    CCommand() = default;
    explicit CCommand(std::string name) : m_name(std::move(name)) {}
    CCommand(const CCommand& other) { CopyFrom(other); }
    CCommand& operator=(const CCommand& other);

    // Takes the source's name and appends copies of its parameters after
    // the ones this command already has.
    void CopyFrom(const CCommand& source);

    const std::string& GetName() const override { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int32_t GetParamCount() const override { return static_cast<int32_t>(m_params.size()); }
    const CCommandParam* GetParamAt(int32_t index) const override {
        assert(index >= 0 && index < GetParamCount());
        return &m_params[static_cast<size_t>(index)];
    }
    CCommandParam* GetParamAt(int32_t index) {
        assert(index >= 0 && index < GetParamCount());
        return &m_params[static_cast<size_t>(index)];
    }

    // The first parameter of that name, or null. A parameter's address holds
    // only until the next one is added: the list keeps them by value.
    CCommandParam* FindParam(const std::string& name) const;
    bool HasParam(const std::string& name) const { return FindParam(name) != nullptr; }

    // Append at the end, whether or not the name is already present.
    void AddBoolParam(const std::string& name, bool value);
    void AddIntParam(const std::string& name, int32_t value);
    void AddFloatParam(const std::string& name, float value);
    void AddPercentParam(const std::string& name, float percent);
    void AddStringParam(const std::string& name, const std::string& value);
    void AddColorParam(const std::string& name, uint32_t argb);
    void AddCommandParam(const std::string& name, const CCommand& value);
    void AddParam(const std::string& name, const CVariant& value);
    // The same, taking the value over instead of copying it.
    void AddParam(std::string name, CVariant&& value);

    // Each source parameter replaces the value of the first destination
    // parameter of its name, or is appended when there is none.
    static void MergeParams(CCommand& dest, const CCommand& source);
    // Appends the source parameters whose names the destination lacks.
    static void AddMissingParams(CCommand& dest, const CCommand& source);

    static bool Equals(const CCommand& a, const CCommand& b);
    static bool Less(const CCommand& a, const CCommand& b);
    static bool LessOrEqual(const CCommand& a, const CCommand& b);

    void CallMethod(CVariant& result, const CFunctionRef& call) override;
    // Name, count, then each parameter's name and value.
    void Serialize(CBinaryStream& stream) override;
    std::string ToText() const override;

private:
    // Room for the first parameters at once: most commands have a few.
    void Reserve(size_t count);

    std::string m_name;
    // By value: a story compiles hundreds of thousands of arguments, and a
    // block of their own each made compiling and copying commands slow.
    std::vector<CCommandParam> m_params;
};

// Entry codes of the parameter reader.
enum : int32_t {
    kParamEnd = 1,
    kParamBool = 2,     // bool
    kParamInt = 3,      // int32_t
    kParamFloat = 4,    // float, from a float value
    kParamPercent = 5,  // float, the number of percent unscaled
    kParamColor = 6,    // uint32_t
    kParamString = 7,   // std::string
    kParamCommand = 8,  // CCommand
    kParamValue = 9,    // CVariant, any type
    kParamPath = 10,    // CPath
};

// One entry of a parameter reader's list: a code, a name and where to store.
struct CParamEntry {
    int32_t code = kParamEnd;
    const char* name = nullptr;
    void* destination = nullptr;
};

inline CParamEntry ParamEnd() { return {kParamEnd, nullptr, nullptr}; }
inline CParamEntry ParamBool(const char* name, bool& d) { return {kParamBool, name, &d}; }
inline CParamEntry ParamInt(const char* name, int32_t& d) { return {kParamInt, name, &d}; }
inline CParamEntry ParamFloat(const char* name, float& d) { return {kParamFloat, name, &d}; }
inline CParamEntry ParamPercent(const char* name, float& d) { return {kParamPercent, name, &d}; }
inline CParamEntry ParamColor(const char* name, uint32_t& d) { return {kParamColor, name, &d}; }
inline CParamEntry ParamString(const char* name, std::string& d) { return {kParamString, name, &d}; }
inline CParamEntry ParamCommand(const char* name, CCommand& d) { return {kParamCommand, name, &d}; }
inline CParamEntry ParamValue(const char* name, CVariant& d) { return {kParamValue, name, &d}; }
inline CParamEntry ParamPath(const char* name, CPath& d) { return {kParamPath, name, &d}; }

// Reads the command's parameters into the entries' destinations. The walk
// over the entries stops at the end code (or the list's end). A parameter
// no entry names is ignored; an entry no parameter names keeps the caller's
// default; of repeated parameters the last wins. A value of the wrong type
// is a fatal "Sintax Error".
void GetParams(const CCommand& command, std::initializer_list<CParamEntry> entries);
// Called with every name a parameter reader asks for, while installed: an
// author's check lists the parameters that no reader asked for. Null
// uninstalls it.
using ParamNameWatcher = void (*)(const char* name);
void SetParamNameWatcher(ParamNameWatcher watcher);
// The same reader under a second name (its failure reports another line).
void ReadParams(const CCommand& command, std::initializer_list<CParamEntry> entries);

// Compile-time check of a method's argument types against expected full
// types, the list ending at a null entry (or the list's end). Variant
// accepts anything. Throws CException_Operate on a mismatch or a different
// number of arguments.
void CheckMethodArgs(const std::vector<CTypeInfo>& argumentTypes,
                     std::initializer_list<const CTypeInfo*> expected);

// The command method map, filled on first use.
const CBuiltinMap& GetCommandMethods();
void RegisterCommandBuiltins();
void GetCommandMethodResultType(CTypeInfo& result, const std::string& name,
                                const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& command);

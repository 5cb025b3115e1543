#pragma once
#include "core/CPath.h"
#include "script/runtime/CCodeNode.h"
#include "script/value/CScriptStruct.h"
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCompiledBody;
class CFlatTable;
class CScriptHost;

// A declared parameter or variable: its name and its typed value.
class CVariableDecl {
public:
    CVariableDecl(std::string name, const CTypeInfo& type) : name(std::move(name)), variable(type) {}
    std::string name;
    CTypedVariable variable;
};

// One entry of a code block: a constant operand (a decor path, a label or a
// command literal; the empty string for most) and the compiled node.
class CInstruction {
public:
    CInstruction(const std::string& operand, std::unique_ptr<CCodeNode> node);
    CInstruction(const CVariant& operand, std::unique_ptr<CCodeNode> node);
    // With the empty operand (what nearly every instruction of a body has).
    explicit CInstruction(std::unique_ptr<CCodeNode> node);

    const CVariant& GetOperand() const { return m_operand; }
    const CCodeNode* GetNode() const { return m_node.get(); }
    // The operand addresses no decor (an empty path or no value): the node
    // acts on the host alone.
    bool IsPlain() const { return m_plain; }

    // The script file (null when not known) and line the instruction was
    // compiled from, for the position of a fault.
    const std::string* GetSourceFile() const { return m_file; }
    int32_t GetSourceLine() const { return m_line; }
    void SetSource(const std::string* file, int32_t line) {
        m_file = file;
        m_line = line;
    }

private:
    CVariant m_operand;
    std::unique_ptr<CCodeNode> m_node;
    const std::string* m_file = nullptr;
    int32_t m_line = 0;
    bool m_plain;
};

// Where new instructions come from: the compiler sets a source while it
// reads a file (the file's name must outlive every instruction: names are
// kept for the whole run). Null for none.
using InstructionSourceFn = void (*)(const std::string*& file, int32_t& line);
void SetInstructionSource(InstructionSourceFn source);
// The source an instruction made now would take (null and 0 when none is set).
void CurrentInstructionSource(const std::string*& file, int32_t& line);

// One declaration of a body's slot table: a parameter or a local variable,
// where its slot is in the call's frame and where it lives. `id` is the
// declaration's identity, unique in the process and never reused, so a
// frame or a node that outlives the block never mistakes another
// declaration for it.
struct CSlotEntry {
    uint64_t id = 0;
    std::string name;
    CTypeInfo type;
    int32_t index = -1;      // slot index in the call's frame
    int32_t hides = -1;      // position in the table of the entry it hides, or -1
    uint64_t hidesId = 0;    // that entry's identity, or 0
    int32_t begin = 0;       // first instruction it lives at: its declaration
    int32_t end = -1;        // first instruction past its block
    bool parameter = false;
};

// The compiled body of one method or function. Instruction indexes are
// 32-bit throughout, so bodies of any size index and jump correctly.
class CCodeBlock {
public:
    CCodeBlock();
    CCodeBlock(const CCodeBlock& other); // deep: nodes are cloned
    CCodeBlock& operator=(const CCodeBlock&) = delete;
    ~CCodeBlock();

    void Clear();

    void AppendNode(std::unique_ptr<CCodeNode> node);
    void AppendLabeledNode(const std::string& label, std::unique_ptr<CCodeNode> node);
    void AppendValue(const CVariant& value, std::unique_ptr<CCodeNode> node);
    void AppendInstruction(std::unique_ptr<CInstruction> instruction);
    // Moves every instruction of `other` to the end; `other` is left empty.
    void AppendBlock(CCodeBlock& other);
    void RemoveLast();
    // Puts a new instruction with an empty operand in place of the one at
    // `index` (a placeholder becomes a jump once its target is known).
    void ReplaceInstruction(int32_t index, std::unique_ptr<CCodeNode> node);
    // Gives the instruction at `index` another source (a compiler that
    // appends a node after reading on past the line it came from).
    void SetSourceAt(int32_t index, const std::string* file, int32_t line);

    int32_t GetInstructionCount() const { return static_cast<int32_t>(m_instructions.size()); }
    // Null at or past the end; a negative index is an internal fault.
    const CInstruction* GetInstruction(int32_t index) const {
        if (index < 0) FailNegativeIndex();
        if (index >= GetInstructionCount()) return nullptr;
        return m_instructions[static_cast<size_t>(index)];
    }

    void AddParameter(const std::string& name, const CTypeInfo& type);
    const std::vector<std::unique_ptr<CVariableDecl>>& GetParameters() const { return m_parameters; }

    // The slot table: parameters first, then locals in the order of their
    // declarations. Filled while the body compiles (an entry's `begin` is an
    // index of this block; appending a block carries its entries along) and
    // read-only once FinishSlotTable has run.
    void AddSlotEntry(CSlotEntry entry) { m_slotTable.push_back(std::move(entry)); }
    size_t GetSlotEntryCount() const { return m_slotTable.size(); }
    // Entries from `first` on that are still open end at `end`.
    void CloseSlotEntries(size_t first, int32_t end);
    // Ends the entries still open (the parameters) at the end of the body,
    // orders the table and links each entry to the one it hides.
    void FinishSlotTable();
    const std::vector<CSlotEntry>& GetSlotTable() const { return m_slotTable; }
    // Per parameter, in order, its compiled declaration, when the table is
    // finished, the parameters have distinct names and each has its entry:
    // a call then binds its arguments straight into their slots, with no
    // name looked up. Empty otherwise (arguments are bound by name).
    const std::vector<uint64_t>& GetParameterEntries() const { return m_parameterEntries; }

    void SetResultType(const CTypeInfo& type) { m_resultType = type; }
    const CTypeInfo& GetResultType() const { return m_resultType; }

    void SetLabel(const std::string& name, int32_t index) { m_labels[name] = index; }
    int32_t FindLabel(const std::string& name) const;

    // Compile-time check of a call to this block as a function: same count,
    // each argument variant-accepted or the same type. Gives the result
    // type; throws CException_Operate otherwise.
    void CheckCallArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes) const;

    // The block's flat regions, built on first use (once, whichever host
    // asks first) and dropped whenever an instruction is added or replaced.
    const CFlatTable& GetFlatTable() const {
        const CFlatTable* table = m_flat.load(std::memory_order_acquire);
        return table ? *table : BuildFlatTable();
    }
    // The body's compiled steps, built on first use and dropped as the flat
    // regions are.
    const CCompiledBody& GetCompiledBody() const {
        const CCompiledBody* body = m_body.load(std::memory_order_acquire);
        return body ? *body : BuildCompiledBody();
    }

private:
    [[noreturn]] static void FailNegativeIndex();
    const CFlatTable& BuildFlatTable() const;
    const CCompiledBody& BuildCompiledBody() const;
    // Built tables are rare while a block is being filled: the test stays
    // inline and the drop out of line.
    void DropFlatTable() {
        if (m_flat.load(std::memory_order_relaxed) || m_body.load(std::memory_order_relaxed)) DropBuiltTables();
    }
    void DropBuiltTables();
    // Fills m_parameterEntries from the finished slot table.
    void FindParameterEntries();
    std::vector<std::unique_ptr<CVariableDecl>> m_parameters;
    // Instructions live in chunks that never move, each twice as large as
    // the last up to a bound (a story page holds thousands: one allocation
    // each made compiling and dropping a story slow); the index keeps the
    // lookup by position one load. A removed instruction's slot stays
    // unused until the block is cleared.
    CInstruction& Emplace(CInstruction&& instruction);
    // Room for one more instruction (not yet constructed) and its place in
    // the index reserved, so that constructing it and recording it cannot fail
    // half-way.
    CInstruction* TakeSlot();
    void DestroyInstructions();
    std::vector<CInstruction*> m_instructions;
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    CInstruction* m_chunkNext = nullptr;
    size_t m_chunkRoom = 0;
    std::map<std::string, int32_t> m_labels;
    std::vector<CSlotEntry> m_slotTable;
    std::vector<uint64_t> m_parameterEntries;
    CTypeInfo m_resultType;
    mutable std::atomic<const CFlatTable*> m_flat{nullptr};
    mutable std::atomic<const CCompiledBody*> m_body{nullptr};
};

using CBlockMap = std::map<std::string, std::unique_ptr<CCodeBlock>>;

// A namespace of compiled code: a program's global class, a declared class
// or struct, or an unpass block.
class CScriptClass {
public:
    CScriptClass() = default;
    CScriptClass(const CScriptClass& other) { *this = other; }
    // Replaces everything by copies of the source's blocks and members
    // (inheriting from a base class).
    CScriptClass& operator=(const CScriptClass& other);

    void Clear();

    // True when a method of that name exists (event handlers are methods).
    bool HasFunction(const std::string& name) const { return m_methods.count(name) != 0; }
    const CCodeBlock* FindMethod(const std::string& name) const;
    const CCodeBlock* FindFunction(const std::string& name) const;
    // The method's instruction at the index; an unknown method is fatal.
    const CInstruction* GetMethodInstruction(const std::string& method, int32_t index) const;

    CBlockMap& Methods() { return m_methods; }
    const CBlockMap& Methods() const { return m_methods; }
    CBlockMap& Functions() { return m_functions; }
    const CBlockMap& Functions() const { return m_functions; }
    CScriptStruct& Members() { return m_members; }

private:
    CBlockMap m_methods;
    CBlockMap m_functions;
    CScriptStruct m_members;
};

// The map's entry for `name`, inserted empty when absent.
std::unique_ptr<CCodeBlock>& NameMapAt(CBlockMap& map, const std::string& name);

// One compiled source file.
// What a layer above the runtime keeps with a program (its text styles).
class CProgramAttachment {
public:
    virtual ~CProgramAttachment() = default;
};

class CScriptProgram {
public:
    CScriptProgram() = default;
    CScriptProgram(const CScriptProgram&) = delete;
    CScriptProgram& operator=(const CScriptProgram&) = delete;
    virtual ~CScriptProgram() = default;

    void SetSource(const CPath& path) { m_source = path; }
    const CPath& GetSource() const { return m_source; }
    int32_t GetVersion() const { return m_version; }
    void SetVersion(int32_t version) { m_version = version; }

    CScriptClass& GlobalClass() { return m_global; }
    std::map<std::string, std::unique_ptr<CScriptClass>>& UnpassClasses() { return m_unpass; }
    std::map<std::string, std::unique_ptr<CScriptClass>>& ClassTypes() { return m_classTypes; }

    CScriptClass* FindClassType(const std::string& name) const;
    void SetModuleAlias(const CPath& path, const std::string& name);
    const CPath* FindModuleAlias(const std::string& name) const;
    // Asks the host to load every aliased file, unshared, in name order.
    void LoadModulePrograms(CScriptHost& host) const;

    // The program's own text styles (its `style` declarations); null until
    // the first one.
    CProgramAttachment* GetStyles() const { return m_styles.get(); }
    void SetStyles(std::unique_ptr<CProgramAttachment> styles) { m_styles = std::move(styles); }

private:
    CPath m_source;
    int32_t m_version = 100;
    CScriptClass m_global;
    std::map<std::string, std::unique_ptr<CScriptClass>> m_unpass;
    std::map<std::string, std::unique_ptr<CScriptClass>> m_classTypes;
    std::map<std::string, std::unique_ptr<CPath>> m_aliases;
    std::unique_ptr<CProgramAttachment> m_styles;
};

// The fatal "Internal Error" box of the runtime, under a source number.
[[noreturn]] void ThrowRuntimeInternal(int sourceFile, int line);

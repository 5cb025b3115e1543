#pragma once
#include "core/CSerializable.h"
#include "script/value/CScriptStruct.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

// Destroys every element of a list of owned pointers, in order, and empties it.
template <class T>
void DeleteListElements(std::list<T*>& list) {
    for (T* element : list) delete element;
    list.clear();
}

// One open block: a tag chosen by whoever opened it (-1 for the block that
// opens with a function scope) and its variables by name.
class CBlockScope : public CSerializable {
public:
    explicit CBlockScope(int32_t tag = -1) : m_tag(tag) {}

    int32_t GetTag() const { return m_tag; }
    // Makes a closed block ready to open again: no variables, the new tag.
    void Reopen(int32_t tag) {
        m_tag = tag;
        m_variables.clear();
    }
    CScriptStruct::Members& Variables() { return m_variables; }
    const CScriptStruct::Members& Variables() const { return m_variables; }

    // Tag, then the variables in the layout of a struct.
    void Serialize(CBinaryStream& stream) override;

private:
    int32_t m_tag;
    CScriptStruct::Members m_variables;
};

// The blocks of one function call, the innermost last.
class CFunctionScope : public CSerializable {
public:
    std::vector<std::unique_ptr<CBlockScope>>& Blocks() { return m_blocks; }
    const std::vector<std::unique_ptr<CBlockScope>>& Blocks() const { return m_blocks; }

    void Serialize(CBinaryStream& stream) override;

private:
    std::vector<std::unique_ptr<CBlockScope>> m_blocks;
};

// The local variables of a script host: one function scope per active call,
// each a stack of block scopes. Lookups see only the innermost call.
class CLocalScopes {
public:
    CLocalScopes() = default;
    CLocalScopes(const CLocalScopes& other);
    CLocalScopes& operator=(const CLocalScopes& other);
    virtual ~CLocalScopes() = default;

    // Opens a function scope with its first block (tag -1), unless a caller
    // already opened it and marked it (then only the mark is cleared).
    void PushFunction();
    // Lets the next PushFunction use the scope its caller just opened.
    void MarkFunctionScopeOpened();
    void PopFunction();
    void PushBlock(int32_t tag);
    // Closes inner blocks while their tag is >= `tag`.
    void PopBlock(int32_t tag);

    // Creates or replaces the variable in the innermost block.
    void Declare(const std::string& name, const CTypedVariable& variable);
    // The same, taking the type and value over from a temporary.
    void Declare(const std::string& name, CTypedVariable&& variable);
    // The same for a call's argument, holding a copy: typed as the value,
    // or variant when the parameter is declared variant.
    void DeclareArgument(const std::string& name, const CTypeInfo& declared, const CVariant& value);
    bool IsDeclaredInTop(const std::string& name) const;
    // Searches the innermost call's blocks from the inside out.
    CTypedVariable* Find(const std::string& name);
    int32_t CountInnermostBlock() const;

    int32_t GetFunctionCount() const { return static_cast<int32_t>(m_functions.size()); }
    // A number that changes whenever an answer of Find could change or a
    // variable it answered could go away. No two scopes of the process ever
    // share a number, so an answer remembered with the number stays right
    // while the scopes still show it.
    uint64_t GetGeneration() const { return m_generation; }
    bool IsFunctionScopeOpened() const { return m_opened; }

    // Count, then each function scope, outermost first; the mark is not part.
    void SerializeFunctionScopes(CBinaryStream& stream);

private:
    CFunctionScope* Innermost() const { return m_functions.empty() ? nullptr : m_functions.back().get(); }

    std::vector<std::unique_ptr<CFunctionScope>> m_functions;
    bool m_opened = false;
    // Closed scopes kept for reuse, so a call or a loop body does not
    // allocate its scope objects again; never part of a copy or the stored form.
    std::vector<std::unique_ptr<CFunctionScope>> m_spareFunctions;
    std::vector<std::unique_ptr<CBlockScope>> m_spareBlocks;
    // Emptied variable entries of closed blocks, so declaring a parameter or
    // a local does not allocate an entry each time.
    static constexpr size_t kSpareEntries = 64;
    std::vector<CScriptStruct::Members::node_type> m_spareEntries;
    // The innermost block's entry for `name`, made (from a spare when there
    // is one) if missing; null when no block is open.
    CTypedVariable* SlotInTop(const std::string& name);
    void CloseVariables(CScriptStruct::Members& variables);

    // The last few names Find answered, so a loop that reads the same
    // variables does not walk the blocks each time. Every change that could
    // make an answer stale (a declaration, a closed block that held
    // variables, a call opened or closed, a copy or a read) forgets them.
    struct CFound {
        std::string name;
        CTypedVariable* variable = nullptr;
    };
    static constexpr int kFoundSlots = 4;
    void ForgetFound() {
        for (CFound& found : m_found) found.variable = nullptr;
        m_generation = NextGeneration();
    }
    static uint64_t NextGeneration();
    uint64_t m_generation = NextGeneration();
    CFound m_found[kFoundSlots];
    int m_nextFound = 0;
};

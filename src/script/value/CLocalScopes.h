#pragma once
#include "script/value/CScriptStruct.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CBinaryStream;

// Destroys every element of a list of owned pointers, in order, and empties it.
template <class T>
void DeleteListElements(std::list<T*>& list) {
    for (T* element : list) delete element;
    list.clear();
}

// A name's spelling packed for a quick equality test: its length and its
// first eight bytes. Names of up to eight bytes are equal exactly when their
// keys are; a longer name compares its remaining bytes only when the keys
// agree. A loop body reads its locals by name on every turn, and this keeps
// that test to two integer compares instead of a call per name.
class CNameKey {
public:
    CNameKey() = default;
    explicit CNameKey(const std::string& name) : m_size(name.size()) {
        std::memcpy(&m_head, name.data(), name.size() < sizeof(m_head) ? name.size() : sizeof(m_head));
    }
    // `mine` and `theirs` are the spellings the two keys were made from.
    bool Matches(const CNameKey& other, const std::string& mine, const std::string& theirs) const {
        if (m_head != other.m_head || m_size != other.m_size) return false;
        return m_size <= sizeof(m_head) ||
               std::memcmp(mine.data() + sizeof(m_head), theirs.data() + sizeof(m_head), m_size - sizeof(m_head)) == 0;
    }

private:
    uint64_t m_head = 0;
    size_t m_size = 0;
};

// One local variable of a running call: its name and typed value. The index
// of a slot inside its call (0 for the first parameter) is fixed by the
// order of declarations, so the same name at the same place of a body finds
// the same index on every run and at every depth of recursion.
struct CLocalSlot {
    std::string name;
    CNameKey key; // made from `name`, changed with it
    CTypedVariable variable;
    // Index of the slot of the same name this one hides (an outer block's
    // variable of the call), or -1.
    int32_t hides = -1;
    // How many later slots of the call hide this one; only an unhidden slot
    // answers its name.
    int32_t hiddenBy = 0;
};

// A remembered slot index of one name (kept by whoever looks the name up
// again and again). Relaxed atomic: trees are shared by hosts, and a stale
// index is only ever a miss, never a wrong answer.
class CSlotHint {
public:
    int32_t Get() const { return m_index.load(std::memory_order_relaxed); }
    void Set(int32_t index) { m_index.store(index, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_index{-1};
};

// The local variables of a script host: one frame of slots per active call,
// each split into nested blocks. All calls' slots lie in one stack, the
// innermost call last; lookups see only the innermost call. Slots are held
// by pointer, so a variable found stays where it is while later ones are
// declared, and closed slots are kept for reuse so that a call or a loop
// body allocates nothing.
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
    // True when PopBlock(tag) would neither close a block nor fail: every
    // variable found stays where it is.
    bool PopBlockKeepsAll(int32_t tag) const {
        if (!HasOpenBlock()) return false;
        return static_cast<int32_t>(m_blocks.size()) <= m_functions.back().firstBlock || m_blocks.back().tag < tag;
    }

    // Creates or replaces the variable in the innermost block.
    void Declare(const std::string& name, const CTypedVariable& variable);
    // The same, taking the type and value over from a temporary.
    void Declare(const std::string& name, CTypedVariable&& variable);
    // The same for a call's argument, holding a copy: typed as the value,
    // or variant when the parameter is declared variant.
    void DeclareArgument(const std::string& name, const CTypeInfo& declared, const CVariant& value);
    // The same, moving the argument's value in.
    void DeclareArgument(const std::string& name, const CTypeInfo& declared, CVariant&& value);
    bool IsDeclaredInTop(const std::string& name) const;
    // Searches the innermost call's blocks from the inside out.
    CTypedVariable* Find(const std::string& name);
    // The same, trying the slot index `hint` remembered from an earlier
    // answer first; the hint is set to the index found. Inline because a
    // loop body asks it for every name it reads: the remembered slot with
    // the name spelt the same way is answered without a call.
    CTypedVariable* Find(const std::string& name, CSlotHint& hint) { return Find(name, CNameKey(name), hint); }
    // The same with the name's key made once by the caller (a name node
    // keeps it), so the remembered slot is checked without a text compare.
    CTypedVariable* Find(const std::string& name, const CNameKey& key, CSlotHint& hint) {
        if (m_functions.empty()) return nullptr;
        const int32_t index = hint.Get();
        const int32_t remembered = m_functions.back().firstSlot + index;
        if (index >= 0 && remembered < m_live) {
            CLocalSlot& slot = *m_slots[static_cast<size_t>(remembered)];
            if (slot.hiddenBy == 0 && key.Matches(slot.key, name, slot.name)) return &slot.variable;
        }
        return FindRemembered(name, hint);
    }
    int32_t CountInnermostBlock() const;

    int32_t GetFunctionCount() const { return static_cast<int32_t>(m_functions.size()); }
    bool IsFunctionScopeOpened() const { return m_opened; }

    // Count, then each function scope, outermost first; the mark is not part.
    void SerializeFunctionScopes(CBinaryStream& stream);

private:
    struct CBlockMark {
        int32_t tag;
        int32_t first; // index of the block's first slot in m_slots
    };
    struct CFunctionMark {
        int32_t firstSlot;
        int32_t firstBlock;
    };

    // Find with a hint, past the inline check of the same spelling.
    CTypedVariable* FindRemembered(const std::string& name, CSlotHint& hint);
    int32_t FunctionBase() const { return m_functions.empty() ? 0 : m_functions.back().firstSlot; }
    bool HasOpenBlock() const {
        return !m_functions.empty() && static_cast<int32_t>(m_blocks.size()) > m_functions.back().firstBlock;
    }
    // The innermost block's slot for `name`, made (from a spare when there
    // is one) if missing; null when no block is open.
    CLocalSlot* SlotInTop(const std::string& name);
    // Ends the slots from `first` on: objects they hold end now.
    void CloseSlots(int32_t first);
    void PushBlockMark(int32_t tag);

    std::vector<std::unique_ptr<CLocalSlot>> m_slots; // live ones first, then spares
    int32_t m_live = 0;
    std::vector<CBlockMark> m_blocks;
    std::vector<CFunctionMark> m_functions;
    bool m_opened = false;

public:
    // The innermost block's variable for `name`, made (from a spare when
    // there is one) if missing, for the caller to give its type and value:
    // Declare without a temporary. Null when no block is open.
    CTypedVariable* DeclareInPlace(const std::string& name);
};

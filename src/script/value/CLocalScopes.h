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
    // The compiled declaration this slot was made for (see CSlotEntry), or
    // 0 when it was declared by name alone.
    uint64_t entry = 0;
};

// Where the compiler placed one declaration in its call's frame: the
// declaration's identity (never reused by another declaration of any
// program), its slot index, the slot index of the outer variable of the
// same name it hides and that variable's identity (-1 and 0: none), and
// how many slots the call's parameters take.
struct CSlotPlace {
    uint64_t entry = 0;
    int32_t index = -1;
    int32_t hides = -1;
    uint64_t hidesEntry = 0;
    int32_t parameterSlots = 0;
};

// A fresh declaration identity, from a process-wide counter; never 0.
uint64_t NewSlotEntryId();

// How locals were reached, counted per set of scopes: by their compiled
// slot or by name (a name node whose slot did not answer, a declaration
// whose frame was not in step with the compiled layout).
struct CSlotStats {
    uint64_t slotHits = 0;
    uint64_t nameFinds = 0;
    uint64_t slotDeclares = 0;
    uint64_t nameDeclares = 0;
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
        const int32_t remembered = m_base + index;
        if (index >= 0 && remembered < m_live) {
            CLocalSlot& slot = *m_slots[static_cast<size_t>(remembered)];
            if (slot.hiddenBy == 0 && key.Matches(slot.key, name, slot.name)) return &slot.variable;
        }
        return FindRemembered(name, hint);
    }
    int32_t CountInnermostBlock() const;

    // The variable of the compiled declaration `entry` at slot `index` of
    // the innermost call, when that slot holds it and no later slot hides
    // it: then exactly the variable its name finds. Null otherwise. `entry`
    // is never 0 (a slot declared by name answers 0).
    CTypedVariable* FindSlot(uint64_t entry, int32_t index) {
        const uint32_t at = static_cast<uint32_t>(m_base + index);
        if (at < static_cast<uint32_t>(m_live) && m_refs[at].entry == entry) {
            ++m_stats.slotHits;
            return &m_refs[at].slot->variable;
        }
        return nullptr;
    }
    // Find by name for a name node bound to `place` whose slot did not
    // answer. A variable found at the place's index takes the place's
    // identity, so the next lookup answers by slot.
    CTypedVariable* FindForSlot(const std::string& name, const CNameKey& key, CSlotHint& hint, uint64_t entry,
                                int32_t index);
    // Declares the variable of a compiled declaration. When the frame is
    // still laid out as compiled (only the parameters were declared by name,
    // every other declaration took its compiled place, the next free slot
    // is the place's), the slot is taken without looking at names;
    // otherwise as Declare does. The slot carries the place's identity.
    void DeclareAt(const CSlotPlace& place, const std::string& name, CTypedVariable&& variable);
    // The same, answering the slot's variable for the caller to give its
    // type and value (it holds the slot's earlier ones until then); null
    // where DeclareAt declares nothing.
    CTypedVariable* DeclareSlotAt(const CSlotPlace& place, const std::string& name);
    // A compile-time declaration of that identity (by name, as the compiler
    // declares); `place` gets its index and what it hides.
    void DeclareCompiled(const std::string& name, const CTypedVariable& variable, uint64_t entry, CSlotPlace& place);
    // The innermost call's slot of that name, with its index; null if none.
    const CLocalSlot* FindSlotOf(const std::string& name, int32_t& index) const;

    // The innermost block's variable for `name`, made (from a spare when
    // there is one) if missing, for the caller to give its type and value:
    // Declare without a temporary. Null when no block is open.
    CTypedVariable* DeclareInPlace(const std::string& name);
    // The same for parameter `name` of a call whose parameters have distinct
    // names, declared in order straight after its function scope opened: no
    // slot of the call can share the name, so the slot is taken without a
    // search. `entry` is the parameter's compiled declaration (0 when the
    // body has none), so the body's names read the slot from the first use.
    // Any other state of the frame goes the way DeclareInPlace goes.
    CTypedVariable* DeclareParameter(const std::string& name, uint64_t entry);

    // The names the innermost call can see, for an author's fault message.
    std::vector<std::string> ListNames() const {
        std::vector<std::string> names;
        for (int32_t i = m_base; i < m_live; ++i) names.push_back(m_slots[static_cast<size_t>(i)]->name);
        return names;
    }

    const CSlotStats& GetSlotStats() const { return m_stats; }
    void ResetSlotStats() { m_stats = CSlotStats(); }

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
        // Slots the call made by name; a frame restored from its stored
        // form counts as never in step.
        int32_t byName = 0;
    };
    // Per slot, parallel to m_slots: the identity it answers (its entry
    // while live and unhidden, else 0) and the slot itself, so a compiled
    // lookup reads one array.
    struct CSlotRef {
        uint64_t entry = 0;
        CLocalSlot* slot = nullptr;
    };

    // The innermost call's slot of that name (the innermost one), as an
    // index of m_slots; -1 if none.
    int32_t IndexOf(const std::string& name) const;
    // Find with a hint, past the inline check of the same spelling.
    CTypedVariable* FindRemembered(const std::string& name, CSlotHint& hint);
    bool HasOpenBlock() const {
        return !m_functions.empty() && static_cast<int32_t>(m_blocks.size()) > m_functions.back().firstBlock;
    }
    // The innermost block's slot for `name`, made (from a spare when there
    // is one) if missing; null when no block is open.
    CLocalSlot* SlotInTop(const std::string& name);
    // The same, giving the slot's index in m_slots; -1 when no block is open.
    int32_t SlotIndexInTop(const std::string& name);
    // Makes the next slot live (from a spare when there is one).
    CLocalSlot& TakeNextSlot();
    // Sets what a slot answers after its entry or hiding changed.
    void RefreshRef(int32_t at) {
        const CLocalSlot& slot = *m_refs[static_cast<size_t>(at)].slot;
        m_refs[static_cast<size_t>(at)].entry = slot.hiddenBy == 0 ? slot.entry : 0;
    }
    void Hide(int32_t at) {
        ++m_slots[static_cast<size_t>(at)]->hiddenBy;
        m_refs[static_cast<size_t>(at)].entry = 0;
    }
    void SyncBase() { m_base = m_functions.empty() ? 0 : m_functions.back().firstSlot; }
    // Ends the slots from `first` on: objects they hold end now.
    void CloseSlots(int32_t first);
    void PushBlockMark(int32_t tag);

    std::vector<std::unique_ptr<CLocalSlot>> m_slots; // live ones first, then spares
    std::vector<CSlotRef> m_refs;
    int32_t m_live = 0;
    int32_t m_base = 0; // first slot of the innermost call
    CSlotStats m_stats;
    std::vector<CBlockMark> m_blocks;
    std::vector<CFunctionMark> m_functions;
    bool m_opened = false;
};

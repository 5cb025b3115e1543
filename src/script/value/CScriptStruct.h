#pragma once
#include "core/CSerializable.h"
#include "script/value/CMemberSlots.h"
#include "script/value/CVariant.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The member names of a struct: slots numbered in the order the names were
// added, and the slots in name order. Copies of a struct share one layout
// until one of them adds or removes a member; a layout only ever grows in
// place (while one struct alone holds it), so a slot found in a layout
// names the same member for as long as that layout lives.
class CStructLayout {
public:
    CStructLayout();
    CStructLayout(const CStructLayout& other);
    CStructLayout& operator=(const CStructLayout&) = delete;

    // A number no other layout of the process has had.
    uint64_t GetId() const { return m_id; }
    size_t GetCount() const { return m_names.size(); }
    const std::string& NameOf(size_t slot) const { return m_names[slot]; }
    // The slot of the member at position `rank` in name order.
    uint32_t SlotInOrder(size_t rank) const { return m_order[rank]; }
    // The slot of that name, or -1.
    int32_t Find(const std::string& name) const;
    // Adds a name that is not there yet; answers its slot, the last.
    uint32_t Add(const std::string& name);

private:
    // The position in name order where `name` is or would go.
    size_t LowerBound(const std::string& name) const;

    uint64_t m_id;
    std::vector<std::string> m_names; // by slot
    std::vector<uint32_t> m_order;    // slots in name order
};

// A named set of typed variables in ascending name order: the payload of
// struct and class values, and the variable table of class members, hosts
// and the share variables. The class name lives in the value's type.
//
// The names live in a layout the struct's copies share; the variables lie
// by slot in blocks that never move, so copying a struct costs one block of
// values and no name, and a member found stays where it is while members
// are added.
class CScriptStruct : public CSerializable {
public:
    // The block scopes' stored form: variables by name.
    using Members = std::map<std::string, CTypedVariable>;

    CScriptStruct() : m_stamp(NextStamp()) {}
    CScriptStruct(const CScriptStruct& other)
        : m_layout(other.m_layout), m_values(other.m_values), m_stamp(NextStamp()) {}
    CScriptStruct& operator=(const CScriptStruct& other);

    // Replaces every member by a copy of the source's.
    void Assign(const CScriptStruct& source);

    // The member of that name, added with an empty type and value if missing.
    CTypedVariable& FindOrAdd(const std::string& name);
    // The member of that name, or null.
    CTypedVariable* Find(const std::string& name);
    const CTypedVariable* Find(const std::string& name) const;
    bool HasMember(const std::string& name) const { return FindSlot(name) >= 0; }
    int32_t GetMemberCount() const { return static_cast<int32_t>(m_values.size()); }

    // Removes every member, or the member of that name (false when there
    // was none). Members found before may be gone afterwards.
    void Clear();
    bool Erase(const std::string& name);

    // Each member in name order: f(name, variable).
    template <class F>
    void ForEachMember(F&& f) const {
        for (size_t rank = 0; rank < m_values.size(); ++rank) f(NameInOrder(rank), InOrder(rank));
    }

    // The members in name order as (name, variable) pairs.
    class MemberRange {
    public:
        class iterator {
        public:
            iterator(const CScriptStruct& owner, size_t rank) : m_owner(&owner), m_rank(rank) {}
            std::pair<const std::string&, const CTypedVariable&> operator*() const {
                return {m_owner->NameInOrder(m_rank), m_owner->InOrder(m_rank)};
            }
            iterator& operator++() {
                ++m_rank;
                return *this;
            }
            bool operator!=(const iterator& other) const { return m_rank != other.m_rank; }
            bool operator==(const iterator& other) const { return m_rank == other.m_rank; }

        private:
            const CScriptStruct* m_owner;
            size_t m_rank;
        };
        explicit MemberRange(const CScriptStruct& owner) : m_owner(owner) {}
        iterator begin() const { return iterator(m_owner, 0); }
        iterator end() const { return iterator(m_owner, m_owner.m_values.size()); }
        size_t size() const { return m_owner.m_values.size(); }
        bool empty() const { return m_owner.m_values.empty(); }

    private:
        const CScriptStruct& m_owner;
    };
    // The same, with the two changes a table handed out for change allows.
    class EditableMemberRange : public MemberRange {
    public:
        explicit EditableMemberRange(CScriptStruct& owner) : MemberRange(owner), m_edited(owner) {}
        void clear() { m_edited.Clear(); }
        size_t erase(const std::string& name) { return m_edited.Erase(name) ? 1 : 0; }

    private:
        CScriptStruct& m_edited;
    };
    MemberRange GetMembers() const { return MemberRange(*this); }
    EditableMemberRange GetMembers() { return EditableMemberRange(*this); }

    // The layout's number (0 for a struct without members) and the member
    // of a slot in it: a member access that found its slot once takes it
    // again from any struct showing the same layout number.
    uint64_t GetLayoutId() const { return m_layout ? m_layout->GetId() : 0; }
    int32_t FindSlot(const std::string& name) const { return m_layout ? m_layout->Find(name) : -1; }
    CTypedVariable& AtSlot(size_t slot) { return m_values[slot]; }
    const CTypedVariable& AtSlot(size_t slot) const { return m_values[slot]; }

    // A number no other table of the process has shown, taken anew whenever
    // a member may have been removed (assignment, reading, clearing,
    // erasing). A member found in this table stays where it was while the
    // table shows the same stamp; adding members moves none.
    uint64_t GetStamp() const { return m_stamp; }

    // Same names with the same declared types; values not compared.
    bool HasSameLayout(const CScriptStruct& other) const;
    // Same names, declared types and equal values.
    bool Equals(const CScriptStruct& other) const;
    // Member by member in name order: the name, then the value; a struct
    // that runs out first orders first. A strict weak order.
    static bool Less(const CScriptStruct& a, const CScriptStruct& b);

    void SetMemberInt(const std::string& name, int32_t value);
    void SetMemberFloat(const std::string& name, double value);
    void SetMemberString(const std::string& name, const std::string& value);

    // "Point{x=1, y=2}" with the given class name.
    std::string ToText(const std::string& className) const;

    // Count, then name, declared type and value of each member. Reading
    // replaces every member; a later duplicate name wins.
    void Serialize(CBinaryStream& stream) override;

    // The same layout for any name-ordered variable table (block scopes).
    static void SerializeMembers(CBinaryStream& stream, Members& members);

private:
    static uint64_t NextStamp();
    // The member in name order at `rank`.
    const CTypedVariable& InOrder(size_t rank) const { return m_values[m_layout->SlotInOrder(rank)]; }
    const std::string& NameInOrder(size_t rank) const { return m_layout->NameOf(m_layout->SlotInOrder(rank)); }

    std::shared_ptr<CStructLayout> m_layout; // null while there is no member
    CMemberSlots<CTypedVariable> m_values;   // by slot
    uint64_t m_stamp;
};

// What one member access in a script remembers between its runs: the slot
// it found and the layout it found it in, so the next run on any struct of
// that layout takes it without a search by name. A hint serves one name, as
// the access it belongs to always asks for the same.
class CMemberHint {
public:
    CTypedVariable* Find(CScriptStruct& instance, const std::string& name) {
        const uint64_t layout = instance.GetLayoutId();
        if (layout == m_layout && layout != 0) return &instance.AtSlot(m_slot);
        const int32_t slot = instance.FindSlot(name);
        if (slot < 0) return nullptr;
        m_layout = layout;
        m_slot = static_cast<uint32_t>(slot);
        return &instance.AtSlot(m_slot);
    }
    const CTypedVariable* Find(const CScriptStruct& instance, const std::string& name) {
        return Find(const_cast<CScriptStruct&>(instance), name);
    }

private:
    uint64_t m_layout = 0;
    uint32_t m_slot = 0;
};

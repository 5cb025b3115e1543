/*
 * Keeps a struct's variables by slot and looks them up by name or walks them in name order. A name
 * goes through a binary search in the layout to its slot, and the slot indexes the values, so
 * names and values must always grow, shrink and get replaced together. Comparing, printing and
 * writing go by rank instead, which makes their results independent of the order in which members
 * were added. Operations that drop or replace variables end by taking a new stamp, while adding a
 * member keeps the old one.
 */
#include "script/value/CScriptStruct.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <algorithm>
#include <atomic>

uint64_t CScriptStruct::NextStamp() {
    // Starts at 1: a hint that never found anything holds 0.
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough: callers need only a distinct number, and no other data is published
    // through the counter.
    return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
uint64_t NextLayoutId() {
    // Starts at 1: 0 stands for "no layout" in member hints.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

CStructLayout::CStructLayout() : m_id(NextLayoutId()) {}

// The copy takes its own number because the two layouts may diverge: if one then adds "w" and the
// other "z", both land in the same slot, and a hint for "z" would fetch "w" were the number
// shared.
CStructLayout::CStructLayout(const CStructLayout& other)
    : m_id(NextLayoutId()), m_names(other.m_names), m_order(other.m_order) {}

// Binary search through m_order, as m_names itself is unsorted. With names added as y, x, z,
// m_order is {1, 0, 2}; searching "y" narrows 0..3 to 0..1, then to 1..1, and answers rank 1.
size_t CStructLayout::LowerBound(const std::string& name) const {
    size_t low = 0, high = m_order.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (m_names[m_order[middle]] < name) low = middle + 1;
        else high = middle;
    }
    return low;
}

int32_t CStructLayout::Find(const std::string& name) const {
    const size_t rank = LowerBound(name);
    // The end must be tested first, since a name greater than all others gets a rank past the last
    // entry.
    if (rank == m_order.size() || m_names[m_order[rank]] != name) return -1;
    return static_cast<int32_t>(m_order[rank]);
}

uint32_t CStructLayout::Add(const std::string& name) {
    const auto slot = static_cast<uint32_t>(m_names.size());
    const size_t rank = LowerBound(name);
    m_names.push_back(name);
    // Only ranks shift here, never slots: adding "a" to y, x turns m_order from {1, 0} into {2, 1,
    // 0}.
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(rank), slot);
    return slot;
}

CScriptStruct& CScriptStruct::operator=(const CScriptStruct& other) {
    if (this != &other) {
        // The values go first because copying them can fail; the layout is then shared by a
        // pointer copy that cannot, so the two still match after a failure.
        m_values = other.m_values;
        m_layout = other.m_layout;
        m_stamp = NextStamp();
    }
    return *this;
}

void CScriptStruct::Assign(const CScriptStruct& source) { *this = source; }

CTypedVariable& CScriptStruct::FindOrAdd(const std::string& name) {
    if (const int32_t slot = FindSlot(name); slot >= 0) return m_values[static_cast<size_t>(slot)];
    // A layout other structs share is copied first; one this struct alone
    // holds grows in place, which changes no slot it had.
    if (!m_layout) m_layout = std::make_shared<CStructLayout>();
    else if (m_layout.use_count() > 1) m_layout = std::make_shared<CStructLayout>(*m_layout);
    // The value's room first: a failure then leaves the layout as it was.
    CTypedVariable& added = m_values.emplace_back();
    // Add's answer can be ignored: both sequences grow at the end, so the new name gets the index
    // the value just took. On failure the value is removed again, so none is left without a name.
    try {
        m_layout->Add(name);
    } catch (...) {
        m_values.pop_back();
        throw;
    }
    return added;
}

CTypedVariable* CScriptStruct::Find(const std::string& name) {
    const int32_t slot = FindSlot(name);
    return slot < 0 ? nullptr : &m_values[static_cast<size_t>(slot)];
}

const CTypedVariable* CScriptStruct::Find(const std::string& name) const {
    const int32_t slot = FindSlot(name);
    return slot < 0 ? nullptr : &m_values[static_cast<size_t>(slot)];
}

void CScriptStruct::Clear() {
    m_values.clear();
    m_layout.reset();
    m_stamp = NextStamp();
}

// Rebuilds names and values without the erased slot: erasing b from a, b, c moves c from slot 2 to
// slot 1. A missing name changes nothing, not even the stamp.
bool CScriptStruct::Erase(const std::string& name) {
    const int32_t erased = FindSlot(name);
    if (erased < 0) return false;
    // The rest in their old slot order, in a new layout: slots past the
    // erased one shift down, so no hint may take the old layout for it.
    auto layout = std::make_shared<CStructLayout>();
    CMemberSlots<CTypedVariable> values;
    for (size_t slot = 0; slot < m_values.size(); ++slot) {
        if (slot == static_cast<size_t>(erased)) continue;
        values.emplace_back(std::move(m_values[slot]));
        layout->Add(m_layout->NameOf(slot));
    }
    m_values = std::move(values);
    // Must follow the line above, as it tests the new values: erasing the last member leaves a
    // null layout, which shows as layout number 0.
    m_layout = m_values.empty() ? nullptr : std::move(layout);
    m_stamp = NextStamp();
    return true;
}

bool CScriptStruct::HasSameLayout(const CScriptStruct& other) const {
    if (m_values.size() != other.m_values.size()) return false;
    // A shared layout already proves the names equal, so only the declared types, which each
    // struct holds itself, are compared. Two empty structs with null layouts also end here.
    if (m_layout == other.m_layout) {
        for (size_t slot = 0; slot < m_values.size(); ++slot) {
            if (!CTypeInfo::IsSame(m_values[slot].GetType(), other.m_values[slot].GetType())) return false;
        }
        return true;
    }
    // Separate layouts may hold the same names in different slots, such as x, y against y, x, so
    // members are paired by rank.
    for (size_t rank = 0; rank < m_values.size(); ++rank) {
        if (NameInOrder(rank) != other.NameInOrder(rank) ||
            !CTypeInfo::IsSame(InOrder(rank).GetType(), other.InOrder(rank).GetType())) {
            return false;
        }
    }
    return true;
}

bool CScriptStruct::Equals(const CScriptStruct& other) const {
    if (this == &other) return true;
    if (!HasSameLayout(other)) return false;
    for (size_t rank = 0; rank < m_values.size(); ++rank) {
        if (!InOrder(rank).GetValue().Equals(other.InOrder(rank).GetValue())) return false;
    }
    return true;
}

// {a=1, b=2} comes before {a=1, c=0} because "b" < "c" decides before any value at that rank is
// looked at. Declared types play no part, so two structs can be unordered here and still differ
// for Equals.
bool CScriptStruct::Less(const CScriptStruct& a, const CScriptStruct& b) {
    if (&a == &b) return false;
    const size_t common = std::min(a.m_values.size(), b.m_values.size());
    for (size_t rank = 0; rank < common; ++rank) {
        const std::string& x = a.NameInOrder(rank);
        const std::string& y = b.NameInOrder(rank);
        if (x != y) return x < y;
        const CVariant& u = a.InOrder(rank).GetValue();
        const CVariant& v = b.InOrder(rank).GetValue();
        if (CVariant::Less(u, v)) return true;
        if (CVariant::Less(v, u)) return false;
    }
    return a.m_values.size() < b.m_values.size();
}

void CScriptStruct::SetMemberInt(const std::string& name, int32_t value) {
    CVariant v;
    v.SetInt(value);
    FindOrAdd(name).Set(CTypeInfo(kTypeInt), v);
}

void CScriptStruct::SetMemberFloat(const std::string& name, double value) {
    CVariant v;
    v.SetFloat(value);
    FindOrAdd(name).Set(CTypeInfo(kTypeFloat), v);
}

void CScriptStruct::SetMemberString(const std::string& name, const std::string& value) {
    FindOrAdd(name).Set(CTypeInfo(kTypeString), MakeStringVariant(value));
}

std::string CScriptStruct::ToText(const std::string& className) const {
    std::string text = className + "{";
    bool first = true;
    ForEachMember([&](const std::string& name, const CTypedVariable& variable) {
        if (!first) text += ", ";
        first = false;
        text += name;
        text += '=';
        text += variable.GetValue().ToText();
    });
    return text + "}";
}

void CScriptStruct::Serialize(CBinaryStream& stream) {
    if (stream.IsWriting()) {
        // A member takes at least a 0 byte of name, a type code and a
        // value's type code.
        TransferCount(stream, GetMemberCount(), 9);
        for (size_t rank = 0; rank < m_values.size(); ++rank) {
            std::string name = NameInOrder(rank);
            stream.TransferString(name);
            m_values[m_layout->SlotInOrder(rank)].Serialize(stream);
        }
        return;
    }
    // Read whole before anything is replaced, as the table form does.
    Members members;
    SerializeMembers(stream, members);
    CScriptStruct read;
    // The map yields names in ascending order, so after reading each member's slot equals its
    // rank, whatever the slots were when written.
    for (auto& [name, variable] : members) read.FindOrAdd(name) = std::move(variable);
    m_layout = std::move(read.m_layout);
    m_values = std::move(read.m_values);
    m_stamp = NextStamp();
}

void CScriptStruct::SerializeMembers(CBinaryStream& stream, Members& members) {
    // A member takes at least a 0 byte of name, a type code and a value's
    // type code.
    const int32_t count = TransferCount(stream, static_cast<int32_t>(members.size()), 9);
    if (stream.IsWriting()) {
        for (auto& [name, variable] : members) {
            std::string text = name;
            stream.TransferString(text);
            variable.Serialize(stream);
        }
        return;
    }
    members.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        stream.TransferString(name);
        CTypedVariable variable;
        variable.Serialize(stream);
        // Indexing replaces an earlier entry of the same name, so names a, b, a with a count of 3
        // leave two members.
        members[name] = std::move(variable);
    }
}

/*
 * Compares script vectors, lists, sets and maps, looks up their elements by position, works out
 * their effective types and moves them to and from a stream. The first three share the sequence
 * templates, where Deref hides that a vector holds slots while lists and sets hold plain values;
 * the map makes the same walks over key and value pairs. Comparing and storing go through CVariant
 * for each element, so nested containers lead back here. One Serialize serves both directions: the
 * stream's mode decides whether elements are written out or cleared and rebuilt.
 */
#include "script/value/ScriptContainers.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <iterator>

namespace {
const CVariant& Deref(const CVectorSlot& element) { return *element; }
const CVariant& Deref(const CVariant& element) { return element; }

// The declared element type, or the one type every element shares, or
// variant when the elements differ or there are none.
template <class Range, class Get>
CTypeInfo EffectiveType(const CTypeInfo& declared, const Range& elements, Get get) {
    // An empty CTypeInfo means nothing was declared; any other declaration wins without a look at
    // the elements.
    if (!CTypeInfo::IsSame(declared, CTypeInfo())) return declared;
    auto it = elements.begin();
    if (it == elements.end()) return CTypeInfo(kTypeVariant);
    const CTypeInfo& first = get(*it).GetType();
    for (++it; it != elements.end(); ++it) {
        // One differing element settles it: int, int, string gives variant at the third.
        if (!CTypeInfo::IsSame(first, get(*it).GetType())) return CTypeInfo(kTypeVariant);
    }
    return first;
}

template <class Range>
CTypeInfo EffectiveType(const CTypeInfo& declared, const Range& elements) {
    // Deref is overloaded, so it cannot be passed by name; the lambda picks the overload for the
    // element at hand.
    return EffectiveType(declared, elements, [](const auto& e) -> const CVariant& { return Deref(e); });
}

template <class Range>
bool SequenceEquals(const Range& a, const Range& b) {
    // Equal sizes also let the loop below advance `y` without testing it against b.end().
    if (a.size() != b.size()) return false;
    auto y = b.begin();
    for (auto x = a.begin(); x != a.end(); ++x, ++y) {
        if (!Deref(*x).Equals(Deref(*y))) return false;
    }
    return true;
}

// Lexicographic order over two element sequences.
template <class Range>
bool SequenceLess(const Range& a, const Range& b) {
    auto x = a.begin();
    auto y = b.begin();
    for (; x != a.end() && y != b.end(); ++x, ++y) {
        // Both directions are asked because neither being less means a tie, and only a tie moves
        // on. For [1,5] and [1,7] the first pair ties and 5 < 7 answers true.
        if (CVariant::Less(Deref(*x), Deref(*y))) return true;
        if (CVariant::Less(Deref(*y), Deref(*x))) return false;
    }
    // All compared pairs tied, so a proper prefix comes first: [1,2] is less than [1,2,0], and
    // equal lengths give false.
    return a.size() < b.size();
}

// Every stored element takes at least its 4-byte type code.
constexpr int kMinElementBytes = 4;

// Writes or reads count and elements of a sequence; `add` stores each
// element read.
template <class Range, class Add>
void SerializeSequence(CBinaryStream& stream, Range& elements, Add add) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(elements.size()), kMinElementBytes);
    if (stream.IsWriting()) {
        // Writing leaves every element as it is; set elements are const
        // only to protect their order.
        for (const auto& element : elements) const_cast<CVariant&>(Deref(element)).Serialize(stream);
        return;
    }
    // The count is already bounded by the bytes that remain.
    if constexpr (requires { elements.reserve(size_t{}); }) elements.reserve(static_cast<size_t>(count));
    // A fault in the middle of reading leaves the elements added so far; the callers have already
    // cleared the old ones.
    for (int32_t i = 0; i < count; ++i) {
        CVariant value;
        value.Serialize(stream);
        add(std::move(value));
    }
}
} // namespace

// ---- CScriptVector ----------------------------------------------------------

CScriptVector& CScriptVector::operator=(const CScriptVector& other) {
    if (this == &other) return *this;
    // Copied aside first, so a fault while copying leaves this vector whole.
    Elements copy = other.m_elements;
    // The old elements pass to `copy` and are released when it goes out of scope.
    m_elements.swap(copy);
    return *this;
}

void CScriptVector::Resize(int32_t count, const CVariant& fill) {
    // A negative count must become 0 before the cast, since -1 as size_t would be a huge size.
    const size_t size = count > 0 ? static_cast<size_t>(count) : 0;
    if (size < m_elements.size()) {
        m_elements.resize(size);
        return;
    }
    // `fill` may be one of this vector's own elements: copy it before growing.
    const CVectorSlot slot(fill);
    // A count equal to the present size also arrives here and adds nothing.
    m_elements.resize(size, slot);
}

CVariant* CScriptVector::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_elements[static_cast<size_t>(index)].get();
}

CTypeInfo CScriptVector::GetElementType() const { return EffectiveType(m_elementType, m_elements); }

bool CScriptVector::Equals(const CScriptVector& a, const CScriptVector& b) {
    // The identity test is more than a shortcut: a vector holding a NaN equals itself, but not a
    // separate copy, because NaN elements compare unequal.
    return &a == &b || SequenceEquals(a.m_elements, b.m_elements);
}
bool CScriptVector::Less(const CScriptVector& a, const CScriptVector& b) {
    return &a != &b && SequenceLess(a.m_elements, b.m_elements);
}
// Defined through Less, so ties count as true. [NaN] and its copy are each less than or equal to
// the other, although Equals denies them.
bool CScriptVector::LessOrEqual(const CScriptVector& a, const CScriptVector& b) { return !Less(b, a); }

void CScriptVector::Serialize(CBinaryStream& stream) {
    // The callback below only appends, so without this the elements read would follow the old
    // ones.
    if (stream.IsReading()) m_elements.clear();
    SerializeSequence(stream, m_elements, [this](CVariant&& v) { PushBack(std::move(v)); });
}

// ---- CScriptList ------------------------------------------------------------

CScriptList& CScriptList::operator=(const CScriptList& other) {
    if (this != &other) m_elements = other.m_elements;
    return *this;
}

void CScriptList::EraseAt(int32_t index) {
    if (index < 0 || index >= GetCount()) return;
    // std::next follows the links one by one, so the cost grows with the index; the check above
    // keeps it from stepping past the end.
    m_elements.erase(std::next(m_elements.begin(), index));
}

void CScriptList::AppendCopies(const CScriptList& other) {
    // Copied first, so appending a list to itself doubles it once.
    Elements copy = other.m_elements;
    // Splicing relinks the copied nodes without copying values again: [1,2] appended to itself
    // becomes [1,2,1,2].
    m_elements.splice(m_elements.end(), copy);
}

const CVariant* CScriptList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    // Each call walks from the front, so a loop over all indexes costs quadratic time; iterating
    // GetElements avoids that.
    return &*std::next(m_elements.begin(), index);
}

CTypeInfo CScriptList::GetElementType() const { return EffectiveType(m_elementType, m_elements); }

bool CScriptList::Equals(const CScriptList& a, const CScriptList& b) {
    return &a == &b || SequenceEquals(a.m_elements, b.m_elements);
}
bool CScriptList::Less(const CScriptList& a, const CScriptList& b) {
    return &a != &b && SequenceLess(a.m_elements, b.m_elements);
}
bool CScriptList::LessOrEqual(const CScriptList& a, const CScriptList& b) { return !Less(b, a); }

void CScriptList::Serialize(CBinaryStream& stream) {
    if (stream.IsReading()) m_elements.clear();
    SerializeSequence(stream, m_elements, [this](CVariant&& v) { m_elements.push_back(std::move(v)); });
}

// ---- CScriptSet -------------------------------------------------------------

CScriptSet& CScriptSet::operator=(const CScriptSet& other) {
    if (this != &other) m_elements = other.m_elements;
    return *this;
}

const CVariant* CScriptSet::Find(const CVariant& value) const {
    // The lookup follows CVariant::Less, not Equals: a NaN is found among floats, while int 1 does
    // not match float 1.0.
    auto it = m_elements.find(value);
    return it == m_elements.end() ? nullptr : &*it;
}

const CVariant* CScriptSet::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &*std::next(m_elements.begin(), index);
}

CTypeInfo CScriptSet::GetElementType() const { return EffectiveType(m_elementType, m_elements); }

bool CScriptSet::Equals(const CScriptSet& a, const CScriptSet& b) {
    // Both sets iterate in ascending order, so the order of insertion has no influence on the
    // result.
    return &a == &b || SequenceEquals(a.m_elements, b.m_elements);
}
bool CScriptSet::Less(const CScriptSet& a, const CScriptSet& b) {
    return &a != &b && SequenceLess(a.m_elements, b.m_elements);
}
bool CScriptSet::LessOrEqual(const CScriptSet& a, const CScriptSet& b) { return !Less(b, a); }

void CScriptSet::Serialize(CBinaryStream& stream) {
    if (stream.IsReading()) m_elements.clear();
    // An element equivalent to one already read is dropped.
    SerializeSequence(stream, m_elements, [this](CVariant&& v) { m_elements.insert(std::move(v)); });
}

// ---- CScriptMap -------------------------------------------------------------

const CVariant* CScriptMap::Find(const CVariant& key) const {
    // Unlike At, a lookup here never creates an entry.
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

const CScriptMap::Entries::value_type* CScriptMap::GetEntryAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &*std::next(m_entries.begin(), index);
}

CTypeInfo CScriptMap::GetKeyType() const {
    // Keys and values are judged separately: int keys with mixed values give int here and variant
    // from GetValueType.
    return EffectiveType(m_keyType, m_entries, [](const auto& e) -> const CVariant& { return e.first; });
}

CTypeInfo CScriptMap::GetValueType() const {
    return EffectiveType(m_valueType, m_entries, [](const auto& e) -> const CVariant& { return e.second; });
}

bool CScriptMap::Equals(const CScriptMap& a, const CScriptMap& b) {
    if (&a == &b) return true;
    if (a.m_entries.size() != b.m_entries.size()) return false;
    auto y = b.m_entries.begin();
    for (auto x = a.m_entries.begin(); x != a.m_entries.end(); ++x, ++y) {
        if (!x->first.Equals(y->first) || !x->second.Equals(y->second)) return false;
    }
    return true;
}

bool CScriptMap::Less(const CScriptMap& a, const CScriptMap& b) {
    if (&a == &b) return false;
    auto x = a.m_entries.begin();
    auto y = b.m_entries.begin();
    for (; x != a.m_entries.end() && y != b.m_entries.end(); ++x, ++y) {
        // The key decides before the value: {1: 9} is less than {2: 0} without the values being
        // compared.
        if (CVariant::Less(x->first, y->first)) return true;
        if (CVariant::Less(y->first, x->first)) return false;
        if (CVariant::Less(x->second, y->second)) return true;
        if (CVariant::Less(y->second, x->second)) return false;
    }
    return a.m_entries.size() < b.m_entries.size();
}

bool CScriptMap::LessOrEqual(const CScriptMap& a, const CScriptMap& b) { return !Less(b, a); }

void CScriptMap::Serialize(CBinaryStream& stream) {
    // An entry takes at least the type codes of its key and its value.
    const int32_t count = TransferCount(stream, GetCount(), 2 * kMinElementBytes);
    if (stream.IsWriting()) {
        // Key first, then value, entry by entry; the reading loop below relies on this order.
        for (auto& [key, value] : m_entries) {
            const_cast<CVariant&>(key).Serialize(stream);
            value.Serialize(stream);
        }
        return;
    }
    // Cleared only after the count was accepted, so a count that TransferCount rejects leaves the
    // old entries in place.
    m_entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        CVariant key;
        CVariant value;
        key.Serialize(stream);
        value.Serialize(stream);
        // A later equivalent key replaces the earlier value.
        m_entries[std::move(key)] = std::move(value);
    }
}

#pragma once
#include "core/CSerializable.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CStableSlots.h"
#include "script/value/CVariant.h"
#include "script/value/ValueInterfaces.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

// Orders set elements and map keys by the value ordering.
struct CVariantLess {
    bool operator()(const CVariant& a, const CVariant& b) const { return CVariant::Less(a, b); }
};

// Vector, list, set and map values. Each owns its elements (full values of
// any type), copies deeply, compares by value and stores only its elements:
// the declared element types travel in the enclosing value's type. A
// declared element type may be empty; the effective one then follows from
// the elements.

// One element of a vector. It reads like a pointer to its value (`*slot`,
// `slot->`), which is how loops over a vector's elements reach them.
class CVectorSlot {
public:
    CVectorSlot() = default;
    explicit CVectorSlot(const CVariant& value) : m_value(value) {}
    explicit CVectorSlot(CVariant&& value) noexcept : m_value(std::move(value)) {}

    // The value is the vector's to change even through a const slot, as
    // through the element pointer a slot once was.
    CVariant& operator*() const { return m_value; }
    CVariant* operator->() const { return &m_value; }
    CVariant* get() const { return &m_value; }
    // A slot always holds a value.
    explicit operator bool() const { return true; }

private:
    mutable CVariant m_value;
};

class CScriptVector : public CMethodTarget, public CSerializable {
public:
    // Elements sit side by side in blocks that never move while the vector
    // grows or shrinks at its end, so a script's reference to an element
    // survives a push_back made while the reference is held, and a vector of
    // ints costs 16 bytes an element with no allocation of its own. The
    // blocks double in size, so building a long vector allocates a few
    // times, not once per few dozen elements.
    using Elements = CStableSlots<CVectorSlot>;

    explicit CScriptVector(const CTypeInfo& elementType = CTypeInfo()) : m_elementType(elementType) {}
    CScriptVector(const CScriptVector& other) = default;
    // Keeps this vector's declared element type.
    CScriptVector& operator=(const CScriptVector& other);

    void PushBack(const CVariant& value) { m_elements.emplace_back(value); }
    void PushBack(CVariant&& value) { m_elements.emplace_back(std::move(value)); }
    // Grows with copies of `fill` or drops the elements from `count` on; a
    // negative count is taken as 0.
    void Resize(int32_t count, const CVariant& fill);
    int32_t GetCount() const { return static_cast<int32_t>(m_elements.size()); }
    // The element at the 0-based index, or null outside 0..count-1.
    CVariant* GetAt(int32_t index) const;
    void Clear() { m_elements.clear(); }
    // Nothing to prepare: growth never moves the elements.
    void Reserve(int32_t) {}
    const Elements& GetElements() const { return m_elements; }

    const CTypeInfo& GetDeclaredType() const { return m_elementType; }
    CTypeInfo GetElementType() const;

    static bool Equals(const CScriptVector& a, const CScriptVector& b);
    static bool Less(const CScriptVector& a, const CScriptVector& b);
    static bool LessOrEqual(const CScriptVector& a, const CScriptVector& b);

    void CallMethod(CVariant& result, const CFunctionRef& call) override;
    void Serialize(CBinaryStream& stream) override;

private:
    CTypeInfo m_elementType;
    Elements m_elements;
};

class CScriptList : public CMethodTarget, public CSerializable {
public:
    using Elements = std::list<CVariant>;

    explicit CScriptList(const CTypeInfo& elementType = CTypeInfo()) : m_elementType(elementType) {}
    CScriptList(const CScriptList& other) = default;
    // Keeps this list's declared element type.
    CScriptList& operator=(const CScriptList& other);

    void PushFront(const CVariant& value) { m_elements.push_front(value); }
    void PushBack(const CVariant& value) { m_elements.push_back(value); }
    void PopFront() { if (!m_elements.empty()) m_elements.pop_front(); }
    void PopBack() { if (!m_elements.empty()) m_elements.pop_back(); }
    // Does nothing outside 0..count-1.
    void EraseAt(int32_t index);
    void AppendCopies(const CScriptList& other);
    void Clear() { m_elements.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_elements.size()); }
    // The element at the 0-based index from the front, or null.
    const CVariant* GetAt(int32_t index) const;
    const Elements& GetElements() const { return m_elements; }

    const CTypeInfo& GetDeclaredType() const { return m_elementType; }
    CTypeInfo GetElementType() const;

    static bool Equals(const CScriptList& a, const CScriptList& b);
    static bool Less(const CScriptList& a, const CScriptList& b);
    static bool LessOrEqual(const CScriptList& a, const CScriptList& b);

    void CallMethod(CVariant& result, const CFunctionRef& call) override;
    void Serialize(CBinaryStream& stream) override;

private:
    CTypeInfo m_elementType;
    Elements m_elements;
};

class CScriptSet : public CMethodTarget, public CSerializable {
public:
    using Elements = std::set<CVariant, CVariantLess>;

    explicit CScriptSet(const CTypeInfo& elementType = CTypeInfo()) : m_elementType(elementType) {}
    CScriptSet(const CScriptSet& other) = default;
    // Keeps this set's declared element type.
    CScriptSet& operator=(const CScriptSet& other);

    // Inserts a copy unless an equivalent element is present.
    void Insert(const CVariant& value) { m_elements.insert(value); }
    void Erase(const CVariant& value) { m_elements.erase(value); }
    // The equivalent element, or null.
    const CVariant* Find(const CVariant& value) const;
    void Clear() { m_elements.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_elements.size()); }
    // The element at the 0-based position in ascending order, or null.
    const CVariant* GetAt(int32_t index) const;
    const Elements& GetElements() const { return m_elements; }

    const CTypeInfo& GetDeclaredType() const { return m_elementType; }
    CTypeInfo GetElementType() const;

    static bool Equals(const CScriptSet& a, const CScriptSet& b);
    static bool Less(const CScriptSet& a, const CScriptSet& b);
    static bool LessOrEqual(const CScriptSet& a, const CScriptSet& b);

    void CallMethod(CVariant& result, const CFunctionRef& call) override;
    void Serialize(CBinaryStream& stream) override;

private:
    CTypeInfo m_elementType;
    Elements m_elements;
};

class CScriptMap : public CMethodTarget, public CSerializable {
public:
    using Entries = std::map<CVariant, CVariant, CVariantLess>;

    CScriptMap() = default;
    CScriptMap(const CTypeInfo& keyType, const CTypeInfo& valueType)
        : m_keyType(keyType), m_valueType(valueType) {}
    CScriptMap(const CScriptMap& other) = default;
    // Takes over the other map's key and value types too.
    CScriptMap& operator=(const CScriptMap& other) = default;

    // The value slot of the key, created empty when the key is absent.
    CVariant& At(const CVariant& key) { return m_entries[key]; }
    // The value under an equivalent key, or null.
    const CVariant* Find(const CVariant& key) const;
    void Erase(const CVariant& key) { m_entries.erase(key); }
    void Clear() { m_entries.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    // The entry at the 0-based position in ascending key order, or null.
    const Entries::value_type* GetEntryAt(int32_t index) const;
    const Entries& GetEntries() const { return m_entries; }

    const CTypeInfo& GetDeclaredKeyType() const { return m_keyType; }
    const CTypeInfo& GetDeclaredValueType() const { return m_valueType; }
    CTypeInfo GetKeyType() const;
    CTypeInfo GetValueType() const;

    static bool Equals(const CScriptMap& a, const CScriptMap& b);
    static bool Less(const CScriptMap& a, const CScriptMap& b);
    static bool LessOrEqual(const CScriptMap& a, const CScriptMap& b);

    void CallMethod(CVariant& result, const CFunctionRef& call) override;
    void Serialize(CBinaryStream& stream) override;

private:
    CTypeInfo m_keyType;
    CTypeInfo m_valueType;
    Entries m_entries;
};

// The built-in method `name` of a container code's values; null for a name
// the container does not have and for codes that are not containers. The
// tables never change once filled, so a call site may keep the answer.
const CBuiltinFunction* FindContainerMethod(int32_t containerCode, const std::string& name);
// The same method in the form a call site calls straight; null where
// FindContainerMethod finds none.
CDirectMethod FindContainerDirectMethod(int32_t containerCode, const std::string& name);

// The method maps of the containers, filled on first use.
const CBuiltinMap& GetListMethods();
const CBuiltinMap& GetMapMethods();
const CBuiltinMap& GetSetMethods();
const CBuiltinMap& GetVectorMethods();
void RegisterListMethods();
void RegisterMapMethods();
void RegisterSetMethods();
void RegisterVectorMethods();

// The result type of a container method for the argument types and the
// container's static type; the empty type for an unknown name.
void GetListMethodResultType(CTypeInfo& result, const std::string& name,
                             const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container);
void GetMapMethodResultType(CTypeInfo& result, const std::string& name,
                            const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container);
void GetSetMethodResultType(CTypeInfo& result, const std::string& name,
                            const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container);
void GetVectorMethodResultType(CTypeInfo& result, const std::string& name,
                               const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo& container);

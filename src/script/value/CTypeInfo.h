#pragma once
#include "core/CSerializable.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Type codes of script values. The numbers are written into files and used
// by built-in signatures, so they never change.
enum : int32_t {
    kTypeEmpty = 0,
    kTypeBool = 1,
    kTypeInt = 2,
    kTypeFloat = 3,
    kTypePercent = 4,
    kTypeColor = 5,
    kTypeString = 6,
    kTypeCommand = 100,
    kTypeStruct = 101,
    kTypeDecor = 102,
    kTypePath = 103,
    kTypeVector = 200,
    kTypeList = 201,
    kTypeSet = 202,
    kTypeMap = 203,
    kTypeVoid = 1000,
    kTypeVariant = 1001,
};

// True for the four container codes (vector, list, set, map).
inline bool IsContainerCode(int32_t code) { return code >= kTypeVector && code <= kTypeMap; }

// The static type of a script value, variable, member or expression: a code,
// two flags, the element types of a container (one, or key and value for a
// map) and the class name of a struct. Scalar types hold nothing on the heap;
// element types and class name live in a reference-counted block that copies
// share, so copying a container type is a count increment. The mutating
// accessors give this type its own block first, so copies still behave as
// deep ones.
class CTypeInfo : public CSerializable {
public:
    CTypeInfo() = default;
    explicit CTypeInfo(int32_t code) : m_code(code) {}
    CTypeInfo(const CTypeInfo& other)
        : CSerializable(), m_code(other.m_code), m_isReference(other.m_isReference), m_isConst(other.m_isConst),
          m_shared(other.m_shared) {
        Retain(m_shared);
    }
    CTypeInfo(CTypeInfo&& other) noexcept
        : CSerializable(), m_code(other.m_code), m_isReference(other.m_isReference), m_isConst(other.m_isConst),
          m_shared(other.m_shared) {
        other.m_shared = nullptr;
    }
    CTypeInfo& operator=(const CTypeInfo& other) {
        m_code = other.m_code;
        m_isReference = other.m_isReference;
        m_isConst = other.m_isConst;
        if (m_shared != other.m_shared) {
            Retain(other.m_shared);
            Release(m_shared);
            m_shared = other.m_shared;
        }
        return *this;
    }
    CTypeInfo& operator=(CTypeInfo&& other) noexcept {
        m_code = other.m_code;
        m_isReference = other.m_isReference;
        m_isConst = other.m_isConst;
        if (this != &other) {
            Release(m_shared);
            m_shared = other.m_shared;
            other.m_shared = nullptr;
        }
        return *this;
    }
    ~CTypeInfo() override { Release(m_shared); }

    // A container code with exactly one element type of `elementCode`.
    static CTypeInfo MakeContainerType(int32_t containerCode, int32_t elementCode);
    // A map type from its key and value types.
    static CTypeInfo MakeMapType(const CTypeInfo& key, const CTypeInfo& value);
    // A container type with one element type.
    static CTypeInfo MakeContainerType(int32_t containerCode, const CTypeInfo& element);
    // A struct or class type of the given name.
    static CTypeInfo MakeStructType(std::string className);

    // Back to the empty type without building a new descriptor.
    void Reset() {
        m_code = kTypeEmpty;
        m_isReference = false;
        m_isConst = false;
        Release(m_shared);
        m_shared = nullptr;
    }

    int32_t GetCode() const { return m_code; }
    void SetCode(int32_t code) { m_code = code; }
    bool IsReference() const { return m_isReference; }
    void SetReference(bool on) { m_isReference = on; }
    bool IsConst() const { return m_isConst; }
    void SetConst(bool on) { m_isConst = on; }

    int32_t GetElementCount() const;
    // The element type at `index`; the empty type when there is none, so a
    // damaged descriptor never leads to a read outside the list.
    const CTypeInfo& GetElement(int index) const;
    // The returned list belongs to this type alone; copying the type while
    // the reference is in use leaves the copy with the earlier elements.
    std::vector<CTypeInfo>& Elements();
    const std::vector<CTypeInfo>& Elements() const;

    std::string GetName() const { return ClassName(); }
    const std::string& ClassName() const;
    void SetClassName(std::string name);

    // The printed name of a code; "unknown" for 0 and codes not in use.
    static std::string TypeCodeName(int32_t code);
    // "int", "vector<int>", "map<string,vector<int>>", "int*" for a reference.
    std::string ToText() const;

    // Type equality: codes, element types and (for structs) class names;
    // the flags take no part.
    static bool IsSame(const CTypeInfo& a, const CTypeInfo& b);
    // May a value of static type `source` be stored into a place of `target`.
    static bool IsAssignableType(const CTypeInfo& target, const CTypeInfo& source);

    // Code; class name for structs; element count and elements for
    // containers. Reading clears the reference flag and keeps the const flag.
    // Malformed input (a count that cannot fit the remaining bytes, a
    // container with the wrong number of element types, nesting beyond the
    // limit) throws CException_IO.
    void Serialize(CBinaryStream& stream) override;

private:
    // Element types and class name, shared by copies and never changed while
    // more than one type holds it.
    struct Shared;

    static void Retain(Shared* shared);
    static void Release(Shared* shared);
    static void Destroy(Shared* shared);
    // This type's block, made or unshared first so it may be changed.
    Shared& Own();

    int32_t m_code = kTypeEmpty;
    bool m_isReference = false;
    bool m_isConst = false;
    Shared* m_shared = nullptr;
};

struct CTypeInfo::Shared {
    std::atomic<int32_t> refs{1};
    std::vector<CTypeInfo> elements;
    std::string className;
};

inline void CTypeInfo::Retain(Shared* shared) {
    if (shared) shared->refs.fetch_add(1, std::memory_order_relaxed);
}

inline void CTypeInfo::Release(Shared* shared) {
    if (shared && shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy(shared);
}

inline int32_t CTypeInfo::GetElementCount() const {
    return m_shared ? static_cast<int32_t>(m_shared->elements.size()) : 0;
}

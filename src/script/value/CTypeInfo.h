#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CBinaryStream;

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
// map) and the class name of a struct.
//
// The whole description lives in one block and the type is a single pointer
// to it, so a value that carries its type stays small. Every type made of a
// known code and the two flags alone points to one of a fixed set of blocks
// that exist for the whole run and are never counted; any other block is
// reference-counted and shared by copies, so copying a container type is a
// count increment. The mutating accessors give this type its own block
// first, so copies still behave as deep ones.
class CTypeInfo {
public:
    CTypeInfo();
    explicit CTypeInfo(int32_t code);
    CTypeInfo(const CTypeInfo& other);
    CTypeInfo(CTypeInfo&& other) noexcept;
    CTypeInfo& operator=(const CTypeInfo& other);
    CTypeInfo& operator=(CTypeInfo&& other) noexcept;
    ~CTypeInfo();

    // A container code with exactly one element type of `elementCode`.
    static CTypeInfo MakeContainerType(int32_t containerCode, int32_t elementCode);
    // A map type from its key and value types.
    static CTypeInfo MakeMapType(const CTypeInfo& key, const CTypeInfo& value);
    // A container type with one element type.
    static CTypeInfo MakeContainerType(int32_t containerCode, const CTypeInfo& element);
    // A struct or class type of the given name.
    static CTypeInfo MakeStructType(std::string className);

    // Back to the empty type without building a new descriptor.
    void Reset();

    int32_t GetCode() const;
    void SetCode(int32_t code);
    // True when this is the shared plain type of `code` (no flags, element
    // types or class name); a plain type may also be held otherwise.
    bool IsFixedPlain(int32_t code) const;
    bool IsReference() const;
    void SetReference(bool on);
    bool IsConst() const;
    void SetConst(bool on);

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
    void Serialize(CBinaryStream& stream);

private:
    struct Block;

    // The fixed block of a known code with the two flags, or a new counted
    // one for a code outside the known set.
    static Block* PlainBlock(int32_t code, bool isReference, bool isConst);
    // Fixed block number `index`: slot index / 4, reference flag bit 1,
    // const flag bit 0.
    static constexpr Block MakeFixedBlock(int index);
    static Block* NewBlock(int32_t code, bool isReference, bool isConst);
    static void Retain(Block* block);
    static void Release(Block* block);
    static void Destroy(Block* block);
    // Points this type at the block for a new code or flags: a plain one
    // when the type holds no element types or class name, else its own.
    void Rebind(int32_t code, bool isReference, bool isConst);
    // This type's block, made or unshared first so it may be changed.
    Block& Own();

    // The fixed blocks, four per known code (the two flags), in slot order.
    static Block s_fixed[];

    Block* m_block;
};

struct CTypeInfo::Block {
    std::atomic<int32_t> refs{1};
    int32_t code = kTypeEmpty;
    bool isReference = false;
    bool isConst = false;
    // One of the fixed plain blocks: never counted, changed or freed.
    bool isFixed = false;
    std::vector<CTypeInfo> elements;
    // Held only when not empty: an optional keeps the fixed table constant-
    // initialised on every compiler (a string member is not, on some).
    std::optional<std::string> className;
};

namespace type_info_detail {
// Where the fixed block of a known code sits among its kind; -1 for a code
// outside the known set.
constexpr int PlainSlot(int32_t code) {
    if (code >= kTypeEmpty && code <= kTypeString) return code;
    if (code >= kTypeCommand && code <= kTypePath) return 7 + (code - kTypeCommand);
    if (code >= kTypeVector && code <= kTypeMap) return 11 + (code - kTypeVector);
    if (code == kTypeVoid || code == kTypeVariant) return 15 + (code - kTypeVoid);
    return -1;
}
constexpr int kPlainCodes = 17;
// The code whose fixed blocks sit at `slot`.
constexpr int32_t CodeOfSlot(int slot) {
    if (slot <= 6) return slot;
    if (slot <= 10) return kTypeCommand + (slot - 7);
    if (slot <= 14) return kTypeVector + (slot - 11);
    return kTypeVoid + (slot - 15);
}
} // namespace type_info_detail

constexpr CTypeInfo::Block CTypeInfo::MakeFixedBlock(int index) {
    return {{1}, type_info_detail::CodeOfSlot(index / 4), (index & 2) != 0, (index & 1) != 0, true, {}, {}};
}

inline CTypeInfo::Block* CTypeInfo::PlainBlock(int32_t code, bool isReference, bool isConst) {
    const int slot = type_info_detail::PlainSlot(code);
    if (slot < 0) [[unlikely]] return NewBlock(code, isReference, isConst);
    return &s_fixed[slot * 4 + (isReference ? 2 : 0) + (isConst ? 1 : 0)];
}

inline void CTypeInfo::Retain(Block* block) {
    if (!block->isFixed) block->refs.fetch_add(1, std::memory_order_relaxed);
}

inline void CTypeInfo::Release(Block* block) {
    if (!block->isFixed && block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy(block);
}

inline CTypeInfo::CTypeInfo() : m_block(&s_fixed[0]) {}
inline CTypeInfo::CTypeInfo(int32_t code) : m_block(PlainBlock(code, false, false)) {}
inline CTypeInfo::CTypeInfo(const CTypeInfo& other) : m_block(other.m_block) { Retain(m_block); }
inline CTypeInfo::CTypeInfo(CTypeInfo&& other) noexcept : m_block(other.m_block) {
    other.m_block = &s_fixed[0];
}
inline CTypeInfo& CTypeInfo::operator=(const CTypeInfo& other) {
    if (m_block != other.m_block) {
        Retain(other.m_block);
        Release(m_block);
        m_block = other.m_block;
    }
    return *this;
}
inline CTypeInfo& CTypeInfo::operator=(CTypeInfo&& other) noexcept {
    if (this != &other) {
        Block* taken = other.m_block;
        other.m_block = &s_fixed[0];
        Release(m_block);
        m_block = taken;
    }
    return *this;
}
inline CTypeInfo::~CTypeInfo() { Release(m_block); }

inline void CTypeInfo::Reset() {
    Release(m_block);
    m_block = &s_fixed[0];
}

inline int32_t CTypeInfo::GetCode() const { return m_block->code; }
inline bool CTypeInfo::IsReference() const { return m_block->isReference; }
inline bool CTypeInfo::IsConst() const { return m_block->isConst; }
inline void CTypeInfo::SetCode(int32_t code) {
    if (code == m_block->code) return;
    // A fixed block holds no element types or class name: the new code's
    // fixed block with the same flags is what Rebind would pick.
    if (m_block->isFixed && type_info_detail::PlainSlot(code) >= 0) [[likely]] {
        m_block = PlainBlock(code, m_block->isReference, m_block->isConst);
        return;
    }
    Rebind(code, m_block->isReference, m_block->isConst);
}
inline bool CTypeInfo::IsFixedPlain(int32_t code) const {
    const int slot = type_info_detail::PlainSlot(code);
    return slot >= 0 && m_block == &s_fixed[slot * 4];
}
inline void CTypeInfo::SetReference(bool on) {
    if (on != m_block->isReference) Rebind(m_block->code, on, m_block->isConst);
}
inline void CTypeInfo::SetConst(bool on) {
    if (on != m_block->isConst) Rebind(m_block->code, m_block->isReference, on);
}

inline int32_t CTypeInfo::GetElementCount() const { return static_cast<int32_t>(m_block->elements.size()); }
inline const std::vector<CTypeInfo>& CTypeInfo::Elements() const { return m_block->elements; }
inline const std::string& CTypeInfo::ClassName() const {
    static const std::string none;
    return m_block->className ? *m_block->className : none;
}

/*
 * Builds, changes, compares, prints and stores type descriptors, each a single pointer to a block
 * that is either fixed or counted and shared by copies. Changes go through Rebind or Own, which
 * leave the old block untouched for its other holders: Rebind switches to a plain block when there
 * are no elements or class name to keep, Own makes a private copy. Comparison, printing and
 * storing walk the element types recursively, so a nested container is handled as a tree. Reading
 * rebuilds that tree from the stream and checks the element counts on the way.
 */
#include "script/value/CTypeInfo.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <utility>

// Spells out the four flag combinations of one slot: slot 3 gives indexes 12 to 15, of which 14 is
// the reference type without const.
#define QM_FIXED_BLOCKS(slot)                                                                        \
    MakeFixedBlock(slot * 4), MakeFixedBlock(slot * 4 + 1), MakeFixedBlock(slot * 4 + 2), MakeFixedBlock(slot * 4 + 3)
// Constant initialisation has the table ready before any constructor runs, so a static type in
// another source may point into it during start-up.
constinit CTypeInfo::Block CTypeInfo::s_fixed[type_info_detail::kPlainCodes * 4] = {
    QM_FIXED_BLOCKS(0),  QM_FIXED_BLOCKS(1),  QM_FIXED_BLOCKS(2),  QM_FIXED_BLOCKS(3),  QM_FIXED_BLOCKS(4),
    QM_FIXED_BLOCKS(5),  QM_FIXED_BLOCKS(6),  QM_FIXED_BLOCKS(7),  QM_FIXED_BLOCKS(8),  QM_FIXED_BLOCKS(9),
    QM_FIXED_BLOCKS(10), QM_FIXED_BLOCKS(11), QM_FIXED_BLOCKS(12), QM_FIXED_BLOCKS(13), QM_FIXED_BLOCKS(14),
    QM_FIXED_BLOCKS(15), QM_FIXED_BLOCKS(16),
};
#undef QM_FIXED_BLOCKS

// The two slot functions must stay inverse and the last code must fill the last slot: 15 + (1001 -
// 1000) = 16, one below the 17 codes. A map goes to 11 + (203 - 200) = 14 and back to 203.
static_assert(type_info_detail::PlainSlot(kTypeVariant) == type_info_detail::kPlainCodes - 1);
static_assert(type_info_detail::CodeOfSlot(type_info_detail::PlainSlot(kTypeMap)) == kTypeMap);
static_assert(type_info_detail::CodeOfSlot(type_info_detail::PlainSlot(kTypePath)) == kTypePath);

// The block starts with a count of one, which belongs to the caller.
CTypeInfo::Block* CTypeInfo::NewBlock(int32_t code, bool isReference, bool isConst) {
    auto* block = new Block;
    block->code = code;
    block->isReference = isReference;
    block->isConst = isConst;
    return block;
}

// Out of line: Release never hands it a shared plain block, but once
// inlined beside them the compiler cannot see that and warns.
[[gnu::noinline]] void CTypeInfo::Destroy(Block* block) { delete block; }

void CTypeInfo::Rebind(int32_t code, bool isReference, bool isConst) {
    if (m_block->elements.empty() && !m_block->className) {
        // Fetched before the release: a code outside the known set allocates here, and if that
        // fails the type still holds its old block.
        Block* plain = PlainBlock(code, isReference, isConst);
        Release(m_block);
        m_block = plain;
        return;
    }
    Block& own = Own();
    own.code = code;
    own.isReference = isReference;
    own.isConst = isConst;
}

CTypeInfo::Block& CTypeInfo::Own() {
    // A count of 1 means that no other type uses the block. The acquire pairs with the decrement
    // in Release, so a holder on another thread has finished with the block before it is changed
    // here.
    if (m_block->isFixed || m_block->refs.load(std::memory_order_acquire) != 1) {
        Block* copy = NewBlock(m_block->code, m_block->isReference, m_block->isConst);
        // This only takes counts on the element types' blocks, so unsharing goes one level deep.
        copy->elements = m_block->elements;
        copy->className = m_block->className;
        Release(m_block);
        m_block = copy;
    }
    return *m_block;
}

// A non-const type picks this overload even for reading, and then gets a block of its own.
std::vector<CTypeInfo>& CTypeInfo::Elements() { return Own().elements; }

void CTypeInfo::SetClassName(std::string name) {
    if (name == ClassName()) return;
    if (name.empty()) {
        // Dropping the optional instead of storing an empty string lets a later Rebind return to a
        // plain block.
        Own().className.reset();
    } else {
        Own().className = std::move(name);
    }
}

CTypeInfo CTypeInfo::MakeContainerType(int32_t containerCode, int32_t elementCode) {
    return MakeContainerType(containerCode, CTypeInfo(elementCode));
}

CTypeInfo CTypeInfo::MakeContainerType(int32_t containerCode, const CTypeInfo& element) {
    CTypeInfo type(containerCode);
    // The new type may sit on a fixed block, so Own has to supply a counted one before an element
    // goes in.
    type.Own().elements.push_back(element);
    return type;
}

CTypeInfo CTypeInfo::MakeMapType(const CTypeInfo& key, const CTypeInfo& value) {
    CTypeInfo type(kTypeMap);
    std::vector<CTypeInfo>& elements = type.Own().elements;
    elements.reserve(2);
    elements.push_back(key);
    elements.push_back(value);
    return type;
}

CTypeInfo CTypeInfo::MakeStructType(std::string className) {
    CTypeInfo type(kTypeStruct);
    type.SetClassName(std::move(className));
    return type;
}

// The reference points into this type's block, so changing or destroying the type may end its
// life.
const CTypeInfo& CTypeInfo::GetElement(int index) const {
    static const CTypeInfo kEmpty;
    if (index < 0 || index >= GetElementCount()) return kEmpty;
    return m_block->elements[static_cast<size_t>(index)];
}

std::string CTypeInfo::TypeCodeName(int32_t code) {
    switch (code) {
    case kTypeBool: return "bool";
    case kTypeInt: return "int";
    case kTypeFloat: return "float";
    case kTypePercent: return "percent";
    case kTypeColor: return "color";
    case kTypeString: return "string";
    case kTypeCommand: return "command";
    case kTypeStruct: return "struct";
    case kTypeDecor: return "decor";
    case kTypePath: return "path";
    case kTypeVector: return "vector";
    case kTypeList: return "list";
    case kTypeSet: return "set";
    case kTypeMap: return "map";
    case kTypeVoid: return "void";
    case kTypeVariant: return "variant";
    default: return "unknown";
    }
}

// A struct prints as "struct" whatever its class name and const leaves no mark, so different types
// may give the same text.
std::string CTypeInfo::ToText() const {
    std::string text = TypeCodeName(GetCode());
    const std::vector<CTypeInfo>& elements = Elements();
    if (!elements.empty()) {
        text += '<';
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i) text += ',';
            text += elements[i].ToText();
        }
        text += '>';
    }
    if (IsReference()) text += '*';
    return text;
}

bool CTypeInfo::IsSame(const CTypeInfo& a, const CTypeInfo& b) {
    // Copies of one type share their block, so most comparisons end here.
    if (a.m_block == b.m_block) return true;
    if (a.GetCode() != b.GetCode()) return false;
    const std::vector<CTypeInfo>& x = a.Elements();
    const std::vector<CTypeInfo>& y = b.Elements();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!IsSame(x[i], y[i])) return false;
    }
    if (a.GetCode() == kTypeStruct) return a.ClassName() == b.ClassName();
    return true;
}

// Containers are judged by their elements: vector<variant> takes vector<int>, because variant
// refuses nothing but void. There is no numeric widening: float does not take int, since the
// default case wants the same type.
bool CTypeInfo::IsAssignableType(const CTypeInfo& target, const CTypeInfo& source) {
    switch (target.GetCode()) {
    case kTypeVariant: return source.GetCode() != kTypeVoid;
    case kTypeStruct: return source.GetCode() == kTypeStruct && source.ClassName() == target.ClassName();
    case kTypeVector:
    case kTypeList:
    case kTypeSet:
        return source.GetCode() == target.GetCode() &&
               IsAssignableType(target.GetElement(0), source.GetElement(0));
    case kTypeMap:
        return source.GetCode() == kTypeMap &&
               IsAssignableType(target.GetElement(0), source.GetElement(0)) &&
               IsAssignableType(target.GetElement(1), source.GetElement(1));
    default: return IsSame(target, source);
    }
}

void CTypeInfo::Serialize(CBinaryStream& stream) {
    // Each element type enters a guard of its own, which bounds the recursion when damaged input
    // nests too deeply.
    const CStoredNestingGuard nesting(stream);
    if (stream.IsWriting()) {
        int32_t code = GetCode();
        stream.Transfer(code);
        if (code == kTypeStruct) {
            std::string name = ClassName();
            stream.TransferString(name);
        }
        if (!IsContainerCode(code)) return;
        TransferCount(stream, GetElementCount(), 4);
        // Writing leaves the shared element types as they are; each copy
        // only takes a count.
        for (CTypeInfo element : Elements()) element.Serialize(stream);
        return;
    }
    // The stream holds neither flag and the assignment below drops both, so const is saved here
    // and put back.
    const bool isConst = IsConst();
    int32_t code = kTypeEmpty;
    stream.Transfer(code);
    *this = CTypeInfo(code);
    SetConst(isConst);
    if (code == kTypeStruct) {
        std::string name;
        stream.TransferString(name);
        SetClassName(std::move(name));
    }
    if (!IsContainerCode(code)) return;

    // Every element descriptor takes at least its 4-byte code.
    const int32_t count = TransferCount(stream, 0, 4);
    // A container carries exactly one element type, a map two; anything
    // else would leave later users without the types they index.
    const int32_t expected = code == kTypeMap ? 2 : 1;
    if (count != expected) stream.ThrowReadError();
    std::vector<CTypeInfo>& elements = Elements();
    elements.resize(static_cast<size_t>(count));
    for (CTypeInfo& element : elements) element.Serialize(stream);
}

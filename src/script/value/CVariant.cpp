/*
 * Implements the script value: a type plus a small payload, where the type's code alone tells
 * which payload member is live. Numbers sit in the payload itself, strings and shared objects are
 * counted blocks that copies may share, and a decor is duplicated for each copy. Since the code
 * also tells how to free a payload, the old payload goes first, then the type changes, then the
 * new payload is stored. Object setters make their copy ahead of all that, so a failed copy leaves
 * the value intact. The typed variable at the end pairs such a value with a declared type, which
 * some of its paths check and others do not.
 */
#include "script/value/CVariant.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "script/value/CScriptStruct.h"
#include "script/value/ScriptContainers.h"
#include "script/value/SharedPayload.h"
#include "core/CPath.h"

#include <cmath>
#include <cstring>
#include <memory>

// Values fill vectors, scopes and stacks by the thousand: keep them small.
static_assert(sizeof(CVariant) == 16);

namespace {
constexpr int kSourceVariant = 20754;
constexpr const char* kInternalCaption = "Internal Error";
constexpr const char* kInternalMessage = "内部で不正な処理を行いました";
} // namespace

int32_t DoubleToInt32(double value) {
    // 2^63: the first magnitude a 64-bit integer cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negated range test because NaN fails both comparisons and so ends up here too.
    if (!(value > -kLimit && value < kLimit)) return 0; // NaN, infinities, huge
    // The fraction is cut toward zero, then only the low 32 bits are kept: 4294967301.7 becomes
    // 4294967301 and then 5, while 3000000000.0 wraps to -1294967296. Going through 64 bits avoids
    // the undefined direct conversion of a double that does not fit an int32_t.
    const int64_t wide = static_cast<int64_t>(value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

const std::string& CVariant::EmptyText() {
    static const std::string kEmpty;
    return kEmpty;
}

CVariant::CVariant(const CTypeInfo& type) : m_type(type) { MakeDefaultPayload(); }

// The type must be set beforehand, and no old payload may be left, because the members are
// overwritten without a release.
void CVariant::MakeDefaultPayload() {
    switch (GetCode()) {
    case kTypeBool: m_bool = false; break;
    case kTypeInt: m_int = 0; break;
    case kTypeFloat:
    case kTypePercent: m_double = 0.0; break;
    case kTypeColor: m_object = nullptr; m_color = 0; break;
    // A null pointer stands for the empty string, so an empty text needs no block.
    case kTypeString: m_text = nullptr; break;
    case kTypeCommand: m_shared = new CSharedBox<CCommand>(); break;
    case kTypeStruct: m_shared = new CSharedBox<CScriptStruct>(); break;
    case kTypeDecor: m_object = new CDecorRef(); break;
    case kTypePath: m_shared = new CSharedBox<CPath>(); break;
    case kTypeVector: m_shared = new CSharedBox<CScriptVector>(m_type.GetElement(0)); break;
    case kTypeList: m_shared = new CSharedBox<CScriptList>(m_type.GetElement(0)); break;
    case kTypeSet: m_shared = new CSharedBox<CScriptSet>(m_type.GetElement(0)); break;
    case kTypeMap: m_shared = new CSharedBox<CScriptMap>(m_type.GetElement(0), m_type.GetElement(1)); break;
    // Empty, void, variant and unknown codes carry no payload.
    default: m_object = nullptr; break;
    }
}

CVariant& CVariant::operator=(const CVariant& other) {
    if (this == &other) return *this;
    if (!HasPayloadToFree() && other.GetCode() < kTypeCommand) {
        // Nothing to release here and no object to rebuild from there.
        m_type = other.m_type;
        CopyScalarPayload(other);
        return *this;
    }
    // The copy is complete before the old payload goes. If building it fails this value is
    // unchanged, and `other` may itself lie inside a container that this value holds.
    CVariant copy(other);
    *this = std::move(copy);
    return *this;
}

CVariant& CVariant::Assign(const CVariant& source) {
    if (this == &source) return *this;
    const int32_t code = source.GetCode();
    // Void counts as a value here; empty, variant and codes outside the known set do not.
    const bool hasValue = code == kTypeVoid || code == kTypeBool || code == kTypeInt ||
                          code == kTypeFloat || code == kTypePercent || code == kTypeColor ||
                          code == kTypeString || (code >= kTypeCommand && code <= kTypePath) ||
                          IsContainerCode(code);
    if (!hasValue) {
        // The old content is gone by the time the error is raised, so a caller that catches it
        // finds the source's type here and not the earlier value.
        Clear();
        m_type = source.m_type;
        ThrowFatalError(kSourceVariant, 1545, 0, kInternalCaption, kInternalMessage);
    }
    *this = source;
    return *this;
}

// Goes by this value's own code, so m_type must already be the type of `other`.
void CVariant::CopyPayload(const CVariant& other) {
    if (GetCode() < kTypeCommand) {
        CopyScalarPayload(other);
        return;
    }
    if (GetCode() == kTypeDecor) {
        m_object = new CDecorRef(*other.GetDecor());
        return;
    }
    if (!IsSharedCode(GetCode())) {
        m_object = nullptr;
        return;
    }
    if (other.m_shared->pinned) {
        // Something may still change the other object through a pointer
        // it handed out: this value takes a copy now.
        m_shared = CopyShared(GetCode(), *other.m_shared);
        return;
    }
    m_shared = other.m_shared;
    // Relaxed order is enough, because `other` holds a count of its own and the object cannot go
    // away while this one is added.
    m_shared->refs.fetch_add(1, std::memory_order_relaxed);
}

// `code` must be the one the object was created under: the casts go by it alone and would
// otherwise treat the object as the wrong class. A code without a shared object gives null.
CSharedPayload* CVariant::CopyShared(int32_t code, const CSharedPayload& shared) {
    switch (code) {
    case kTypeCommand: return new CSharedBox<CCommand>(*static_cast<const CCommand*>(shared.object));
    case kTypeStruct: return new CSharedBox<CScriptStruct>(*static_cast<const CScriptStruct*>(shared.object));
    case kTypePath: return new CSharedBox<CPath>(*static_cast<const CPath*>(shared.object));
    case kTypeVector: return new CSharedBox<CScriptVector>(*static_cast<const CScriptVector*>(shared.object));
    case kTypeList: return new CSharedBox<CScriptList>(*static_cast<const CScriptList*>(shared.object));
    case kTypeSet: return new CSharedBox<CScriptSet>(*static_cast<const CScriptSet*>(shared.object));
    case kTypeMap: return new CSharedBox<CScriptMap>(*static_cast<const CScriptMap*>(shared.object));
    default: return nullptr;
    }
}

// Only for codes with a shared object. It is const because the content stays the same and only the
// object behind it changes. The copy is made before the release, so a failure keeps the old
// object.
void CVariant::Unshare() const {
    CSharedPayload* own = CopyShared(GetCode(), *m_shared);
    ReleaseShared(m_shared);
    m_shared = own;
}

// Tests identity, not equal content: two vectors built separately from the same items give false.
bool CVariant::SharesObjectWith(const CVariant& other) const {
    return IsSharedCode(GetCode()) && other.GetCode() == GetCode() && m_shared == other.m_shared;
}

void CVariant::DestroyPayload() {
    const int32_t code = GetCode();
    if (code == kTypeString) ReleaseText(m_text);
    else if (code == kTypeDecor) delete GetDecor();
    else if (IsSharedCode(code)) ReleaseShared(m_shared);
    // The type still names the old code at this point; Clear resets it right after.
    m_object = nullptr;
}

void CVariant::Clear() {
    // The payload goes before the type, because freeing it depends on the code that Reset wipes
    // out.
    if (HasPayloadToFree()) DestroyPayload();
    m_type.Reset();
}

namespace {
// The type is the plain one of `code` (no flags, elements or class name):
// a new value of that code changes nothing but the payload.
bool IsPlainOf(const CTypeInfo& type, int32_t code) {
    // The pointer test alone would miss some plain types: a block made by Own stays counted even
    // after its elements or class name are taken out again.
    if (type.IsFixedPlain(code)) return true;
    return type.GetCode() == code && !type.IsReference() && !type.IsConst() && type.GetElementCount() == 0 &&
           type.ClassName().empty();
}

// Gives `value` the plain type of `code`. A plain value of that code keeps
// its type, and a fresh empty one (a built-in's answer) takes it without
// the type's work.
template <int32_t Code>
inline void TakePlainType(CVariant& value) {
    CTypeInfo& type = value.Type();
    if (type.IsFixedPlain(Code)) [[likely]]
        return;
    if (type.IsFixedPlain(kTypeEmpty)) {
        type = CTypeInfo(Code);
        return;
    }
    if (IsPlainOf(type, Code)) return;
    // Flags are lost on this path: a const int that is set to an int again comes out without
    // const.
    value.Clear();
    value.Type().SetCode(Code);
}
} // namespace

void CVariant::SetBool(bool value) {
    TakePlainType<kTypeBool>(*this);
    m_bool = value;
}

void CVariant::SetInt(int32_t value) {
    TakePlainType<kTypeInt>(*this);
    m_int = value;
}

void CVariant::SetFloat(double value) {
    TakePlainType<kTypeFloat>(*this);
    m_double = value;
}

void CVariant::SetPercent(double percent) {
    Clear();
    m_type.SetCode(kTypePercent);
    m_double = percent;
}

void CVariant::SetColor(uint32_t argb) {
    Clear();
    m_type.SetCode(kTypeColor);
    m_color = argb;
}

void CVariant::SetString(std::string text) {
    // A plain string whose block is its own alone takes the new text in
    // that block: a value set again and again (a command's parameter
    // refilled per row) makes and frees no block.
    if (IsPlainOf(m_type, kTypeString) && m_text && !text.empty() &&
        m_text->refs.load(std::memory_order_acquire) == 1) {
        m_text->text.assign(text);
        return;
    }
    // An empty text leaves the pointer null. A longer one gets its block before Clear, so running
    // out of memory leaves the old value in place.
    Text* block = nullptr;
    if (!text.empty()) {
        block = new Text;
        block->text = std::move(text);
    }
    Clear();
    m_type.SetCode(kTypeString);
    m_text = block;
}

void CVariant::AppendString(const std::string& text) {
    // On a value that is not a string this does nothing; it neither converts nor reports.
    if (GetCode() != kTypeString || text.empty()) return;
    if (m_text && m_text->refs.load(std::memory_order_acquire) == 1) {
        m_text->text += text;
        return;
    }
    // Shared or empty: the longer text goes into a block of this value's own.
    // Should memory run out, the value keeps its old text and nothing leaks.
    auto block = std::make_unique<Text>();
    // Room for the sum at once, so that adding 5 characters to 10 need not grow the buffer a
    // second time.
    block->text.reserve(TextOf().size() + text.size());
    block->text = TextOf();
    block->text += text;
    // Released only after the last read of `text`, which may refer to the string in this very
    // block.
    ReleaseText(m_text);
    m_text = block.release();
}

void CVariant::SetVoid() {
    Clear();
    m_type.SetCode(kTypeVoid);
}

void CVariant::SetCommand(const CCommand& command) {
    // Copied before Clear, since `command` may be the object this value holds and Clear could free
    // it.
    auto* copy = new CSharedBox<CCommand>(command);
    Clear();
    m_type.SetCode(kTypeCommand);
    m_shared = copy;
}

namespace {
// The element type a container value's type carries: the given one, or the
// container's effective one when the given one is empty.
CTypeInfo ChooseElementType(const CTypeInfo& given, const CTypeInfo& effective) {
    return given.GetCode() == kTypeEmpty ? effective : given;
}
} // namespace

void CVariant::SetVector(const CScriptVector& vector, const CTypeInfo& elementType) {
    auto* copy = new CSharedBox<CScriptVector>(vector);
    Clear();
    // A given element type wins even where the vector names another one. With an empty one given,
    // a vector of int makes the type vector<int>.
    m_type = CTypeInfo::MakeContainerType(kTypeVector, ChooseElementType(elementType, vector.GetElementType()));
    m_shared = copy;
}

void CVariant::SetList(const CScriptList& list, const CTypeInfo& elementType) {
    auto* copy = new CSharedBox<CScriptList>(list);
    Clear();
    m_type = CTypeInfo::MakeContainerType(kTypeList, ChooseElementType(elementType, list.GetElementType()));
    m_shared = copy;
}

void CVariant::SetSet(const CScriptSet& set, const CTypeInfo& elementType) {
    auto* copy = new CSharedBox<CScriptSet>(set);
    Clear();
    m_type = CTypeInfo::MakeContainerType(kTypeSet, ChooseElementType(elementType, set.GetElementType()));
    m_shared = copy;
}

void CVariant::SetMap(const CScriptMap& map, const CTypeInfo& keyType, const CTypeInfo& valueType) {
    auto* copy = new CSharedBox<CScriptMap>(map);
    Clear();
    // Key and value are chosen separately, so one may be given while the other comes from the map.
    m_type = CTypeInfo::MakeMapType(ChooseElementType(keyType, map.GetKeyType()),
                                    ChooseElementType(valueType, map.GetValueType()));
    m_shared = copy;
}

void CVariant::SetDecor(const CDecorRef& decor) {
    auto* copy = new CDecorRef(decor);
    Clear();
    m_type.SetCode(kTypeDecor);
    m_object = copy;
}

void CVariant::SetPath(const CPath& path) {
    auto* copy = new CSharedBox<CPath>(path);
    Clear();
    m_type.SetCode(kTypePath);
    m_shared = copy;
}

void CVariant::SetStruct(const std::string& className, const CScriptStruct& value) {
    auto* copy = new CSharedBox<CScriptStruct>(value);
    Clear();
    m_type = CTypeInfo::MakeStructType(className);
    m_shared = copy;
}

// Takes the type whole, flags included, and shares its block instead of building one as SetStruct
// does. The type must be a struct type, because its code later decides how the payload is read and
// freed.
void CVariant::SetStructOfType(const CTypeInfo& type, const CScriptStruct& value) {
    auto* copy = new CSharedBox<CScriptStruct>(value);
    Clear();
    m_type = type;
    m_shared = copy;
}

// The target belongs to this value, so the pointer must not outlive the payload. Structs and paths
// give null here, as do plain values.
CMethodTarget* CVariant::GetMethodTarget() const {
    switch (GetCode()) {
    case kTypeCommand: return GetCommand();
    case kTypeDecor: return GetDecor();
    case kTypeVector: return GetVector();
    case kTypeList: return GetList();
    case kTypeSet: return GetSet();
    case kTypeMap: return GetMap();
    default: return nullptr;
    }
}

CMethodTarget* CVariant::EditMethodTarget() {
    switch (GetCode()) {
    case kTypeCommand: return EditCommand();
    // A decor needs no separate editing accessor, because copies of a value duplicate it and never
    // share it.
    case kTypeDecor: return GetDecor();
    case kTypeVector: return EditVector();
    case kTypeList: return EditList();
    case kTypeSet: return EditSet();
    case kTypeMap: return EditMap();
    default: return nullptr;
    }
}

CVariant MakeStringVariant(std::string text) {
    CVariant v;
    v.SetString(std::move(text));
    return v;
}

CVariant MakePercentVariant(double percent) {
    CVariant v;
    v.SetPercent(percent);
    return v;
}

CVariant MakeColorVariant(uint32_t argb) {
    CVariant v;
    v.SetColor(argb);
    return v;
}

CVariant MakeCommandVariant(const CCommand& command) {
    CVariant v;
    v.SetCommand(command);
    return v;
}

// ---- CTypedVariable -------------------------------------------------------

CTypedVariable::CTypedVariable(const CTypeInfo& type) : m_type(type) {
    // A variable declared variant starts out as the int 0, since the variant code has no default
    // payload of its own. One declared void keeps the default-constructed value.
    if (CTypeInfo::IsSame(type, CTypeInfo(kTypeVariant))) {
        m_value.SetInt(0);
    } else if (type.GetCode() != kTypeVoid) {
        m_value = CVariant(type);
    }
}

CTypedVariable::CTypedVariable(const CTypeInfo& type, const CVariant& value) : m_type(type) {
    // The value is not compared with the declared type here, but Assign raises its error for an
    // empty one.
    m_value.Assign(value);
}

void CTypedVariable::Assign(const CTypedVariable& other) {
    if (this == &other) return;
    m_type = other.m_type;
    m_value = other.m_value;
}

// Replaces declaration and value together without comparing them. Plain assignment is used, so an
// empty value is accepted where Assign would raise an error.
void CTypedVariable::Set(const CTypeInfo& type, const CVariant& value) {
    m_type = type;
    m_value = value;
}

bool CTypedVariable::AssignChecked(const CVariant& value) {
    // Asks for the same type, not just an assignable one: a vector<variant> variable refuses a
    // vector<int>, although IsAssignableType would let it pass. A variant variable skips the test
    // and leaves it to Assign to reject an empty value.
    if (m_type.GetCode() != kTypeVariant && !CTypeInfo::IsSame(value.GetType(), m_type)) return false;
    m_value.Assign(value);
    return true;
}

// An empty value fits every declaration. Otherwise the assignability rules decide, so an int fits
// variant but not float.
bool FitsDeclaredType(const CTypeInfo& declared, const CVariant& value) {
    return value.IsEmpty() || CTypeInfo::IsAssignableType(declared, value.GetType());
}

void CTypedVariable::Serialize(CBinaryStream& stream) {
    if (stream.IsWriting()) {
        m_type.Serialize(stream);
        m_value.Serialize(stream);
        return;
    }
    // Both parts are read into locals and moved in after the check, so a read that throws leaves
    // the variable as it was.
    CTypeInfo type;
    CVariant value;
    type.Serialize(stream);
    value.Serialize(stream);
    // A variable whose value does not fit its declaration would mislead
    // every operation that trusts the declared type.
    if (!FitsDeclaredType(type, value)) stream.ThrowReadError();
    m_type = std::move(type);
    m_value = std::move(value);
}

#pragma once
#include "core/CSerializable.h"
#include "script/value/CTypeInfo.h"
#include "script/value/ValueInterfaces.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

class CBinaryStream;

class CCommand;
class CScriptStruct;
class CDecorRef;
class CPath;
class CScriptVector;
class CScriptList;
class CScriptSet;
class CScriptMap;

// What a command, struct, path or container value holds: the object and a
// count of the values that share it. Copies of a value share the object
// until one of them changes it, which first takes a copy of its own.
class CSharedPayload {
public:
    CSharedPayload() = default;
    CSharedPayload(const CSharedPayload&) = delete;
    CSharedPayload& operator=(const CSharedPayload&) = delete;
    virtual ~CSharedPayload() = default;

    void* object = nullptr; // the object inside the holder
    std::atomic<int32_t> refs{1};
    // Set once a pointer through which the object may change at any later
    // time has been handed out (a script's reference to an element or a
    // member lies inside it): copies then copy the object at once, as if it
    // were never shared, so such a pointer never reaches another value.
    bool pinned = false;
};

// The one value class of the script language: a type (one pointer to a
// shared descriptor) and an 8-byte payload chosen by the type code, 16 bytes
// in all. Scalars live inline and need no allocation. A string's text is a
// counted block that copies share and that is copied before a change while
// shared, so a copy never sees a later change of the original. Commands,
// structs, paths and containers are shared the same way (see
// CSharedPayload): a copy costs a count until one side changes. A decor
// value is a handle of its own that follows its decor.
class CVariant {
public:
    // The empty value: code 0, no payload.
    CVariant() = default;
    // The default value of `type` (false, 0, empty string, empty command,
    // struct or container made for the type's element types).
    explicit CVariant(const CTypeInfo& type);
    CVariant(const CVariant& other) : m_type(other.m_type) {
        if (other.GetCode() < kTypeCommand) CopyScalarPayload(other);
        else CopyPayload(other);
    }
    CVariant(CVariant&& other) noexcept : m_type(std::move(other.m_type)) { TakePayload(other); }
    // Plain copy of any value, the empty one included.
    CVariant& operator=(const CVariant& other);
    CVariant& operator=(CVariant&& other) noexcept {
        if (this == &other) return *this;
        if (HasPayloadToFree()) DestroyPayload();
        m_type = std::move(other.m_type);
        TakePayload(other);
        return *this;
    }
    ~CVariant() {
        if (HasPayloadToFree()) DestroyPayload();
    }

    // Script assignment: the value takes the source's type and a copy of its
    // payload. A source without a value (empty, variant, unknown code) is an
    // internal fault and ends the program.
    CVariant& Assign(const CVariant& source);

    // Destroys the payload and leaves the empty type.
    void Clear();

    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetFloat(double value);
    void SetPercent(double percent); // a number of percent: 50% is 50.0
    void SetColor(uint32_t argb);
    void SetString(std::string text);
    // Appends to a string value's text in place; other values are untouched.
    void AppendString(const std::string& text);
    void SetVoid();
    void SetCommand(const CCommand& command);
    // The type gets `elementType`, or the vector's own element type when
    // `elementType` is empty.
    void SetVector(const CScriptVector& vector, const CTypeInfo& elementType);
    void SetList(const CScriptList& list, const CTypeInfo& elementType);
    void SetSet(const CScriptSet& set, const CTypeInfo& elementType);
    void SetMap(const CScriptMap& map, const CTypeInfo& keyType, const CTypeInfo& valueType);
    void SetDecor(const CDecorRef& decor);
    void SetPath(const CPath& path);
    void SetStruct(const std::string& className, const CScriptStruct& value);
    // The same with the struct type already made (`type` names the class):
    // the copy is made straight into the value's own holder.
    void SetStructOfType(const CTypeInfo& type, const CScriptStruct& value);

    const CTypeInfo& GetType() const { return m_type; }
    CTypeInfo& Type() { return m_type; }
    int32_t GetCode() const { return m_type.GetCode(); }
    bool IsEmpty() const { return GetCode() == kTypeEmpty; }
    bool IsInt() const { return GetCode() == kTypeInt; }
    bool IsFloat() const { return GetCode() == kTypeFloat; }

    // Scalar payloads; meaningful only for their own code.
    bool GetBool() const { return GetCode() == kTypeBool && m_bool; }
    int32_t GetInt() const { return GetCode() == kTypeInt ? m_int : 0; }
    // The double of a float or percent value.
    double GetFloat() const { return (GetCode() == kTypeFloat || GetCode() == kTypePercent) ? m_double : 0.0; }
    uint32_t GetColor() const { return GetCode() == kTypeColor ? m_color : 0; }
    const std::string& GetString() const {
        return GetCode() == kTypeString && m_text ? m_text->text : EmptyText();
    }

    // Owned payloads; null unless the value has that code. The object is
    // this value's own from then on: one shared with copies is copied first,
    // and copies taken later copy it at once, so whatever is done through
    // the pointer, whenever, reaches this value alone.
    CCommand* GetCommand() const { return Pinned<CCommand>(kTypeCommand); }
    CScriptStruct* GetStruct() const { return Pinned<CScriptStruct>(kTypeStruct); }
    CDecorRef* GetDecor() const { return GetCode() == kTypeDecor ? static_cast<CDecorRef*>(m_object) : nullptr; }
    CPath* GetPath() const { return Pinned<CPath>(kTypePath); }
    CScriptVector* GetVector() const { return Pinned<CScriptVector>(kTypeVector); }
    CScriptList* GetList() const { return Pinned<CScriptList>(kTypeList); }
    CScriptSet* GetSet() const { return Pinned<CScriptSet>(kTypeSet); }
    CScriptMap* GetMap() const { return Pinned<CScriptMap>(kTypeMap); }

    // The same objects to read: never copied, and copies keep sharing them.
    // Valid until this value changes.
    const CCommand* ReadCommand() const { return Shared<CCommand>(kTypeCommand); }
    const CScriptStruct* ReadStruct() const { return Shared<CScriptStruct>(kTypeStruct); }
    const CPath* ReadPath() const { return Shared<CPath>(kTypePath); }
    const CScriptVector* ReadVector() const { return Shared<CScriptVector>(kTypeVector); }
    const CScriptList* ReadList() const { return Shared<CScriptList>(kTypeList); }
    const CScriptSet* ReadSet() const { return Shared<CScriptSet>(kTypeSet); }
    const CScriptMap* ReadMap() const { return Shared<CScriptMap>(kTypeMap); }

    // The same objects for one change made at once: one shared with copies
    // is copied first. Copies taken later share the object again, so the
    // pointer must not be kept past the change (use the Get forms for that).
    CCommand* EditCommand() { return Own<CCommand>(kTypeCommand); }
    CScriptStruct* EditStruct() { return Own<CScriptStruct>(kTypeStruct); }
    CPath* EditPath() { return Own<CPath>(kTypePath); }
    CScriptVector* EditVector() { return Own<CScriptVector>(kTypeVector); }
    CScriptList* EditList() { return Own<CScriptList>(kTypeList); }
    CScriptSet* EditSet() { return Own<CScriptSet>(kTypeSet); }
    CScriptMap* EditMap() { return Own<CScriptMap>(kTypeMap); }

    // The object that serves built-in methods of this value: command, decor
    // and container values have one, every other value none. Made this
    // value's own as the Get forms do.
    CMethodTarget* GetMethodTarget() const;
    // The same for one call of a built-in that runs no script and keeps no
    // pointer into the object: made this value's own as the Edit forms do.
    CMethodTarget* EditMethodTarget();

    // True when both values hold the very same command, struct, path or
    // container object (a copy not yet changed on either side).
    bool SharesObjectWith(const CVariant& other) const;

    // Conversions; an impossible one throws CException_Variant.
    CVariant ToBool() const;
    CVariant ToInt() const;
    CVariant ToFloat() const;
    CVariant ToPercent() const;
    CVariant ToColor() const;
    CVariant ToString() const;
    CVariant ToCommand() const;

    // Value equality: same type and equal payloads (floats exactly).
    bool Equals(const CVariant& other) const;
    // Whether both are strings, or both paths, holding the very same shared
    // block: then their contents are the same for as long as both values
    // keep it (a change of either first copies a shared block). False for
    // every other code.
    bool SharesBlockWith(const CVariant& other) const {
        const int32_t code = GetCode();
        return (code == kTypeString || code == kTypePath) && other.GetCode() == code && m_object == other.m_object;
    }
    // Value ordering, a strict weak order over all storable values: by type
    // code first, then by contents. Sets and maps are ordered by it.
    static bool Less(const CVariant& a, const CVariant& b);
    static bool LessOrEqual(const CVariant& a, const CVariant& b);

    // The text form: "1.5", "50.0%", "\"abc\"", "RGBA(255,0,0,128)", ...
    std::string ToText() const;
    // The stored form: the type descriptor, then the payload. Reading
    // replaces the value; malformed input throws CException_IO and leaves
    // the value empty.
    void Serialize(CBinaryStream& stream);

private:
    // A string's text, shared by copies of the value.
    struct Text {
        std::atomic<int32_t> refs{1};
        std::string text;
    };

    static const std::string& EmptyText();
    // True for the codes whose payload holds something to release: a
    // string's text and the owned objects.
    bool HasPayloadToFree() const { return GetCode() >= kTypeString; }
    // The text of a string value; meaningless for other codes.
    const std::string& TextOf() const { return m_text ? m_text->text : EmptyText(); }
    static void ReleaseText(Text* text) {
        if (text && text->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete text;
    }
    // Codes whose object lives in a CSharedPayload.
    static bool IsSharedCode(int32_t code) {
        return code == kTypeCommand || code == kTypeStruct || code == kTypePath || IsContainerCode(code);
    }
    template <class T>
    const T* Shared(int32_t code) const {
        return GetCode() == code ? static_cast<const T*>(m_shared->object) : nullptr;
    }
    template <class T>
    T* Own(int32_t code) {
        if (GetCode() != code) return nullptr;
        if (m_shared->refs.load(std::memory_order_acquire) != 1) Unshare();
        return static_cast<T*>(m_shared->object);
    }
    template <class T>
    T* Pinned(int32_t code) const {
        if (GetCode() != code) return nullptr;
        if (m_shared->refs.load(std::memory_order_acquire) != 1) Unshare();
        m_shared->pinned = true;
        return static_cast<T*>(m_shared->object);
    }
    // A holder of its own with a copy of the object `shared` holds.
    static CSharedPayload* CopyShared(int32_t code, const CSharedPayload& shared);
    // Replaces the shared object by a copy of this value's own. Const
    // because the Get forms are: the value's contents stay the same.
    void Unshare() const;
    static void ReleaseShared(CSharedPayload* shared) {
        if (shared && shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
    }
    // Takes the payload of `other`, whose type this value now carries, and
    // leaves `other` empty.
    void TakePayload(CVariant& other) noexcept {
        std::memcpy(static_cast<void*>(&m_double), static_cast<const void*>(&other.m_double), sizeof(m_double));
        other.m_type.Reset();
        other.m_object = nullptr;
    }
    // Copies the payload of `other`, whose type this value already carries.
    void CopyPayload(const CVariant& other);
    // The same for codes below the owned objects: nothing to allocate.
    void CopyScalarPayload(const CVariant& other) {
        switch (GetCode()) {
        case kTypeBool: m_bool = other.m_bool; break;
        case kTypeInt: m_int = other.m_int; break;
        case kTypeFloat:
        case kTypePercent: m_double = other.m_double; break;
        case kTypeColor: m_object = nullptr; m_color = other.m_color; break;
        case kTypeString:
            m_text = other.m_text;
            if (m_text) m_text->refs.fetch_add(1, std::memory_order_relaxed);
            break;
        default: m_object = nullptr; break;
        }
    }
    void DestroyPayload();
    // Makes the payload object a fresh value of this value's type needs.
    void MakeDefaultPayload();

    CTypeInfo m_type;
    union {
        bool m_bool;
        int32_t m_int;
        double m_double;
        uint32_t m_color;
        Text* m_text;
        // Changed by the Get forms, which make a shared object the value's
        // own without changing what the value is.
        mutable CSharedPayload* m_shared;
        void* m_object = nullptr;
    };
};

// A declared type with its value: what scopes, struct members and the share
// tables hold for each name.
class CTypedVariable : public CSerializable {
public:
    CTypedVariable() = default;
    // Variant starts as int 0, void as the empty value, every other type as
    // its default value.
    explicit CTypedVariable(const CTypeInfo& type);
    CTypedVariable(const CTypeInfo& type, const CVariant& value);

    void Assign(const CTypedVariable& other);
    void Set(const CTypeInfo& type, const CVariant& value);
    // Stores `value` when the declared type is variant or the value's type is
    // the same; otherwise changes nothing and answers false.
    bool AssignChecked(const CVariant& value);

    const CTypeInfo& GetType() const { return m_type; }
    CTypeInfo& Type() { return m_type; }
    const CVariant& GetValue() const { return m_value; }
    CVariant& Value() { return m_value; }

    // Declared type, then the value's stored form. A stored value that does
    // not fit its declared type throws CException_IO.
    void Serialize(CBinaryStream& stream) override;

private:
    CTypeInfo m_type;
    CVariant m_value;
};

// True when a stored value may sit in a place of `declared`: the empty value
// anywhere, otherwise what assignment would accept.
bool FitsDeclaredType(const CTypeInfo& declared, const CVariant& value);

// Value makers.
CVariant MakeStringVariant(std::string text);
CVariant MakePercentVariant(double percent);
CVariant MakeColorVariant(uint32_t argb);
CVariant MakeCommandVariant(const CCommand& command);

// Conversion of a double to int the way every conversion does it: truncated
// toward zero to 64 bits, low 32 bits kept; NaN, infinities and magnitudes
// of 2^63 and more give 0.
int32_t DoubleToInt32(double value);

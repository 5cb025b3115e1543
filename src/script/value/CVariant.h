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

// The one value class of the script language: a type (one pointer to a
// shared descriptor) and an 8-byte payload chosen by the type code, 16 bytes
// in all. Scalars live inline and need no allocation. A string's text is a
// counted block that copies share and that is copied before a change while
// shared, so a copy never sees a later change of the original. Commands,
// structs, decor and path handles and containers are owned objects, copied
// deeply (paths share their body, decor handles their decor).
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

    // Owned payloads; null unless the value has that code.
    CCommand* GetCommand() const { return Object<CCommand>(kTypeCommand); }
    CScriptStruct* GetStruct() const { return Object<CScriptStruct>(kTypeStruct); }
    CDecorRef* GetDecor() const { return Object<CDecorRef>(kTypeDecor); }
    CPath* GetPath() const { return Object<CPath>(kTypePath); }
    CScriptVector* GetVector() const { return Object<CScriptVector>(kTypeVector); }
    CScriptList* GetList() const { return Object<CScriptList>(kTypeList); }
    CScriptSet* GetSet() const { return Object<CScriptSet>(kTypeSet); }
    CScriptMap* GetMap() const { return Object<CScriptMap>(kTypeMap); }

    // The object that serves built-in methods of this value: command, decor
    // and container values have one, every other value none.
    CMethodTarget* GetMethodTarget() const;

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
    template <class T>
    T* Object(int32_t code) const {
        return GetCode() == code ? static_cast<T*>(m_object) : nullptr;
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

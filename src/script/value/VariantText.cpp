// The text form and the stored form of script values.
#include "script/value/CVariant.h"
#include "script/value/SharedPayload.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "script/value/CCommand.h"
#include "script/value/CDecorRef.h"
#include "script/value/CScriptStruct.h"
#include "script/value/ScriptContainers.h"
#include "core/CPath.h"
#include "script/value/StoredForm.h"

#include <charconv>
#include <memory>

namespace {
constexpr int kSourceVariant = 20754;

[[noreturn]] void ThrowInternal(int line) {
    ThrowFatalError(kSourceVariant, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The fewest decimals (1 to 8) that show the value exactly, found by
// scaling by ten until no fraction is left. The whole part is compared
// through the low 32 bits of its 64-bit truncation, so values beyond the
// 32-bit range usually take all eight decimals.
int CountDecimals(double value) {
    int decimals = 1;
    double t = value * 10.0;
    while (decimals < 8) {
        const int32_t whole = DoubleToInt32(t);
        if (!(t > static_cast<double>(whole))) break;
        t *= 10.0;
        ++decimals;
    }
    return decimals;
}

// "%1.nf", independent of the locale and of any length.
std::string FormatNumber(double value) {
    char buffer[400]; // the longest fixed double with 8 decimals is about 320
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                      std::chars_format::fixed, CountDecimals(value));
    return std::string(buffer, result.ptr);
}

std::string FormatColor(uint32_t argb) {
    return "RGBA(" + std::to_string((argb >> 16) & 0xFF) + "," + std::to_string((argb >> 8) & 0xFF) +
           "," + std::to_string(argb & 0xFF) + "," + std::to_string(argb >> 24) + ")";
}

template <class Range>
void AppendElements(std::string& text, const Range& elements) {
    bool first = true;
    for (const auto& element : elements) {
        if (!first) text += ", ";
        first = false;
        if constexpr (requires { element->ToText(); }) {
            text += element->ToText();
        } else {
            text += element.ToText();
        }
    }
}
} // namespace

std::string CVariant::ToText() const {
    switch (GetCode()) {
    case kTypeBool: return m_bool ? "true" : "false";
    case kTypeInt: return std::to_string(m_int);
    case kTypeFloat: return FormatNumber(m_double);
    case kTypePercent: return FormatNumber(m_double) + "%";
    case kTypeColor: return FormatColor(m_color);
    case kTypeString: return "\"" + TextOf() + "\"";
    case kTypeCommand: return ReadCommand()->ToText();
    case kTypeStruct: return ReadStruct()->ToText(m_type.ClassName());
    case kTypeDecor: return "decor{" + GetDecor()->GetFullName() + "}";
    case kTypePath: return "path{" + ReadPath()->GetFullString() + "}";
    case kTypeVector: {
        std::string text = "vector<" + ReadVector()->GetElementType().ToText() + ">{";
        AppendElements(text, ReadVector()->GetElements());
        return text + "}";
    }
    case kTypeList: {
        std::string text = "list<" + ReadList()->GetElementType().ToText() + ">{";
        AppendElements(text, ReadList()->GetElements());
        return text + "}";
    }
    case kTypeSet: {
        std::string text = "set<" + ReadSet()->GetElementType().ToText() + ">{";
        AppendElements(text, ReadSet()->GetElements());
        return text + "}";
    }
    case kTypeMap: {
        const CScriptMap& map = *ReadMap();
        std::string text = "map<" + map.GetKeyType().ToText() + ", " + map.GetValueType().ToText() + ">{";
        bool first = true;
        for (const auto& [key, value] : map.GetEntries()) {
            if (!first) text += ", ";
            first = false;
            text += key.ToText();
            text += '=';
            text += value.ToText();
        }
        return text + "}";
    }
    default: return "?";
    }
}

namespace {
// Reads a container's elements and checks that each fits the element type
// the value's descriptor declares.
template <class Container>
void ReadContainer(CBinaryStream& stream, Container& container, const CTypeInfo& elementType) {
    container.Serialize(stream);
    for (const auto& element : container.GetElements()) {
        const CVariant& value = [&]() -> const CVariant& {
            if constexpr (requires { *element; }) return *element;
            else return element;
        }();
        if (!FitsDeclaredType(elementType, value)) stream.ThrowReadError();
    }
}
} // namespace

void CVariant::Serialize(CBinaryStream& stream) {
    if (stream.IsWriting()) {
        const int32_t code = GetCode();
        if (code == kTypeDecor) ThrowInternal(288);
        if (code == kTypePath) ThrowInternal(291);
        const bool storable = code == kTypeEmpty || (code >= kTypeBool && code <= kTypeString) ||
                              code == kTypeCommand || code == kTypeStruct || IsContainerCode(code);
        if (!storable) ThrowInternal(295);
        m_type.Serialize(stream);
        switch (code) {
        case kTypeBool: {
            uint8_t byte = m_bool ? 1 : 0;
            stream.Transfer(byte);
            break;
        }
        case kTypeInt: stream.Transfer(m_int); break;
        case kTypeFloat:
        case kTypePercent: stream.Transfer(m_double); break;
        case kTypeColor: stream.Transfer(m_color); break;
        case kTypeString: {
            // The text's bytes and a 0 byte, as every stored text.
            const std::string& text = TextOf();
            const uint8_t end = 0;
            stream.WriteBytes(text.data(), static_cast<int64_t>(text.size())).WriteBytes(&end, 1);
            break;
        }
        // Writing changes nothing, but the objects' Serialize serves both
        // directions: taken as for a change, which keeps copies apart.
        case kTypeCommand: EditCommand()->Serialize(stream); break;
        case kTypeStruct: EditStruct()->Serialize(stream); break;
        case kTypeVector: EditVector()->Serialize(stream); break;
        case kTypeList: EditList()->Serialize(stream); break;
        case kTypeSet: EditSet()->Serialize(stream); break;
        case kTypeMap: EditMap()->Serialize(stream); break;
        default: break;
        }
        return;
    }

    // Reading builds the new value aside; on any failure this value is left
    // empty, never with a type whose payload is missing.
    const CStoredNestingGuard nesting(stream);
    Clear();
    CVariant value;
    value.m_type.Serialize(stream);
    switch (value.GetCode()) {
    case kTypeEmpty: break;
    case kTypeBool: {
        uint8_t byte = 0;
        stream.Transfer(byte);
        if (byte > 1) stream.ThrowReadError();
        value.m_bool = byte != 0;
        break;
    }
    case kTypeInt: stream.Transfer(value.m_int); break;
    case kTypeFloat:
    case kTypePercent: stream.Transfer(value.m_double); break;
    case kTypeColor: stream.Transfer(value.m_color); break;
    case kTypeString: {
        std::string text;
        stream.TransferString(text);
        value.SetString(std::move(text));
        break;
    }
    case kTypeCommand: {
        auto command = std::make_unique<CSharedBox<CCommand>>();
        command->value.Serialize(stream);
        value.m_shared = command.release();
        break;
    }
    case kTypeStruct: {
        auto object = std::make_unique<CSharedBox<CScriptStruct>>();
        object->value.Serialize(stream);
        value.m_shared = object.release();
        break;
    }
    case kTypeVector: {
        auto vector = std::make_unique<CSharedBox<CScriptVector>>();
        ReadContainer(stream, vector->value, value.m_type.GetElement(0));
        value.m_shared = vector.release();
        break;
    }
    case kTypeList: {
        auto list = std::make_unique<CSharedBox<CScriptList>>();
        ReadContainer(stream, list->value, value.m_type.GetElement(0));
        value.m_shared = list.release();
        break;
    }
    case kTypeSet: {
        auto set = std::make_unique<CSharedBox<CScriptSet>>();
        ReadContainer(stream, set->value, value.m_type.GetElement(0));
        value.m_shared = set.release();
        break;
    }
    case kTypeMap: {
        auto map = std::make_unique<CSharedBox<CScriptMap>>();
        map->value.Serialize(stream);
        for (const auto& [key, entry] : map->value.GetEntries()) {
            if (!FitsDeclaredType(value.m_type.GetElement(0), key) ||
                !FitsDeclaredType(value.m_type.GetElement(1), entry)) {
                stream.ThrowReadError();
            }
        }
        value.m_shared = map.release();
        break;
    }
    default:
        // Decor and path handles, void, variant and unknown codes are never
        // written; finding one means the data are damaged. The value's type
        // must not keep a code whose payload is missing.
        value.m_type = CTypeInfo();
        stream.ThrowReadError();
    }
    *this = std::move(value);
}

#include "script/value/CTypeInfo.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

CTypeInfo CTypeInfo::MakeContainerType(int32_t containerCode, int32_t elementCode) {
    return MakeContainerType(containerCode, CTypeInfo(elementCode));
}

CTypeInfo CTypeInfo::MakeContainerType(int32_t containerCode, const CTypeInfo& element) {
    CTypeInfo type(containerCode);
    type.m_elements.push_back(element);
    return type;
}

CTypeInfo CTypeInfo::MakeMapType(const CTypeInfo& key, const CTypeInfo& value) {
    CTypeInfo type(kTypeMap);
    type.m_elements.reserve(2);
    type.m_elements.push_back(key);
    type.m_elements.push_back(value);
    return type;
}

CTypeInfo CTypeInfo::MakeStructType(std::string className) {
    CTypeInfo type(kTypeStruct);
    type.m_className = std::move(className);
    return type;
}

const CTypeInfo& CTypeInfo::GetElement(int index) const {
    static const CTypeInfo kEmpty;
    if (index < 0 || index >= GetElementCount()) return kEmpty;
    return m_elements[static_cast<size_t>(index)];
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

std::string CTypeInfo::ToText() const {
    std::string text = TypeCodeName(m_code);
    if (!m_elements.empty()) {
        text += '<';
        for (size_t i = 0; i < m_elements.size(); ++i) {
            if (i) text += ',';
            text += m_elements[i].ToText();
        }
        text += '>';
    }
    if (m_isReference) text += '*';
    return text;
}

bool CTypeInfo::IsSame(const CTypeInfo& a, const CTypeInfo& b) {
    if (a.m_code != b.m_code) return false;
    if (a.m_elements.size() != b.m_elements.size()) return false;
    for (size_t i = 0; i < a.m_elements.size(); ++i) {
        if (!IsSame(a.m_elements[i], b.m_elements[i])) return false;
    }
    if (a.m_code == kTypeStruct) return a.m_className == b.m_className;
    return true;
}

bool CTypeInfo::IsAssignableType(const CTypeInfo& target, const CTypeInfo& source) {
    switch (target.m_code) {
    case kTypeVariant: return source.m_code != kTypeVoid;
    case kTypeStruct: return source.m_code == kTypeStruct && source.m_className == target.m_className;
    case kTypeVector:
    case kTypeList:
    case kTypeSet:
        return source.m_code == target.m_code &&
               IsAssignableType(target.GetElement(0), source.GetElement(0));
    case kTypeMap:
        return source.m_code == kTypeMap &&
               IsAssignableType(target.GetElement(0), source.GetElement(0)) &&
               IsAssignableType(target.GetElement(1), source.GetElement(1));
    default: return IsSame(target, source);
    }
}

void CTypeInfo::Serialize(CBinaryStream& stream) {
    const CStoredNestingGuard nesting(stream);
    if (stream.IsReading()) {
        m_isReference = false;
        m_className.clear();
        m_elements.clear();
    }
    stream.Transfer(m_code);
    if (m_code == kTypeStruct) stream.TransferString(m_className);
    if (!IsContainerCode(m_code)) return;

    // Every element descriptor takes at least its 4-byte code.
    const int32_t count = TransferCount(stream, GetElementCount(), 4);
    if (stream.IsReading()) {
        // A container carries exactly one element type, a map two; anything
        // else would leave later users without the types they index.
        const int32_t expected = m_code == kTypeMap ? 2 : 1;
        if (count != expected) stream.ThrowReadError();
        m_elements.resize(static_cast<size_t>(count));
    }
    for (CTypeInfo& element : m_elements) element.Serialize(stream);
}

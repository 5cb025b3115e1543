#include "script/value/CTypeInfo.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <utility>

namespace {
const std::vector<CTypeInfo>& NoElements() {
    static const std::vector<CTypeInfo> kNone;
    return kNone;
}

const std::string& NoClassName() {
    static const std::string kNone;
    return kNone;
}
} // namespace

void CTypeInfo::Destroy(Shared* shared) { delete shared; }

CTypeInfo::Shared& CTypeInfo::Own() {
    if (!m_shared) {
        m_shared = new Shared;
    } else if (m_shared->refs.load(std::memory_order_acquire) != 1) {
        auto* copy = new Shared;
        copy->elements = m_shared->elements;
        copy->className = m_shared->className;
        Release(m_shared);
        m_shared = copy;
    }
    return *m_shared;
}

std::vector<CTypeInfo>& CTypeInfo::Elements() { return Own().elements; }

const std::vector<CTypeInfo>& CTypeInfo::Elements() const {
    return m_shared ? m_shared->elements : NoElements();
}

const std::string& CTypeInfo::ClassName() const { return m_shared ? m_shared->className : NoClassName(); }

void CTypeInfo::SetClassName(std::string name) {
    if (name.empty() && !m_shared) return;
    Own().className = std::move(name);
}

CTypeInfo CTypeInfo::MakeContainerType(int32_t containerCode, int32_t elementCode) {
    return MakeContainerType(containerCode, CTypeInfo(elementCode));
}

CTypeInfo CTypeInfo::MakeContainerType(int32_t containerCode, const CTypeInfo& element) {
    CTypeInfo type(containerCode);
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

const CTypeInfo& CTypeInfo::GetElement(int index) const {
    static const CTypeInfo kEmpty;
    if (index < 0 || index >= GetElementCount()) return kEmpty;
    return m_shared->elements[static_cast<size_t>(index)];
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
    const std::vector<CTypeInfo>& elements = Elements();
    if (!elements.empty()) {
        text += '<';
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i) text += ',';
            text += elements[i].ToText();
        }
        text += '>';
    }
    if (m_isReference) text += '*';
    return text;
}

bool CTypeInfo::IsSame(const CTypeInfo& a, const CTypeInfo& b) {
    if (a.m_code != b.m_code) return false;
    // Copies of one type share their block, so most comparisons end here.
    if (a.m_shared == b.m_shared) return true;
    const std::vector<CTypeInfo>& x = a.Elements();
    const std::vector<CTypeInfo>& y = b.Elements();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!IsSame(x[i], y[i])) return false;
    }
    if (a.m_code == kTypeStruct) return a.ClassName() == b.ClassName();
    return true;
}

bool CTypeInfo::IsAssignableType(const CTypeInfo& target, const CTypeInfo& source) {
    switch (target.m_code) {
    case kTypeVariant: return source.m_code != kTypeVoid;
    case kTypeStruct: return source.m_code == kTypeStruct && source.ClassName() == target.ClassName();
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
    const bool reading = stream.IsReading();
    if (reading) {
        m_isReference = false;
        Release(m_shared);
        m_shared = nullptr;
    }
    stream.Transfer(m_code);
    if (m_code == kTypeStruct) {
        std::string name = reading ? std::string() : ClassName();
        stream.TransferString(name);
        if (reading) SetClassName(std::move(name));
    }
    if (!IsContainerCode(m_code)) return;

    // Every element descriptor takes at least its 4-byte code.
    const int32_t count = TransferCount(stream, GetElementCount(), 4);
    if (!reading) {
        // Writing leaves the shared element types as they are; each copy
        // only takes a count.
        for (CTypeInfo element : std::as_const(*this).Elements()) element.Serialize(stream);
        return;
    }
    // A container carries exactly one element type, a map two; anything
    // else would leave later users without the types they index.
    const int32_t expected = m_code == kTypeMap ? 2 : 1;
    if (count != expected) stream.ThrowReadError();
    std::vector<CTypeInfo>& elements = Elements();
    elements.resize(static_cast<size_t>(count));
    for (CTypeInfo& element : elements) element.Serialize(stream);
}

#include "script/value/CScriptStruct.h"

#include "core/CBinaryStream.h"
#include "script/value/StoredForm.h"

#include <atomic>

uint64_t CScriptStruct::NextStamp() {
    // Starts at 1: a hint that never found anything holds 0.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

CScriptStruct& CScriptStruct::operator=(const CScriptStruct& other) {
    if (this != &other) {
        m_members = other.m_members;
        m_stamp = NextStamp();
    }
    return *this;
}

void CScriptStruct::Assign(const CScriptStruct& source) { *this = source; }

CTypedVariable& CScriptStruct::FindOrAdd(const std::string& name) { return m_members[name]; }

CTypedVariable* CScriptStruct::Find(const std::string& name) {
    auto it = m_members.find(name);
    return it == m_members.end() ? nullptr : &it->second;
}

const CTypedVariable* CScriptStruct::Find(const std::string& name) const {
    auto it = m_members.find(name);
    return it == m_members.end() ? nullptr : &it->second;
}

bool CScriptStruct::HasSameLayout(const CScriptStruct& other) const {
    if (m_members.size() != other.m_members.size()) return false;
    auto b = other.m_members.begin();
    for (auto a = m_members.begin(); a != m_members.end(); ++a, ++b) {
        if (a->first != b->first || !CTypeInfo::IsSame(a->second.GetType(), b->second.GetType())) {
            return false;
        }
    }
    return true;
}

bool CScriptStruct::Equals(const CScriptStruct& other) const {
    if (this == &other) return true;
    if (!HasSameLayout(other)) return false;
    auto b = other.m_members.begin();
    for (auto a = m_members.begin(); a != m_members.end(); ++a, ++b) {
        if (!a->second.GetValue().Equals(b->second.GetValue())) return false;
    }
    return true;
}

bool CScriptStruct::Less(const CScriptStruct& a, const CScriptStruct& b) {
    if (&a == &b) return false;
    auto x = a.m_members.begin();
    auto y = b.m_members.begin();
    for (; x != a.m_members.end() && y != b.m_members.end(); ++x, ++y) {
        if (x->first != y->first) return x->first < y->first;
        const CVariant& u = x->second.GetValue();
        const CVariant& v = y->second.GetValue();
        if (CVariant::Less(u, v)) return true;
        if (CVariant::Less(v, u)) return false;
    }
    return a.m_members.size() < b.m_members.size();
}

void CScriptStruct::SetMemberInt(const std::string& name, int32_t value) {
    CVariant v;
    v.SetInt(value);
    FindOrAdd(name).Set(CTypeInfo(kTypeInt), v);
}

void CScriptStruct::SetMemberFloat(const std::string& name, double value) {
    CVariant v;
    v.SetFloat(value);
    FindOrAdd(name).Set(CTypeInfo(kTypeFloat), v);
}

void CScriptStruct::SetMemberString(const std::string& name, const std::string& value) {
    FindOrAdd(name).Set(CTypeInfo(kTypeString), MakeStringVariant(value));
}

std::string CScriptStruct::ToText(const std::string& className) const {
    std::string text = className + "{";
    bool first = true;
    for (const auto& [name, variable] : m_members) {
        if (!first) text += ", ";
        first = false;
        text += name;
        text += '=';
        text += variable.GetValue().ToText();
    }
    return text + "}";
}

void CScriptStruct::Serialize(CBinaryStream& stream) {
    if (!stream.IsWriting()) m_stamp = NextStamp();
    SerializeMembers(stream, m_members);
}

void CScriptStruct::SerializeMembers(CBinaryStream& stream, Members& members) {
    // A member takes at least a 0 byte of name, a type code and a value's
    // type code.
    const int32_t count = TransferCount(stream, static_cast<int32_t>(members.size()), 9);
    if (stream.IsWriting()) {
        for (auto& [name, variable] : members) {
            std::string text = name;
            stream.TransferString(text);
            variable.Serialize(stream);
        }
        return;
    }
    members.clear();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        stream.TransferString(name);
        CTypedVariable variable;
        variable.Serialize(stream);
        members[name] = std::move(variable);
    }
}

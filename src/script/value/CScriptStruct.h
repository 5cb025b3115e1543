#pragma once
#include "core/CSerializable.h"
#include "script/value/CVariant.h"

#include <map>
#include <string>

// A named set of typed variables in ascending name order: the payload of
// struct and class values, and the variable table of class members, hosts
// and the share variables. The class name lives in the value's type.
class CScriptStruct : public CSerializable {
public:
    using Members = std::map<std::string, CTypedVariable>;

    CScriptStruct() : m_stamp(NextStamp()) {}
    CScriptStruct(const CScriptStruct& other) : m_members(other.m_members), m_stamp(NextStamp()) {}
    CScriptStruct& operator=(const CScriptStruct& other);

    // Replaces every member by a copy of the source's.
    void Assign(const CScriptStruct& source);

    // The member of that name, added with an empty type and value if missing.
    CTypedVariable& FindOrAdd(const std::string& name);
    // The member of that name, or null.
    CTypedVariable* Find(const std::string& name);
    const CTypedVariable* Find(const std::string& name) const;
    bool HasMember(const std::string& name) const { return m_members.count(name) != 0; }
    int32_t GetMemberCount() const { return static_cast<int32_t>(m_members.size()); }
    const Members& GetMembers() const { return m_members; }
    // The table to change; members found before may be gone afterwards.
    Members& GetMembers() {
        m_stamp = NextStamp();
        return m_members;
    }
    // A number no other table of the process has shown, taken anew whenever
    // a member may have been removed (assignment, reading, the table handed
    // out for change). A member found in this table stays where it was while
    // the table shows the same stamp; adding members moves none.
    uint64_t GetStamp() const { return m_stamp; }

    // Same names with the same declared types; values not compared.
    bool HasSameLayout(const CScriptStruct& other) const;
    // Same names, declared types and equal values.
    bool Equals(const CScriptStruct& other) const;
    // Member by member in name order: the name, then the value; a struct
    // that runs out first orders first. A strict weak order.
    static bool Less(const CScriptStruct& a, const CScriptStruct& b);

    void SetMemberInt(const std::string& name, int32_t value);
    void SetMemberFloat(const std::string& name, double value);
    void SetMemberString(const std::string& name, const std::string& value);

    // "Point{x=1, y=2}" with the given class name.
    std::string ToText(const std::string& className) const;

    // Count, then name, declared type and value of each member. Reading
    // replaces every member; a later duplicate name wins.
    void Serialize(CBinaryStream& stream) override;

    // The same layout for any name-ordered variable table (block scopes).
    static void SerializeMembers(CBinaryStream& stream, Members& members);

private:
    static uint64_t NextStamp();

    Members m_members;
    uint64_t m_stamp;
};

// What one member access in a script remembers between its runs: the member
// it found and the table it found it in, so the next run on the same table
// takes it without a search by name. A hint serves one name, as the access
// it belongs to always asks for the same.
class CMemberHint {
public:
    CTypedVariable* Find(CScriptStruct& instance, const std::string& name) {
        if (&instance == m_instance && instance.GetStamp() == m_stamp) return m_member;
        CTypedVariable* member = instance.Find(name);
        if (member) {
            m_instance = &instance;
            m_stamp = instance.GetStamp();
            m_member = member;
        }
        return member;
    }

private:
    const CScriptStruct* m_instance = nullptr;
    uint64_t m_stamp = 0;
    CTypedVariable* m_member = nullptr;
};

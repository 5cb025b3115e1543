// The resource class registry's lookups and lifetime; the file grammar is in
// ResourceClassReader.cpp, the decors in ResourceDecors.cpp.
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "script/runtime/CProgramTable.h"

namespace {

// The pointer is borrowed: the map keeps ownership, so it holds only until the entry is replaced
// or Clear runs.
const CResourceEntry* FindIn(const CResourceClassMap& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second.get();
}

// An unknown character and an unknown name both give null. The lookup uses find rather than
// operator[], because an empty block added for a missing character would make HasFaceClass answer
// true for it.
const CResourceEntry* FindIn(const std::map<std::string, CResourceClassMap>& blocks, const std::string& character,
                             const std::string& name) {
    const auto block = blocks.find(character);
    return block == blocks.end() ? nullptr : FindIn(block->second, name);
}

} // namespace

CResourceClassRegistry::CResourceClassRegistry() : m_programs(std::make_unique<CProgramTable>()) {}

// Defined here because the header only forward declares CProgramTable, and the unique_ptr needs
// the full type to delete it.
CResourceClassRegistry::~CResourceClassRegistry() = default;

const CResourceEntry* CResourceClassRegistry::FindBackClass(const std::string& name) const { return FindIn(m_back, name); }

const CResourceEntry* CResourceClassRegistry::FindSpriteClass(const std::string& name) const {
    return FindIn(m_sprite, name);
}

const CResourceEntry* CResourceClassRegistry::FindCharClass(const std::string& character, const std::string& name) const {
    return FindIn(m_char, character, name);
}

const CResourceEntry* CResourceClassRegistry::FindFaceClass(const std::string& character, const std::string& name) const {
    return FindIn(m_face, character, name);
}

// For the character and face maps the owning character is ignored: a name held by one character's
// block is enough.
bool CResourceClassRegistry::HasAnyClass(const std::string& name) const {
    if (FindBackClass(name) || FindSpriteClass(name)) return true;
    for (const auto& [character, block] : m_char) {
        if (block.count(name)) return true;
    }
    for (const auto& [character, block] : m_face) {
        if (block.count(name)) return true;
    }
    return false;
}

// Entry pointers handed out earlier dangle after this. The program table is emptied, not replaced,
// so references from GetPrograms stay valid.
void CResourceClassRegistry::Clear() {
    m_baseInstructions.clear();
    m_back.clear();
    m_sprite.clear();
    m_char.clear();
    m_face.clear();
    m_programs->Clear();
}

CResourceClassRegistry& GetResourceClassRegistry() {
    // Never destroyed: controls made from object classes still running at
    // exit resolve their classes in its programs.
    static CResourceClassRegistry* s_registry = new CResourceClassRegistry();
    return *s_registry;
}

#pragma once
// The values unit records share, kept once per database while units are
// read (not for other folders).
#include "game/defs/SharedValue.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

// Orders commands whose parameters are plain values (truth values, numbers,
// colours, texts and such commands) by their exact form, so two commands
// kept as one print and run alike. IsPlain tells which may be compared.
struct CPlainCommandLess {
    static bool IsPlain(const CCommand& command);
    bool operator()(const CCommand& a, const CCommand& b) const;
};

class CUnitValueTables {
public:
    CSharedValue<std::string> Text(std::string text) { return m_texts.Intern(std::move(text)); }
    CSharedValue<std::list<std::string>> Ids(std::list<std::string> ids) { return m_idLists.Intern(std::move(ids)); }
    CSharedValue<std::vector<std::string>> Slots(std::vector<std::string> ids) {
        return m_slotLists.Intern(std::move(ids));
    }
    CSharedValue<std::map<std::string, int32_t>> Levels(std::map<std::string, int32_t> levels) {
        return m_levels.Intern(std::move(levels));
    }
    // A command that is not plain is kept as it is, unshared.
    CSharedValue<CCommand> Command(CCommand command) {
        if (!CPlainCommandLess::IsPlain(command)) return CSharedValue<CCommand>(std::move(command));
        return m_commands.Intern(std::move(command));
    }

private:
    CInternTable<std::string> m_texts;
    CInternTable<std::list<std::string>> m_idLists;
    CInternTable<std::vector<std::string>> m_slotLists;
    CInternTable<std::map<std::string, int32_t>> m_levels;
    CInternTable<CCommand, CPlainCommandLess> m_commands;
};

#pragma once
// Helpers the record readers share (not for other folders).
#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "script/value/CCommand.h"

#include <memory>
#include <string>

// `text` with every "[ID]" replaced by `id`.
inline std::string WithId(std::string text, const std::string& id) {
    SjisReplaceAll(text, "[ID]", id);
    return text;
}

// Creates a record, inserts it under `id` and returns it; the caller checked
// that the id is new.
template <class Table>
auto& InsertRecord(Table& table, const std::string& id) {
    using Record = typename Table::mapped_type::element_type;
    auto record = std::make_unique<Record>();
    record->id = id;
    Record& kept = *record;
    table[id] = std::move(record);
    return kept;
}

// "(" name "/" ruby ")" unless the ruby is already marked up.
inline std::string MakeReading(const std::string& name, const std::string& ruby) {
    if (SjisFindChar(ruby, '(') != kSjisNotFound) return ruby;
    return "(" + name + "/" + ruby + ")";
}

// "効果" and "効果１" name the same first effect; the one written last wins.
inline void ReadFirstEffect(const CCommand& entry, CCommand& first) {
    for (int32_t i = 0; i < entry.GetParamCount(); ++i) {
        const CCommandParam* param = entry.GetParamAt(i);
        if (param->GetName() != "効果" && param->GetName() != "効果１") continue;
        CCommand one;
        one.AddParam(param->GetName(), *param->GetValue());
        GetParams(one, {ParamCommand(param->GetName().c_str(), first)});
    }
}

// An effect that names a battle state (@戦闘状態(id = ...)) names one the
// battle states define; a slip would otherwise only show in a battle.
inline void RequireEffectReferences(const CDefinitionDatabase& database, const CCommand& effect, int sourceFile,
                                    int line) {
    if (effect.GetName() != "戦闘状態") return;
    std::string state;
    GetParams(effect, {ParamString("id", state)});
    RequireRecord(database.battleStates, "battle state", state, sourceFile, line);
}

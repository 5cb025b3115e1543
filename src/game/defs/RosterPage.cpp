#include "game/defs/RosterPage.h"

#include "core/SjisString.h"
#include "game/defs/CDefinitionDatabase.h"

#include <vector>

namespace {
// A double-quoted script string: "\" and the quote escaped; trail bytes of
// double-byte characters are left alone.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsSjisLeadByte(c) && i + 1 < text.size()) {
            out += c;
            out += text[++i];
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Array(const char* name, const std::vector<std::string>& items) {
    std::string text = "string $" + std::string(name) + "[] = {\r\n";
    for (const std::string& item : items) text += "    " + Quote(item) + ",\r\n";
    return text + "};\r\n";
}

std::string PathText(const CPath& path) { return path.IsEmpty() ? std::string() : path.GetRelativeString(); }

// Rows of cell symbols, "/" between rows.
std::string DiagramText(const CRangeDiagram& diagram) {
    static const char* const kCells[] = {"□", "■", "○", "●"};
    std::string text;
    for (int32_t y = 0; y < diagram.height; ++y) {
        if (y > 0) text += "/";
        for (int32_t x = 0; x < diagram.width; ++x) {
            const int32_t cell = diagram.cells[static_cast<size_t>(y * diagram.width + x)];
            text += kCells[cell & 3];
        }
    }
    return text;
}
} // namespace

std::string MakeRosterPage(const CDefinitionDatabase& database) {
    std::vector<std::string> units, unitIcons, unitFlags, techs, techRanges, items, itemIcons, rates, formation;
    for (const auto& [id, unit] : database.units) {
        if (unit->unitClass == kUnitTemp) continue;
        units.push_back(unit->reading);
        unitIcons.push_back(PathText(unit->icon));
        auto country = database.countries.find(unit->initialState.country);
        unitFlags.push_back(country != database.countries.end() ? PathText(country->second->flags[6]) : std::string());
    }
    for (const auto& [id, tech] : database.techs) {
        techs.push_back(tech->name);
        techRanges.push_back(DiagramText(tech->selectionRange) + " → " + DiagramText(tech->effectRange));
    }
    for (const auto& [id, item] : database.items) {
        items.push_back(item->name + " " + (item->price < 0 ? std::string("-") : std::to_string(item->price)));
        itemIcons.push_back(PathText(item->icon));
    }
    const auto columns = static_cast<size_t>(database.defenceAttributeCount);
    for (size_t r = 0; columns > 0 && r < database.attributeRates.size() / columns; ++r) {
        std::string row;
        for (size_t c = 0; c < columns; ++c) {
            row += (c ? " " : "") + std::to_string(RoundToInt(database.attributeRates[r * columns + c] * 100)) + "%";
        }
        rates.push_back(row);
    }
    if (!database.teams.empty() && !database.teams.begin()->second->formations.empty()) {
        const CFormation& form = *database.teams.begin()->second->formations.begin()->second;
        for (int r = 0; r < CFormation::kRows; ++r) {
            std::string row;
            for (int c = 0; c < form.width; ++c) {
                const CFormationSlot& slot = form.slots[static_cast<size_t>(r * CFormation::kColumns + c)];
                const std::string mark = slot.mark == kMarkTwoStars ? "★★" : slot.mark == kMarkStar ? "★" : "";
                row += (c ? " | " : "") + (slot.unit.empty() ? std::string("・") : mark + database.GetUnitDisplayName(slot.unit));
            }
            formation.push_back(row);
        }
    }
    return "// The roster of the definitions, written by quenmarch-defs --page.\r\n" + Array("g_rosterUnits", units) +
           Array("g_rosterUnitIcons", unitIcons) + Array("g_rosterUnitFlags", unitFlags) +
           Array("g_rosterTechs", techs) + Array("g_rosterTechRanges", techRanges) + Array("g_rosterItems", items) +
           Array("g_rosterItemIcons", itemIcons) + Array("g_rosterRates", rates) +
           Array("g_rosterFormation", formation);
}

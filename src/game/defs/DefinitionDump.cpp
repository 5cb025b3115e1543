/*
 * Prints the definition database as text, one section per table and usually one line per record. A
 * single list pairs each table name with a function that renders the table; name queries, the dump
 * of one table and the full dump all walk that list, so a new table needs just one entry there.
 * The render functions build their lines with CLine and use the helpers for diagrams, grids,
 * formations and commands. They only read the database, but they follow pointers between records,
 * so those links must be set first.
 */
#include "game/defs/DefinitionDump.h"

#include "core/SjisString.h"
#include "game/defs/BonusDefinition.h"
#include "game/defs/CDefinitionDatabase.h"

#include <functional>
#include <iterator>
#include <utility>

namespace {
// One record's line: the id, then its fields in order.
class CLine {
public:
    // The id heads the line and fields follow as name=value: CLine("a").Add("x",
    // int32_t{3}).Take() gives "a: x=3" and a line break. Values are neither quoted nor escaped,
    // so a value with spaces can look like further fields.
    explicit CLine(const std::string& id) : m_text(id + ":") {}
    // The other overloads end up here, which keeps the spacing in one place. Returning the line
    // itself is what lets the calls be chained.
    CLine& Add(const char* name, const std::string& value) {
        m_text += " ";
        m_text += name;
        m_text += "=";
        m_text += value;
        return *this;
    }
    CLine& Add(const char* name, int64_t value) { return Add(name, std::to_string(value)); }
    CLine& Add(const char* name, int32_t value) { return Add(name, std::to_string(value)); }
    // The std::string wrapper is essential. A bare literal is a const char*, which converts to
    // bool in preference to std::string, so this overload would call itself without end. For the
    // same reason callers should not pass a bare literal as a value.
    CLine& Add(const char* name, bool value) { return Add(name, std::string(value ? "true" : "false")); }
    // %g keeps six significant digits and drops trailing zeros: 1.0 prints as 1 and 0.25 as 0.25.
    // Two rates that differ only beyond the sixth digit therefore look equal in the dump.
    CLine& Add(const char* name, double value) { return Add(name, FormatString("%g", value)); }
    // An empty path prints as nothing after the equals sign and is never asked for its relative
    // form.
    CLine& Add(const char* name, const CPath& path) { return Add(name, path.IsEmpty() ? std::string() : path.GetRelativeString()); }
    CLine& Add(const char* name, const CCommand& command) { return Add(name, command.ToText()); }
    CLine& Add(const char* name, const CExpression& expression) { return Add(name, expression.ToText()); }
    template <class Container>
    CLine& List(const char* name, const Container& items) {
        // The brackets mark the value as a list, so a and b print as [a,b], and a comma within
        // them is not taken for part of a plain text.
        return Add(name, "[" + JoinStrings(items, ",") + "]");
    }
    // Moves the text out, so it must be the last call on a line; the object holds no dependable
    // text afterwards.
    std::string Take() { return std::move(m_text) + "\n"; }

private:
    std::string m_text;
};

// Writes size, origin and then the cells row by row. A diagram 3 wide and 2 high with origin 1,0
// and cells 0 1 0 1 1 1 gives "3x2@1,0:010/111".
std::string Diagram(const CRangeDiagram& diagram) {
    std::string text = FormatString("%dx%d@%d,%d:", diagram.width, diagram.height, diagram.originX, diagram.originY);
    for (size_t i = 0; i < diagram.cells.size(); ++i) {
        // The slash goes before the first cell of each row except the top one. The width is tested
        // first because a remainder by zero is undefined.
        if (i > 0 && diagram.width > 0 && i % static_cast<size_t>(diagram.width) == 0) text += "/";
        text += std::to_string(diagram.cells[i]);
    }
    return text;
}

// Cells are parted by commas and rows by slashes, so a grid of two rows and two columns reads
// "a,b/c,d".
std::string Grid(const CFieldGrid& grid) {
    std::vector<std::string> rows;
    for (const auto& row : grid) rows.push_back(JoinStrings(row, ","));
    return JoinStrings(rows, "/");
}

std::string Commands(const std::vector<CCommand>& commands) {
    std::vector<std::string> texts;
    for (const CCommand& command : commands) texts.push_back(command.ToText());
    return "[" + JoinStrings(texts, ",") + "]";
}

// The map is walked in key order, so the text does not depend on the order in which skills were
// written: sword 2 and bow 1 print as "bow:1,sword:2".
std::string Skills(const std::map<std::string, int32_t>& skills) {
    std::vector<std::string> pairs;
    for (const auto& [id, level] : skills) pairs.push_back(id + ":" + std::to_string(level));
    return JoinStrings(pairs, ",");
}

// Prints the three rows, each cut to the formation's width. A slot shows as unit#mark, so an
// untouched one is "#0", and a condition follows in brackets only where there is one. The
// battleSet flag is not printed.
std::string Formation(const CFormation& formation) {
    std::vector<std::string> rows;
    for (int r = 0; r < CFormation::kRows; ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < formation.width; ++c) {
            // Rows lie kColumns apart whatever the width, so row 1, column 2 is slot 66. The width
            // must not exceed kColumns, or a row would run into the next one.
            const CFormationSlot& slot = formation.slots[static_cast<size_t>(r * CFormation::kColumns + c)];
            std::string cell = slot.unit + "#" + std::to_string(slot.mark);
            if (!slot.condition.IsEmpty()) cell += "[" + slot.condition.ToText() + "]";
            cells.push_back(cell);
        }
        rows.push_back(JoinStrings(cells, ","));
    }
    return JoinStrings(rows, "/");
}

// Renders a state as a line of its own, headed "state". Power is shown as current/maximum, for
// instance 300/500. The caller adds the indent that places it under its unit.
std::string UnitState(const CUnitState& s) {
    return CLine("state")
        .Add("country", s.country).Add("power", std::to_string(s.powerNow) + "/" + std::to_string(s.powerMax))
        .Add("attack", s.attack).Add("defense", s.defense).Add("speed", s.speed).Add("critical", s.critical)
        .Add("recover", s.recover).Add("attribute", s.attribute).List("techs", s.techs)
        .List("abilities", s.abilities).Add("skills", Skills(s.skills)).Add("slots", s.slotNum)
        .List("equips", s.equips).Add("purge", s.purge).Add("charaMakeDone", s.charaMakeDone).Take();
}

template <class T>
using CDump = std::function<std::string(const T&)>;

// Callers name T explicitly because a template argument cannot be deduced from a lambda through
// std::function. Each entry is dereferenced unchecked, so the table must hold no null records. An
// empty table gives an empty text.
template <class T>
std::string DumpRecords(const CDefinitionTable<T>& table, const CDump<T>& dump) {
    std::string text;
    for (const auto& [id, record] : table) text += dump(*record);
    return text;
}

using CTableDump = std::pair<const char*, std::function<std::string(const CDefinitionDatabase&)>>;

// A joined picture text as the dump shows paths: within the data folder.
std::string Relative(const std::string& text) { return text.empty() ? text : CPath(text).GetRelativeString(); }

// Keeps the order of the vector, as Commands does; a list that runs in sequence would read wrongly
// if it were sorted.
std::string Expressions(const std::vector<CExpression>& expressions) {
    std::vector<std::string> texts;
    for (const CExpression& expression : expressions) texts.push_back(expression.ToText());
    return "[" + JoinStrings(texts, ",") + "]";
}

// The story's tables: conditions are printed as their trees' texts.
void AddCampaignDumps(std::vector<CTableDump>& dumps) {
    dumps.emplace_back("missionkinds", [](const CDefinitionDatabase& d) {
        return DumpRecords<CMissionKindDefinition>(d.missionKinds, [](const CMissionKindDefinition& r) {
            return CLine(r.id).Add("icon", r.icon).Add("type", r.type).Add("order", r.order).Take();
        });
    });
    // The needed skills appear twice on purpose: "skills" gives the levels in key order, while
    // "skillOrder" lists needSkillKinds in its own order, which the map cannot show.
    dumps.emplace_back("missions", [](const CDefinitionDatabase& d) {
        return DumpRecords<CMissionDefinition>(d.missions, [](const CMissionDefinition& r) {
            return CLine(r.id).Add("spot", r.spot).Add("type", r.type).Add("name", r.name).Add("kind", r.kind)
                .Add("battles", r.battleNum).Add("explain", r.explain).Add("state", r.state)
                .Add("condition", r.condition).Add("repeat", r.repeat).Add("skills", Skills(r.needSkills))
                .List("skillOrder", r.needSkillKinds).Add("money", r.needMoney).List("units", r.needUnits)
                .Add("limit", r.unitLimit).Add("operate", Expressions(r.operate)).Add("action", Commands(r.action))
                .Add("order", r.order).Take();
        });
    });
    // The condition and the operate list are printed as expression texts, the actions as command
    // texts, so a change in either shows up here without running the event.
    dumps.emplace_back("events", [](const CDefinitionDatabase& d) {
        return DumpRecords<CEventDefinition>(d.events, [](const CEventDefinition& r) {
            return CLine(r.id).Add("script", r.script).Add("page", r.page).Add("timing", r.timing)
                .Add("key", r.key).Add("condition", r.condition).Add("priority", r.priority).Add("rate", r.rate)
                .Add("repeat", r.repeat).Add("critical", r.critical).Add("battle", r.battle)
                .Add("operate", Expressions(r.operate)).Add("action", Commands(r.action)).Take();
        });
    });
    dumps.emplace_back("episodes", [](const CDefinitionDatabase& d) {
        return DumpRecords<CEpisodeDefinition>(d.episodes, [](const CEpisodeDefinition& r) {
            return CLine(r.id).List("missions", r.missions).List("events", r.events).Add("start", r.startCondition)
                .Add("clear", r.clearCondition).Take();
        });
    });
    // The number comes from OnTrophyEntry, which counts from 0 in the order of reading. Printing
    // it makes a shift visible when a trophy is inserted before others.
    dumps.emplace_back("trophies", [](const CDefinitionDatabase& d) {
        return DumpRecords<CTrophyDefinition>(d.trophies, [](const CTrophyDefinition& r) {
            return CLine(r.id).Add("label", r.label).Add("explain", r.explain).Add("point", r.point)
                .Add("condition", r.condition).Add("number", r.number).Add("image", r.image)
                .Add("icon", r.icon).Take();
        });
    });
    dumps.emplace_back("successions", [](const CDefinitionDatabase& d) {
        return DumpRecords<CSuccessionDefinition>(d.successions, [](const CSuccessionDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("sequence", r.sequence).Add("explain", r.explain)
                .Add("point", r.point).Add("visible", r.visible).Add("unit", r.unit).Take();
        });
    });
    // Walks the table itself instead of using DumpRecords, because each record needs a cast before
    // its fields can be read.
    dumps.emplace_back("bonuses", [](const CDefinitionDatabase& d) {
        std::string text;
        for (const auto& [id, record] : d.bonuses) {
            // The cast is unchecked and holds only while the table contains CBonusDefinition
            // objects, which is what OnBonusEntry stores.
            const auto& r = static_cast<const CBonusDefinition&>(*record);
            text += CLine(id).Add("explain", r.explanation).Add("item", r.item).Add("condition", r.condition)
                        .Add("effect", r.getEffect).Add("powerRateStep", r.powerRateStep).Take();
        }
        return text;
    });
    // The three pictures share one field, parted by bars in the order detail, battle, text. An
    // empty one keeps its place, so a medal lacking only the battle picture reads "a||c".
    dumps.emplace_back("medals", [](const CDefinitionDatabase& d) {
        return DumpRecords<CMedalDefinition>(d.medals, [](const CMedalDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("japanese", r.japaneseName).Add("point", r.point)
                .Add("explain", r.explain).Add("series", r.series).Add("multiple", r.multiple)
                .Add("condition", r.condition).Add("bonus", r.bonus).Add("value", r.value)
                .Add("images", Relative(r.imageDetail) + "|" + Relative(r.imageBattle) + "|" + Relative(r.imageText))
                .Take();
        });
    });
    // The first part gives each set with the number of its lines, the second lists lines under
    // their situations. A line filed under two situations prints twice, and one filed under none
    // shows only in the count.
    dumps.emplace_back("voices", [](const CDefinitionDatabase& d) {
        std::string text = DumpRecords<CVoiceSetDefinition>(d.voiceSets, [](const CVoiceSetDefinition& r) {
            // The cast is needed: an unsigned size converts equally well to the integer, bool and
            // double overloads, and the call would be ambiguous.
            return CLine(r.id).Add("config", r.config).Add("lines", static_cast<int64_t>(r.voices.size())).Take();
        });
        for (const auto& [situation, lines] : d.situationVoices) {
            for (const CVoiceLineDefinition* line : lines) {
                text += CLine("situation " + std::to_string(situation)).Add("voice", line->voice)
                            .Add("set", line->voiceSet).Add("priority", line->priority)
                            .Add("rate", static_cast<double>(line->rate)).Add("condition", line->condition).Take();
            }
        }
        return text;
    });
    // The entries have no id of their own here, so the scene number heads each line, as in "scene
    // 3:". A scene without entries leaves no trace in the text.
    dumps.emplace_back("music", [](const CDefinitionDatabase& d) {
        std::string text;
        for (const auto& [scene, entries] : d.sceneMusic) {
            for (const auto& bgm : entries) {
                text += CLine("scene " + std::to_string(scene)).Add("music", bgm->music).Add("priority", bgm->priority)
                            .Add("rate", static_cast<double>(bgm->rate)).Add("condition", bgm->condition).Take();
            }
        }
        return text;
    });
}

// The order of these additions is the order of the sections in the full dump and of the listed
// names. The names are string literals, so the stored pointers stay valid for the whole run.
std::vector<CTableDump> MakeTableDumps() {
    std::vector<CTableDump> dumps;
    dumps.emplace_back("skills", [](const CDefinitionDatabase& d) {
        return DumpRecords<CSkillDefinition>(d.skills, [](const CSkillDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("icon", r.icon).Add("image", r.image).Add("ordinal", int64_t{r.ordinal}).Take();
        });
    });
    // After the attributes comes a closing "rates" line, printed even when there are no
    // attributes. It holds the rate table as one flat list, with the row and column counts beside
    // it so that it can be divided again.
    dumps.emplace_back("attributes", [](const CDefinitionDatabase& d) {
        std::string text = DumpRecords<CAttributeDefinition>(d.attributes, [](const CAttributeDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("row", int64_t{r.attackRow}).Add("column", int64_t{r.defenceColumn})
                .Add("list", r.listPicture).Add("piece", r.piecePicture).Add("pieceName", r.pieceNamePicture)
                .Add("detail", r.detailPicture).Take();
        });
        std::vector<std::string> rates;
        for (double rate : d.attributeRates) rates.push_back(FormatString("%g", rate));
        return text + CLine("rates").Add("rows", int64_t{d.attackAttributeCount})
                          .Add("columns", int64_t{d.defenceAttributeCount}).List("cells", rates).Take();
    });
    dumps.emplace_back("states", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleStateDefinition>(d.battleStates, [](const CBattleStateDefinition& r) {
            return CLine(r.id).Add("kind", r.kind).Add("class", r.className).Add("level", int64_t{r.level})
                .Add("group", r.group).Add("name", r.name).Add("icon", r.icon).Add("explanation", r.explanation)
                .Add("effect", r.effect).Add("stack", int64_t{r.stack}).Take();
        });
    });
    dumps.emplace_back("techkinds", [](const CDefinitionDatabase& d) {
        return DumpRecords<CTechKindDefinition>(d.techKinds, [](const CTechKindDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("effectKind", int64_t{r.effectKind})
                .Add("attribute", r.attribute).Add("icon", r.icon).Take();
        });
    });
    // Sides are written as selection/effect, and the two ranges follow as diagrams in the same
    // order. The braces around the numbers select the 64-bit overload and reject a type that could
    // lose digits.
    dumps.emplace_back("techs", [](const CDefinitionDatabase& d) {
        return DumpRecords<CTechDefinition>(d.techs, [](const CTechDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("kind", r.techKind).Add("level", int64_t{r.level})
                .Add("brave", int64_t{r.brave}).Add("charge", int64_t{r.charge}).Add("delay", int64_t{r.delay})
                .Add("effect", r.effect).Add("presentation", r.presentation).Add("rating", r.rating)
                .Add("continuous", r.continuousPresentation).Add("sides", std::to_string(r.selectionSide) + "/" + std::to_string(r.effectSide))
                .Add("target", int64_t{r.target}).Add("selection", Diagram(r.selectionRange))
                .Add("range", Diagram(r.effectRange)).Add("hero", int64_t{r.heroTech})
                .Add("ordinal", int64_t{r.ordinal}).Add("explanation", r.explanation).Take();
        });
    });
    dumps.emplace_back("abilities", [](const CDefinitionDatabase& d) {
        return DumpRecords<CAbilityDefinition>(d.abilities, [](const CAbilityDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("icon", r.icon).Add("effects", Commands(r.effects))
                .Add("target", int64_t{r.target}).Add("range", Diagram(r.effectRange))
                .Add("explanation", r.explanation).Take();
        });
    });
    dumps.emplace_back("items", [](const CDefinitionDatabase& d) {
        return DumpRecords<CItemDefinition>(d.items, [](const CItemDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("ruby", r.ruby).Add("base", r.base).Add("icon", r.icon)
                .Add("image", r.image)
                .Add("middle", r.middleImage).Add("large", r.largeImage).Add("silhouette", r.silhouette)
                .Add("effects", Commands(r.effects)).Add("summary", r.summary).Add("explanation", r.explanation)
                .Add("memo", r.memo).Add("price", int64_t{r.price}).Add("ordinal", int64_t{r.ordinal}).Take();
        });
    });
    // The line is headed by the mixed item rather than by an id. Materials read "a+b" and the
    // trust values "A/B" in matching order, so the first trust value stands beside the first
    // material.
    dumps.emplace_back("itemmixes", [](const CDefinitionDatabase& d) {
        return DumpRecords<CItemMixDefinition>(d.itemMixes, [](const CItemMixDefinition& r) {
            return CLine(r.mixed).Add("materials", r.materials[0] + "+" + r.materials[1])
                .Add("money", int64_t{r.money}).Add("trust", std::to_string(r.trustA) + "/" + std::to_string(r.trustB))
                .Add("ordinal", int64_t{r.ordinal}).Take();
        });
    });
    dumps.emplace_back("battlekinds", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleKindDefinition>(d.battleKinds, [](const CBattleKindDefinition& r) {
            return CLine(r.id).Add("preparation", r.preparationMusic).Add("battle", r.battleMusic).Take();
        });
    });
    dumps.emplace_back("battlebacks", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleBackDefinition>(d.battleBacks, [](const CBattleBackDefinition& r) {
            return CLine(r.id).Add("background", r.background).Take();
        });
    });
    dumps.emplace_back("panels", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattlePanelDefinition>(d.battlePanels, [](const CBattlePanelDefinition& r) {
            return CLine(r.id).Add("model", r.model).Add("stage", r.stage).Add("effect", r.effect).Take();
        });
    });
    dumps.emplace_back("objects", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleObjectDefinition>(d.battleObjects, [](const CBattleObjectDefinition& r) {
            return CLine(r.id).Add("model", r.model).Add("name", r.name).Take();
        });
    });
    dumps.emplace_back("walls", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleWallDefinition>(d.battleWalls, [](const CBattleWallDefinition& r) {
            return CLine(r.id).Add("model", r.model).Add("name", r.name).Take();
        });
    });
    // The four grids print in full on a single line, each with its rows parted by slashes, so one
    // changed cell shows as a change in this line.
    dumps.emplace_back("fields", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleFieldDefinition>(d.battleFields, [](const CBattleFieldDefinition& r) {
            return CLine(r.id).Add("back", r.back).Add("basePanel", r.basePanel).Add("panels", Grid(r.panelGrid))
                .Add("effects", Grid(r.effectGrid)).Add("objects", Grid(r.objectGrid)).Add("walls", Grid(r.wallGrid)).Take();
        });
    });
    dumps.emplace_back("ais", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleAIDefinition>(d.battleAIs, [](const CBattleAIDefinition& r) {
            return CLine(r.id).Add("think", r.think).Take();
        });
    });
    // Countries print in table order, and a closing "order" line then gives countryOrder, the
    // order in which OnCountryEntry read them. Both are needed, since the first does not reveal
    // the second.
    dumps.emplace_back("countries", [](const CDefinitionDatabase& d) {
        std::string text = DumpRecords<CCountryDefinition>(d.countries, [](const CCountryDefinition& r) {
            std::vector<std::string> flags;
            for (const CPath& flag : r.flags) flags.push_back(flag.GetRelativeString());
            std::vector<std::string> conditions;
            // Only levels that have a condition are in the map, so a country without any prints
            // empty brackets; a condition for level 2 reads "2:" and its text.
            for (const auto& [level, condition] : r.levelConditions)
                conditions.push_back(std::to_string(level) + ":" + condition.ToText());
            std::vector<std::string> teams;
            for (const auto& [id, team] : r.initialState.teams) {
                // A team reads "id(on,form,{a,b})". The braces keep its territories together,
                // because commas also part the teams in the surrounding list.
                teams.push_back(id + "(" + (team.active ? "on" : "off") + "," + team.form + ",{" +
                                JoinStrings(team.territories, ",") + "})");
            }
            return CLine(r.id).Add("name", r.name).Add("reading", r.reading).List("flags", flags)
                .Add("turn", r.turnPresentation).Add("position", std::to_string(r.x) + "," + std::to_string(r.y))
                .Add("battleKind", r.battleKind).List("conditions", conditions)
                .Add("active", r.initialState.active).Add("relation", int64_t{r.initialState.relation})
                .Add("capital", r.initialState.mainCity).List("units", r.initialState.units).List("teams", teams)
                .Add("ordinal", int64_t{r.ordinal}).Take();
        });
        return text + CLine("order").List("ids", d.countryOrder).Take();
    });
    dumps.emplace_back("models", [](const CDefinitionDatabase& d) {
        return DumpRecords<CModelDefinition>(d.models, [](const CModelDefinition& r) {
            return CLine(r.id).Add("attribute", r.attribute).Add("standing", r.standingPicture)
                .Add("second", r.secondPicture).Add("piece", r.piece.Get()).Add("troop", r.troop.Get()).Add("ai", r.ai.Get())
                .Add("voice", r.voiceSet).List("techs", r.techs.Get()).List("abilities", r.abilities.Get())
                .Add("critical", int64_t{r.critical}).Add("recover", int64_t{r.recover})
                .Add("hitPoints", r.powerAsHitPoints).Add("purge", r.purge).Add("movable", r.movable).Take();
        });
    });
    dumps.emplace_back("spotareas", [](const CDefinitionDatabase& d) {
        return DumpRecords<CSpotAreaDefinition>(d.spotAreas, [](const CSpotAreaDefinition& r) {
            return CLine(r.id).Add("icon", r.icon).Add("order", r.order).Take();
        });
    });
    dumps.emplace_back("spotkinds", [](const CDefinitionDatabase& d) {
        return DumpRecords<CSpotKindDefinition>(d.spotKinds, [](const CSpotKindDefinition& r) {
            return CLine(r.id).Add("order", r.order).Take();
        });
    });
    dumps.emplace_back("spotbacks", [](const CDefinitionDatabase& d) {
        return DumpRecords<CSpotBackDefinition>(d.spotBacks, [](const CSpotBackDefinition& r) {
            return CLine(r.id).Add("window", r.window).Add("mission", r.missionImage).Add("battle", r.battle).Take();
        });
    });
    // A group shows nothing but its id; the spots name their group in their own lines.
    dumps.emplace_back("mapgroups", [](const CDefinitionDatabase& d) {
        return DumpRecords<CMapGroupDefinition>(d.mapGroups, [](const CMapGroupDefinition& r) { return CLine(r.id).Take(); });
    });
    dumps.emplace_back("spots", [](const CDefinitionDatabase& d) {
        return DumpRecords<CSpotDefinition>(d.spots, [](const CSpotDefinition& r) {
            return CLine(r.id).Add("name", r.name).Add("ruby", r.ruby).Add("area", r.area).Add("kind", r.kind)
                .Add("back", r.back).Add("symbol", r.symbol).Add("position", FormatString("%d,%d", r.x, r.y))
                .Add("group", r.group).Add("visible", r.initialState.visible).Add("city", r.city)
                .List("missions", r.missions).Add("order", r.order).Take();
        });
    });
    dumps.emplace_back("cities", [](const CDefinitionDatabase& d) {
        return DumpRecords<CCityDefinition>(d.cities, [](const CCityDefinition& r) {
            std::vector<std::string> links;
            // Written as route>neighbour. Both pointers are followed unchecked, so the links
            // between cities and routes must be set up before a dump.
            for (const CRouteLink& link : r.links) links.push_back(link.route->id + ">" + link.neighbour->id);
            // The country, products and wall come from the starting state, not from a game in
            // progress. The wall is shown as current/maximum.
            const CCityState& s = r.initialState;
            return CLine(r.id).Add("spot", r.spot).Add("field", r.battleField).Add("country", s.country)
                .Add("money", s.productMoney).Add("need", s.productNeed).Add("elapse", s.productElapse)
                .Add("wall", FormatString("%d/%d", s.wallNow, s.wallMax)).Add("had", s.hadTurn).List("links", links)
                .Add("order", r.order).Take();
        });
    });
    dumps.emplace_back("routes", [](const CDefinitionDatabase& d) {
        return DumpRecords<CRouteDefinition>(d.routes, [](const CRouteDefinition& r) {
            // A path symbol is shown relative to the data folder, as every picture.
            const CPath* path = r.symbol.GetCode() == kTypePath ? r.symbol.GetPath() : nullptr;
            // The prefix tells a picture path from a symbol of another type, which prints through
            // its own ToText.
            return CLine(r.id).Add("cities", r.city1 + "-" + r.city2)
                .Add("symbol", path ? "path " + path->GetRelativeString() : r.symbol.ToText())
                .Add("position", FormatString("%d,%d,%d", r.x, r.y, r.z)).Add("group", r.group)
                .Add("visible", r.initialState.visible).Take();
        });
    });
    dumps.emplace_back("units", [](const CDefinitionDatabase& d) {
        return DumpRecords<CUnitDefinition>(d.units, [](const CUnitDefinition& r) {
            std::vector<std::string> groups;
            // Each group prints its number and its commands, such as "1:[...]". The numbers are
            // those ParseClearActions assigns, so an empty group remains visible with empty
            // brackets.
            for (const auto& [number, group] : r.ClearActions())
                groups.push_back(std::to_string(number) + ":" + Commands(group->actions));
            // A unit takes two lines: the definition, then the indented starting state. Take ends
            // the first with a line break, so the indent falls at the start of the second.
            return CLine(r.id).Add("class", int64_t{r.unitClass}).Add("name", r.name).Add("reading", r.reading)
                .Add("model", r.model.Get()).Add("icon", r.icon).Add("standing", r.standingPicture)
                .Add("second", r.secondPicture).Add("face", r.missionFace).Add("piece", r.piece.Get())
                .Add("troop", r.troop.Get()).Add("ai", r.ai.Get()).Add("voice", r.voiceSet.Get()).Add("recovery", int64_t{r.recovery})
                .Add("reinforcement", int64_t{r.reinforcement}).Add("hitPoints", r.powerAsHitPoints)
                .Add("purge", r.purge).Add("movable", r.movable).List("clearActions", groups)
                .Add("ordinal", int64_t{r.ordinal}).Take() + "  " + UnitState(r.initialState.ToState());
        });
    });
    dumps.emplace_back("teams", [](const CDefinitionDatabase& d) {
        return DumpRecords<CTeamDefinition>(d.teams, [](const CTeamDefinition& r) {
            std::string text = CLine(r.id).Add("battleKind", r.battleKind).Add("condition", r.condition)
                                   .Add("priority", int64_t{r.priority}).Add("ai", r.ai).Take();
            // Each formation follows its team on an indented line headed "form" and its id; a team
            // without formations has just the first line.
            for (const auto& [id, formation] : r.formations)
                text += "  " + CLine("form " + id).Add("width", int64_t{formation->width}).Add("slots", Formation(*formation)).Take();
            return text;
        });
    });
    dumps.emplace_back("battles", [](const CDefinitionDatabase& d) {
        return DumpRecords<CBattleSetDefinition>(d.battleSets, [](const CBattleSetDefinition& r) {
            // The switches are four digits in the order attack battle, decisive battle, retreat
            // allowed, defeat allowed: 1010 means an attack battle with retreat allowed. The drop
            // reads item/turn/rate.
            std::string text = CLine(r.id).Add("kind", r.kind).Add("country", r.country).Add("team", r.team)
                .Add("formation", r.formationId).Add("field", r.field).Add("turns", int64_t{r.turnLimit})
                .Add("pieces", int64_t{r.pieceCount}).Add("switches", FormatString("%d%d%d%d", r.attackBattle,
                     r.decisiveBattle, r.retreatAllowed, r.defeatAllowed))
                .Add("force", int64_t{r.forceMode}).Add("shown", r.displayName).Add("victory", r.victoryTerms)
                .Add("drop", r.dropItem + "/" + std::to_string(r.dropTurn) + "/" + FormatString("%g", r.dropRate))
                .Add("own", Formation(r.ownFormation)).Take();
            // Only a battle that carries its own field gets this second line; the others rely on
            // the field named in the first.
            if (r.fieldOverride) {
                const CBattleFieldDefinition& f = *r.fieldOverride;
                text += "  " + CLine("field").Add("panels", Grid(f.panelGrid)).Add("effects", Grid(f.effectGrid))
                                   .Add("objects", Grid(f.objectGrid)).Add("walls", Grid(f.wallGrid)).Take();
            }
            return text;
        });
    });
    AddCampaignDumps(dumps);
    return dumps;
}

const std::vector<CTableDump>& TableDumps() {
    // Built on the first call and kept, so later calls hand out the same list and references to it
    // stay valid. The language makes this initialisation happen once even when threads meet here.
    static const std::vector<CTableDump> dumps = MakeTableDumps();
    return dumps;
}
} // namespace

// The names come in dump order, and each of them is accepted by DumpTable.
std::vector<std::string> DefinitionTableNames() {
    std::vector<std::string> names;
    for (const CTableDump& dump : TableDumps()) names.emplace_back(dump.first);
    return names;
}

// The name must match exactly, including case. On a match the old content of text is replaced; for
// an unknown name the result is false and text stays untouched. A known table without records
// still returns true, usually with an empty text.
bool DumpTable(const CDefinitionDatabase& database, const std::string& table, std::string& text) {
    for (const CTableDump& dump : TableDumps()) {
        if (table == dump.first) {
            text = dump.second(database);
            return true;
        }
    }
    return false;
}

// Copies the names into strings, so the caller may keep or change the list without touching the
// shared one.
std::vector<std::string> GetDumpTableNames() {
    std::vector<std::string> names;
    for (const CTableDump& dump : TableDumps()) names.emplace_back(dump.first);
    return names;
}

// Each section opens with its table name in brackets, for instance "[skills]", and this heading
// appears even when the table is empty, so two dumps always have the same sections in the same
// order.
std::string DumpDefinitions(const CDefinitionDatabase& database) {
    std::string text;
    for (const CTableDump& dump : TableDumps()) text += "[" + std::string(dump.first) + "]\n" + dump.second(database);
    return text;
}

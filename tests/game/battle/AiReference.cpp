/*
 * Scores an acting piece's options by plain enumeration. ReferenceCandidates goes from usable tech
 * to selectable cell to the cells or pieces hit there, and builds a weighted sum for each of them.
 * CategorySettings picks the weights by the tech's effect kind, Evaluation turns the tech's rating
 * into a factor on that sum, and RateOf decides the attribute terms. The results for one cell are
 * then added up or reduced to their maximum. Nothing is kept between calls: positions, powers,
 * modifiers and action order are read from the battle as it stands.
 */
#include "AiReference.h"

#include "game/defs/CDefinitionDatabase.h"

#include <cmath>
#include <map>

namespace {
double Weight(const CCommand& settings, const char* name, double fallback) {
    const CCommandParam* param = settings.FindParam(name);
    return param ? param->GetValue()->GetFloat() : fallback;
}

// The category indexes the name table directly, so it must lie in 0 to 6. A missing or non-command
// entry gives an empty command, which makes each weight fall back to its default.
CCommand CategorySettings(const CCommand& ai, int32_t category) {
    static const char* const kNames[] = {"", "攻撃", "回復", "支援", "妨害", "変身", "その他"};
    const CCommandParam* param = ai.FindParam(kNames[category]);
    return param && param->GetValue()->ReadCommand() ? *param->GetValue()->ReadCommand() : CCommand();
}

double RateOf(const CDefinitionDatabase& d, const std::string& a, const std::string& b) {
    if (!d.attributes.count(a) || !d.attributes.count(b)) return 1.0;
    const CAttributeDefinition& x = d.GetAttribute(a);
    const CAttributeDefinition& y = d.GetAttribute(b);
    if (x.attackRow < 0 || y.defenceColumn < 0) return 1.0;
    // The table is stored row by row: with 5 defence columns, attack row 2 and defence column 3
    // lead to entry 2 * 5 + 3 = 13.
    return d.attributeRates[size_t(x.attackRow * d.defenceAttributeCount + y.defenceColumn)];
}

// The rating's name selects the formula, and a name not handled here gives 0, which removes the
// candidate. The target is null for techs aimed at empty cells, so the formulas that read it test
// it first.
double Evaluation(CBattle& battle, const CTechDefinition& tech, const CBattlePiece& actor, const CBattlePiece* target) {
    const CCommand& r = tech.rating;
    const std::string& name = r.GetName();
    auto num = [&](const char* key, double fallback) {
        const CCommandParam* p = r.FindParam(key);
        if (!p) return fallback;
        return p->GetValue()->IsInt() ? double(p->GetValue()->GetInt()) : p->GetValue()->GetFloat();
    };
    if (name == "標準") return num("rate", 1.0);
    if (name == "敵") return target && target->side != actor.side ? num("rate", 1.0) : 0.0;
    if (name == "溜め中") return target && target->preparing ? 1.0 : 0.0;
    if (name == "兵力損耗") {
        if (!target || target->powerMax == 0 || num("rate", 0.0) == 1.0) return 0.0;
        // Lost power is scaled so that the factor reaches 1 when the remaining share equals rate:
        // 50 of 100 with rate 0.5 gives 0.5 / 0.5 = 1. The guard above keeps both divisors from
        // being zero.
        return (1.0 - double(target->powerNow) / target->powerMax) / (1.0 - num("rate", 0.0));
    }
    if (name == "ブレイブ不足") {
        const double brave = num("brave", 0.0);
        const int32_t b = battle.GetSide(actor.side).brave;
        if (b == 10 || brave == 0) return 0.0;
        const CCommandParam* waste = r.FindParam("waste");
        // Without a waste entry, or with it true, a side that already has enough brave still gets
        // 0.01 instead of 0, so the tech stays a weak candidate.
        const double least = !waste || waste->GetValue()->GetBool() ? 0.01 : 0.0;
        return std::max((brave - b) / brave, least) * num("rate", 1.0);
    }
    if (name == "ユニット不足") {
        const double n = num("num", 0.0);
        return n == 0 ? 0.0 : (n - battle.CountFieldPieces(actor.side, false)) * num("rate", 1.0) / n;
    }
    return 0.0;
}
} // namespace

// Column and row say where the actor is taken to stand and are used for the select range in place
// of its own position.
std::vector<CReferenceCandidate> ReferenceCandidates(CBattle& battle, CBattlePiece& actor, int32_t column, int32_t row) {
    const CDefinitionDatabase& d = battle.Definitions();
    std::vector<CReferenceCandidate> out;
    const double n = double(battle.GetOrder().size());
    const double p = std::max(actor.powerMax, 1);
    for (const std::string& techId : actor.techs) {
        if (!battle.CanUseTech(techId, actor.id)) continue;
        const CTechDefinition& tech = d.GetTech(techId);
        const CTechKindDefinition& kind = d.GetTechKind(tech.techKind);
        const CCommand w = CategorySettings(actor.controlCommand, kind.effectKind);
        const CCommandParam* mode = w.FindParam("評価方式");
        const bool useMax = mode && mode->GetValue()->GetString() == "Max";
        std::vector<CFieldPoint> selection, cells;
        std::vector<std::string> pieces;
        battle.ComputeSelectRange(tech, column, row, actor.side, selection);
        for (const CFieldPoint& at : selection) {
            battle.ComputeEffectRange(tech, at.column, at.row, actor.side, &pieces, cells);
            if (cells.empty()) continue;
            std::vector<double> scores;
            auto columnWeight = [&](int32_t c) {
                // Folds the two halves onto each other: columns 2 and 3 both become 2, the front,
                // and columns 0 and 5 both become 0, the back.
                const int32_t near = c >= 3 ? 5 - c : c;
                return Weight(w, near == 0 ? "後列" : near == 1 ? "中列" : "前列", 0.0);
            };
            // Added to the sum of each target, so in summing mode a tech that hits three pieces
            // counts its level and brave three times.
            const double common = Weight(w, "レベル", 0) * tech.level + Weight(w, "ブレイブ", 0) * tech.brave;
            if (tech.target == kTargetUnExist) {
                for (const CFieldPoint& cell : cells) {
                    scores.push_back(Evaluation(battle, tech, actor, nullptr) * Weight(w, "倍率", 1.0) *
                                     (Weight(w, "対象", 0) + columnWeight(cell.column) + common));
                }
            } else {
                for (const std::string& id : pieces) {
                    CBattlePiece& t = battle.GetPiece(id);
                    double h = Weight(w, "対象", 0) + columnWeight(t.column);
                    if (!kind.attribute.empty() && RateOf(d, kind.attribute, t.attribute) > 1) h += Weight(w, "属性優位", 0);
                    if (!kind.attribute.empty() && RateOf(d, t.attribute, actor.attribute) > 1) h += Weight(w, "属性劣位", 0);
                    if (t.preparing) h += Weight(w, "準備中", 0);
                    auto& m = battle.GetModifiers(t);
                    auto apply = [&](double x, const CBattleParamModifier& mod) {
                        // The cap limits the gain and not the result. With x 20, rate 1.5, addRate
                        // 0.5, add 3 and max 10, v is 43, a gain of 23, so 30 is returned. A max
                        // of 0 means no cap.
                        double v = x * mod.rate + x * mod.addRate + mod.add;
                        return (mod.max != 0 && v - x > mod.max) ? x + mod.max : v;
                    };
                    double sum = h;
                    sum += Weight(w, "現在兵力", 0) * t.powerNow / p + Weight(w, "最大兵力", 0) * t.powerMax / p;
                    sum += Weight(w, "攻", 0) * apply(t.attack, m[0]) + Weight(w, "防", 0) * apply(t.defense, m[1]);
                    sum += Weight(w, "速", 0) * apply(t.speed, m[2]) + Weight(w, "運", 0) * apply(t.critical, m[3]);
                    sum += Weight(w, "揮発憎悪", 0) * std::max(t.volatileHate, 0) / p;
                    sum += Weight(w, "累積憎悪", 0) * std::max(t.accumulatedHate, 0) / p;
                    // An earlier place in the order weighs more: of 4 entries, rank 1 gives 1 and
                    // rank 4 gives 0.25.
                    if (n != 0) sum += Weight(w, "行動順", 0) * (n - t.orderRank + 1) / n;
                    sum += common;
                    scores.push_back(Evaluation(battle, tech, actor, &t) * Weight(w, "倍率", 1.0) * sum);
                }
            }
            double best = -1e308, total = 0;
            for (double s : scores) {
                best = std::max(best, s);
                total += s;
            }
            const double score = useMax ? best : total;
            // Infinity fails the finite test and NaN already fails the comparison with 0. A cell
            // without scores is dropped too, as its total is 0 and its best is -1e308.
            if (score > 0 && std::isfinite(score)) out.push_back({techId, at.column, at.row, score});
        }
    }
    return out;
}

/*
 * Decides what a piece under automatic control does on its turn: use a tech on a cell, advance the
 * whole field, step to a neighbouring cell or wait. Think stores the chosen command and cell, and
 * ChooseTarget later hands the stored cell to the scene, so Think has to run first. The random
 * control draws among the usable techs that have a target, while the total control scores techs
 * and cells with weights read per category from an AI command. All draws come from the one
 * generator seeded at construction, so the number and order of draws affect every later choice.
 */
#include "game/battle/BattleControls.h"

#include "game/battle/BattleErrors.h"
#include "game/battle/CBattle.h"
#include "game/defs/CDefinitionDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The rate of an attack of one attribute on another, 1 (no advantage) where
// the table has no cell: an attribute that cannot attack or defend, or none.
double SafeAttributeRate(const CDefinitionDatabase& definitions, const std::string& attacker,
                         const std::string& defender) {
    auto a = definitions.attributes.find(attacker);
    auto d = definitions.attributes.find(defender);
    if (a == definitions.attributes.end() || d == definitions.attributes.end()) return 1.0;
    // A negative row or column marks an attribute that cannot attack or defend. It has to be
    // caught before the casts below, which would turn it into a huge index.
    if (a->second->attackRow < 0 || d->second->defenceColumn < 0) return 1.0;
    // The rates lie in one flat list, row by row, with one row per attacking attribute. With 5
    // defence columns, row 2 and column 3 give index 13.
    const size_t index = static_cast<size_t>(a->second->attackRow) * static_cast<size_t>(definitions.defenceAttributeCount) +
                         static_cast<size_t>(d->second->defenceColumn);
    return index < definitions.attributeRates.size() ? definitions.attributeRates[index] : 1.0;
}

// A zero denominator or a result that is not finite becomes 0, so a broken evaluation adds nothing
// to a score and does not spoil the whole sum.
double Ratio(double numerator, double denominator) {
    if (denominator == 0.0) return 0.0;
    const double r = numerator / denominator;
    return std::isfinite(r) ? r : 0.0;
}

struct CCategoryName {
    const char* name;
    int32_t code;
};
// ParsePieceAiSettings pairs these with its commands by position, so the order here must match the
// order of its parameters. The codes do not follow that order: 支援 is second but has code 3.
constexpr CCategoryName kCategories[] = {{"攻撃", 1}, {"支援", 3}, {"妨害", 4}, {"回復", 2}, {"変身", 5}, {"その他", 6}};
} // namespace

CPieceControl::CPieceControl(CBattle& battle, CBattleSceneLink* scene, uint32_t seed) : m_battle(battle), m_scene(scene) {
    m_random.Seed(seed);
}

// Takes one number from the generator even when there is nothing to choose, so each call advances
// it equally. A count of 0 also answers 0, so callers check for an empty list before they index
// with the result.
int32_t CPieceControl::Draw(int32_t count) { return count <= 1 ? (m_random.Next(), 0) : m_random.Next() % count; }

// The base control has no weights. EvaluateCandidates faults on the first usable tech unless a
// derived class supplies them.
const CPieceAiSettings* CPieceControl::FindSettings(int32_t) const { return nullptr; }

// Categories count from 1 and slots from 0, so category 3 is in slot 2. Null means the category is
// out of range or was not added.
const CPieceAiSettings* CPieceControlTotal::FindSettings(int32_t category) const {
    if (category < 1 || category > kAiCategoryCount) return nullptr;
    return m_settings[static_cast<size_t>(category - 1)].get();
}

CPieceAiSettings& CPieceControlTotal::AddCategory(int32_t category) {
    // The range test must come first, because it guards the array index in the last condition. A
    // category out of range ends in the same fault as one added twice.
    if (category < 1 || category > kAiCategoryCount || m_settings[static_cast<size_t>(category - 1)]) {
        BattleFault(kPieceControlSource, 358, "a second AI category " + std::to_string(category));
    }
    auto& slot = m_settings[static_cast<size_t>(category - 1)];
    slot = std::make_unique<CPieceAiSettings>();
    return *slot;
}

void ParsePieceAiSettings(CPieceControlTotal& control, const CCommand& aiCommand) {
    std::string mode = "Max";
    std::array<CCommand, std::size(kCategories)> commands;
    // Each commands index must match the same position in kCategories. Index 1 is 支援, which the
    // loop below stores under code 3.
    GetParams(aiCommand, {ParamString("選択方式", mode), ParamCommand("攻撃", commands[0]), ParamCommand("支援", commands[1]),
                          ParamCommand("妨害", commands[2]), ParamCommand("回復", commands[3]),
                          ParamCommand("変身", commands[4]), ParamCommand("その他", commands[5])});
    if (mode == "Max") control.SetSelectionMode(kSelectMax);
    else if (mode == "Rate") control.SetSelectionMode(kSelectRate);
    else if (mode == "Random") control.SetSelectionMode(kSelectRandom);
    else BattleSyntaxFault(kPieceControlSource, 345, "unknown 選択方式 " + mode);
    for (size_t i = 0; i < std::size(kCategories); ++i) {
        // Every listed category is added, even when its command was not given, so each has at
        // least its starting weights. AddCategory faults on a repeat, so a control can be parsed
        // only once.
        ParsePieceAiCategory(control.AddCategory(kCategories[i].code), commands[i]);
    }
}

void ParsePieceAiCategory(CPieceAiSettings& s, const CCommand& command) {
    std::string selection = "Max", evaluation = "Total";
    // Only the first element becomes 1; the language sets the rest to 0. The overall factor
    // therefore starts neutral, and every other weight starts without effect.
    float w[19] = {1.0f};
    GetParams(command, {ParamString("選択方式", selection), ParamString("評価方式", evaluation), ParamFloat("倍率", w[0]),
                        ParamFloat("対象", w[1]), ParamFloat("前列", w[2]), ParamFloat("中列", w[3]),
                        ParamFloat("後列", w[4]), ParamFloat("準備中", w[5]), ParamFloat("属性優位", w[6]),
                        ParamFloat("属性劣位", w[7]), ParamFloat("現在兵力", w[8]), ParamFloat("最大兵力", w[9]),
                        ParamFloat("攻", w[10]), ParamFloat("防", w[11]), ParamFloat("速", w[12]), ParamFloat("運", w[13]),
                        ParamFloat("揮発憎悪", w[14]), ParamFloat("累積憎悪", w[15]), ParamFloat("行動順", w[16]),
                        ParamFloat("レベル", w[17]), ParamFloat("ブレイブ", w[18])});
    if (evaluation == "Total") s.evaluateMax = false;
    else if (evaluation == "Max") s.evaluateMax = true;
    else BattleSyntaxFault(kPieceControlSource, 1015, "unknown 評価方式 " + evaluation);
    // The order must match the indexes of w above: w[8], read from 現在兵力, goes to powerNow. The
    // static_assert checks only the number of entries, so two swapped fields would go unnoticed.
    double* fields[] = {&s.rate,       &s.target,       &s.front,    &s.middle,  &s.back,   &s.preparing, &s.advantage,
                        &s.disadvantage, &s.powerNow,   &s.powerMax, &s.attack,  &s.defense, &s.speed,    &s.luck,
                        &s.volatileHate, &s.accumulatedHate, &s.order, &s.level, &s.brave};
    static_assert(std::size(fields) == std::size(w));
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = w[i];
}

namespace {
enum class ERating { kStandard, kEnemy, kNoState, kStateCount, kWear, kPreparing, kBraveShort, kEnemyBrave, kUnitShort };

// A tech's evaluation command read once: the scoring of its targets then
// reads no parameter by name.
struct CRating {
    // The kinds share these fields. The id, for one, holds a state's id for kNoState but a state
    // class for kStateCount, so a field has meaning only together with the kind.
    ERating kind = ERating::kStandard;
    double rate = 1.0;
    int32_t brave = 0, low = 0, high = 0, num = 0, level = 0;
    bool waste = true;
    std::string id;
};

// Turns the evaluation command's name into a kind and reads just the parameters that kind uses;
// the other fields keep their starting values.
CRating ReadRating(const CTechDefinition& tech) {
    const CCommand& rating = tech.rating;
    const std::string& name = rating.GetName();
    CRating r;
    float rate = 1.0f;
    if (name == "標準" || name == "敵") {
        r.kind = name == "標準" ? ERating::kStandard : ERating::kEnemy;
        GetParams(rating, {ParamFloat("rate", rate)});
    } else if (name == "状態なし") {
        r.kind = ERating::kNoState;
        GetParams(rating, {ParamString("id", r.id)});
    } else if (name == "状態累計") {
        r.kind = ERating::kStateCount;
        GetParams(rating, {ParamString("group", r.id), ParamInt("level", r.level)});
    } else if (name == "兵力損耗") {
        r.kind = ERating::kWear;
        // For this kind the rate is not a factor but the share of power left at which the score
        // reaches 1, so it starts at 0 and not at 1.
        rate = 0.0f;
        GetParams(rating, {ParamFloat("rate", rate)});
    } else if (name == "溜め中") {
        r.kind = ERating::kPreparing;
    } else if (name == "ブレイブ不足") {
        r.kind = ERating::kBraveShort;
        GetParams(rating, {ParamInt("brave", r.brave), ParamFloat("rate", rate), ParamBool("waste", r.waste)});
    } else if (name == "敵ブレイブ") {
        r.kind = ERating::kEnemyBrave;
        GetParams(rating, {ParamInt("min", r.low), ParamInt("max", r.high), ParamFloat("rate", rate)});
    } else if (name == "ユニット不足") {
        r.kind = ERating::kUnitShort;
        GetParams(rating, {ParamInt("num", r.num), ParamFloat("rate", rate)});
    } else {
        BattleFault(kPieceControlSource, 847, "tech " + tech.id + " has the unknown evaluation @" + name);
    }
    r.rate = rate;
    return r;
}

// The target is null for a tech aimed at empty cells. The kinds that look at a target then give 0,
// while those that look only at the sides still count.
double Evaluate(const CBattle& battle, const CRating& r, const CBattlePiece& actor, const CBattlePiece* target) {
    switch (r.kind) {
    case ERating::kStandard: return r.rate;
    case ERating::kEnemy: return target && target->side != actor.side ? r.rate : 0.0;
    case ERating::kNoState:
        if (!target) return 0.0;
        // One matching state is enough for 0, so a target that already has the state is not worth
        // the tech.
        for (const auto& [key, entry] : target->states[0]) {
            if (entry->stateId == r.id) return 0.0;
        }
        return 1.0;
    case ERating::kStateCount: {
        if (!target) return 0.0;
        int32_t count = 0;
        for (const auto& [key, entry] : target->states[0]) {
            const CBattleStateDefinition& state = battle.Definitions().GetBattleState(entry->stateId);
            // Counts states of the class up to the given level: with level 2, states of levels 1,
            // 2 and 3 count as 2.
            if (state.className == r.id && state.level <= r.level) ++count;
        }
        return count;
    }
    case ERating::kWear:
        if (!target || target->powerMax == 0) return 0.0;
        // The lost share of power over the share that may be lost. With 30 of 100 left and a rate
        // of 0.5 this is 0.7 / 0.5 = 1.4, so it can pass 1. A rate of 1 makes the denominator 0,
        // and Ratio answers 0.
        return Ratio(1.0 - static_cast<double>(target->powerNow) / target->powerMax, 1.0 - r.rate);
    case ERating::kPreparing: return target && target->preparing ? 1.0 : 0.0;
    case ERating::kBraveShort: {
        const int32_t b = battle.GetSide(actor.side).brave;
        if (b == 10 || r.brave == 0) return 0.0;
        // The missing share of the wanted brave: 8 wanted and 2 there gives 0.75 before the rate.
        // With waste set, the share does not fall below 0.01, so with a positive rate the tech
        // stays a weak choice when nothing is missing.
        return std::max(static_cast<double>(r.brave - b) / r.brave, r.waste ? 0.01 : 0.0) * r.rate;
    }
    case ERating::kEnemyBrave: {
        if (r.high == r.low) return 0.0;
        // Places the other side's brave between low and high: with 2 and 10, a brave of 6 gives
        // 0.5. The clamp holds values outside the range at 0 or 1.
        const double share =
            static_cast<double>(battle.GetSide(!actor.side).brave - r.low) / (static_cast<double>(r.high) - r.low);
        return std::clamp(share, 0.0, 1.0) * r.rate;
    }
    case ERating::kUnitShort:
        if (r.num == 0) return 0.0;
        // The missing share of pieces on the actor's side: 6 wanted and 4 on the field gives 2 / 6
        // before the rate. With more than the wanted number the value turns negative.
        return Ratio((static_cast<double>(r.num) - battle.CountFieldPieces(actor.side, false)) * r.rate, r.num);
    }
    return 0.0;
}
} // namespace

// Reads the command anew on each call. EvaluateCandidates reads it once per tech instead and calls
// Evaluate directly.
double EvaluateTech(const CBattle& battle, const CTechDefinition& tech, const CBattlePiece& actor,
                    const CBattlePiece* target) {
    return Evaluate(battle, ReadRating(tech), actor, target);
}

namespace {
// Keeps the best score and the sum side by side; evaluateMax decides later which becomes the
// candidate's score. The best must start at the lowest double, or a candidate with only negative
// scores would keep a wrong best.
void AddScore(CPieceCandidate& candidate, double score) {
    candidate.count += 1;
    candidate.best = std::max(candidate.best, score);
    candidate.sum += score;
}

double ColumnWeight(const CPieceAiSettings& w, int32_t column) {
    // Mirrors the right half onto the left, so columns 3, 4 and 5 become 2, 1 and 0. One set of
    // weights then serves both sides: the outer column is the back, the inner one the front.
    const int32_t c = column >= 3 ? 5 - column : column;
    return c == 0 ? w.back : c == 1 ? w.middle : w.front;
}
} // namespace

// Scores the actor's techs as if it stood at the given cell, without moving it; SearchMove uses
// this to judge cells it might step to. When it answers false, `out` is left untouched.
bool CPieceControl::EvaluateCandidates(CPieceCandidate& out, CBattlePiece& actor, int32_t column, int32_t row) {
    const CDefinitionDatabase& definitions = m_battle.Definitions();
    m_candidates.clear();
    std::vector<CFieldPoint> selection, cells;
    std::vector<std::string> pieces;
    const int32_t orderCount = static_cast<int32_t>(m_battle.GetOrder().size());
    // Power and hate are divided by the actor's own maximum power, so they weigh in relation to
    // its strength. The floor of 1 prevents a division by zero.
    const double p = std::max(actor.powerMax, 1);
    for (const std::string& techId : std::vector<std::string>(actor.techs)) {
        if (!m_battle.CanUseTech(techId, actor.id)) continue;
        const CTechDefinition& tech = definitions.GetTech(techId);
        const CTechKindDefinition& kind = definitions.GetTechKind(tech.techKind);
        const CPieceAiSettings* settings = FindSettings(kind.effectKind);
        if (!settings) BattleFault(kPieceControlSource, 382, "no AI settings for the category of tech " + techId);
        const CPieceAiSettings& w = *settings;
        m_battle.ComputeSelectRange(tech, column, row, actor.side, selection);
        // Read even when no cell is selectable, so that a bad evaluation is
        // met the first time the tech is considered.
        const CRating rating = ReadRating(tech);
        for (const CFieldPoint& at : selection) {
            m_battle.ComputeEffectRange(tech, at.column, at.row, actor.side, &pieces, cells);
            // With no cell affected, the tech would do nothing from here, so this point is no
            // candidate.
            if (cells.empty()) continue;
            CPieceCandidate candidate;
            candidate.tech = techId;
            candidate.column = at.column;
            candidate.row = at.row;
            candidate.best = std::numeric_limits<double>::lowest();
            // Such a tech is aimed at cells without a piece, so each affected cell is scored by
            // its column alone and the terms for attributes, power and hate drop out.
            if (tech.target == kTargetUnExist) {
                const double evaluation = Evaluate(m_battle, rating, actor, nullptr);
                for (const CFieldPoint& cell : cells) {
                    const double t = w.target + ColumnWeight(w, cell.column) + w.level * tech.level + w.brave * tech.brave;
                    AddScore(candidate, evaluation * w.rate * t);
                }
            } else {
                for (const std::string& id : pieces) {
                    CBattlePiece& target = m_battle.GetPiece(id);
                    double h = w.target + ColumnWeight(w, target.column);
                    if (!kind.attribute.empty()) {
                        // Two separate tests, and both weights can apply to one target: the tech's
                        // attribute against the target's, then the target's against the actor's.
                        // Only a rate above 1 counts, so the neutral 1 from SafeAttributeRate adds
                        // nothing.
                        if (SafeAttributeRate(definitions, kind.attribute, target.attribute) > 1.0) h += w.advantage;
                        if (SafeAttributeRate(definitions, target.attribute, actor.attribute) > 1.0) h += w.disadvantage;
                    }
                    if (target.preparing) h += w.preparing;
                    auto& m = m_battle.GetModifiers(target);
                    // The four parameters are weighed with the target's current modifiers applied,
                    // not as base values.
                    const double a = CBattleParamModifier::Apply(target.attack, m[kModAtk]);
                    const double d = CBattleParamModifier::Apply(target.defense, m[kModDef]);
                    const double s = CBattleParamModifier::Apply(target.speed, m[kModSpd]);
                    const double k = CBattleParamModifier::Apply(target.critical, m[kModLuck]);
                    const double vh = std::max(target.volatileHate, 0);
                    const double ah = std::max(target.accumulatedHate, 0);
                    // Pieces earlier in the order weigh more. With 8 pieces, rank 1 gives the full
                    // weight and rank 8 an eighth of it.
                    const double order =
                        orderCount == 0 ? 0.0 : w.order * (static_cast<double>(orderCount) - target.orderRank + 1) / orderCount;
                    const double t = h + w.powerNow * target.powerNow / p + w.powerMax * target.powerMax / p +
                                     w.attack * a + w.defense * d + w.speed * s + w.luck * k + w.volatileHate * vh / p +
                                     w.accumulatedHate * ah / p + order + w.level * tech.level + w.brave * tech.brave;
                    // The evaluation multiplies the whole weighted sum, so a target evaluated at 0
                    // adds nothing, however high its weights.
                    AddScore(candidate, Evaluate(m_battle, rating, actor, &target) * w.rate * t);
                }
            }
            candidate.score = w.evaluateMax ? candidate.best : candidate.sum;
            // NaN and infinities (weights of extreme values) choose nothing.
            if (candidate.score > 0.0 && std::isfinite(candidate.score)) m_candidates.push_back(std::move(candidate));
        }
    }
    if (m_candidates.empty()) return false;
    switch (GetSelectionMode()) {
    case kSelectRandom: out = m_candidates[static_cast<size_t>(Draw(static_cast<int32_t>(m_candidates.size())))]; return true;
    case kSelectMax: {
        double top = std::numeric_limits<double>::lowest();
        for (const CPieceCandidate& c : m_candidates) top = std::max(top, c.score);
        std::vector<size_t> best;
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            // Exact comparison is sound here because top is a copy of one of these scores. Equal
            // best candidates are then drawn among.
            if (m_candidates[i].score == top) best.push_back(i);
        }
        out = m_candidates[best[static_cast<size_t>(Draw(static_cast<int32_t>(best.size())))]];
        return true;
    }
    case kSelectRate: {
        double total = 0.0;
        for (const CPieceCandidate& c : m_candidates) total += c.score;
        const double scaled = total * 10000.0;
        // The limit lies just under the largest int64, so the cast below cannot overflow. The
        // negated form also turns away NaN, which fails every comparison.
        if (!(scaled < 9.2e18)) return false;
        const int64_t n = static_cast<int64_t>(scaled);
        // A total below 0.0001 scales to 0, and the remainder below would divide by zero.
        if (n == 0) return false;
        // Draws a point on the total in steps of 0.0001. With scores 1 and 3, n is 40000; a draw
        // of 12345 is the point 1.2345, which the first score does not pass and the running sum 4
        // does, so the second is chosen.
        const int64_t d = int64_t{m_random.Next()} % n;
        double running = 0.0;
        for (const CPieceCandidate& c : m_candidates) {
            running += c.score;
            if (running > static_cast<double>(d) * 0.0001) {
                out = c;
                return true;
            }
        }
        // Reached only if rounding keeps the running sum from passing the drawn point.
        out = m_candidates.back();
        return true;
    }
    default: BattleFault(kPieceControlSource, 444, "unknown selection mode " + std::to_string(GetSelectionMode()));
    }
}

void CPieceControlRandom::Think() {
    CBattlePiece* actor = m_battle.GetActingPiece();
    if (!actor) BattleFault(kPieceControlSource, 167, "a control thinks with no acting piece");
    const CDefinitionDatabase& definitions = m_battle.Definitions();
    std::vector<CFieldPoint> selection, cells;
    // Collects the selectable cells from which the tech would affect at least one cell. It is used
    // both to filter the techs and to pick the target of the chosen one.
    auto targetsOf = [&](const CTechDefinition& tech, std::vector<CFieldPoint>& targets) {
        targets.clear();
        m_battle.ComputeSelectRange(tech, actor->column, actor->row, actor->side, selection);
        for (const CFieldPoint& at : selection) {
            m_battle.ComputeEffectRange(tech, at.column, at.row, actor->side, nullptr, cells);
            if (!cells.empty()) targets.push_back(at);
        }
    };
    std::vector<std::string> usable;
    std::vector<CFieldPoint> targets;
    for (const std::string& techId : std::vector<std::string>(actor->techs)) {
        if (!m_battle.CanUseTech(techId, actor->id)) continue;
        targetsOf(definitions.GetTech(techId), targets);
        if (!targets.empty()) usable.push_back(techId);
    }
    if (!usable.empty()) {
        m_command = usable[static_cast<size_t>(Draw(static_cast<int32_t>(usable.size())))];
        // Computed again because the loop above left the targets of the last tech it tested, not
        // those of the drawn one.
        targetsOf(definitions.GetTech(m_command), targets);
        if (targets.empty()) BattleFault(kPieceControlSource, 167, "tech " + m_command + " has no target");
        const CFieldPoint& at = targets[static_cast<size_t>(Draw(static_cast<int32_t>(targets.size())))];
        m_column = at.column;
        m_row = at.row;
    } else {
        // The stored column and row are not changed here, so they still hold an earlier choice.
        m_command = m_battle.CanShiftField(m_battle.GetActingSide()) ? "全軍前進" : "待機";
    }
    if (m_scene) m_scene->ChooseCommand(m_command);
}

void CPieceControlRandom::ChooseTarget() {
    if (m_scene) m_scene->ChooseTarget(m_column, m_row);
}

void CPieceControlTotal::Think() {
    CBattlePiece* actor = m_battle.GetActingPiece();
    if (!actor) BattleFault(kPieceControlSource, 167, "a control thinks with no acting piece");
    CPieceCandidate candidate;
    double score = 0.0;
    int32_t stepColumn = 0, stepRow = 0;
    // The order sets the priority: a tech from the present cell, then an advance of the whole
    // field, then a step that brings a tech into reach, then waiting. The search for a step is the
    // costliest and runs only when the first two fail.
    if (EvaluateCandidates(candidate, *actor, actor->column, actor->row)) {
        m_command = candidate.tech;
        m_column = candidate.column;
        m_row = candidate.row;
    } else if (m_battle.CanShiftField(m_battle.GetActingSide())) {
        m_command = "全軍前進";
    } else if (SearchMove(score, stepColumn, stepRow, *actor, actor->column, actor->row, 2, 0) && score > 0.0) {
        m_command = "移動";
        // Only the first step becomes the target, even when the score was found two steps away.
        m_column = actor->column + stepColumn;
        m_row = actor->row + stepRow;
    } else {
        m_command = "待機";
    }
    if (m_scene) m_scene->ChooseCommand(m_command);
}

void CPieceControlTotal::ChooseTarget() {
    if (m_scene) m_scene->ChooseTarget(m_column, m_row);
}

// Tries paths of at most `steps` cells, one call per cell, and answers the best score with the
// first step towards it. When it answers false, the score is not written.
bool CPieceControlTotal::SearchMove(double& score, int32_t& stepColumn, int32_t& stepRow, CBattlePiece& actor,
                                    int32_t column, int32_t row, int32_t steps, int32_t depth) {
    // Depth 0 is the actor's own cell. Think has already scored it, and the actor standing there
    // would make it count as occupied.
    if (depth >= 1) {
        if (m_battle.GetPieceAt(column, row)) return false;
        CPieceCandidate candidate;
        if (EvaluateCandidates(candidate, actor, column, row)) {
            // Dividing by the distance favours near cells: a score of 14 two steps away counts 7
            // and loses to 10 one step away. A cell that offers a tech ends its path here, and
            // nothing beyond it is searched.
            score = candidate.score / depth;
            return true;
        }
    }
    if (steps <= 0) return false;
    double best = std::numeric_limits<double>::lowest();
    bool found = false;
    stepColumn = stepRow = 0;
    // The range test comes first, since the slot is looked up only for a cell inside the field.
    auto open = [&](int32_t c, int32_t r) {
        return c >= 0 && c < kFieldColumns && r >= 0 && r < kFieldRows && m_battle.CellSlot(c, r).wall.empty();
    };
    struct CStep {
        int32_t dc, dr;
        bool allowed;
        bool always;
    };
    // Steps to a lower column are allowed only from above 3, so a search begun in columns 3 to 5
    // stays in them.
    const CStep tries[] = {{-1, 0, column > 3, true}, {0, -1, row > 0, false}, {0, 1, row < 2, false}, {1, 0, column < 5, false}};
    for (const CStep& step : tries) {
        if (!step.allowed || !open(column + step.dc, row + step.dr)) continue;
        double s = 0.0;
        int32_t ignoredColumn = 0, ignoredRow = 0;
        // The deeper steps are thrown away, since the caller needs only the direction of the first
        // one.
        if (!SearchMove(s, ignoredColumn, ignoredRow, actor, column + step.dc, row + step.dr, steps - 1, depth + 1)) continue;
        // The step to a lower column is tried first and accepted at any score. Each later one must
        // be strictly better, so a tie keeps the earlier step.
        if (step.always || s > best) {
            best = s;
            stepColumn = step.dc;
            stepRow = step.dr;
            found = true;
        }
    }
    if (!found) return false;
    score = best;
    return true;
}

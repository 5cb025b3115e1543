/*
 * Moves a unit's starting state between its shared form in a definition and the form used in play,
 * and gives access to a unit's clear actions, which exist only where they were asked for. It also
 * orders commands by content: IsPlain tells whether a command can be ordered at all, and the
 * comparison then works down through names, types and values. Commands nested in a command are
 * handled by recursion, so the plainness test must have passed before two commands are compared.
 */
#include "game/defs/UnitDefinitions.h"

#include "game/defs/UnitValues.h"

#include <cstring>

// Keeps in step with ToState: a unit whose clear actions are applied goes through both, and a
// field named in only one of them would be lost on the way.
CUnitStartState::CUnitStartState(const CUnitState& state)
    : powerNow(state.powerNow), powerMax(state.powerMax), recover(state.recover), slotNum(state.slotNum),
      attack(state.attack), defense(state.defense), speed(state.speed), critical(state.critical),
      favorite(state.favorite), active(state.active), used(state.used), charaMakeDone(state.charaMakeDone), purge(state.purge), country(state.country), attribute(state.attribute),
      techs(state.techs), abilities(state.abilities), skills(state.skills),
      equips(std::vector<std::string>(state.equips.begin(), state.equips.end())) {}

// Fields of CUnitState that are not set here keep the values of a new state.
CUnitState CUnitStartState::ToState() const {
    CUnitState state;
    state.powerNow = powerNow;
    state.powerMax = powerMax;
    state.recover = recover;
    state.slotNum = slotNum;
    state.attack = attack;
    state.defense = defense;
    state.speed = speed;
    state.critical = critical;
    state.favorite = favorite;
    state.active = active;
    state.used = used;
    state.charaMakeDone = charaMakeDone;
    state.purge = purge;
    state.country = country.Get();
    state.attribute = attribute.Get();
    state.techs = techs.Get();
    state.abilities = abilities.Get();
    state.skills = skills.Get();
    // Both iterators must come from one vector, which holds because Get returns a reference to the
    // shared value and not a copy.
    state.equips.assign(equips.Get().begin(), equips.Get().end());
    return state;
}

// Static, because the caller receives a reference that has to outlive the call.
const std::string& CUnitDefinition::LinkedUnit() const {
    static const std::string none;
    return none;
}

// A unit without a table reads as one shared empty table, so callers need no null check and
// reading allocates nothing.
const CClearActionTable& CUnitDefinition::ClearActions() const {
    static const CClearActionTable none;
    return m_clearActions ? *m_clearActions : none;
}

// Creates the table on first use, even if nothing is added to it then; code that only reads should
// use ClearActions.
CClearActionTable& CUnitDefinition::EditClearActions() {
    if (!m_clearActions) m_clearActions = std::make_unique<CClearActionTable>();
    return *m_clearActions;
}

namespace {
// Commands are plain only if their own parameters are, all the way down. A type not listed here
// makes the whole command unfit for ComparePlain.
bool IsPlainValue(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool:
    case kTypeInt:
    case kTypeFloat:
    case kTypePercent:
    case kTypeColor:
    case kTypeString: return true;
    case kTypeCommand: return CPlainCommandLess::IsPlain(*value.ReadCommand());
    default: return false;
    }
}

// -1, 0 or 1 as a orders before, with or after b; both plain, same code.
int ComparePlain(const CVariant& a, const CVariant& b) {
    switch (a.GetCode()) {
    case kTypeBool: return int{a.GetBool()} - int{b.GetBool()};
    case kTypeInt: return a.GetInt() < b.GetInt() ? -1 : a.GetInt() > b.GetInt() ? 1 : 0;
    case kTypeFloat:
    case kTypePercent: {
        // By the bits, so 0 and -0 (and every NaN) stay apart.
        const double x = a.GetFloat();
        const double y = b.GetFloat();
        // The order is that of the bytes and need not be numeric: on a little-endian machine 1.0
        // comes after 2.0. That is enough to tell equal values from different ones.
        return std::memcmp(&x, &y, sizeof x);
    }
    case kTypeColor: return a.GetColor() < b.GetColor() ? -1 : a.GetColor() > b.GetColor() ? 1 : 0;
    case kTypeString: return a.GetString().compare(b.GetString());
    // Among plain values only a command is left here. The order is asked both ways, and two
    // commands that are before each other in neither way are equal.
    default: {
        const CPlainCommandLess less;
        if (less(*a.ReadCommand(), *b.ReadCommand())) return -1;
        return less(*b.ReadCommand(), *a.ReadCommand()) ? 1 : 0;
    }
    }
}
} // namespace

// A command without parameters is plain.
bool CPlainCommandLess::IsPlain(const CCommand& command) {
    for (int32_t i = 0; i < command.GetParamCount(); ++i) {
        if (!IsPlainValue(*command.GetParamAt(i)->GetValue())) return false;
    }
    return true;
}

// The first difference decides: name, number of parameters, then for each position the parameter's
// name, type and value. The same parameters in another order therefore make a different command,
// and one parameter sorts before two whatever they are called.
bool CPlainCommandLess::operator()(const CCommand& a, const CCommand& b) const {
    if (const int order = a.GetName().compare(b.GetName())) return order < 0;
    if (a.GetParamCount() != b.GetParamCount()) return a.GetParamCount() < b.GetParamCount();
    for (int32_t i = 0; i < a.GetParamCount(); ++i) {
        const CCommandParam& x = *a.GetParamAt(i);
        const CCommandParam& y = *b.GetParamAt(i);
        if (const int order = x.GetName().compare(y.GetName())) return order < 0;
        const CVariant& u = *x.GetValue();
        const CVariant& v = *y.GetValue();
        // Types are settled before values, because ComparePlain reads both sides by the type of
        // the first. An integer 1 and a float 1 stay different.
        if (u.GetCode() != v.GetCode()) return u.GetCode() < v.GetCode();
        if (const int order = ComparePlain(u, v)) return order < 0;
    }
    // Equal commands are not before each other, as a strict ordering requires.
    return false;
}

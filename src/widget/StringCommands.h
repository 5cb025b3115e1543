#pragma once
// The one table form of the string commands a control answers itself.
#include "script/value/CCommand.h"

#include <cstddef>
#include <string>

// A string command of control class T: its name and what it does.
template <class T>
struct CStringCommand {
    const char* name;
    void (*run)(T& control, const CCommand& command);
};

// Runs the entry of `table` that the command names. The lock commands, and
// every command while the control is locked, are left to the caller, as are
// names the table does not hold: false means the caller's base class takes
// the command.
template <class T, size_t N>
bool RunStringCommand(T& control, const CCommand& command, const CStringCommand<T> (&table)[N]) {
    const std::string& name = command.GetName();
    if (name == "#Lock" || name == "#Unlock" || control.IsLocked()) return false;
    for (const CStringCommand<T>& entry : table) {
        if (name == entry.name) {
            entry.run(control, command);
            return true;
        }
    }
    return false;
}

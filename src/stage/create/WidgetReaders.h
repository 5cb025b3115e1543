#pragma once
// The Create readers of the control kinds built on the control base, and
// the keys every focusable control's Create reader shares.
#include "stage/create/CreateCommon.h"

#include <string>

class CFocusableControl;
class CPath;

// The file being compiled: controls look their class up in its program.
CPath CompiledScript(const CCompileState& state);

// Source number of the control readers' faults.
constexpr int kWidgetReaders = 20703;

// `tab` (an int order, or "Invalid" for no tab stop), `group`, `key_left`,
// `key_right`, `key_up` and `key_down`, with their defaults (a tab stop of
// order 0, no group, no key targets).
struct CFocusKeys {
    CVariant tab = MakeIntVariant(0);
    std::string group;
    std::string keyLeft, keyRight, keyUp, keyDown;
};

// The focus keys as entries of a reader's key list (after the common ones).
#define QM_FOCUS_KEYS(f)                                                                                          \
    {9, "tab", &(f).tab}, {7, "group", &(f).group}, {7, "key_left", &(f).keyLeft},                                \
        {7, "key_right", &(f).keyRight}, {7, "key_up", &(f).keyUp}, {7, "key_down", &(f).keyDown}

// Checks `tab` (any other string or type is a "Sintax Error") and answers
// the tab stop and order.
void ReadFocusTab(const CVariant& tab, bool& tabStop, int32_t& order);
// Gives a built control its group list, key targets and key-target base
// (the stage's root for scripts older than version 500).
void ApplyFocusKeys(const CCompileState& state, const CFocusKeys& keys, CFocusableControl& control);

// Registers CreateObject and CreateSubStage and makes the controls of the
// DynamicText's OBJECT tags. Called once before scripts compile (the stage
// subsystem does).
void InstallWidgetCommands();

#pragma once
#include <string>

// quenmarch-script --check: what the compiler accepts but an author did not
// mean, read from the script file's bytes as they lie in the data folder.
// Each finding is one line on standard error naming the file and line.

// Text that is not CP932: a UTF-8 file (the game would show its Japanese
// as other characters) or bytes no CP932 text holds. False when found.
bool CheckScriptEncoding(const std::string& text, const std::string& script);

// Warnings (the run still succeeds): constant decor targets ("to") that no
// Create makes, with the nearest names that are created. The Creates counted
// are the file's own and those of the files it names by #include, far_call
// and a "script" key (looked up in the data folder `folder` and beside the
// file), and theirs in turn. When any of them creates decors from computed
// names nothing is checked. Returns the number of warnings.
int CheckDecorTargets(const std::string& text, const std::string& script, const std::string& folder);

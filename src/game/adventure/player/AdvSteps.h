#pragma once
// The engine steps that story pages and executors' work pages are made of,
// built from constant values.
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <memory>
#include <string>

class CCodeNode;

// Calls the command's function of the script at `script` with the
// command's parameters as named arguments, and goes on when it returns.
std::unique_ptr<CCodeNode> MakeAdvFarCall(const CPath& script, const CCommand& call);
// Starts the script thread `name` (replacing one of that name) that calls
// the command's function of `script`; the page goes on at once.
std::unique_ptr<CCodeNode> MakeAdvThread(const std::string& name, const CPath& script, const CCommand& call);

#pragma once
// The nodes the page structure is made of: segment markers, labels and the
// calls of other scripts' functions.
#include "core/CPath.h"
#include "script/value/CCommand.h"

#include <cstdint>
#include <memory>
#include <string>

class CCodeNode;

std::unique_ptr<CCodeNode> MakePageStart(const CPath& script, int32_t version, const std::string& page, int32_t segment);
std::unique_ptr<CCodeNode> MakePageEnd(const CPath& script, int32_t version, const std::string& page, int32_t segment);
std::unique_ptr<CCodeNode> MakeLabel(int32_t number);
// A call of the command's function in the script file (a path already
// resolved), its parameters as named arguments.
std::unique_ptr<CCodeNode> MakeFarCall(const CPath& script, const CCommand& call);

#pragma once
#include <cstdint>
#include <string>

class CCodeBlock;
class CParamList;
class CCompileState;

// A command compiler: reads the arguments by name, checks them and, unless
// the compilation only checks, appends the command's node to the block.
using CommandCompiler = void (*)(CCompileState& state, const CParamList& arguments, CCodeBlock& block);

// Enters a command into command context 1, 2 or 3 (a null compiler makes
// the name reserved there). The layers that own the command objects add
// their commands here before the first script is compiled.
void RegisterCommand(int32_t commandContext, const std::string& name, CommandCompiler compiler);

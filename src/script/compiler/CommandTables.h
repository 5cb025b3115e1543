#pragma once
#include <cstdint>
#include <string>

class CCodeBlock;
class CCompileContext;
class CParamList;
class CCompileState;

// A command compiler: reads the arguments by name, checks them and, unless
// the compilation only checks, appends the command's node to the block.
using CommandCompiler = void (*)(CCompileState& state, const CParamList& arguments, CCodeBlock& block);

// Enters a command into command context 1, 2 or 3 (a null compiler makes
// the name reserved there). The layers that own the command objects add
// their commands here before the first script is compiled.
void RegisterCommand(int32_t commandContext, const std::string& name, CommandCompiler compiler);

// Commands a kind of script has beyond the engine's (the game's scene
// scripts): looked up before the engine's table of the same command context
// (1 to 3).
class CCommandExtension {
public:
    virtual ~CCommandExtension() = default;
    // Whether the name is one of its commands there (with or without a
    // compiler: a name without one is refused where it is written).
    virtual bool IsCommandName(int32_t commandContext, const std::string& name) const = 0;
    // Compiles the command: 0 compiled, 1 not one of its names.
    virtual int32_t Dispatch(CCompileState& state, int32_t commandContext, const CParamList& arguments,
                             CCodeBlock& block) const = 0;
};

// Which extension a compilation sees (null: the engine's commands alone).
// The layer that owns the extra commands installs it at start-up.
using CommandExtensionResolver = const CCommandExtension* (*)(const CCompileContext& context);
void SetCommandExtensionResolver(CommandExtensionResolver resolver);

#pragma once
// What every command compiler shares: the value kinds its keys are read
// with, the keys that recur with one meaning, the checks that report with
// the compiler's own source numbers, the check-only pass and the two ways a
// node is appended.
//
// A compiler runs: defaults, ParseNamedArguments, its checks (time first,
// then words and any-value keys), then stops when IsCheckOnly, else builds
// its node and appends it. The checks run in both passes of a statement
// whose arguments are not all constant: at compile time on the constants
// and on the defaults of the others, and again, on the evaluated values,
// when the deferred step (CDeferredCommandStep) compiles the statement as it
// runs; a negative time from a variable is then the Internal Error.
#include "script/compiler/CommandTables.h"
#include "script/compiler/CompilerInternal.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>

class CCodeNode;

// Value kinds of ParseNamedArguments' destinations.
namespace ValueKind {
enum : int32_t {
    kBool = 2,            // bool
    kInt = 3,             // int32_t
    kFloat = 4,           // float
    kPercent = 5,         // float holding the number as written (50% is 50)
    kColor = 6,           // uint32_t ARGB
    kString = 7,          // std::string
    kCommandValue = 8,    // CCommand
    kAny = 9,             // CVariant; the compiler inspects the type
    kDecorName = 12,      // std::string: one path, no wildcards or lists
    kSoundName = 13,      // std::string
    kDecorPathList = 14,  // CVariant: comma-separated paths or decor values
    kSoundTargetList = 15, // std::string
    kFilePath = 16,       // CPath, resolved against the path folder
    kEasing = 17,         // EasingFunction
    kBlendMode = 18,      // int32_t
    kSampling = 19,       // uint8_t: 0 "Nearest", 1 "BieLinear"
};
} // namespace ValueKind

// Source numbers of the command compilers' own checks.
namespace CommandSource {
constexpr int kActions = 20568;   // decor actions and settings
constexpr int kMore = 20572;      // Draw, picture source, 3-D
constexpr int kThreads = 20574;
constexpr int kReaders = 20575;   // point lists, key control
} // namespace CommandSource

// Shared keys and their defaults.
inline constexpr char kKeyTo[] = "to";
inline constexpr char kKeyTime[] = "time";
inline constexpr char kKeyStep[] = "step";
inline constexpr char kKeyRelative[] = "relative";
inline constexpr char kWordIntact[] = "Intact";
// "to" of every command: the empty string (the host's root decor).
CVariant DefaultTarget();
// Coordinate keys of kind any value: the string "Intact".
CVariant IntactValue();

// A negative "time": the "Internal Error" box at (sourceFile, line).
void CheckCommandTime(int32_t time, int sourceFile, int line);
// A word or type the command does not accept: the "Sintax Error" box.
[[noreturn]] void CommandSyntaxError(int sourceFile, int line);

// "relative" of kind any value: a bool sets both axes; the string `xWord`
// or `yWord` sets that axis alone; another string is a Sintax Error at
// `stringLine`, another type at `typeLine`.
void ReadRelativeAxes(const CVariant& relative, const char* xWord, const char* yWord, int sourceFile,
                      int stringLine, int typeLine, bool& relativeX, bool& relativeY);

// Percent arguments reach the nodes as fractions: 50% is 0.5.
inline double PercentToFraction(float percent) { return static_cast<double>(percent) * 0.01; }
// Per-frame factors: speeds given per second become per 1/60 s.
inline constexpr double kOneSixtieth = 1.0 / 60.0;

// True while the compiler only checks (arguments not all constant): build
// and append nothing.
inline bool IsCheckOnly(const CCompileState& state) { return state.checkOnly; }

// An instruction whose operand is the "to" value: the host applies the node
// to the decors it addresses (the root decor for an empty string).
void AppendTargeted(CCodeBlock& block, const CVariant& target, std::unique_ptr<CCodeNode> node);
// An instruction without operand: the node carries its own target.
void AppendUntargeted(CCodeBlock& block, std::unique_ptr<CCodeNode> node);

// Registers a compiler in command contexts 1 and 2 and reserves the name in
// context 3 (constructors and `ready` bodies).
void RegisterCommandOutsideReady(const char* name, CommandCompiler compiler);
// The same, with a compiler in all three contexts.
void RegisterCommandEverywhere(const char* name, CommandCompiler compiler);

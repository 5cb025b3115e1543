#pragma once
#include "script/compiler/CompilerInternal.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <memory>
#include <string>

class CCodeBlock;
class CDecor;

// Source number of the Create readers' faults.
constexpr int kCreateReaders = 20571;

// The fifteen keys every two-dimensional Create command reads first, with
// their defaults.
struct CCreateCommon {
    std::string name;
    CVariant ox = MakeIntVariant(0);
    CVariant oy = MakeIntVariant(0);
    CVariant x = MakeIntVariant(0);
    CVariant y = MakeIntVariant(0);
    int32_t z = 0;
    CVariant sx = MakePercentVariant(100);
    CVariant sy = MakePercentVariant(100);
    CVariant alpha = MakePercentVariant(100);
    CVariant angle = MakeIntVariant(0);
    float tempo = 100;
    CVariant propagation = MakeBoolVariant(true);
    CVariant follow = MakeBoolVariant(true);
    std::string hit = "Detail";
    bool silent = false;
};

// The common keys as the first entries of a reader's key list.
#define QM_CREATE_COMMON_KEYS(c)                                                                                     \
    {12, "name", &(c).name}, {9, "ox", &(c).ox}, {9, "oy", &(c).oy}, {9, "x", &(c).x}, {9, "y", &(c).y},           \
        {3, "z", &(c).z}, {9, "sx", &(c).sx}, {9, "sy", &(c).sy}, {9, "alpha", &(c).alpha},                        \
        {9, "angle", &(c).angle}, {5, "tempo", &(c).tempo}, {9, "propagation", &(c).propagation},                  \
        {9, "follow", &(c).follow}, {7, "hit", &(c).hit}, {2, "silent", &(c).silent}

// The step every Create reader ends with: checks the common keys, appends
// the create command with the prototype, then (labelled with the name) the
// SetOrigin, Move, Zoom, Rotate, Opaque and Tempo commands whose values
// differ from the defaults. `extra` instructions, when given, come between.
void CompileCreateCommon(CCompileState& state, CCodeBlock& block, std::unique_ptr<CDecor> prototype,
                         const CCreateCommon& common, CCodeBlock* extra = nullptr);

// "Sintax Error" of a Create reader at `line`.
[[noreturn]] void CreateSyntaxError(int line);

// Registers every Create command of the decor kinds built here (and lists
// those whose kinds have no reader yet). Called once before scripts compile.
void InstallCreateCommands();

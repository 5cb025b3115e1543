#pragma once
#include "script/value/CBuiltinFunction.h"

#include <memory>

// The core built-in that compiles and evaluates a text at run time; it lives
// with the expression environment it compiles in.
std::unique_ptr<CBuiltinFunction> MakeOperateBuiltin();

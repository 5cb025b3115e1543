#pragma once
// The compiled expression handle, its nodes and the environment they are
// typed and evaluated in.
#include "script/runtime/CExprNode.h"
#include "script/runtime/CScriptEnvironment.h"

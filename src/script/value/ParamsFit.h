#pragma once
#include "script/value/CCommand.h"

#include <initializer_list>

// Whether GetParams would read the command into these entries without a
// fault: every parameter an entry names holds that entry's type. Reads
// nothing; callers that resolve a command ahead of use ask it first.
bool ParamsFit(const CCommand& command, std::initializer_list<CParamEntry> entries);

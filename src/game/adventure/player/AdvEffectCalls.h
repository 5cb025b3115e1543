#pragma once
// How executors call an effect: a user effect of the directives with its
// default arguments overridden, or the support script's own function.
#include "game/adventure/player/CAdvInstruction.h"

// The definition's command with, in order, each of `base`'s parameters and
// then each of `effect`'s replacing a parameter of that name or appended.
CCommand MergeEffectArguments(const CCommand& definition, const CCommand& base, const CCommand& effect);

#pragma once
#include <string>

// A reader of data files may name the place being read in the boxes of the
// parameter reader (GetParams): `place` answers a text added to their
// message (or empty); null removes it.
void SetParamFaultPlace(std::string (*place)());

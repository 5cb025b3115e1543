#pragma once
#include "game/battle/CBattle.h"

#include <string>
#include <vector>

// A brute-force evaluator of the Total control written from its rules
// alone: every usable tech on every selectable cell, scored term by term
// from the weights read out of the piece's AI command. The tests compare
// the control with it; the benchmark runs it beside the control.
struct CReferenceCandidate {
    std::string tech;
    int32_t column = 0;
    int32_t row = 0;
    double score = 0.0;
};

// The candidates with a positive finite score, in the control's order.
std::vector<CReferenceCandidate> ReferenceCandidates(CBattle& battle, CBattlePiece& actor, int32_t column, int32_t row);

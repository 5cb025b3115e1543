#pragma once
// What both players do to the texts of their Game stage.
#include <cstdint>

class CAdvControl;
class CDecor;
class CSubStage;

// Finishes every entered text still typing in the stage's tree, and ends
// the stage's wait when it waits for typing; the number finished.
// `messageTyping` tells whether `message` was one of them.
int32_t FinishTypingTexts(CSubStage& game, CDecor* message, bool& messageTyping);
// The time scale of a Game stage's tree: 1 while the owner's controls are
// off, 0 at the fastest message speed, else action over message speed.
double ComputeAdvTimeScale(const CAdvControl& owner);

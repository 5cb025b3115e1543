#pragma once
#include <cstdint>

// The reader's control modes of a story owner, as offsets from the owner's
// base: the layer inside a scene counts from 1000, the story scene from 100.
// Mode 1 stands while a transition runs; 0 before the first mode.
enum class EAdvMode : int32_t {
    kReading = 0,
    kSkip = 1,
    kChoice = 2,
    kControlsOff = 3,
    kHide = 4,
    kSystemMenu = 5,
    kShortSkip = 6,
    kConfirmLeave = 7,
    kConfirmEndGame = 8,
    kConfirmRestart = 9,
    kConfirmQuickLoad = 10,
    kLeave = 11,
    kEndGame = 12,
    kRestart = 13,
    kQuickLoad = 14,
    kSaveScene = 15,
    kLoadScene = 16,
    kBackLogScene = 17,
    kConfigScene = 18,
    kEnded = 19,
    kLoadError = 20,
};
constexpr int32_t kAdvModeCount = 21;
constexpr int32_t kLayerModeBase = 1000;
constexpr int32_t kSceneModeBase = 100;

// The name a trace shows for a mode offset ("Reading" … "LoadError").
const char* AdvModeName(EAdvMode mode);

// The error boxes' source numbers of the two owners.
constexpr int kAdvLayerFile = 40025;
constexpr int kAdvSceneFile = 40205;

// The auto speed after "Auto" (doubled, held to the largest of 32, 16, 8,
// 4, 2 not above it) and after "RAuto" (the largest below, else 1).
double FasterAutoSpeed(double speed);
double SlowerAutoSpeed(double speed);

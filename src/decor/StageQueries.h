#pragma once
#include <cstdint>
#include <string>

class CStage;
class CStageManager;

// What decors and controls ask of the stage they are shown on. The stage
// layer answers through these, installed when a stage is made; before any
// is installed the answers are those for a decor on no stage.
struct CStageQueries {
    // Whether the topmost decor at an off-screen point answers the hit test
    // (`mode` as the tree's hit tests take it), with its full name.
    bool (*hitTestAt)(CStage& stage, int32_t mode, std::string& name, double x, double y) = nullptr;
    // The full name of the decor under the cursor; `overWindowOnly`: empty
    // while the cursor is over another window.
    std::string (*decorNameAtMouse)(CStage& stage, bool overWindowOnly) = nullptr;
    // The stage manager the stage runs under, null when none.
    CStageManager* (*manager)(CStage& stage) = nullptr;
};
void SetStageQueries(const CStageQueries& queries);

bool StageHitTestAt(CStage& stage, int32_t mode, std::string& name, double x, double y);
std::string StageDecorNameAtMouse(CStage& stage, bool overWindowOnly);
CStageManager* StageManagerOf(CStage& stage);

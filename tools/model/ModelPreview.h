#pragma once
#include <cstdint>

class CImage;
class CModel3D;
class CModelInstance;
class CPath;

// How a model is shown for its author (and in the sample renders of the
// tests): turned by yaw and pitch about the centre of its points, seen
// through a 45° lens from a distance that fits it, lit from the upper left
// front, drawn in one render mode.
struct CModelPreview {
    int width = 640;
    int height = 480;
    int32_t mode = 6; // "Flat"
    uint8_t sampling = 1;
    uint32_t background = 0xFF1C2430u;
    double yaw = 0.6;
    double pitch = 0.45;
};

// Places an already filled model in `instance` as above.
void StageModelPreview(CModelInstance& instance, CModel3D* model, const CModelPreview& options);
// Reads the model file and draws it into `out` (made the preview's size).
// Returns the reader's result (0 read).
int RenderModelPreview(const CPath& path, const CModelPreview& options, CImage& out);

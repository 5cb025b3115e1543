#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CImage;
class CStage;

// The caller's screen behind a called screen: an Image decor `name` at
// `depth` that takes `picture`, or without one an opaque black 1280 × 720
// Color decor.
void AttachScreenBehind(CStage& scene, const std::string& name, std::unique_ptr<CImage> picture, int32_t depth);

#pragma once
#include <memory>
#include <string>

class CDecor;
class CGameScene;
class CResourceEntry;
class CVariant;

// The decors of the story's pictures, built alike for the adventure's object
// executors and the game's Create commands. The value arguments are the
// caller's copies: "Default", "Intact", "L", "C" and "R" are rewritten in
// place to what they resolve to. Faults are "Internal Error" boxes of the
// executor that builds the kind (backgrounds 40111, characters 40121,
// sprites 40171, faces 40133).

// A colour (1280 × 720), a picture file (a text with "."; marked as seen) or
// a background class (created with its marks). Origins "Default" become the
// class's anchors, else "Center" and "Middle".
std::unique_ptr<CDecor> CreateBackDecor(const CVariant& back, CGameScene& scene, CVariant& originX, CVariant& originY);

// A character class of `character` (a picture without ".") or a picture
// file. Without an existing decor "Intact" x and y become 640 and 720; "L",
// "C", "R" become 320, 640, 960; depth "Intact" becomes no value when a decor
// exists (keep its place), else 1000; origins "Default" the class's anchors,
// else "Center" and "Bottom".
std::unique_ptr<CDecor> CreateCharDecor(const std::string& picture, CGameScene& scene, CDecor* existing,
                                        const std::string& character, CVariant& x, CVariant& y, CVariant& depth,
                                        CVariant& originX, CVariant& originY);

// As CreateCharDecor for sprites: sprite classes, marked as seen; a new
// sprite's "Intact" y becomes 360 and its origin y "Middle".
std::unique_ptr<CDecor> CreateSpriteDecor(const std::string& picture, CGameScene& scene, CDecor* existing,
                                          CVariant& x, CVariant& y, CVariant& depth, CVariant& originX,
                                          CVariant& originY);

// The face of `character`: null for "None", and for "Default" without a
// character or without a class; a picture file; a face class of the
// character (undefined: the box); "Default" is that character's class
// "Default" when it has face classes, else the class "Default" of the
// character "Default". `entry` is the class used, or null.
std::unique_ptr<CDecor> CreateFaceDecor(const std::string& face, const CResourceEntry*& entry, CGameScene& scene,
                                        const std::string& character);

// A new face's place: depth set, the destruction report on; without an
// existing image "Intact" x and y become 0; origins "Default" the class's
// anchors, else "Center" and "Bottom".
void ResolveFaceLayout(CDecor& decor, CVariant& x, CDecor* existingImage, CVariant& y, CVariant& depth,
                       CVariant& originX, CVariant& originY, const CResourceEntry* entry);

#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CImage;

// The pictures of the sample game, drawn from formulas so that the game
// ships no third-party art. Every picture is the same on every machine.
struct CSamplePicture {
    std::string name; // relative to the data folder, "\"-separated
    void (*draw)(CImage& picture);
    int width;
    int height;
};

// The whole list, in the order they are written.
const std::vector<CSamplePicture>& GetSamplePictures();

// The drawings, exposed for tests.
void DrawTitleBackground(CImage& picture); // vertical gradient with a soft horizon band
void DrawTitleScenery(CImage& picture);    // the background over hills and a lake with posts
void DrawTitleDusk(CImage& picture);       // dark blue night with a fixed field of stars
void DrawCardPicture(CImage& picture);     // rounded striped card with a frame, alpha edge
void DrawHeroFigure(CImage& picture);      // the story's standing traveller in blue, alpha edge
void DrawGuideFigure(CImage& picture);     // the same figure in red
void DrawTravellers(CImage& picture);      // the two figures on the dusk road, in proportion
void DrawLakeStars(CImage& picture);       // the lake with stars over its hills, in proportion
// Faces, 128 × 128 on clear ground: head, hair, eyes, mouth and shoulders.
void DrawHeroFace(CImage& picture);  // the hero in blue
void DrawHeroSmile(CImage& picture); // the same, smiling
void DrawGuideFace(CImage& picture); // the companion in red, long fair hair, smiling
void DrawShadowFace(CImage& picture); // the dark double, masked
void DrawElderFace(CImage& picture); // the retainer in green, white hair and beard
void DrawArcherFace(CImage& picture); // the archer in green, long dark hair
void DrawDigitStrip(CImage& picture);      // the digits 0 to 9 across, seven segments, clear ground
void DrawBallSprite(CImage& picture);      // shaded disc, anti-aliased alpha edge
void DrawStarSprite(CImage& picture);      // five-pointed star, anti-aliased alpha edge
void DrawButtonPlate(CImage& picture);     // rounded button plate at rest, alpha edge
void DrawButtonPlateLit(CImage& picture);  // the same plate lit (focus)
void DrawButtonPlateDown(CImage& picture); // the same plate pressed
// A cell of the battle field: a framed tile of the player's side, of the
// enemy's side, and lit under the cursor.
void DrawBattleCell(CImage& picture);
void DrawBattleCellFoe(CImage& picture);
void DrawBattleCellLit(CImage& picture);
void DrawRampRule(CImage& picture);        // grey ramp left (black) to right (white)
void DrawRadialRule(CImage& picture);      // grey by distance from the centre
void DrawSpiralRule(CImage& picture);      // grey by angle plus distance: a two-arm spiral
void DrawSnowSheet(CImage& picture);       // 64 × 64 flakes: two frames across, three sizes down
void DrawCloudTexture(CImage& picture);    // seamless tiling cloud texture
void DrawSepiaPalette(CImage& picture);    // 256 × 1 palette, brown to cream
void DrawCheckerTexture(CImage& picture);  // 8 × 8 warm and cool squares, shaded
void DrawGlobeTexture(CImage& picture);    // seas, land, ice and a 30° grid, longitude across
void DrawRingsTexture(CImage& picture);    // horizontal bands with a white seam stripe

// One record of a layered ("psx") picture: a picture layer (kind 1) with its
// place and ARGB pixels, or a group's opening (2) or closing (3) record.
struct CSampleLayer {
    int32_t kind = 1;
    std::string name;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool visible = true;
    uint8_t opacity = 255;
    std::vector<uint32_t> pixels;
};

// The bytes of a layered picture file holding `layers` in file order.
std::vector<uint8_t> EncodeLayeredPicture(const std::vector<CSampleLayer>& layers);

// Sample files that are not single pictures (written as they are).
struct CSampleFile {
    std::string name; // relative to the data folder, "\"-separated
    std::vector<uint8_t> (*make)();
};
const std::vector<CSampleFile>& GetSampleFiles();

std::vector<uint8_t> MakeSignLayers(); // signboard: Board, Lamp/Off, Lamp/On (hidden), Frame
void DrawFlagRed(CImage& picture);         // a waving flag with a pale disc, in red
void DrawFlagBlue(CImage& picture);        // the same in blue
void DrawFlagGreen(CImage& picture);       // the same in green
void DrawFlagGrey(CImage& picture);        // the same in grey (no country)
void DrawFlagGold(CImage& picture);        // the same in gold
// The sample items' icons (48 × 48, alpha edge).
void DrawHerbIcon(CImage& picture);        // a green leaf with its vein and stem
void DrawWildHerbIcon(CImage& picture);    // the same leaf, paler
void DrawGoldHerbIcon(CImage& picture);    // the same leaf in gold
void DrawBronzeSwordIcon(CImage& picture); // a bronze blade with guard and grip
void DrawKatanaIcon(CImage& picture);      // the same blade in steel, gold guard
void DrawArmourIcon(CImage& picture);      // a red plate of laced rows
void DrawSandalIcon(CImage& picture);      // a pair of straw soles
void DrawMedicineBoxIcon(CImage& picture); // a wooden chest with a labelled lid
void DrawAbacusIcon(CImage& picture);      // a frame over three rods of beads
void DrawBackLogBorder(CImage& picture);   // a thin line fading out at both ends

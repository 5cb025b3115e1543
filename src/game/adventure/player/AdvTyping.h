#pragma once
// What both players do to the texts of their Game stage.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAdvControl;
class CDecor;
class CImage;
class CSubStage;

// Finishes every entered text still typing in the stage's tree; the number
// finished. A script waiting on them goes on at its next step, as after
// typing that ended of itself; with none typing, a wait of the stage's
// script on decors or time ends instead.
// `messageTyping` tells whether `message` was one of them.
int32_t FinishTypingTexts(CSubStage& game, CDecor* message, bool& messageTyping);

// `root` drawn over black into `picture`, made `width` x `height`: 1 when
// no picture could be made. Only what no opaque decor hides is filled
// black first; the rest the opaque decors paint whole.
int DrawOverBlack(CDecor& root, CImage& picture, int width, int height);

// The screen as it would be without the owner's System stage (and the
// pictures listed in `hidden`, paths under the Game stage): the owning
// stage drawn into a 1280 x 720 picture.
// Null without a System stage, a Game stage or an owning stage.
std::unique_ptr<CImage> DrawAdvSnapshot(CAdvControl& owner, const std::vector<std::string>& hidden);

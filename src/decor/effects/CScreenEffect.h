#pragma once
#include "core/Rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCommand;
class CDecorEffect;
class CDrawState;
class CImage;

// One screen effect owned by an Effect decor: snow, bubbles, rain, noise,
// ripples, a strained picture, a pixel filter, or a textured flight. The
// decor makes it by name at activation, hands it the command that named it,
// sets it up, gives it the decor's own time each frame, lets it step before
// drawing and draw, and forwards string commands to it.
class CScreenEffect {
public:
    virtual ~CScreenEffect() = default;
    // Loads the pictures and builds the particles, grids or tables; called
    // once, right after creation.
    virtual void Setup() {}
    // Gives the pictures back; called before the effect is deleted.
    virtual void Release() {}
    // Applies the time gathered by AddTime; once per frame, before drawing.
    virtual void Step() {}
    // The decor's elapsed milliseconds of this frame (only while it is shown).
    virtual void AddTime(int32_t milliseconds) { (void)milliseconds; }
    // Draws onto the target; `rect` is the decor's screen rectangle, already
    // cut to the clip; `kind` is the composition kind of the drawing calls.
    virtual void Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) = 0;
    // Whether the effect changes by itself over time (its decor is then
    // redrawn every frame and counts as acting).
    virtual bool IsAnimated() const { return true; }
    // A string command addressed to the decor.
    virtual void Command(const CCommand& command) { (void)command; }
    // The command that named the effect, right after creation.
    virtual void SetCommand(const CCommand& command) { (void)command; }
};

// Makes a new effect for a decor, reading the decor's effect command.
using ScreenEffectFactory = std::unique_ptr<CScreenEffect> (*)(const CDecorEffect& decor);

// Makes sure the table of effect names exists.
void CreateScreenEffect();
// The factory registered under `name` (exact, case-sensitive), or null.
ScreenEffectFactory FindScreenEffect(const std::string& name);
// The names in the order they were registered.
const std::vector<std::string>& GetScreenEffectNames();

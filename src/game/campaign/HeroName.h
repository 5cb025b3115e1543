#pragma once

// The hero's unit id, and the word the game shows for the hero until the
// player gives a name: a story's speaker and its [主人公] mark, the unit
// list, the battle's stand-by list and the gallery's replays all stand it
// in for the player's name.
inline constexpr char kHeroName[] = "主人公";

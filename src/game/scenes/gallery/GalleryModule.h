#pragma once

class CModuleMap;

// The gallery's own built-ins, searched before the game module: what the
// gallery script asks of the entries (exists, unlocked, thumbnails, picture
// counts, music logos, the player's state, trophies). Filled once per run,
// when the first gallery starts.
const CModuleMap& GetGalleryModule();
void RegisterGalleryModule();

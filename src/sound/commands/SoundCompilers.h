#pragma once
#include <cstdint>
#include <string>

class CVariant;

// Enters the Sound statements into the compiler's command tables.
void InstallSoundCommands();

// "repeat": false 1, true 2, "Auto" 3.
int32_t ReadSoundRepeat(const CVariant& value);
// "flow" of older scripts: "Once" 1, "Repeat" 2, "Auto" 3.
int32_t ReadSoundRepeatMode(const CVariant& value);
// Overlap of SoundPlay: "Replay" 1, "Continue" 2, "Auto" 3.
int32_t ReadSoundOverlap(const std::string& word);

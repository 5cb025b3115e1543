#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The building blocks of the sample game's generated music and clips, and
// the village feast's clip. Tracks are interleaved stereo floats at
// kRate frames a second.

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// The frequency of the note `semitonesFromA4` semitones above A4.
double NoteHz(int semitonesFromA4);

// Adds a plucked note (two detuned partials, exponential decay) to a stereo
// track, panned by `pan` (−1 left .. 1 right).
void AddNote(std::vector<float>& track, double startSec, double lengthSec, double hz, double gain, double pan);

// The track as 16-bit samples, clipped to ±1.
std::vector<int16_t> ToPcm(const std::vector<float>& track);

// The village feast's film (Feast.ogv): 4 s of 320 × 180 at 25 frames a
// second with sound. False when the encoder refuses it.
bool MakeFeastClip(std::string& out);

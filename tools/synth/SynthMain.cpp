// quenmarch-synth OUT-FOLDER: writes the sample game's title music (an intro
// and a loop body, Ogg Vorbis), a click and a typing blip (wave files).
// Everything is computed from fixed numbers, so every build writes the same
// bytes.
#include "SynthWriters.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Adds a plucked note (two detuned partials, exponential decay) to a stereo
// track, panned by `pan` (−1 left .. 1 right).
void AddNote(std::vector<float>& track, double startSec, double lengthSec, double hz, double gain,
             double pan) {
    const size_t first = static_cast<size_t>(startSec * kRate);
    const size_t count = static_cast<size_t>(lengthSec * kRate);
    const double left = gain * std::sqrt(0.5 * (1.0 - pan));
    const double right = gain * std::sqrt(0.5 * (1.0 + pan));
    for (size_t i = 0; i < count && first + i < track.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.005);
        const double release = std::min(1.0, (lengthSec - t) / 0.02);
        const double envelope = attack * release * std::exp(-3.0 * t);
        const double v = envelope * (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(2 * kPi * hz * 2.003 * t));
        track[2 * (first + i)] += static_cast<float>(v * left);
        track[2 * (first + i) + 1] += static_cast<float>(v * right);
    }
}

std::vector<int16_t> ToPcm(const std::vector<float>& track) {
    std::vector<int16_t> pcm(track.size());
    for (size_t i = 0; i < track.size(); ++i) {
        const double v = std::max(-1.0, std::min(1.0, static_cast<double>(track[i])));
        pcm[i] = static_cast<int16_t>(std::lrint(v * 32000.0));
    }
    return pcm;
}

// 20 s at 120 beats a minute: a 4 s intro (two bars of rising arpeggio),
// then a 16 s body of eight bars that ends where it began, so the jump
// from its end to its start is seamless.
std::vector<int16_t> MakeTune() {
    std::vector<float> track(2 * 20 * kRate, 0.0f);
    const double beat = 0.5;
    const int introNotes[] = {-9, -5, -2, 3, -9, -5, -2, 3, -7, -4, 0, 5, -7, -4, 0, 5};
    for (int i = 0; i < 16; ++i)
        AddNote(track, i * beat / 2, beat, NoteHz(introNotes[i]), 0.18, i % 2 ? 0.4 : -0.4);
    // Chord roots of the body, one a bar (A minor, F, C, G twice).
    const int roots[] = {-12, -16, -9, -14, -12, -16, -9, -14};
    const int melody[] = {3, 7, 8, 7, 3, 0, 3, 5, 0, 3, 5, 3, 0, -2, 0, 2,
                          3, 7, 10, 8, 7, 5, 3, 5, 7, 5, 3, 2, 0, 2, 3, -2};
    for (int bar = 0; bar < 8; ++bar) {
        const double barStart = 4.0 + bar * 2.0;
        for (int b = 0; b < 4; ++b) {
            AddNote(track, barStart + b * beat, beat * 0.95, NoteHz(roots[bar]), 0.22, 0.0);
            AddNote(track, barStart + b * beat + beat / 2, beat / 2, NoteHz(roots[bar] + 12), 0.08, -0.3);
            AddNote(track, barStart + b * beat, beat, NoteHz(melody[bar * 4 + b]), 0.2, 0.3);
        }
    }
    return ToPcm(track);
}

std::vector<int16_t> MakeBlip(double hz, double seconds, double decay, bool noise) {
    std::vector<float> track(2 * static_cast<size_t>(seconds * kRate), 0.0f);
    uint32_t seed = 12345;
    for (size_t i = 0; i < track.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double n = noise ? (static_cast<double>(seed >> 8) / (1 << 24) - 0.5) * 0.6 : 0.0;
        const double v = std::exp(-decay * t) * (0.5 * std::sin(2 * kPi * hz * t) + n);
        track[2 * i] = track[2 * i + 1] = static_cast<float>(v);
    }
    return ToPcm(track);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quenmarch-synth OUT-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string ogg;
    if (!EncodeOggVorbis(MakeTune(), 2, kRate, 0.3f, ogg) || !WriteFile(folder + "/Title.ogg", ogg) ||
        !WriteFile(folder + "/Click.wav", EncodeWave(MakeBlip(2000, 0.03, 150, true), 2, kRate)) ||
        !WriteFile(folder + "/Type.wav", EncodeWave(MakeBlip(1200, 0.04, 90, false), 2, kRate))) {
        std::fprintf(stderr, "quenmarch-synth: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

// quenmarch-synth OUT-FOLDER: writes the sample game's title music (an intro
// and a loop body, Ogg Vorbis), a click and a typing blip (wave files), and
// two short Theora clips with sound (Title.ogv, and Feast.ogv for the
// village feast).
// Everything is computed from fixed numbers, so every build writes the same
// bytes.
#include "SynthClips.h"
#include "SynthVoices.h"
#include "SynthWriters.h"
#include "core/CommandLineTool.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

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

// The gallery's second track: 12 s of slow falling arpeggios in D minor,
// quiet and even, that ends where it began.
std::vector<int16_t> MakeNocturne() {
    std::vector<float> track(2 * 12 * kRate, 0.0f);
    const int chords[][3] = {{-7, -2, 5}, {-10, -3, 2}, {-12, -5, 3}, {-14, -7, 0}};
    for (int bar = 0; bar < 4; ++bar) {
        for (int step = 0; step < 6; ++step) {
            const int note = chords[bar][2 - step % 3] + (step < 3 ? 12 : 0);
            AddNote(track, bar * 3.0 + step * 0.5, 0.9, NoteHz(note), 0.16, step % 2 ? 0.35 : -0.35);
        }
        AddNote(track, bar * 3.0, 2.9, NoteHz(chords[bar][0] - 12), 0.2, 0.0);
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

// 3 × 5 digit shapes, one bit a cell, rows top down.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

// A 4 s clip of 320 × 180 at 25 frames a second: a blue field that
// brightens, the frame number in large digits, and a beep on every second.
bool MakeClip(std::string& out) {
    constexpr int kWidth = 320, kHeight = 180, kFrames = 100, kCell = 12;
    std::vector<CYuvFrame> frames;
    for (int f = 0; f < kFrames; ++f) {
        CYuvFrame frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.y.assign(static_cast<size_t>(kWidth) * kHeight, static_cast<uint8_t>(40 + f));
        frame.u.assign(static_cast<size_t>(kWidth / 2) * (kHeight / 2), 170);
        frame.v.assign(frame.u.size(), 110);
        const std::string text = std::to_string(f);
        const int left = (kWidth - static_cast<int>(text.size()) * 4 * kCell) / 2;
        for (size_t d = 0; d < text.size(); ++d) {
            const uint16_t shape = kDigits[text[d] - '0'];
            for (int cell = 0; cell < 15; ++cell) {
                if (!(shape >> (14 - cell) & 1)) continue;
                const int x0 = left + static_cast<int>(d) * 4 * kCell + (cell % 3) * kCell;
                const int y0 = 60 + (cell / 3) * kCell;
                for (int y = y0; y < y0 + kCell; ++y)
                    for (int x = x0; x < x0 + kCell; ++x) frame.y[static_cast<size_t>(y) * kWidth + x] = 235;
            }
        }
        frames.push_back(std::move(frame));
    }
    std::vector<float> track(2 * 4 * kRate, 0.0f);
    for (int second = 0; second < 4; ++second) AddNote(track, second, 0.15, second == 0 ? 1760 : 880, 0.3, 0);
    const std::vector<int16_t> sound = ToPcm(track);
    return EncodeOggTheora(frames, CTheoraOptions{}, &sound, 2, kRate, out);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

namespace {
const char* const kUsage =
    "usage: quenmarch-synth OUT-FOLDER\n"
    "  Writes Title.ogg, Nocturne.ogg, Click.wav, Type.wav, Hit.wav, Heal.wav, Title.ogv and Feast.ogv\n"
    "  into OUT-FOLDER, which must exist, and the sample story's voices into OUT-FOLDER/Voice.\n"
    "Exit status: 0 done, 1 a file could not be written, 2 usage.\n";

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc != 2) return ToolUsageError("quenmarch-synth", "one OUT-FOLDER is needed", kUsage);
    const std::string folder = argv[1];
    if (folder.empty() || folder[0] == '-') return ToolUsageError("quenmarch-synth", "unknown option " + folder, kUsage);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return ToolUsageError("quenmarch-synth", "no such folder: " + folder, kUsage);
    std::string ogg;
    std::string nocturne;
    if (!EncodeOggVorbis(MakeTune(), 2, kRate, 0.3f, ogg) || !WriteFile(folder + "/Title.ogg", ogg) ||
        !EncodeOggVorbis(MakeNocturne(), 2, kRate, 0.3f, nocturne) || !WriteFile(folder + "/Nocturne.ogg", nocturne) ||
        !WriteFile(folder + "/Click.wav", EncodeWave(MakeBlip(2000, 0.03, 150, true), 2, kRate)) ||
        !WriteFile(folder + "/Type.wav", EncodeWave(MakeBlip(1200, 0.04, 90, false), 2, kRate)) ||
        // The battle's hit (a low thud of noise) and heal (a soft high tone).
        !WriteFile(folder + "/Hit.wav", EncodeWave(MakeBlip(180, 0.15, 25, true), 2, kRate)) ||
        !WriteFile(folder + "/Heal.wav", EncodeWave(MakeBlip(1320, 0.25, 10, false), 2, kRate))) {
        std::fprintf(stderr, "quenmarch-synth: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::string clip;
    std::string feast;
    if (!MakeClip(clip) || !WriteFile(folder + "/Title.ogv", clip) || !MakeFeastClip(feast) ||
        !WriteFile(folder + "/Feast.ogv", feast) || !WriteSampleVoices(folder + "/Voice")) {
        std::fprintf(stderr, "quenmarch-synth: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    return RunToolBody("quenmarch-synth", [&] { return Run(argc, argv); });
}

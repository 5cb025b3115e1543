// quenmarch-synth OUT-FOLDER: writes the sample game's title music (an intro
// and a loop body, Ogg Vorbis), a click and a typing blip (wave files), and
// two short Theora clips with sound (Title.ogv, and Feast.ogv for the
// village feast).
// Everything is computed from fixed numbers, so every build writes the same
// bytes.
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

// Paints a pixel of `rgb` (0xRRGGBB) into a YUV 4:2:0 frame, mixed over
// what is there by `alpha` (0..1); the chroma of the 2 × 2 block follows.
void Paint(CYuvFrame& frame, int x, int y, uint32_t rgb, double alpha) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || alpha <= 0) return;
    alpha = std::min(1.0, alpha);
    const double r = (rgb >> 16 & 0xFF), g = (rgb >> 8 & 0xFF), b = (rgb & 0xFF);
    const double luma = 16 + (0.257 * r + 0.504 * g + 0.098 * b);
    const double cb = 128 + (-0.148 * r - 0.291 * g + 0.439 * b);
    const double cr = 128 + (0.439 * r - 0.368 * g - 0.071 * b);
    auto mix = [alpha](uint8_t& to, double value) {
        to = static_cast<uint8_t>(std::lrint(to + (value - to) * alpha));
    };
    mix(frame.y[static_cast<size_t>(y) * frame.width + x], luma);
    const size_t c = static_cast<size_t>(y / 2) * (frame.width / 2) + x / 2;
    mix(frame.u[c], cb);
    mix(frame.v[c], cr);
}

// A soft round spot of `radius` centred on (cx, cy).
void PaintDisc(CYuvFrame& frame, double cx, double cy, double radius, uint32_t rgb, double alpha) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < radius) Paint(frame, x, y, rgb, alpha * std::min(1.0, (radius - d) * 1.5));
        }
}

// The village feast's film: 4 s of 320 × 180 at 25 frames a second. Paper
// lanterns rise and sway over a night sky with a few stars, three
// fireworks burst above them, and each burst is heard as a soft pop.
bool MakeFeastClip(std::string& out) {
    constexpr int kWidth = 320, kHeight = 180, kFrames = 100;
    struct Burst {
        double at, x, y;
        uint32_t colour;
    };
    const Burst bursts[] = {{0.6, 90, 50, 0xFF5050}, {1.6, 230, 40, 0xFFD060}, {2.6, 160, 60, 0x70FF90}};
    std::vector<CYuvFrame> frames;
    for (int f = 0; f < kFrames; ++f) {
        const double t = f / 25.0;
        CYuvFrame frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.y.assign(static_cast<size_t>(kWidth) * kHeight, 16);
        frame.u.assign(static_cast<size_t>(kWidth / 2) * (kHeight / 2), 128);
        frame.v.assign(frame.u.size(), 128);
        // The sky: deep blue at the top, a warm glow of the village below.
        for (int y = 0; y < kHeight; ++y) {
            const double k = static_cast<double>(y) / kHeight;
            const uint32_t r = static_cast<uint32_t>(10 + 60 * k * k), g = static_cast<uint32_t>(12 + 20 * k),
                           b = static_cast<uint32_t>(48 - 20 * k);
            for (int x = 0; x < kWidth; ++x) Paint(frame, x, y, r << 16 | g << 8 | b, 1.0);
        }
        uint32_t seed = 777;
        for (int star = 0; star < 40; ++star) {
            seed = seed * 1664525u + 1013904223u;
            const int x = static_cast<int>(seed >> 8) % kWidth;
            seed = seed * 1664525u + 1013904223u;
            const int y = static_cast<int>(seed >> 8) % (kHeight / 2);
            Paint(frame, x, y, 0xFFFFFF, 0.4 + 0.3 * std::sin(t * 3 + star));
        }
        for (const Burst& burst : bursts) {
            const double age = t - burst.at;
            if (age < 0 || age > 1.2) continue;
            const double radius = 8 + 45 * std::sqrt(age);
            const double fade = 1.0 - age / 1.2;
            for (int spark = 0; spark < 18; ++spark) {
                const double angle = spark * 2 * kPi / 18;
                const double sag = 10 * age * age;
                PaintDisc(frame, burst.x + radius * std::cos(angle), burst.y + radius * std::sin(angle) + sag, 2.2,
                          burst.colour, fade);
            }
            PaintDisc(frame, burst.x, burst.y, 6 * fade, 0xFFFFFF, fade);
        }
        for (int lantern = 0; lantern < 6; ++lantern) {
            const double rise = 20 * t + 9 * lantern;
            const double x = 30 + lantern * 52 + 6 * std::sin(t * 1.7 + lantern);
            const double y = kHeight + 10 - rise - 12 * (lantern % 2);
            PaintDisc(frame, x, y, 14, 0xFFA030, 0.25);
            PaintDisc(frame, x, y, 8, 0xFF9020, 0.95);
            PaintDisc(frame, x, y - 1, 4, 0xFFE0A0, 0.9);
        }
        frames.push_back(std::move(frame));
    }
    std::vector<float> track(2 * 4 * kRate, 0.0f);
    for (const Burst& burst : bursts) {
        const size_t first = static_cast<size_t>(burst.at * kRate);
        uint32_t seed = 4242;
        for (size_t i = 0; i < static_cast<size_t>(0.4 * kRate) && first + i < track.size() / 2; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
            const double v = 0.5 * noise * std::exp(-12.0 * i / kRate);
            track[2 * (first + i)] += static_cast<float>(v * (1 - burst.x / kWidth));
            track[2 * (first + i) + 1] += static_cast<float>(v * (burst.x / kWidth));
        }
    }
    // A festival flute under the pops: a few slow notes of a pentatonic tune.
    const int tune[] = {3, 5, 7, 10, 7, 5, 3, 0};
    for (int i = 0; i < 8; ++i) AddNote(track, i * 0.5, 0.5, NoteHz(tune[i] + 12), 0.1, 0.0);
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

/*
 * Mixes notes into a shared stereo float buffer and draws the feast clip pixel by pixel. Callers
 * size a track first, let each sound add itself to what is there, and convert to 16 bits once at
 * the end, so clipping acts on the finished sum. The clip builds its frames back to front, from
 * sky and stars to bursts and lanterns, because each layer is blended over the last. One table of
 * bursts drives both picture and sound, which keeps the pops in time with the sparks.
 */
#include "SynthClips.h"
#include "SynthWriters.h"

#include <algorithm>
#include <cmath>

// Equal temperament: 12 semitones double the frequency, so 12 gives 880 Hz and -12 gives 220 Hz.
double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Start and length become counts of stereo frames, and frame n sits at floats 2n and 2n + 1. A
// note that runs past the end of the track is cut there. startSec must not be negative, since it
// is cast to an unsigned index.
void AddNote(std::vector<float>& track, double startSec, double lengthSec, double hz, double gain,
             double pan) {
    const size_t first = static_cast<size_t>(startSec * kRate);
    const size_t count = static_cast<size_t>(lengthSec * kRate);
    // Equal-power panning: the squares of left and right add up to gain squared, so loudness holds
    // as pan moves. Centre gives each side about 0.707 of gain; a pan outside -1 to 1 would take
    // the root of a negative number.
    const double left = gain * std::sqrt(0.5 * (1.0 - pan));
    const double right = gain * std::sqrt(0.5 * (1.0 + pan));
    for (size_t i = 0; i < count && first + i < track.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The 5 ms rise and the 20 ms fall bring the note to zero at both ends, which avoids
        // clicks.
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
        // Clamping comes before scaling, so the result stays within ±32000 and the cast to 16 bits
        // cannot overflow.
        const double v = std::max(-1.0, std::min(1.0, static_cast<double>(track[i])));
        pcm[i] = static_cast<int16_t>(std::lrint(v * 32000.0));
    }
    return pcm;
}

namespace {

// Paints a pixel of `rgb` (0xRRGGBB) into a YUV 4:2:0 frame, mixed over
// what is there by `alpha` (0..1); the chroma of the 2 × 2 block follows.
void Paint(CYuvFrame& frame, int x, int y, uint32_t rgb, double alpha) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || alpha <= 0) return;
    alpha = std::min(1.0, alpha);
    const double r = (rgb >> 16 & 0xFF), g = (rgb >> 8 & 0xFF), b = (rgb & 0xFF);
    // Video-range conversion: black gives luma 16 and white about 235, while greys leave both
    // chroma values at 128.
    const double luma = 16 + (0.257 * r + 0.504 * g + 0.098 * b);
    const double cb = 128 + (-0.148 * r - 0.291 * g + 0.439 * b);
    const double cr = 128 + (0.439 * r - 0.368 * g - 0.071 * b);
    auto mix = [alpha](uint8_t& to, double value) {
        to = static_cast<uint8_t>(std::lrint(to + (value - to) * alpha));
    };
    mix(frame.y[static_cast<size_t>(y) * frame.width + x], luma);
    // Four pixels share one chroma sample. At width 320, pixel (5, 3) uses index 1 * 160 + 2 =
    // 162.
    const size_t c = static_cast<size_t>(y / 2) * (frame.width / 2) + x / 2;
    mix(frame.u[c], cb);
    mix(frame.v[c], cr);
}

// A soft round spot of `radius` centred on (cx, cy).
void PaintDisc(CYuvFrame& frame, double cx, double cy, double radius, uint32_t rgb, double alpha) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y)
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The edge fades over the outer two thirds of a pixel: with radius 8, a pixel centre
            // at distance 7.8 gets 0.3 of alpha. Parts outside the frame are dropped by Paint.
            if (d < radius) Paint(frame, x, y, rgb, alpha * std::min(1.0, (radius - d) * 1.5));
        }
}

} // namespace

// Paper lanterns rise and sway over a night sky with a few stars, three
// fireworks burst above them, and each burst is heard as a soft pop over a
// slow flute tune.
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
        // Restarting the seed in each frame keeps the stars in place; only their alpha changes,
        // between 0.1 and 0.7.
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
            // The square root makes sparks shoot out fast and then slow down, from radius 8 to
            // about 57 at age 1.2, when fade reaches 0.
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
            // Lantern 0 starts at y = 190, just below the frame, and climbs 20 pixels a second to
            // about 111 in the last frame.
            const double rise = 20 * t + 9 * lantern;
            const double x = 30 + lantern * 52 + 6 * std::sin(t * 1.7 + lantern);
            const double y = kHeight + 10 - rise - 12 * (lantern % 2);
            PaintDisc(frame, x, y, 14, 0xFFA030, 0.25);
            PaintDisc(frame, x, y, 8, 0xFF9020, 0.95);
            PaintDisc(frame, x, y - 1, 4, 0xFFE0A0, 0.9);
        }
        frames.push_back(std::move(frame));
    }
    // Two channels for 4 s, matching 100 frames at 25 a second.
    std::vector<float> track(2 * 4 * kRate, 0.0f);
    for (const Burst& burst : bursts) {
        const size_t first = static_cast<size_t>(burst.at * kRate);
        uint32_t seed = 4242;
        for (size_t i = 0; i < static_cast<size_t>(0.4 * kRate) && first + i < track.size() / 2; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed become noise from -0.5 up to just under 0.5.
            const double noise = static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
            // After 0.4 s the decay is down to about 0.008, so the pop can stop there without an
            // audible cut.
            const double v = 0.5 * noise * std::exp(-12.0 * i / kRate);
            // The pop is panned to where its burst is drawn: x = 90 of 320 puts about 0.72 left
            // and 0.28 right.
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

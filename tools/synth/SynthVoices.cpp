#include "SynthVoices.h"

#include "SynthWriters.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kVoiceRate = 22050;
constexpr double kTwoPi = 6.28318530717958647692;

// The first two resonances of five vowels (a, i, u, e, o), in Hz.
constexpr double kFormants[5][2] = {{800, 1200}, {300, 2300}, {350, 1300}, {500, 1900}, {500, 800}};

// A two-pole resonator: the band around `hz` of the input passes.
class CResonator {
public:
    void Tune(double hz, double bandwidth) {
        const double r = std::exp(-kTwoPi * bandwidth / kVoiceRate);
        m_a1 = 2 * r * std::cos(kTwoPi * hz / kVoiceRate);
        m_a2 = -r * r;
        m_gain = 1 - r;
    }
    double Step(double input) {
        const double output = m_gain * input + m_a1 * m_y1 + m_a2 * m_y2;
        m_y2 = m_y1;
        m_y1 = output;
        return output;
    }

private:
    double m_a1 = 0, m_a2 = 0, m_gain = 0, m_y1 = 0, m_y2 = 0;
};

// A speaker: the pitch of the voice and how the syllables of a line move.
struct CSpeaker {
    double pitch;    // Hz at the start of a line
    double fall;     // the fraction the pitch falls by over a line
    double syllable; // seconds a syllable lasts
};

// A line of `syllables` syllables: a pulse train at the speaker's falling
// pitch with a little vibrato, through the resonances of each syllable's
// vowel, each syllable rising and fading.
std::vector<int16_t> SingLine(const CSpeaker& speaker, int syllables, int firstVowel) {
    const size_t perSyllable = static_cast<size_t>(speaker.syllable * kVoiceRate);
    std::vector<double> wave(perSyllable * static_cast<size_t>(syllables) + kVoiceRate / 10, 0.0);
    CResonator first, second;
    double phase = 0;
    const size_t total = perSyllable * static_cast<size_t>(syllables);
    for (size_t i = 0; i < total; ++i) {
        const size_t index = i / perSyllable;
        const double* vowel = kFormants[(static_cast<size_t>(firstVowel) + index * 2) % 5];
        if (i % perSyllable == 0) {
            first.Tune(vowel[0], 80);
            second.Tune(vowel[1], 120);
        }
        const double t = static_cast<double>(i) / kVoiceRate;
        const double progress = static_cast<double>(i) / static_cast<double>(total);
        const double pitch = speaker.pitch * (1 - speaker.fall * progress) * (1 + 0.02 * std::sin(kTwoPi * 5.5 * t));
        phase += pitch / kVoiceRate;
        phase -= std::floor(phase);
        const double pulse = 1 - 2 * phase; // a falling saw: every harmonic
        const double within = static_cast<double>(i % perSyllable) / static_cast<double>(perSyllable);
        const double envelope = std::min(1.0, within / 0.15) * std::min(1.0, (1 - within) / 0.25);
        wave[i] = (first.Step(pulse) + 0.5 * second.Step(pulse)) * envelope;
    }
    // The loudest point at about two thirds of full scale.
    double peak = 1e-9;
    for (const double value : wave) peak = std::max(peak, std::fabs(value));
    std::vector<int16_t> samples(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) samples[i] = static_cast<int16_t>(std::lrint(wave[i] / peak * 21000));
    return samples;
}

bool WriteVoice(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    const std::string bytes = EncodeWave(samples, 1, kVoiceRate);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::filesystem::path Name(const char8_t* text) { return std::filesystem::path(text); }

} // namespace

bool WriteSampleVoices(const std::string& folder) {
    const std::filesystem::path root(folder);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const CSpeaker hero{120, 0.15, 0.16}, traveller{220, 0.10, 0.14}, narrator{165, 0.20, 0.18};
    struct CVoiceFile {
        std::filesystem::path name;
        const CSpeaker& speaker;
        int syllables;
        int vowel;
    };
    // The names are the speakers' and the event's templates' (UTF-8 on disk).
    const CVoiceFile files[] = {
        {Name(u8"主人公.wav"), hero, 3, 0},
        {Name(u8"旅人.wav"), traveller, 3, 1},
        {Name(u8"ナレーター.wav"), narrator, 4, 2},
        {Name(u8"主人公_prologue_001.wav"), hero, 7, 2},
        {Name(u8"主人公_ruins_001.wav"), hero, 6, 3},
        {Name(u8"旅人_ruins_0002.wav"), traveller, 5, 4},
        // The campaign's ending.
        {Name(u8"主人公_ending_001.wav"), hero, 8, 1},
        {Name(u8"旅人_ending_001.wav"), traveller, 6, 3},
        // The system voices of the units' voice sets.
        {Name(u8"主人公_自己紹介.wav"), hero, 5, 1},
        {Name(u8"主人公_ミッション開始.wav"), hero, 4, 0},
        {Name(u8"主人公_ミッションクリア.wav"), hero, 4, 3},
        {Name(u8"主人公_戦闘ターン開始.wav"), hero, 2, 0},
        {Name(u8"主人公_戦闘ターン開始_2.wav"), hero, 3, 4},
        {Name(u8"旅人_自己紹介.wav"), traveller, 5, 2},
        {Name(u8"旅人_英雄加入.wav"), traveller, 4, 1},
    };
    for (const CVoiceFile& file : files) {
        if (!WriteVoice(root / file.name, SingLine(file.speaker, file.syllables, file.vowel))) return false;
    }
    return true;
}

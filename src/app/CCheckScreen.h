#pragma once
#include "app/CDiagnosisReport.h"
#include "graphics/image/CImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CSystemSettings;

// The check screen of the start-up diagnosis: under "Please Wait ..." the
// groups of checks (processor, memory, system, video library, graphics,
// sound, environment) print one line per finding, warnings in yellow and
// errors in red, with a pause after each group so they can be read. Older
// lines scroll off the top. Nothing here stops the program.
class CCheckScreen {
public:
    enum class ELine : int32_t { kHeading = 1, kNormal = 2, kError = 3, kWarning = 4 };
    struct CLine {
        ELine kind;
        std::string text;
        friend bool operator==(const CLine&, const CLine&) = default;
    };
    // Shows the canvas (after every line); waits a number of milliseconds
    // (the engine's pauses keep the window answering).
    using Show = std::function<void(const CImage& canvas)>;
    using Pause = std::function<void(uint32_t ms)>;

    static constexpr int32_t kLineHeight = 18;
    static constexpr int32_t kHeadingSpace = 8;

    CCheckScreen(int32_t width, int32_t height, Show show, Pause pause);

    // Every group of checks on the facts and the settings in use.
    void Run(const CMachineFacts& facts, const CSystemSettings& settings);

    void AddHeading(const std::string& text) { Add(ELine::kHeading, text); }
    void AddNormalLine(const std::string& text) { Add(ELine::kNormal, text); }
    void AddErrorLine(const std::string& text) { Add(ELine::kError, text); }
    void AddWarningLine(const std::string& text) { Add(ELine::kWarning, text); }

    const std::vector<CLine>& GetLines() const { return m_lines; }
    int32_t GetFirstVisibleLine() const { return m_firstVisible; }
    const CImage& GetCanvas() const { return m_canvas; }
    // Milliseconds paused so far.
    uint32_t GetPausedMs() const { return m_paused; }
    // What Run found and set as the run's sound-available flag.
    bool IsSoundAvailable() const { return m_soundAvailable; }

private:
    void Add(ELine kind, const std::string& text);
    void Redraw();
    void Wait(uint32_t ms);

    CImage m_canvas;
    std::vector<CLine> m_lines;
    int32_t m_firstVisible = 0;
    Show m_show;
    Pause m_pause;
    uint32_t m_paused = 0;
    bool m_soundAvailable = false;
};

// Without the diagnosis, only the sound device is checked: the run's
// sound-available flag is set when sound is on and the device started.
bool CheckSoundDevice(const CSystemSettings& settings);

#include "StageRun.h"

#include "app/CStageManager.h"
#include "core/CPath.h"
#include "core/EngineMessages.h"
#include "core/Md5.h"
#include "core/Timing.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CDisplay.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformVideo.h"
#include "platform/WindowMessages.h"
#include "stage/CStage.h"
#include "stage/CTitleStage.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

// One posted input: a key press (virtual-key code) or a left click at an
// off-screen point.
struct CInputEvent {
    bool click = false;
    int code = 0;
    int x = 0, y = 0;
};

// Lines "FRAME key CODE" or "FRAME click X Y"; "#" starts a comment.
bool ReadInputFile(const std::string& path, std::multimap<int, CInputEvent>& events) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int frame = 0;
        std::string kind;
        CInputEvent event;
        if (!(fields >> frame >> kind)) return false;
        if (kind == "key" && (fields >> event.code)) {
            events.emplace(frame, event);
        } else if (kind == "click" && (fields >> event.x >> event.y)) {
            event.click = true;
            events.emplace(frame, event);
        } else {
            return false;
        }
    }
    return true;
}

std::set<int> ParseShots(const std::string& text) {
    std::set<int> shots;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (!item.empty()) shots.insert(std::atoi(item.c_str()));
    }
    return shots;
}

// The platform clock follows the fixed frame clock, so that whatever reads
// it (the seeds of the particle effects, typing start times) repeats run
// after run. The sound thread reads it too.
std::atomic<uint32_t> g_frameClockMs{0};
uint32_t FrameClockNow() { return g_frameClockMs.load(); }
void FrameClockSleep(uint32_t ms) { g_frameClockMs += ms; }

void Post(CStageBase& stage, const CInputEvent& event) {
    if (event.click) {
        const LPARAM point = static_cast<LPARAM>((event.y & 0xFFFF) << 16 | (event.x & 0xFFFF));
        stage.OnMessage(nullptr, WM_MOUSEMOVE, 0, point);
        stage.OnMessage(nullptr, WM_LBUTTONDOWN, 1, point);
        stage.OnMessage(nullptr, WM_LBUTTONUP, 0, point);
        return;
    }
    stage.OnMessage(nullptr, WM_KEY_PRESSED, static_cast<WPARAM>(event.code), 0);
}

} // namespace

int RunStage(const std::string& script, const CStageRunOptions& options) {
    std::multimap<int, CInputEvent> events;
    if (!options.inputFile.empty() && !ReadInputFile(options.inputFile, events)) {
        std::fprintf(stderr, "cannot read the input file %s\n", options.inputFile.c_str());
        return 3;
    }
    const std::set<int> shots = ParseShots(options.shots);
    // A headless display gives the stage its off-screen picture, into which
    // the frames are drawn.
    CHeadlessVideo video;
    CDisplay display(&video);
    video.OpenWindow(1280, 720, "stage");
    video.SetClientSize(1280, 720);
    display.SetOffscreenSize(1280, 720);
    display.SetCooperativeNormal();
    CImage& picture = *display.GetBackImage();

    g_frameClockMs = 0;
    SetClockHooks(&FrameClockNow, &FrameClockSleep);
    CStageManager manager;
    CStage* stage = options.call == "Main" ? new CTitleStage(CPath(script))
                                           : new CStage(CPath(script), CCommand(options.call));
    manager.StartFirstStage(stage);
    const CDrawState identity;
    const CIntRect clip{0, 0, picture.GetWidth(), picture.GetHeight()};
    int status = 0;
    for (int frame = 1; frame <= options.frames; ++frame) {
        manager.DestroyPending();
        CStageBase* current = manager.GetCurrentStage();
        if (!current) break;
        auto range = events.equal_range(frame);
        for (auto it = range.first; it != range.second; ++it) Post(*current, it->second);
        const uint32_t elapsed = frame == 1 ? 0u : static_cast<uint32_t>(options.frameMs);
        g_frameClockMs += elapsed;
        current->PreUpdate();
        current->UpdateFrame(elapsed);
        if ((current = manager.GetCurrentStage()) == nullptr) break;
        current->PrepareDraw(identity);
        current->Draw(picture, identity, clip);
        if (!shots.count(frame)) continue;
        CMd5 md5;
        for (int y = 0; y < picture.GetHeight(); ++y) md5.Update(picture.GetRow(y), picture.GetWidth() * 4u);
        std::printf("frame %d %s\n", frame, Md5Hex(md5.Final()).c_str());
        std::fflush(stdout);
        if (!options.pngDir.empty()) {
            std::vector<uint8_t> bytes;
            if (EncodePng(picture, bytes) != 0) {
                status = 2;
                continue;
            }
            std::ofstream out(options.pngDir + "/frame-" + std::to_string(frame) + ".png", std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    manager.Stop();
    SetClockHooks(nullptr, nullptr);
    return status;
}

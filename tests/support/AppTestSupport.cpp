/*
 * Replaces the surroundings of an application test with ones the test controls: the clock, the
 * window's parameters, a logging stage, the home folders and the dialog runner. The clock and the
 * shown dialog are kept in static state, so they are shared by the whole process. The clock and
 * the folders take effect on construction and are undone on destruction, so their objects must
 * outlive the code that depends on them.
 */
#include "support/AppTestSupport.h"

#include "engine/CEngineDisplay.h"
#include "core/Timing.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformWindow.h"
#include "stage/dialog/DrawnDialogs.h"

#include <cstdlib>
#include <random>

uint32_t CManualClock::now = 0;
uint32_t CManualClock::step = 0;

CManualClock::CManualClock(uint32_t start, uint32_t readStep) {
    now = start;
    step = readStep;
    SetClockHooks(&CManualClock::Read, &CManualClock::Sleep);
}

// Clears the hooks instead of bringing back earlier ones, so two of these clocks must not overlap.
CManualClock::~CManualClock() { SetClockHooks(nullptr, nullptr); }

int CTestApplication::GetWindowParams(CWindowParams& params) {
    params.title = "Test";
    params.className = "TestEngineWindow";
    params.clientWidth = params.offscreenWidth = offWidth;
    params.clientHeight = params.offscreenHeight = offHeight;
    params.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    params.menuId = 300;
    return 0;
}

void CLogStage::OnCalleeReturned(CStageBase* returned, const std::string& result) {
    Log("OnCalleeReturned " + std::string(returned ? "stage" : "null") + " " + result);
}

void CLogStage::UpdateFrame(uint32_t elapsed) {
    Log("UpdateFrame " + std::to_string(elapsed));
    if (onUpdate) onUpdate();
}

void CLogStage::Draw(CImage& target, const CDrawState&, const CIntRect& clip) {
    Log("Draw");
    target.FillRect(0, 0, 8, 8, 0xFF336699);
    MarkDirty({0, 0, 8, 8});
    (void)clip;
}

CPrivateHomes::CPrivateHomes(const char* prefix) {
    std::random_device seed;
    // The random number keeps the folders of test programs running side by side apart.
    m_root = std::filesystem::path("/tmp") / (std::string(prefix) + "-" + std::to_string(seed() % 1000000000u));
    std::filesystem::create_directories(m_root);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
        const char* old = std::getenv(name);
        // The value is copied before the variable is changed, since the pointer from getenv may
        // not survive that. The flag tells an unset variable from an empty one.
        m_saved.push_back({name, old ? old : "", old != nullptr});
    }
    SetEnvironmentValue("XDG_DATA_HOME", (m_root / "data").string());
    SetEnvironmentValue("XDG_CONFIG_HOME", (m_root / "config").string());
    SetEnvironmentValue("TMPDIR", (m_root / "tmp").string());
}

CPrivateHomes::~CPrivateHomes() {
    // A variable that was not set is removed again: an empty TMPDIR would
    // leave the tests that follow without a temporary folder.
    for (const CSaved& saved : m_saved) {
        if (saved.set) SetEnvironmentValue(saved.name, saved.value);
        else unsetenv(saved.name.c_str());
    }
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

namespace {
CDialogModel* g_shownDialog = nullptr;
} // namespace

int32_t RunAndKeepDialog(CDialogModel& dialog) {
    // A dialog may open another while it is up; the outer one becomes the shown one again once the
    // inner returns.
    CDialogModel* const outer = g_shownDialog;
    g_shownDialog = &dialog;
    const int32_t result = RunDrawnDialog(dialog);
    g_shownDialog = outer;
    return result;
}

CDialogModel* ShownDialog() { return g_shownDialog; }

void DropQueuedMessages() {
    CPlatformMessage message;
    while (PeekPlatformMessage(message)) {
    }
}

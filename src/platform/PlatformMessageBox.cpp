#include "platform/PlatformMessageBox.h"

#include "platform/PlatformText.h"
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

std::mutex g_responderMutex;
MessageBoxResponder g_responder;

enum class HeadlessState { kUnknown, kOn, kOff };
HeadlessState g_headless = HeadlessState::kUnknown;
bool g_quiet = false;
MessageBoxListener g_listener = nullptr;

bool IsQuestion(MessageBoxStyle style) {
    return style == MessageBoxStyle::kYesNoError || style == MessageBoxStyle::kYesNoWarning;
}

int DefaultAnswer(const CMessageBoxRequest& request) {
    return IsQuestion(request.style) ? kAnswerNo : kAnswerOk;
}

const char* AnswerName(int answer) {
    switch (answer) {
    case kAnswerOk: return "OK";
    case kAnswerYes: return "Yes";
    case kAnswerNo: return "No";
    default: return "none";
    }
}

// Waits until a termination signal arrives (the box stays open until then).
void WaitForTermination() {
    const int fd = GetTerminationWakeFd();
    while (!WasTerminationRequested() && fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        (void)poll(&p, 1, -1);
    }
}

int ShowHeadless(const CMessageBoxRequest& request) {
    MessageBoxResponder responder;
    {
        std::lock_guard<std::mutex> lock(g_responderMutex);
        responder = g_responder;
    }
    int answer = responder ? responder(request) : DefaultAnswer(request);
    if (answer == kAnswerPending) {
        WaitForTermination();
        answer = kAnswerNone;
    }
    if (g_quiet) return answer;
    std::fprintf(stderr, "[message box] %s\n%s\n[answer] %s\n",
                 Cp932ToUtf8(request.caption).c_str(), Cp932ToUtf8(request.text).c_str(),
                 AnswerName(answer));
    std::fflush(stderr);
    return answer;
}

// The program's child processes (from /proc), to tell the ones a box
// starts from those that were there before.
std::set<pid_t> ListChildProcesses() {
    std::set<pid_t> children;
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* file = std::fopen(path, "r");
        if (!file) continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        if (close && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
            children.insert(static_cast<pid_t>(pid));
        }
    }
    closedir(proc);
    return children;
}

// While a desktop box is open, waits for a termination signal and then ends
// the processes the box started: the desktop's box runs in a child process
// whose parent waits for it without heeding signals, so ending the child is
// what closes the box. Stops when the box closes by itself.
class CBoxCloser {
public:
    CBoxCloser() : m_before(ListChildProcesses()) {
        if (pipe2(m_done, O_CLOEXEC) != 0) m_done[0] = m_done[1] = -1;
        if (m_done[0] >= 0 && GetTerminationWakeFd() >= 0) m_thread = std::thread([this] { Watch(); });
    }
    ~CBoxCloser() {
        if (m_done[1] >= 0) (void)!write(m_done[1], "x", 1);
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_done) {
            if (fd >= 0) close(fd);
        }
    }
    CBoxCloser(const CBoxCloser&) = delete;
    CBoxCloser& operator=(const CBoxCloser&) = delete;

private:
    void Watch() {
        for (;;) {
            if (WasTerminationRequested()) break;
            pollfd p[2] = {{m_done[0], POLLIN, 0}, {GetTerminationWakeFd(), POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) return;
            if (p[0].revents) return; // the box closed by itself
        }
        for (pid_t child : ListChildProcesses()) {
            if (!m_before.count(child)) kill(child, SIGKILL);
        }
    }

    std::set<pid_t> m_before;
    int m_done[2] = {-1, -1};
    std::thread m_thread;
};

int ShowSdl(const CMessageBoxRequest& request) {
    const std::string caption = Cp932ToUtf8(request.caption);
    const std::string text = Cp932ToUtf8(request.text);
    const std::vector<CMessageBoxButton> buttons = GetMessageBoxButtons(request);
    std::vector<std::string> labels;
    for (const CMessageBoxButton& b : buttons) labels.push_back(Cp932ToUtf8(b.label));
    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (buttons[i].returnKey) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].escapeKey) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        sdlButtons.push_back({flags, buttons[i].answer, labels[i].c_str()});
    }
    SDL_MessageBoxData data{};
    data.flags = (request.style == MessageBoxStyle::kYesNoWarning || request.style == MessageBoxStyle::kOkWarning)
                     ? SDL_MESSAGEBOX_WARNING
                 : request.style == MessageBoxStyle::kOkInfo    ? SDL_MESSAGEBOX_INFORMATION
                                                                 : SDL_MESSAGEBOX_ERROR;
    // Buttons stand left to right in the order given.
    data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = SDL_GetKeyboardFocus();
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(sdlButtons.size());
    // The terminal that started the program sees the box too: an author
    // reads it there after the window has gone.
    if (!g_quiet) {
        std::fprintf(stderr, "[message box] %s\n%s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
    data.buttons = sdlButtons.data();
    int pressed = -1;
    int shown = -1;
    {
        CBoxCloser closer;
        shown = SDL_ShowMessageBox(&data, &pressed);
    }
    if (WasTerminationRequested()) return kAnswerNone;
    if (shown != 0 || pressed < 0) {
        // No box could be shown: report it on the terminal and answer as a
        // closed box would.
        return kAnswerNone;
    }
    return pressed;
}

} // namespace

bool IsHeadless() {
    if (g_headless == HeadlessState::kUnknown) {
        const char* forced = std::getenv("QM_HEADLESS");
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        bool headless = (forced && *forced && std::strcmp(forced, "0") != 0) ||
                        (driver && std::strcmp(driver, "dummy") == 0) ||
                        ((!display || !*display) && (!wayland || !*wayland));
        g_headless = headless ? HeadlessState::kOn : HeadlessState::kOff;
    }
    return g_headless == HeadlessState::kOn;
}

void SetMessageBoxesQuiet(bool quiet) { g_quiet = quiet; }

MessageBoxListener SetMessageBoxListener(MessageBoxListener listener) {
    const MessageBoxListener previous = g_listener;
    g_listener = listener;
    return previous;
}

void SetHeadless(bool headless) {
    g_headless = headless ? HeadlessState::kOn : HeadlessState::kOff;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard<std::mutex> lock(g_responderMutex);
    MessageBoxResponder previous = std::move(g_responder);
    g_responder = std::move(responder);
    return previous;
}

std::vector<CMessageBoxButton> GetMessageBoxButtons(const CMessageBoxRequest& request) {
    if (!IsQuestion(request.style)) return {{kAnswerOk, "OK", true, true}};
    const bool second = request.defaultButton == MessageBoxDefault::kSecond;
    return {{kAnswerYes, "はい", !second, false}, {kAnswerNo, "いいえ", second, true}};
}

int ShowPlatformMessageBox(const std::string& caption, const std::string& text, MessageBoxStyle style,
                           MessageBoxDefault defaultButton) {
    // Once the system asked the program to end, no box may hold it up.
    if (WasTerminationRequested()) return kAnswerNone;
    const CMessageBoxRequest request{caption, text, style, defaultButton};
    if (g_listener && !g_quiet) g_listener(request);
    const int answer = IsHeadless() ? ShowHeadless(request) : ShowSdl(request);
    DropDesktopInput();
    return answer;
}

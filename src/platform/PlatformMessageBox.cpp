#include "platform/PlatformMessageBox.h"

#include "platform/PlatformText.h"
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_responderMutex;
MessageBoxResponder g_responder;

enum class HeadlessState { kUnknown, kOn, kOff };
HeadlessState g_headless = HeadlessState::kUnknown;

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
    std::fprintf(stderr, "[message box] %s\n%s\n[answer] %s\n",
                 Cp932ToUtf8(request.caption).c_str(), Cp932ToUtf8(request.text).c_str(),
                 AnswerName(answer));
    std::fflush(stderr);
    return answer;
}

// Shows the box in a child process of its own and waits for its answer or
// for a termination signal, whichever comes first. The desktop's box runs a
// loop of its own that would not hear the signal; a child can simply be
// ended, with every process it started (its process group).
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
    data.buttons = sdlButtons.data();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return kAnswerNone;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return kAnswerNone;
    }
    if (child == 0) {
        setpgid(0, 0);
        close(fds[0]);
        int pressed = -1;
        const int answer = SDL_ShowMessageBox(&data, &pressed) == 0 && pressed >= 0 ? pressed : kAnswerNone;
        (void)!write(fds[1], &answer, sizeof answer);
        _exit(0);
    }
    setpgid(child, child); // also here: the signal may come before the child ran
    close(fds[1]);
    int answer = kAnswerNone;
    const int wake = GetTerminationWakeFd();
    for (;;) {
        if (WasTerminationRequested()) {
            kill(-child, SIGKILL);
            break;
        }
        pollfd p[2] = {{fds[0], POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(p, wake >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            int got = kAnswerNone;
            if (read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) answer = got;
            break;
        }
        if (ready < 0) break;
    }
    close(fds[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (answer == kAnswerNone && !WasTerminationRequested()) {
        std::fprintf(stderr, "[message box] %s\n%s\n", caption.c_str(), text.c_str());
    }
    return answer;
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
    const int answer = IsHeadless() ? ShowHeadless(request) : ShowSdl(request);
    DropDesktopInput();
    return answer;
}

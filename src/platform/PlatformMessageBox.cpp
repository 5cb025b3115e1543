#include "platform/PlatformMessageBox.h"

#include "platform/PlatformText.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_responderMutex;
MessageBoxResponder g_responder;

enum class HeadlessState { kUnknown, kOn, kOff };
HeadlessState g_headless = HeadlessState::kUnknown;
bool g_quiet = false;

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

int ShowHeadless(const CMessageBoxRequest& request) {
    MessageBoxResponder responder;
    {
        std::lock_guard<std::mutex> lock(g_responderMutex);
        responder = g_responder;
    }
    const int answer = responder ? responder(request) : DefaultAnswer(request);
    if (g_quiet) return answer;
    std::fprintf(stderr, "[message box] %s\n%s\n[answer] %s\n",
                 Cp932ToUtf8(request.caption).c_str(), Cp932ToUtf8(request.text).c_str(),
                 AnswerName(answer));
    std::fflush(stderr);
    return answer;
}

int ShowSdl(const CMessageBoxRequest& request) {
    const std::string caption = Cp932ToUtf8(request.caption);
    const std::string text = Cp932ToUtf8(request.text);
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (IsQuestion(request.style)) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAnswerYes, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kAnswerNo, "No"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                      kAnswerOk, "OK"};
        count = 1;
    }
    SDL_MessageBoxData data{};
    data.flags = (request.style == MessageBoxStyle::kYesNoWarning || request.style == MessageBoxStyle::kOkWarning)
                     ? SDL_MESSAGEBOX_WARNING
                 : request.style == MessageBoxStyle::kOkInfo    ? SDL_MESSAGEBOX_INFORMATION
                                                                 : SDL_MESSAGEBOX_ERROR;
    data.window = SDL_GetKeyboardFocus();
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
        // No box could be shown: report it on the terminal and answer as a
        // closed box would.
        std::fprintf(stderr, "[message box] %s\n%s\n", caption.c_str(), text.c_str());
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

void SetHeadless(bool headless) {
    g_headless = headless ? HeadlessState::kOn : HeadlessState::kOff;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard<std::mutex> lock(g_responderMutex);
    MessageBoxResponder previous = std::move(g_responder);
    g_responder = std::move(responder);
    return previous;
}

int ShowPlatformMessageBox(const std::string& caption, const std::string& text,
                           MessageBoxStyle style) {
    const CMessageBoxRequest request{caption, text, style};
    return IsHeadless() ? ShowHeadless(request) : ShowSdl(request);
}

/*
 * Shows a modal message box and returns the chosen answer, or answers without a window when the
 * program runs headless. A headless box asks the installed responder or takes a default. Otherwise
 * the program draws its own window, and SDL's simple box stands in when that window or its font
 * can't be had. The button list and the key handling are plain functions apart from the window, so
 * both kinds of desktop box share the same buttons. A termination request ends each way of waiting
 * and yields kAnswerNone.
 */
#include "platform/PlatformMessageBox.h"

#include "platform/PlatformGlyphs.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindowInternal.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The virtual keys a box answers to.
constexpr uint32_t kKeyTab = 9, kKeyReturn = 13, kKeyEscape = 27, kKeySpace = 32;
constexpr uint32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// Guards g_responder, which is copied in one place and replaced in another.
std::mutex g_responderMutex;
MessageBoxResponder g_responder;

// kUnknown lasts until IsHeadless first looks at the environment or SetHeadless decides.
enum class HeadlessState { kUnknown, kOn, kOff };
HeadlessState g_headless = HeadlessState::kUnknown;
// Silences the terminal output and also the call to the listener.
bool g_quiet = false;
MessageBoxListener g_listener = nullptr;

bool IsQuestion(MessageBoxStyle style) {
    return style == MessageBoxStyle::kYesNoError || style == MessageBoxStyle::kYesNoWarning;
}

int DefaultAnswer(const CMessageBoxRequest& request) {
    // The request's default button plays no part here: an unattended question is answered No even
    // if Yes has the focus on a desktop.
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
    // The flag is tested again after each wake-up, since poll may also return for an unrelated
    // signal. Without a descriptor there is nothing to wait on, and the function returns at once.
    while (!WasTerminationRequested() && fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        (void)poll(&p, 1, -1);
    }
}

int ShowHeadless(const CMessageBoxRequest& request) {
    MessageBoxResponder responder;
    {
        // Only the copy is made under the lock. The responder runs outside it, so it may take long
        // or replace itself through SetMessageBoxResponder without a deadlock.
        std::lock_guard<std::mutex> lock(g_responderMutex);
        responder = g_responder;
    }
    int answer = responder ? responder(request) : DefaultAnswer(request);
    // A pending answer stands for a box that nobody closes: it stays until termination and then
    // has no answer.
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
        // Skips entries that aren't wholly a number, such as "self" or "meminfo".
        if (pid <= 0 || *end != '\0') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        FILE* file = std::fopen(path, "r");
        // A process may end between the listing and this open, so a failure just passes it over.
        if (!file) continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, file) != nullptr;
        std::fclose(file);
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const char* close = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        long parent = 0;
        // For "812 (a) b) S 700" the scan starts after the last bracket and reads state S and
        // parent 700.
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
    // The snapshot is taken before the thread starts and must also precede the box, or the box's
    // own process would count as an old one and be spared.
    CBoxCloser() : m_before(ListChildProcesses()) {
        if (pipe2(m_done, O_CLOEXEC) != 0) m_done[0] = m_done[1] = -1;
        // Without both descriptors no thread is started; the box still works, but a signal doesn't
        // close it.
        if (m_done[0] >= 0 && GetTerminationWakeFd() >= 0) m_thread = std::thread([this] { Watch(); });
    }
    ~CBoxCloser() {
        // The byte wakes Watch, which otherwise waits without a time limit, so join would never
        // return. The pipe is closed only after the join because the thread polls it until then.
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
            // Tested before each wait, so a request made before the thread got here isn't missed.
            if (WasTerminationRequested()) break;
            pollfd p[2] = {{m_done[0], POLLIN, 0}, {GetTerminationWakeFd(), POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) return;
            // Looked at before the flag is tested again: if the box closes just as a signal
            // arrives, nothing is killed.
            if (p[0].revents) return; // the box closed by itself
        }
        for (pid_t child : ListChildProcesses()) {
            // Children that were already there when the closer was made are left alone.
            if (!m_before.count(child)) kill(child, SIGKILL);
        }
    }

    std::set<pid_t> m_before;
    int m_done[2] = {-1, -1};
    std::thread m_thread;
};

// The program's own box: the desktop's simple box answers Return and
// Escape only, and a player must be able to choose with Tab, the arrows and
// the mnemonics too. Drawn with the system's Japanese face into a window of
// its own, modal for the window that has the keyboard.
class CBoxWindow {
public:
    // Must differ from every kAnswer value, since ShowSdl takes it as the sign to fall back to
    // SDL's box.
    static constexpr int kCannotShow = -2;

    explicit CBoxWindow(const CMessageBoxRequest& request)
        : m_request(request), m_buttons(GetMessageBoxButtons(request)), m_focus(GetMessageBoxFirstFocus(m_buttons)) {}
    ~CBoxWindow() {
        if (m_window) SDL_DestroyWindow(m_window);
    }
    CBoxWindow(const CBoxWindow&) = delete;
    CBoxWindow& operator=(const CBoxWindow&) = delete;

    // The answer, or kCannotShow when no window or face could be had.
    int Run() {
        m_face = CPlatformGlyphFace::Open("G", kTextPixels);
        // Layout measures text with the face, so the face comes first; the window size used below
        // comes from Layout.
        if (!m_face || !Layout()) return kCannotShow;
        // Read before the new window exists, because that window may take the focus itself.
        SDL_Window* owner = SDL_GetKeyboardFocus();
        m_window = SDL_CreateWindow(Cp932ToUtf8(m_request.caption).c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, m_width, m_height, SDL_WINDOW_SHOWN);
        if (!m_window) return kCannotShow;
        if (owner) SDL_SetWindowModalFor(m_window, owner);
        SDL_RaiseWindow(m_window);
        const Uint32 id = SDL_GetWindowID(m_window);
        // Other windows' events that are not input wait for the box to
        // close (the owner must still repaint what the box covered).
        std::vector<SDL_Event> kept;
        // Stays the result when termination breaks the loop.
        int answer = kAnswerNone;
        bool open = true;
        Paint();
        while (open) {
            if (WasTerminationRequested()) break;
            SDL_Event event;
            // The 100 ms limit brings the loop back to the termination test even when no events
            // arrive.
            if (!SDL_WaitEventTimeout(&event, 100)) continue;
            switch (event.type) {
            case SDL_WINDOWEVENT:
                if (event.window.windowID != id) {
                    kept.push_back(event);
                } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    answer = CloseAnswer();
                    open = false;
                } else {
                    Paint();
                }
                break;
            case SDL_KEYDOWN: {
                // Keys for other windows are dropped rather than kept, so typing during the box
                // doesn't reach the owner afterwards.
                if (event.key.windowID != id) break;
                const uint32_t key = VirtualKeyFromScancode(event.key.keysym.scancode);
                const CMessageBoxKeyResult result =
                    PressMessageBoxKey(m_buttons, m_focus, key, (event.key.keysym.mod & KMOD_SHIFT) != 0);
                m_focus = result.focus;
                // kAnswerNone here means that the key only moved the focus or did nothing, so the
                // box stays open.
                if (result.answer != kAnswerNone) {
                    answer = result.answer;
                    open = false;
                }
                Paint();
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT)
                    m_pressed = ButtonAt(event.button.x, event.button.y);
                break;
            case SDL_MOUSEBUTTONUP:
                // A click counts only when it is pressed and released on the same button; sliding
                // off before the release cancels it.
                if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT && m_pressed >= 0 &&
                    ButtonAt(event.button.x, event.button.y) == m_pressed) {
                    answer = m_buttons[static_cast<size_t>(m_pressed)].answer;
                    open = false;
                }
                // Cleared by each button release, also that of another mouse button or over
                // another window.
                m_pressed = -1;
                break;
            case SDL_QUIT: kept.push_back(event); break;
            default:
                // The range from SDL_KEYDOWN to SDL_MOUSEWHEEL holds keyboard, text and mouse
                // events. Those are thrown away, and the rest is kept.
                if (event.type < SDL_KEYDOWN || event.type > SDL_MOUSEWHEEL) kept.push_back(event);
                break;
            }
        }
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        // Pushed back only after the loop; doing it inside would hand the same events straight
        // back to this box. Their order is kept.
        for (SDL_Event& event : kept) SDL_PushEvent(&event);
        return answer;
    }

private:
    static constexpr int kTextPixels = 15;
    static constexpr int kMargin = 18;
    static constexpr int kGap = 10;

    // A closed window answers as Escape does, or OK when that is all.
    int CloseAnswer() const {
        for (const CMessageBoxButton& button : m_buttons) {
            if (button.escapeKey) return button.answer;
        }
        return kAnswerNone;
    }

    bool Layout() {
        size_t start = 0;
        for (;;) {
            const size_t end = m_request.text.find('\n', start);
            // Lines are split at line feeds only and never wrapped: "a", an empty line and "b"
            // make three entries, and an empty text makes one empty line.
            m_lines.push_back(m_request.text.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        int textWidth = 0;
        for (const std::string& line : m_lines) textWidth = std::max(textWidth, m_face->MeasureText(line));
        m_buttonWidth = 88;
        // All buttons share the width of the widest label plus padding, at least 88 pixels, so one
        // width is enough to place them.
        for (const CMessageBoxButton& button : m_buttons)
            m_buttonWidth = std::max(m_buttonWidth, m_face->MeasureText(button.label) + 24);
        m_buttonHeight = m_face->GetLineHeight() + 12;
        const int row = static_cast<int>(m_buttons.size()) * (m_buttonWidth + kGap) - kGap;
        // Two 88-pixel buttons make a row of 2 * 98 - 10 = 186. With a narrower text that gives
        // 186 + 36 = 222, which is raised to 240.
        m_width = std::clamp(std::max(textWidth, row) + 2 * kMargin, 240, 1600);
        // The three margins lie above the text, between text and buttons, and below the buttons.
        m_height = std::min(kMargin * 3 + static_cast<int>(m_lines.size()) * m_face->GetLineHeight() + m_buttonHeight,
                            1200);
        // One 32-bit value per pixel. Fill and Paint index by m_width and m_height, so those must
        // not change without resizing this buffer.
        m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
        return true;
    }

    SDL_Rect ButtonRect(size_t index) const {
        // The same sum as in Layout; if the two differ, the row no longer fits the width. In a
        // 240-pixel box with 88-pixel buttons, the first starts at 27 and the second at 125.
        const int row = static_cast<int>(m_buttons.size()) * (m_buttonWidth + kGap) - kGap;
        const int left = (m_width - row) / 2 + static_cast<int>(index) * (m_buttonWidth + kGap);
        return {left, m_height - kMargin - m_buttonHeight, m_buttonWidth, m_buttonHeight};
    }

    int ButtonAt(int x, int y) const {
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            const SDL_Rect r = ButtonRect(i);
            // The right and bottom edges are outside, so a button at 27 with width 88 covers 27 to
            // 114, and the gap after it belongs to none.
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return static_cast<int>(i);
        }
        return -1;
    }

    void Fill(const SDL_Rect& r, uint32_t colour) {
        // Clipped to the box on all sides, since the size limits in Layout can leave parts of the
        // content outside it.
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, m_height); ++y) {
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, m_width); ++x)
                m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = colour;
        }
    }

    void Paint() {
        Fill({0, 0, m_width, m_height}, 0xFFF0F0F0u);
        const int line = m_face->GetLineHeight();
        for (size_t i = 0; i < m_lines.size(); ++i) {
            m_face->DrawText(m_lines[i], 0xFF000000u, m_pixels.data(), m_width, m_height, m_width, kMargin,
                             kMargin + static_cast<int>(i) * line + m_face->GetAscent());
        }
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            const SDL_Rect r = ButtonRect(i);
            // The focused button wears a thick blue frame.
            const int frame = i == m_focus ? 3 : 1;
            // The frame is the full rectangle in the frame colour with a smaller white one over
            // it, inset by the frame's thickness.
            Fill(r, i == m_focus ? 0xFF2060C0u : 0xFF808080u);
            Fill({r.x + frame, r.y + frame, r.w - 2 * frame, r.h - 2 * frame}, 0xFFFFFFFFu);
            const std::string& label = m_buttons[i].label;
            // The label is centred across the button. The 6 is half of the 12 pixels that Layout
            // adds to the line height.
            m_face->DrawText(label, 0xFF000000u, m_pixels.data(), m_width, m_height, m_width,
                             r.x + (r.w - m_face->MeasureText(label)) / 2, r.y + 6 + m_face->GetAscent());
        }
        // Fetched anew for each paint, because SDL may invalidate a window's surface when the
        // window changes.
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        // Wraps m_pixels without copying, so freeing this surface leaves the buffer alone. The
        // pitch is in bytes, four per pixel, and the blit converts to the window's own format.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(m_pixels.data(), m_width, m_height, 32,
                                                                 m_width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface && source) {
            SDL_BlitSurface(source, nullptr, surface, nullptr);
            SDL_UpdateWindowSurface(m_window);
        }
        if (source) SDL_FreeSurface(source);
    }

    // Held by reference, so the request must outlive the box.
    const CMessageBoxRequest& m_request;
    std::vector<CMessageBoxButton> m_buttons;
    // Declared after m_buttons because it is computed from them, and members are initialised in
    // order of declaration.
    size_t m_focus;
    // The button under the last left press, or -1 when there is none.
    int m_pressed = -1;
    std::unique_ptr<CPlatformGlyphFace> m_face;
    SDL_Window* m_window = nullptr;
    std::vector<std::string> m_lines;
    std::vector<uint32_t> m_pixels;
    int m_width = 0, m_height = 0, m_buttonWidth = 0, m_buttonHeight = 0;
};

int ShowSdl(const CMessageBoxRequest& request) {
    {
        // The inner scope destroys this box and its face before SDL's box opens.
        CBoxWindow box(request);
        const int answer = box.Run();
        if (answer != CBoxWindow::kCannotShow) return WasTerminationRequested() ? kAnswerNone : answer;
    }
    const std::string caption = Cp932ToUtf8(request.caption);
    const std::string text = Cp932ToUtf8(request.text);
    const std::vector<CMessageBoxButton> buttons = GetMessageBoxButtons(request);
    std::vector<std::string> labels;
    // All labels are in place before the loop below takes their c_str pointers; adding one later
    // could move the strings and leave those pointers dangling.
    for (const CMessageBoxButton& b : buttons) labels.push_back(Cp932ToUtf8(b.label));
    std::vector<SDL_MessageBoxButtonData> sdlButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        if (buttons[i].returnKey) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].escapeKey) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The answer serves as SDL's button id, so the value that comes back in pressed needs no
        // translation.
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
        // Lives just around the call: it must be made before SDL starts a process and be gone once
        // the box has closed.
        CBoxCloser closer;
        shown = SDL_ShowMessageBox(&data, &pressed);
    }
    // Tested before the result, which means nothing if the box was ended from outside.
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
        // QM_HEADLESS set to "0" or left empty doesn't force a window; it only leaves the decision
        // to the other tests. An empty display variable counts as missing. The result is stored,
        // so later changes to the environment have no effect.
        bool headless = (forced && *forced && std::strcmp(forced, "0") != 0) ||
                        (driver && std::strcmp(driver, "dummy") == 0) ||
                        ((!display || !*display) && (!wayland || !*wayland));
        g_headless = headless ? HeadlessState::kOn : HeadlessState::kOff;
    }
    return g_headless == HeadlessState::kOn;
}

void SetMessageBoxesQuiet(bool quiet) { g_quiet = quiet; }

MessageBoxListener SetMessageBoxListener(MessageBoxListener listener) {
    // The previous listener is returned so that a caller can put it back.
    const MessageBoxListener previous = g_listener;
    g_listener = listener;
    return previous;
}

void SetHeadless(bool headless) {
    g_headless = headless ? HeadlessState::kOn : HeadlessState::kOff;
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    std::lock_guard<std::mutex> lock(g_responderMutex);
    // Taking the old responder and storing the new one under one lock means ShowHeadless copies
    // either the one or the other.
    MessageBoxResponder previous = std::move(g_responder);
    g_responder = std::move(responder);
    return previous;
}

std::vector<CMessageBoxButton> GetMessageBoxButtons(const CMessageBoxRequest& request) {
    // The single OK button takes both Return and Escape, so closing the window also answers OK.
    if (!IsQuestion(request.style)) return {{kAnswerOk, "OK", true, true, 0}};
    const bool second = request.defaultButton == MessageBoxDefault::kSecond;
    // The default only moves Return between the two buttons; Escape means No in either case.
    return {{kAnswerYes, "はい", !second, false, 'Y'}, {kAnswerNo, "いいえ", second, true, 'N'}};
}

size_t GetMessageBoxFirstFocus(const std::vector<CMessageBoxButton>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Falls back to the first button when none is marked for Return.
        if (buttons[i].returnKey) return i;
    }
    return 0;
}

CMessageBoxKeyResult PressMessageBoxKey(const std::vector<CMessageBoxButton>& buttons, size_t focus,
                                        uint32_t virtualKey, bool shift) {
    CMessageBoxKeyResult result{focus < buttons.size() ? focus : 0, kAnswerNone};
    // Must come before the focus arithmetic, which would divide by a count of 0.
    if (buttons.empty()) return result;
    const size_t count = buttons.size();
    switch (virtualKey) {
    // Adding count - 1 steps back without going below zero in unsigned arithmetic: with two
    // buttons, focus 0 becomes (0 + 1) % 2 = 1.
    case kKeyTab: result.focus = shift ? (result.focus + count - 1) % count : (result.focus + 1) % count; break;
    case kKeyLeft:
    case kKeyUp: result.focus = (result.focus + count - 1) % count; break;
    case kKeyRight:
    case kKeyDown: result.focus = (result.focus + 1) % count; break;
    case kKeyReturn:
    // Answers with the focused button, which is the one marked for Return only until the focus
    // moves.
    case kKeySpace: result.answer = buttons[result.focus].answer; break;
    case kKeyEscape:
        for (const CMessageBoxButton& button : buttons) {
            if (button.escapeKey) result.answer = button.answer;
        }
        break;
    default:
        for (const CMessageBoxButton& button : buttons) {
            // A mnemonic of 0 means none; without that test, an unmapped key with code 0 would
            // press OK. Letters have their capital's code as virtual key, so 'Y' matches with or
            // without Shift.
            if (button.mnemonic != 0 && button.mnemonic == virtualKey) result.answer = button.answer;
        }
        break;
    }
    return result;
}

int ShowPlatformMessageBox(const std::string& caption, const std::string& text, MessageBoxStyle style,
                           MessageBoxDefault defaultButton) {
    // Once the system asked the program to end, no box may hold it up.
    if (WasTerminationRequested()) return kAnswerNone;
    const CMessageBoxRequest request{caption, text, style, defaultButton};
    // The listener hears of the request before the box is shown, for headless and desktop boxes
    // alike.
    if (g_listener && !g_quiet) g_listener(request);
    const int answer = IsHeadless() ? ShowHeadless(request) : ShowSdl(request);
    DropDesktopInput();
    return answer;
}

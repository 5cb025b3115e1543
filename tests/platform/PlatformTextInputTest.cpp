// Typed text from the desktop, and the messages the engine hears of it.
#include "platform/PlatformTextInput.h"
#include "platform/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Narrow literals are CP932 in this program; typed text arrives as UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The text input state is global to the process, so it is reset on both sides of each test;
// otherwise an attached context or an open BeginTextInput would leak into the next one.
class TextInput : public ::testing::Test {
protected:
    void SetUp() override { ResetTextInputForTests(); }
    void TearDown() override { ResetTextInputForTests(); }
};

TEST_F(TextInput, MapsTypedTextToCharOrResultString) {
    struct Case {
        std::u8string typed;
        bool attached;
        UINT want;          // WM_NULL: nothing
        std::string result; // WM_CHAR: the byte; result path: the CP932 text
    };
    // What counts is the text left after conversion. A single ASCII character becomes WM_CHAR,
    // attached or not; other text becomes a result string, and only while a context is attached.
    // So "😀a" loses the emoji and arrives as a plain "a", while "ｱ" takes the result path although
    // it is one byte in CP932.
    const Case cases[] = {
        {u8"a", false, WM_CHAR, "a"},
        {u8"&", false, WM_CHAR, "&"},
        {u8"a", true, WM_CHAR, "a"},
        {u8"日本", true, WM_IME_COMPOSITION, "日本"},
        {u8"日本", false, WM_NULL, ""},      // the input method is closed
        {u8"ab", true, WM_IME_COMPOSITION, "ab"},
        {u8"ab", false, WM_NULL, ""},
        {u8"ｱ", true, WM_IME_COMPOSITION, "ｱ"}, // one byte, but not ASCII
        {u8"a😀b", true, WM_IME_COMPOSITION, "ab"}, // no CP932 form: dropped
        {u8"😀a", false, WM_CHAR, "a"},
        {u8"😀", true, WM_NULL, ""},
        {u8"\t", true, WM_NULL, ""},
        {u8"", true, WM_NULL, ""},
    };
    for (const Case& c : cases) {
        const std::string typed(c.typed.begin(), c.typed.end());
        // Each row sets the state it needs, so the rows do not depend on their order. The casts
        // discard the returned flag.
        c.attached ? (void)AttachInputContext() : (void)DetachInputContext();
        const std::vector<CTextInputMessage> messages = MapTextInput(typed);
        if (c.want == WM_NULL) {
            EXPECT_TRUE(messages.empty()) << typed;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << typed;
        EXPECT_EQ(messages[0].message, c.want) << typed;
        if (c.want == WM_CHAR) {
            // The cast keeps a byte above 127 from turning negative where char is signed.
            EXPECT_EQ(messages[0].wParam, static_cast<unsigned char>(c.result[0])) << typed;
        } else {
            EXPECT_EQ(messages[0].lParam, GCS_RESULTSTR);
            std::string text;
            // The message carries only an id in wParam; the text itself is fetched with it.
            ASSERT_TRUE(ReadImeResultString(messages[0].wParam, text)) << typed;
            EXPECT_EQ(text, c.result) << typed;
        }
    }
}

TEST_F(TextInput, DropsMalformedUtf8) {
    // C3 needs a continuation byte and "(" is none, so only C3 goes and "(" stays. E6 97 is a
    // three-byte sequence cut off by the end of the string, so both bytes go.
    EXPECT_EQ(Utf8ToCp932Dropping("a\xC3(b\xE6\x97"), "a(b");
    // F5 cannot start a UTF-8 sequence, and the 80 bytes after it are continuations without a
    // start.
    EXPECT_EQ(Utf8ToCp932Dropping("\xF5\x80\x80\x80z"), "z");
}

TEST_F(TextInput, KeepsTheLastSixteenResults) {
    AttachInputContext();
    std::vector<WPARAM> ids;
    // Without the attached context the mapping would be empty and at(0) would throw.
    for (int i = 0; i < 20; ++i) ids.push_back(MapTextInput(Utf8(u8"字")).at(0).wParam);
    std::string text;
    // Of 20 results the last 16 remain, so ids[0] to ids[3] are gone and ids[4] is the oldest
    // still readable.
    EXPECT_FALSE(ReadImeResultString(ids[3], text));
    EXPECT_TRUE(ReadImeResultString(ids[4], text));
    EXPECT_TRUE(ReadImeResultString(ids[19], text));
    EXPECT_FALSE(ReadImeResultString(0, text));
    // One past the newest id has not been handed out and must not wrap round to a stored result.
    EXPECT_FALSE(ReadImeResultString(ids[19] + 1, text));
}

TEST_F(TextInput, StateStartsOffAndCounts) {
    EXPECT_FALSE(IsTextInputOn());
    EXPECT_FALSE(IsInputContextAttached());
    // The flag returned tells whether the state changed, so a second attach or detach gives false.
    EXPECT_TRUE(AttachInputContext());
    EXPECT_FALSE(AttachInputContext());
    EXPECT_TRUE(DetachInputContext());
    EXPECT_FALSE(DetachInputContext());
    BeginTextInput();
    BeginTextInput();
    EndTextInput();
    // Two begins and one end leave a count of 1.
    EXPECT_TRUE(IsTextInputOn());
    EndTextInput();
    EndTextInput(); // unbalanced: stays off
    EXPECT_FALSE(IsTextInputOn());
    BeginTextInput();
    // This shows that the surplus end did not push the count to -1: from there one begin would
    // only reach 0, and input would stay off.
    EXPECT_TRUE(IsTextInputOn());
    // Input being on is not enough for a composition start; a context must be attached too.
    EXPECT_TRUE(MapCompositionStart().empty());
    AttachInputContext();
    ASSERT_EQ(MapCompositionStart().size(), 1u);
    EXPECT_EQ(MapCompositionStart()[0].message, WM_IME_STARTCOMPOSITION);
}

// The desktop's events through the pump, on SDL's dummy driver.
std::vector<CTextInputMessage> g_textHeard;

// Records just the three text messages, so the window's other traffic does not disturb the counts
// in the test, and passes everything on to the default handling.
LRESULT TextInputProcedure(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR || message == WM_IME_COMPOSITION || message == WM_IME_STARTCOMPOSITION) {
        g_textHeard.push_back({message, wParam, lParam});
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

class TextInputDesktop : public TextInput {
protected:
    void SetUp() override {
        TextInput::SetUp();
        // The dummy desktop has to be up before the window is created, since the tests need a real
        // SDL window to address events to.
        ASSERT_TRUE(SetSdlDummyDesktop(true)) << SDL_GetError();
        CPlatformWindowDesc desc;
        desc.className = "TextInputTest";
        desc.title = "Text";
        desc.width = 320;
        desc.height = 240;
        window = CPlatformWindow::Create(desc, &TextInputProcedure);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->GetSdlWindow(), nullptr);
        Drain();
    }
    void TearDown() override {
        // The window goes while SDL's desktop is still there; the base class resets the input
        // state last.
        window.reset();
        g_textHeard.clear();
        SetSdlDummyDesktop(false);
        TextInput::TearDown();
    }
    // Runs the pump until it is empty, then hands over what was heard. The swap leaves the global
    // list empty, so each call returns only messages since the last one.
    std::vector<CTextInputMessage> Drain() {
        CPlatformMessage message;
        while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
        std::vector<CTextInputMessage> heard;
        heard.swap(g_textHeard);
        return heard;
    }
    // Returns void because the ASSERT macros need it. The two event types keep their text in
    // different members, and SDL_strlcpy cuts it to the fixed array, always with a terminator.
    void Push(Uint32 type, const std::string& utf8) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_TEXTINPUT) {
            event.text.windowID = SDL_GetWindowID(window->GetSdlWindow());
            SDL_strlcpy(event.text.text, utf8.c_str(), sizeof(event.text.text));
        } else {
            event.edit.windowID = SDL_GetWindowID(window->GetSdlWindow());
            SDL_strlcpy(event.edit.text, utf8.c_str(), sizeof(event.edit.text));
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    std::unique_ptr<CPlatformWindow> window;
};

TEST_F(TextInputDesktop, TextReachesTheWindowOnlyWhileInputIsOn) {
    EXPECT_FALSE(SDL_IsTextInputActive()); // stopped from the start
    Push(SDL_TEXTINPUT, "x");
    // A pushed event enters the queue even though SDL's text input is stopped, so it is the window
    // layer that has to drop it.
    EXPECT_TRUE(Drain().empty());

    SetTextInputRect(40, 50, 0, 20);
    BeginTextInput();
    EXPECT_TRUE(SDL_IsTextInputActive());
    AttachInputContext();
    Push(SDL_TEXTEDITING, Utf8(u8"にほ"));
    Push(SDL_TEXTEDITING, Utf8(u8"にほん"));
    Push(SDL_TEXTINPUT, Utf8(u8"日本"));
    Push(SDL_TEXTINPUT, "x");
    const std::vector<CTextInputMessage> heard = Drain();
    // Four events make three messages: the two edits share one start, "日本" comes as a result
    // string and "x" as WM_CHAR.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].message, WM_IME_STARTCOMPOSITION); // once per composition
    EXPECT_EQ(heard[1].message, WM_IME_COMPOSITION);
    std::string text;
    ASSERT_TRUE(ReadImeResultString(heard[1].wParam, text));
    EXPECT_EQ(text, "日本");
    EXPECT_EQ(heard[2].message, WM_CHAR);
    EXPECT_EQ(heard[2].wParam, WPARAM('x'));
    EXPECT_EQ(GetTextInputRect().x, 40);

    EndTextInput();
    // One end is enough here, as there was a single begin; SDL's own text input stops along with
    // the count.
    EXPECT_FALSE(SDL_IsTextInputActive());
    Push(SDL_TEXTINPUT, "y");
    EXPECT_TRUE(Drain().empty());
}

} // namespace

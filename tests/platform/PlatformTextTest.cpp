#include "platform/PlatformMessageBox.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

TEST(PlatformText, Cp932RoundTrip) {
    struct Case { const char* cp932; const char* utf8; };
    const Case cases[] = {
        {"abc", "abc"},
        {"\x95\x5C", "\xE8\xA1\xA8"},          // 表: trail byte 0x5C
        {"\x83\x5C", "\xE3\x82\xBD"},          // ソ
        {"\x81\x60", "\xEF\xBD\x9E"},          // ～ is U+FF5E in CP932
        {"\x87\x40", "\xE2\x91\xA0"},          // ① exists only in CP932's extensions
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8) << c.utf8;
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    }
}

TEST(PlatformText, BadBytesAreReplacedNotDropped) {
    EXPECT_EQ(Cp932ToUtf8("a\x95"), "a\xEF\xBF\xBD");             // lead byte at the end
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80" "b"), "a?b");       // no CP932 form: one "?"
}

TEST(PlatformProcess, NativePathKeepsTrailBytes) {
    // 表\ソ: only the real separator becomes "/".
    EXPECT_EQ(ToNativePath("\x95\x5C\\\x83\x5C"), "\xE8\xA1\xA8/\xE3\x82\xBD");
    EXPECT_FALSE(StartProgram("\\nonexistent\\program", false));
}

TEST(PlatformMessageBox, HeadlessAnswersComeFromTheScript) {
    ASSERT_TRUE(IsHeadless());
    {
        CMessageBoxScript script({kAnswerYes});
        EXPECT_EQ(ShowPlatformMessageBox("Cap", "first", MessageBoxStyle::kYesNoError), kAnswerYes);
        EXPECT_EQ(ShowPlatformMessageBox("Cap", "second", MessageBoxStyle::kYesNoWarning), kAnswerNo);
        EXPECT_EQ(ShowPlatformMessageBox("Cap", "third", MessageBoxStyle::kOkError), kAnswerOk);
        ASSERT_EQ(script.Shown().size(), 3u);
        EXPECT_EQ(script.Shown()[1].text, "second");
    }
    // Without a script the defaults answer.
    EXPECT_EQ(ShowPlatformMessageBox("Cap", "q", MessageBoxStyle::kYesNoError), kAnswerNo);
}

// The exit question (default "No") answered from the keyboard: the focus
// starts on the default, moves with Tab, Shift+Tab and the arrows, wraps,
// and Return or Space press the focused button.
TEST(PlatformMessageBox, KeysMoveTheFocusAndPressTheButtons) {
    const CMessageBoxRequest question{"終了確認", "終了しますか？", MessageBoxStyle::kYesNoWarning,
                                      MessageBoxDefault::kSecond};
    const std::vector<CMessageBoxButton> buttons = GetMessageBoxButtons(question);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(GetMessageBoxFirstFocus(buttons), 1u);
    struct Case {
        std::vector<uint32_t> keys; // a key with 0x10000 added is pressed with Shift
        size_t focus;
        int answer;
    };
    const Case cases[] = {
        {{13}, 1, kAnswerNo},                  // Return presses the default
        {{9, 13}, 0, kAnswerYes},              // Tab wraps to はい
        {{9 | 0x10000, 32}, 0, kAnswerYes},    // Shift+Tab, then Space
        {{37, 37, 13}, 1, kAnswerNo},          // left twice comes back
        {{38}, 0, kAnswerNone},                // up moves without answering
        {{39, 40}, 1, kAnswerNone},
        {{27}, 1, kAnswerNo},                  // Escape answers No wherever the focus is
        {{9, 27}, 0, kAnswerNo},
        {{'Y'}, 1, kAnswerYes},                // the mnemonics
        {{'N'}, 1, kAnswerNo},
        {{'Q', 65}, 1, kAnswerNone},           // other keys do nothing
    };
    for (const Case& c : cases) {
        CMessageBoxKeyResult result{GetMessageBoxFirstFocus(buttons), kAnswerNone};
        for (uint32_t key : c.keys) {
            if (result.answer != kAnswerNone) break;
            result = PressMessageBoxKey(buttons, result.focus, key & 0xFFFF, (key & 0x10000) != 0);
        }
        EXPECT_EQ(result.focus, c.focus) << c.keys.size() << " keys from " << c.keys[0];
        EXPECT_EQ(result.answer, c.answer) << c.keys.size() << " keys from " << c.keys[0];
    }
    // A statement has OK alone: every move stays on it, Escape closes it as OK.
    const std::vector<CMessageBoxButton> ok =
        GetMessageBoxButtons({"Cap", "text", MessageBoxStyle::kOkInfo, MessageBoxDefault::kFirst});
    EXPECT_EQ(PressMessageBoxKey(ok, 0, 9, false).focus, 0u);
    EXPECT_EQ(PressMessageBoxKey(ok, 0, 27, false).answer, kAnswerOk);
    EXPECT_EQ(PressMessageBoxKey(ok, 0, 'Y', false).answer, kAnswerNone);
}

TEST(PlatformProcess, FolderAndTitleKeepTrailBytes) {
    EXPECT_EQ(FolderOf("C:\\Games\\q.exe"), "C:\\Games\\");
    EXPECT_EQ(FolderOf("C:\\\x95\x5C\\q.exe"), "C:\\\x95\x5C\\");
    EXPECT_EQ(FolderOf("C:\\\x95\x5C"), "C:\\"); // 表 is a name, not a separator
    EXPECT_EQ(FolderOf("q.exe"), "");
    EXPECT_EQ(FileTitleOf("C:\\\x95\x5C\\q.x.exe"), "q.x");
    EXPECT_EQ(FileTitleOf("C:\\\x95\x5C"), "\x95\x5C");
    EXPECT_EQ(FileTitleOf("a.b\\c"), "c");
}

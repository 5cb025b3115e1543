// The hero's name dialog in the program's window on the dummy desktop,
// driven by the desktop's own keys, typed text (UTF-8, which the field
// holds as CP932) and mouse: names refused with their box and kept in the
// field, Escape and the restore button, OK by Enter and by a click; what
// the title's request stores in the play; a run broken off by the window's
// close button or by the system ends the dialog without a name.
#include "support/AppTestSupport.h"
#include "app/CEngine.h"
#include "engine/CDialogModel.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/PlayerNameDialog.h"
#include "game/scenes/CGameScene.h"
#include "graphics/image/CImage.h"
#include "platform/PlatformMessageBox.h"
#include "platform/PlatformTextInput.h"
#include "platform/PlatformWindow.h"
#include "script/value/CCommand.h"
#include "stage/dialog/CDialogInput.h"
#include "stage/dialog/CDialogView.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/DrawnDialogs.h"
#include "stage/dialog/widgets/WidgetDialogs.h"
#include "support/MessageBoxScript.h"
#include "support/SdlEventScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace DialogKey;

namespace {

constexpr int32_t kField = CPlayerNameDialog::kNameField;
constexpr int32_t kRestore = CPlayerNameDialog::kRestoreButton;
constexpr int32_t kFrameWidth = 1280, kFrameHeight = 720;

// One act of the user, or a look at the dialog between two.
struct CAct {
    enum EKind { kKey, kText, kClick, kClickField, kField, kSame, kDiffers, kClose, kTerminate, kCheck } kind;
    int32_t value = 0;          // the key, the control clicked, the x clicked in the field
    const char8_t* typed = u8""; // kText
    const char* field = "";      // kField: the field's text (CP932) now
    // kField: the field's pixels get this name; kSame, kDiffers: they look
    // as they did when they got it, or not.
    const char* look = nullptr;
    std::function<void()> check = nullptr; // kCheck
};

CAct Key(int32_t key) { return {CAct::kKey, key}; }
CAct Text(const char8_t* typed) { return {CAct::kText, 0, typed}; }
CAct Click(int32_t id) { return {CAct::kClick, id}; }
CAct Field(const char* text, const char* look = nullptr) { return {CAct::kField, 0, u8"", text, look}; }
CAct Same(const char* look) { return {CAct::kSame, 0, u8"", "", look}; }
CAct Differs(const char* look) { return {CAct::kDiffers, 0, u8"", "", look}; }
CAct ClickField(int32_t x) { return {CAct::kClickField, x}; }
CAct Check(std::function<void()> check) { return {CAct::kCheck, 0, u8"", "", nullptr, std::move(check)}; }

// The box texts of the refusals.
const char* const kTooLong = "8文字を超えています。入力し直してください";
const char* const kEmpty = "名前が入力されていません。";
const char* const kBlanks = "名前を空白だけにはできません";

struct CNameCase {
    const char* what;
    std::vector<CAct> acts;
    // What the dialog answers, the name it then holds, the boxes it showed.
    int32_t result;
    const char* name;
    std::vector<const char*> boxes;
};

class PlayerNameOnTheDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousFactory = SetDialogViewFactory(nullptr);
        InstallWidgetDialogs();
        m_previousRunner = SetDialogRunner(&RunAndKeepDialog);
        ASSERT_TRUE(SetSdlDummyDesktop(true));
        CPlayerNameDialog::Build(m_layout);
    }
    void TearDown() override {
        SetSdlDummyDesktop(false);
        (void)SetDialogRunner(m_previousRunner);
        (void)SetDialogViewFactory(m_previousFactory);
    }
    // The dialog lies centred over the frame; the window's client has the
    // menu bar above the frame.
    int32_t FrameX(int32_t x) const { return (kFrameWidth - m_layout.GetWidth()) / 2 + x; }
    int32_t FrameY(int32_t y) const {
        const int32_t height = m_layout.GetHeight() + DialogMetrics::kCaptionHeight;
        return (kFrameHeight - height) / 2 + DialogMetrics::kCaptionHeight + y;
    }
    CIntRect Rect(int32_t id) const { return m_layout.Find(0, id)->rect; }
    // The column of the field's box (in the frame) drawn in the text colour
    // from the top to the bottom of its text area: the caret's; -1 for none.
    int32_t CaretColumn() const {
        const CIntRect r = Rect(kField);
        for (int32_t x = r.left; x < r.right; ++x) {
            bool solid = true;
            for (int32_t y = r.top + 3; y < r.bottom - 3 && solid; ++y)
                solid = m_back->GetRow(FrameY(y))[FrameX(x)] == DialogColours::kText;
            if (solid) return FrameX(x);
        }
        return -1;
    }
    // The field's pixels in the frame as they are now.
    std::vector<uint32_t> FieldPixels() const {
        const CIntRect r = Rect(kField);
        std::vector<uint32_t> pixels;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint32_t* row = m_back->GetRow(FrameY(y));
            pixels.insert(pixels.end(), row + FrameX(r.left), row + FrameX(r.right));
        }
        return pixels;
    }
    // The acts as steps of a script, one a frame.
    void Play(CSdlEventScript& script, CPlatformWindow& window, const std::vector<CAct>& acts) {
        for (const CAct& act : acts) {
            switch (act.kind) {
            case CAct::kKey: script.Key(act.value); break;
            case CAct::kText: script.Text(act.typed); break;
            case CAct::kClick: {
                const CIntRect r = Rect(act.value);
                script.Click(FrameX((r.left + r.right) / 2), m_bar + FrameY((r.top + r.bottom) / 2));
                break;
            }
            case CAct::kClickField: {
                const CIntRect r = Rect(kField);
                script.Click(FrameX(r.left + act.value), m_bar + FrameY((r.top + r.bottom) / 2));
                break;
            }
            case CAct::kField:
            case CAct::kSame:
            case CAct::kDiffers:
                script.Call([this, act] {
                    ASSERT_NE(ShownDialog(), nullptr) << "the dialog is gone";
                    if (act.kind == CAct::kField) {
                        EXPECT_EQ(ShownDialog()->GetText(0, kField), act.field);
                        if (act.look) m_looks[act.look] = FieldPixels();
                        return;
                    }
                    ASSERT_EQ(m_looks.count(act.look), 1u) << act.look;
                    if (act.kind == CAct::kSame)
                        EXPECT_EQ(FieldPixels(), m_looks[act.look]) << "the field looks other than with " << act.look;
                    else
                        EXPECT_NE(FieldPixels(), m_looks[act.look]) << "the field looks as with " << act.look;
                });
                break;
            case CAct::kClose: script.Close(); break;
            case CAct::kCheck: script.Call(act.check); break;
            case CAct::kTerminate:
                // What a termination signal sends.
                script.Call([&window] { PostPlatformMessage(&window, WM_CLOSE, kCloseWithoutAsking, 0); });
                break;
            }
        }
    }
    // `run` shows the dialog in the program's window, with the engine up,
    // while the acts drive it; `app` learns whether the run goes on.
    void InWindow(const std::vector<CAct>& acts, const std::function<void()>& run, bool* running = nullptr) {
        CTestApplication app;
        app.loop = [&](CTestApplication& self) {
            CEngine engine;
            engine.Initialize();
            DropQueuedMessages();
            self.SetRunning(true);
            m_bar = self.GetMainWindow().GetMenuBarHeight();
            m_back = &engine.GetDisplay().GetBackImage();
            m_back->FillRect(0xFF203040);
            m_looks.clear();
            {
                CSdlEventScript script(*self.GetMainWindow().GetHandle());
                Play(script, *self.GetMainWindow().GetHandle(), acts);
                run();
                EXPECT_TRUE(script.IsDone()) << "the dialog ended before the script did";
                EXPECT_FALSE(script.HasOverrun()) << "the dialog outlasted the script";
            }
            if (running) {
                // The close the dialog passed on reaches the application.
                *running = self.PumpMessages();
            }
            m_back = nullptr;
            engine.Shutdown();
        };
        EXPECT_EQ(app.Run(), 0);
    }
    static std::vector<std::string> Texts(const CMessageBoxScript& boxes) {
        std::vector<std::string> texts;
        for (const CMessageBoxRequest& box : boxes.Shown()) texts.push_back(box.text);
        return texts;
    }

    CDialogModel m_layout{"", CPlayerNameDialog::kWidth, CPlayerNameDialog::kHeight};
    int32_t m_bar = 0;
    CImage* m_back = nullptr;
    std::map<std::string, std::vector<uint32_t>> m_looks;
    DialogViewFactory m_previousFactory = nullptr;
    DialogRunner m_previousRunner;
};

} // namespace

TEST_F(PlayerNameOnTheDesktop, KeysAndMouse) {
    const CNameCase cases[] = {
        {"keys: Back, a name too long refused and kept, Escape, Enter",
         {Field("勇者", "start"), Key(kBack), Field("勇"), Text(u8"あいうえおかきく"), Field("勇あいうえおかきく"),
          Key(kReturn), Field("勇あいうえおかきく", "nine"), Key(kBack), Field("勇あいうえおかき"), Key(kEscape),
          Field("主人公", "default"), Key(kReturn)},
         IDOK,
         "主人公",
         {kTooLong}},
        {"keys: an empty name and blanks refused, kana and half-width kana typed",
         {Key(kDelete), Field(""), Key(kReturn), Field(""), Text(u8"　　"), Key(kReturn), Field("　　"), Key(kBack),
          Key(kBack), Text(u8"ｱﾚｸ"), Text(u8"・"), Text(u8"リ"), Text(u8"A"), Field("ｱﾚｸ・リA"), Key(kReturn)},
         IDOK,
         "ｱﾚｸ・リA",
         {kEmpty, kBlanks}},
        {"keys: nine characters refused, the field still edits after the box",
         {Key(kDelete), Text(u8"あいうえおかきくけ"), Key(kReturn), Field("あいうえおかきくけ"), Key(kBack), Key(kReturn)},
         IDOK,
         "あいうえおかきく",
         {kTooLong}},
        {"keys: the caret moves; Back and Delete take the characters beside it",
         {Key(kLeft), Text(u8"の"), Field("勇の者"), Key(kHome), Text(u8"大"), Field("大勇の者"), Key(kRight),
          Key(kDelete), Field("大勇者"), Key(kBack), Field("大者"), Key(kEnd), Text(u8"ｱ"), Field("大者ｱ"), Key(kReturn)},
         IDOK,
         "大者ｱ",
         {}},
        {"keys: Tab goes round the buttons and back to the field; Space presses the restore button",
         {Key(kTab), Text(u8"x"), Key(kSpace), Field("主人公"), Key(kTab), Key(kTab), Text(u8"様"), Field("主人公様"),
          Key(kReturn)},
         IDOK,
         "主人公様",
         {}},
        {"keys: eight full-width characters are a name",
         {Key(kDelete), Text(u8"漢字の名前です。"), Key(kReturn)},
         IDOK,
         "漢字の名前です。",
         {}},
        {"keys: text the codepage lacks is left out",
         {Key(kDelete), Text(u8"剣\u00e9士\U0001F600"), Field("剣士"), Key(kReturn)},
         IDOK,
         "剣士",
         {}},
        {"mouse: restore, text while no field edits, the field clicked, OK",
         {Click(kRestore), Field("主人公"), Text(u8"x"), Field("主人公"), Click(kField), Text(u8"太郎"),
          Field("主人公太郎"), Click(IDOK)},
         IDOK,
         "主人公太郎",
         {}},
        {"mouse: a long name refused by OK and kept; restore; OK",
         {Click(kField), Text(u8"の冒険者"), Text(u8"たち"), Field("勇者の冒険者たち", "eight"), Text(u8"だ"),
          Click(IDOK), Field("勇者の冒険者たちだ"), Click(kRestore), Field("主人公"), Click(IDOK)},
         IDOK,
         "主人公",
         {kTooLong}},
        {"mouse: a click between two characters puts the caret there",
         {ClickField(3 + 11), Text(u8"の"), Field("勇の者"), ClickField(2), Text(u8"ｱ"), Field("ｱ勇の者"), Click(IDOK)},
         IDOK,
         "ｱ勇の者",
         {}},
        {"mouse and keys: restore by click, then typed and Enter",
         {Click(kRestore), Click(kField), Key(kDelete), Text(u8"ミナ"), Key(kReturn)},
         IDOK,
         "ミナ",
         {}},
    };
    for (const CNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageBoxScript boxes;
        CPlayerNameDialog dialog("主人公", "勇者");
        int32_t result = 0;
        InWindow(c.acts, [&] { result = dialog.Run(); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.GetName(), c.name);
        EXPECT_EQ(Texts(boxes), std::vector<std::string>(c.boxes.begin(), c.boxes.end()));
        for (const CMessageBoxRequest& box : boxes.Shown()) EXPECT_EQ(box.caption, "エラー");
    }
}

// The field shows what it holds and where its caret is: the same text and
// caret the same pixels, another caret other pixels.
TEST_F(PlayerNameOnTheDesktop, TheFieldShowsItsText) {
    CMessageBoxScript boxes;
    CPlayerNameDialog dialog("主人公", "勇者");
    InWindow({Field("勇者", "start"), Key(kLeft), Differs("start"), Field("勇者", "left"), Key(kRight), Same("start"),
              Key(kLeft), Same("left"), Key(kEscape), Field("主人公", "default"), Text(u8"あ"), Key(kBack),
              Same("default"), Key(kDelete), Text(u8"勇者"), Same("start"), Key(kEscape), Same("default"),
              Key(kReturn)},
             [&] { EXPECT_EQ(dialog.Run(), IDOK); });
    EXPECT_EQ(dialog.GetName(), "主人公");
}

// The desktop composes typed text (an input method's window) at the
// field's caret, where the dialog lies in the window.
TEST_F(PlayerNameOnTheDesktop, TheCompositionIsPlacedAtTheCaret) {
    CMessageBoxScript boxes;
    CPlayerNameDialog dialog("主人公", "勇者");
    std::vector<int32_t> columns;
    const CAct atTheCaret = Check([&] {
        const int32_t column = CaretColumn();
        ASSERT_GE(column, 0) << "no caret drawn";
        columns.push_back(column);
        const CTextInputRect place = GetTextInputRect();
        // The frame fills the client below the menu bar, pixel for pixel.
        EXPECT_EQ(place.x, column);
        EXPECT_EQ(place.y, m_bar + FrameY(Rect(kField).top + 3));
        EXPECT_GT(place.height, 0);
    });
    InWindow({atTheCaret, Text(u8"a"), atTheCaret, Key(kLeft), atTheCaret, Key(kHome), atTheCaret, Key(kReturn)},
             [&] { EXPECT_EQ(dialog.Run(), IDOK); });
    // Four places, each left of the one before but the second.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_GT(columns[1], columns[0]);
    EXPECT_LT(columns[2], columns[1]);
    EXPECT_LT(columns[3], columns[2]);
    EXPECT_EQ(dialog.GetName(), "勇者a");
}

// The run broken off while the dialog is up: the dialog ends without a
// name and the run ends. The close button asks first; No keeps both.
TEST_F(PlayerNameOnTheDesktop, ABrokenOffRunEndsItWithoutAName) {
    struct CBreak {
        const char* what;
        CAct act;
        std::deque<int> answers;
        bool runEnds;
    };
    const CBreak breaks[] = {
        {"the close button, Yes", {CAct::kClose}, {kAnswerYes}, true},
        {"the close button, No", {CAct::kClose}, {kAnswerNo}, false},
        {"the system", {CAct::kTerminate}, {}, true},
    };
    for (const CBreak& b : breaks) {
        SCOPED_TRACE(b.what);
        CMessageBoxScript boxes(b.answers);
        CPlayerNameDialog dialog("主人公", "勇者");
        int32_t result = 0;
        bool running = true;
        std::vector<CAct> acts{Key(kDelete), Text(u8"新しい名"), b.act};
        // Kept, the dialog goes on to take the name.
        if (!b.runEnds) acts.insert(acts.end(), {Field("新しい名"), Key(kReturn)});
        InWindow(acts, [&] { result = dialog.Run(); }, &running);
        EXPECT_EQ(result, b.runEnds ? IDCANCEL : IDOK);
        EXPECT_EQ(dialog.GetName(), b.runEnds ? "勇者" : "新しい名");
        EXPECT_EQ(running, !b.runEnds);
        EXPECT_EQ(boxes.Shown().size(), b.answers.size());
    }
}

// The title's request "InputPlayerName": the name goes into the current
// play; a broken-off run leaves the play's name alone. Asked with "last",
// the box starts from the name chosen last, the default before any was.
TEST_F(PlayerNameOnTheDesktop, TheTitleStoresTheNameInThePlay) {
    CGameScene::SetDataHooks([](CScriptHost&) {}, nullptr);
    CGameDataStore data;
    SetGameDataContext(&data);
    struct CAsk {
        const char* given; // the request's default, or none
        std::vector<CAct> acts;
        const char* stored;
        bool last = false; // "last": start from the name chosen last
    };
    const CAsk asks[] = {
        {"主人公", {Field("主人公"), Key(kReturn)}, "主人公", true},
        {"主人公", {Field("主人公"), Key(kDelete), Text(u8"ミナ"), Key(kReturn)}, "ミナ"},
        {nullptr, {Field("ミナ"), Text(u8"ト"), Click(IDOK)}, "ミナト"},
        {"主人公", {Field("ミナト"), Key(kReturn)}, "ミナト", true},
        // Enter on the focused restore button presses it again; in the field it is OK.
        {"主人公", {Text(u8"様"), Click(kRestore), Field("主人公"), Text(u8"様"), Key(kReturn), Field("主人公"), Click(kField),
                   Key(kReturn)},
         "主人公"},
        {nullptr, {Key(kDelete), Text(u8"消える名"), {CAct::kTerminate}}, "主人公"},
    };
    data.GetPlay().player.name = "勇者";
    {
        CGameScene title{CPath(), CCommand("Main")};
        for (const CAsk& ask : asks) {
            SCOPED_TRACE(ask.stored);
            CMessageBoxScript boxes;
            CCommand order("InputPlayerName");
            if (ask.given) order.AddStringParam("default", ask.given);
            if (ask.last) order.AddBoolParam("last", true);
            InWindow(ask.acts, [&] { title.ExecuteSystemOrder(order); });
            EXPECT_EQ(data.GetPlay().player.name, ask.stored);
            EXPECT_TRUE(boxes.Shown().empty());
        }
    }
    SetGameDataContext(nullptr);
    CGameScene::SetDataHooks(nullptr, nullptr);
}

// The player-name dialog driven as a user would: typing, OK, Escape.
#include "game/campaign/PlayerNameDialog.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// One step of the user: a text typed into the name field (replacing what
// it holds), then a button pressed.
struct CUserStep {
    const char* typed; // null: the field is left as it is
    int32_t button;
};

// Runs the dialog with a runner that plays `steps` and records the field's
// text after each; `ended` (when given) says whether the dialog ended
// itself, rather than the runner breaking the run off after the last step.
int32_t RunSteps(CPlayerNameDialog& sink, const std::vector<CUserStep>& steps, std::vector<std::string>& field,
                 bool* ended = nullptr) {
    static const std::vector<CUserStep>* s_steps;
    static std::vector<std::string>* s_field;
    static bool s_ended;
    s_steps = &steps;
    s_field = &field;
    s_ended = false;
    const DialogRunner previous = SetDialogRunner([](CDialogModel& dialog) {
        s_field->push_back(dialog.GetText(0, CPlayerNameDialog::kNameField));
        for (const CUserStep& step : *s_steps) {
            if (dialog.IsEnded()) break;
            if (step.typed) dialog.SetText(0, CPlayerNameDialog::kNameField, step.typed);
            dialog.SendCommand(0, step.button, 0);
            s_field->push_back(dialog.GetText(0, CPlayerNameDialog::kNameField));
        }
        s_ended = dialog.IsEnded();
        return dialog.IsEnded() ? dialog.GetResult() : IDCANCEL;
    });
    const int32_t result = sink.Run();
    SetDialogRunner(previous);
    if (ended) *ended = s_ended;
    return result;
}

TEST(PlayerNameDialogTest, OnlyAValidNameClosesIt) {
    CMessageBoxScript boxes;
    CPlayerNameDialog dialog("主人公", "勇者");
    std::vector<std::string> field;
    const int32_t result = RunSteps(dialog,
                                    {
                                        {"あいうえおかきくけ", IDOK}, // nine characters: refused, kept
                                        {nullptr, IDCANCEL},          // Escape: the default comes back
                                        {"　　", IDOK},               // only blanks
                                        {"ｱﾚｸ", IDOK},
                                        {"never", IDOK},
                                    },
                                    field);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetName(), "ｱﾚｸ");
    EXPECT_EQ(field, (std::vector<std::string>{"勇者", "あいうえおかきくけ", "主人公", "　　", "ｱﾚｸ"}));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].caption, "エラー");
    EXPECT_EQ(boxes.Shown()[0].text, "8文字を超えています。入力し直してください");
    EXPECT_EQ(boxes.Shown()[1].text, "名前を空白だけにはできません");
}

TEST(PlayerNameDialogTest, ABrokenOffRunEndsWithoutOK) {
    CMessageBoxScript boxes;
    CPlayerNameDialog dialog("主人公", "勇者");
    std::vector<std::string> field;
    EXPECT_EQ(RunSteps(dialog, {{"新しい名", IDCANCEL}}, field), IDCANCEL);
    EXPECT_EQ(dialog.GetName(), "主人公");
    EXPECT_TRUE(boxes.Shown().empty());
}

// Escape is "never mind": with the default name in the field it cancels the
// dialog (the caller does not go on), the name left as it was; with another
// name typed, the first Escape puts the default back and the second
// cancels. The button only puts the default back; nothing but OK with a
// valid name ends it with IDOK. `runEnds` marks the runner's own end (the
// steps ran out with the dialog still open).
TEST(PlayerNameDialogTest, EscapeOverTheDefaultNameCancels) {
    struct Case {
        const char* defaultName;
        const char* name;
        std::vector<CUserStep> steps;
        int32_t result;
        bool runEnds;
        const char* kept;
    } const cases[] = {
        {"主人公", "勇者", {{nullptr, IDCANCEL}}, IDCANCEL, true, "主人公"},
        {"主人公", "主人公", {{nullptr, IDCANCEL}}, IDCANCEL, false, "主人公"},
        {"主人公", "勇者", {{"主人公", IDCANCEL}}, IDCANCEL, false, "勇者"},
        {"主人公", "勇者", {{"新しい名", IDCANCEL}, {nullptr, IDCANCEL}}, IDCANCEL, false, "主人公"},
        {"主人公", "勇者", {{"新しい名", IDCANCEL}, {nullptr, IDOK}}, IDOK, false, "主人公"},
        {"主人公", "勇者", {{"新しい名", IDCANCEL}}, IDCANCEL, true, "主人公"},
        {"主人公", "勇者", {{"新しい名", CPlayerNameDialog::kRestoreButton}, {nullptr, CPlayerNameDialog::kRestoreButton}},
         IDCANCEL, true, "主人公"},
        // A default that is no valid name is still a way out.
        {"　", "　", {{nullptr, IDCANCEL}}, IDCANCEL, false, "　"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.steps.size()));
        CMessageBoxScript boxes;
        CPlayerNameDialog dialog(c.defaultName, c.name);
        std::vector<std::string> field;
        bool ended = false;
        EXPECT_EQ(RunSteps(dialog, c.steps, field, &ended), c.result);
        EXPECT_EQ(ended, !c.runEnds);
        EXPECT_EQ(field.size(), c.steps.size() + 1);
        EXPECT_EQ(dialog.GetName(), c.kept);
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

} // namespace

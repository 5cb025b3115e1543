// A definition file of a few kilobytes must not make the reader spend
// gigabytes: besides the limit per action, the file as a whole has a budget.
#include "core/CException.h"
#include "script/defs/CAnimationDefinition.h"
#include "script/defs/DefsTestSupport.h"

#include "support/BoundedCost.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

std::string Repeated(const std::string& (*line)(int, std::string&), int count) {
    std::string text, scratch;
    for (int i = 0; i < count; ++i) text += line(i, scratch);
    return text;
}

// 0 when loading the text shows exactly the box `want`.
int LoadShows(const std::string& text, const std::string& want) {
    CMessageBoxScript boxes;
    CAnimationDefinition definition;
    try {
        definition.LoadText(WithCrLf(text), "Anim", 604);
    } catch (const CException_Abort&) {
    }
    return boxes.TakeCodes() == want ? 0 : 1;
}

TEST(AnimationBudget, ManyFullActionsAreRefusedCheaply) {
    const struct {
        const char* name;
        std::string text;
        const char* want;
    } cases[] = {
        {"blank actions", Repeated([](int i, std::string& s) -> const std::string& {
             return s = "action a" + std::to_string(i) + " { blank 99999 }\n";
         }, 300),
         "20615-205"},
        {"wait copies of a long name",
         "image \"" + std::string(200, 'n') + "\", \"a.png\", 0, 0\n" +
             Repeated([](int i, std::string& s) -> const std::string& {
                 return s = "action a" + std::to_string(i) + " { image \"" + std::string(200, 'n') +
                            "\" wait 99998 }\n";
             }, 40),
         "20615-213"},
        {"serial pictures", Repeated([](int i, std::string& s) -> const std::string& {
             return s = "action a" + std::to_string(i) + " { image_serial \"" + std::string(100, 'p') +
                        "%d.png\", 0, 99999 }\n";
         }, 40),
         "20615-262"},
    };
    for (const auto& c : cases) {
        ASSERT_LT(c.text.size(), size_t{20000}) << c.name;
        ExpectBoundedCost(c.name, [&] { return LoadShows(c.text, c.want); });
    }
}

// What real files hold stays well inside the budget: a thousand serial
// pictures and a full action of blanks.
TEST(AnimationBudget, LargeRealFilesStillLoad) {
    std::string text = "action Walk { image_serial \"walk%04d.png\", 0, 1000 }\n";
    text += "action Idle { blank 100000 }\n";
    CMessageBoxScript boxes;
    CAnimationDefinition definition;
    definition.LoadText(WithCrLf(text), "Anim", 604);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    ASSERT_NE(definition.FindAction("Walk"), nullptr);
    EXPECT_EQ(definition.FindAction("Walk")->items.size(), 1000u);
    EXPECT_EQ(definition.FindAction("Idle")->items.size(), 100000u);
}

} // namespace

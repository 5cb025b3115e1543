#include "GameApiFixture.h"

namespace {

// Names below, beside, above and equal to the caller; a double-byte
// character that shares its lead byte with another is never split.
TEST(RelativeDecorNameTest, NamesSeenFromTheCaller) {
    struct Case {
        const char* caller;
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"", "a/b", "a/b"},
        {"a/b", "a/b/c", "c"},
        {"a/b", "a/b/c/d", "c/d"},
        {"a/b", "a/c", "../c"},
        {"a/b", "a", "../../a"},
        {"a/b", "a/b", "../b"},
        {"a/b", "x/y", "../../x/y"},
        {"a/bc", "a/b", "../b"},
        {"表/ソ", "表/ソ/顔", "顔"},
        {"表/ソ", "表/評", "../評"},
        {"表", "評", "../評"},
        {"表示", "表/示", "../表/示"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelativeDecorName(c.caller, c.name), c.want) << c.caller << " " << c.name;
    }
}

// The scene's sets in ascending order; the decor queries need a calling
// decor and answer false without one.
TEST_F(CGameApiTest, EnumeratesTheScenesNames) {
    m_host.names[0] = {"back/sky", "back/earth"};
    m_host.names[3] = {"顔"};
    Run({
        {"EnumBack()", "[\"back/earth\", \"back/sky\"]"},
        {"EnumChar()", "[]"},
        {"EnumSprite()", "[]"},
        {"EnumFace()", "[\"顔\"]"},
        {"IsActiveDecorIgnoreSilent(\"*\")", "false"},
        {"IsDoingDecorIgnoreSilent(\"a\")", "false"},
        {"GetSystemResult()", "type 0"},
    });
    m_host.systemResult = MakeStringVariant("done");
    Run({{"GetSystemResult()", "\"done\""}});
}

} // namespace

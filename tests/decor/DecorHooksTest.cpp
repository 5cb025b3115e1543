#include "decor/CDecorNode.h"
#include "decor/DecorHooks.h"
#include "decor/DecorTestSupport.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CFunctionRef.h"
#include "script/value/CVariant.h"
#include "support/CSceneTestHost.h"

#include <gtest/gtest.h>

namespace {
CVariant DecorValue(CDecor* decor) {
    CVariant value;
    value.SetDecor(CDecorRef(decor));
    return value;
}

std::string Method(CDecor* decor, const char* name) {
    CDecorRef ref(decor);
    CVariant result;
    ref.CallMethod(result, CFunctionRef(name));
    return result.ToText();
}

// The runtime's decor values, built-ins and waits, acting on a real tree.
TEST(DecorHooks, RuntimeReadsAndDrivesRealDecors) {
    std::vector<std::string> log; // outlives the actions the host ends
    CSceneTestHost host(64, 48);
    CDecorNode* panel = AddNode(host.Root(), "panel", 12, 7, 3);
    CDecorNode* button = AddNode(*panel, "button");
    panel->SetScale(1.5, 1);
    panel->SetOpacity(0.25);
    panel->SetOrigin(4, 0);
    panel->SetTempo(2);

    struct Case {
        const char* method;
        const char* want;
    };
    const Case cases[] = {
        {"IsValid", "true"},        {"GetPosX", "12.0"},    {"GetDepth", "3"},       {"GetScaleX", "150.0%"},
        {"GetAlpha", "25.0%"},      {"GetOriginX", "4.0"},  {"GetTempo", "200.0%"},  {"GetName", "\"panel\""},
        {"GetRestActionTime", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Method(panel, c.method), c.want) << c.method;

    CFakeCommand move(kCommandPosition, &log, "move", 300);
    const CVariant target = DecorValue(panel);
    ApplyToTargets(target, move);
    EXPECT_TRUE(AnyActing(target, kChannelAny));
    EXPECT_EQ(MaxRestActionTime(target, kChannelPosition), 300);
    EXPECT_EQ(Method(panel, "GetRestActionTime"), "300");

    // An action without end reads as -1 in scripts.
    CFakeCommand forever(kCommandRotation, &log, "spin", UINT32_MAX);
    ApplyByDecorPath(&host.Root(), "panel/button", forever);
    EXPECT_EQ(MaxRestActionTime(DecorValue(button), kChannelAny), -1);
    EXPECT_EQ(MaxRestActionTime(target, kChannelAny), -1);

    // Waits see the motion end as the host's frames pass (panel runs at
    // tempo 2: 300 ms of its time in 150 of the host's).
    host.RunFrame(100);
    EXPECT_EQ(MaxRestActionTime(target, kChannelPosition), 100);
    host.RunFrame(50);
    EXPECT_FALSE(AnyActing(target, kChannelPosition));

    // Destruction clears the script's handle.
    host.Root().DestroyByPath("panel");
    EXPECT_FALSE(target.GetDecor()->IsValid());
    EXPECT_EQ(MaxRestActionTime(target, kChannelAny), 0);
}
} // namespace

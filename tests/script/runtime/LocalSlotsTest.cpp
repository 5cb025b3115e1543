// Local slots: objects held by locals end with their block or call, and a
// remembered slot index never answers a variable that is hidden or gone.
#include "script/value/CDecorRef.h"
#include "script/value/CLocalScopes.h"
#include "script/value/ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Decor handles alive on the one fake decor; a handle that ends removes
// itself, so the count is the number of values still holding the decor.
int g_handles = 0;

class CCountingLink {
public:
    CCountingLink() {
        g_handles = 0;
        CDecorLink link;
        link.addObserver = [](CDecor*, CDecorObserver*) { ++g_handles; };
        link.removeObserver = [](CDecor*, CDecorObserver*) { --g_handles; };
        SetDecorLink(link);
    }
    ~CCountingLink() { SetDecorLink(CDecorLink()); }
    CDecor* Decor() { return reinterpret_cast<CDecor*>(&m_fake); }

private:
    int m_fake = 0;
};

CTypedVariable DecorVariable(CDecor* decor) {
    CVariant value;
    value.SetDecor(CDecorRef(decor));
    return CTypedVariable(CTypeInfo(kTypeDecor), value);
}

TEST(LocalSlots, ObjectsEndWithTheirBlockBreakAndReturn) {
    CCountingLink link;
    {
        CLocalScopes scopes;
        scopes.PushFunction();
        scopes.Declare("keep", DecorVariable(link.Decor()));
        scopes.PushBlock(1); // a loop
        scopes.PushBlock(2); // its body
        scopes.Declare("body", DecorVariable(link.Decor()));
        scopes.PushBlock(3);
        scopes.Declare("inner", DecorVariable(link.Decor()));
        EXPECT_EQ(g_handles, 3);
        scopes.PopBlock(3); // block exit
        EXPECT_EQ(g_handles, 2);
        scopes.PushBlock(3);
        scopes.Declare("inner", DecorVariable(link.Decor()));
        scopes.PopBlock(1); // break: every block from the loop's on
        EXPECT_EQ(g_handles, 1);
        EXPECT_EQ(scopes.Find("body"), nullptr);

        scopes.PushFunction(); // a call
        scopes.DeclareArgument("p", CTypeInfo(kTypeDecor), DecorVariable(link.Decor()).GetValue());
        scopes.PushBlock(1);
        scopes.Declare("q", DecorVariable(link.Decor()));
        EXPECT_EQ(g_handles, 3);
        scopes.PopFunction(); // return from inside a block
        EXPECT_EQ(g_handles, 1);
        ASSERT_NE(scopes.Find("keep"), nullptr);

        // A copy holds handles of its own.
        CLocalScopes copy = scopes;
        EXPECT_EQ(g_handles, 2);
    }
    EXPECT_EQ(g_handles, 0);
}

TEST(LocalSlots, RememberedIndexNeverAnswersAHiddenOrClosedSlot) {
    CLocalScopes scopes;
    auto declare = [&scopes](const char* name, int value) {
        scopes.Declare(name, CTypedVariable(CTypeInfo(kTypeInt), Int(value)));
    };
    CSlotHint hint;
    auto valueOf = [&](const char* name) {
        const CTypedVariable* found = scopes.Find(name, hint);
        return found ? found->GetValue().GetInt() : -1;
    };
    scopes.PushFunction();
    declare("a", 1);
    declare("x", 2);
    EXPECT_EQ(valueOf("x"), 2); // remembers index 1
    scopes.PushBlock(1);
    declare("x", 3); // hides index 1
    EXPECT_EQ(valueOf("x"), 3);
    EXPECT_EQ(hint.Get(), 2);
    scopes.PopBlock(1);
    EXPECT_EQ(valueOf("x"), 2); // index 2 is closed
    scopes.PushBlock(1);
    declare("y", 4);
    declare("x", 5);
    EXPECT_EQ(valueOf("x"), 5);
    scopes.PopBlock(1);
    scopes.PushBlock(1);
    declare("z", 6); // index 2 again, another name
    EXPECT_EQ(valueOf("x"), 2);
    scopes.PopBlock(1);

    // A call sees only its own slots, at its own indexes.
    scopes.PushFunction();
    EXPECT_EQ(valueOf("x"), -1);
    declare("x", 7);
    EXPECT_EQ(valueOf("x"), 7);
    EXPECT_EQ(hint.Get(), 0);
    scopes.PopFunction();
    EXPECT_EQ(valueOf("a"), 1);
    EXPECT_EQ(valueOf("x"), 2);

    // Redeclaring in the same block reuses the slot.
    declare("x", 8);
    EXPECT_EQ(scopes.CountInnermostBlock(), 2);
    EXPECT_EQ(valueOf("x"), 8);
}
} // namespace

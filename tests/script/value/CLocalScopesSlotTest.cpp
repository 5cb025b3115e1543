// Compiled slots: a declaration made at its compiled place answers its
// identity at that index, and that answer is never anything but what a
// lookup by name gives (hidden, closed, restored or out-of-step frames fall
// back to the name).
#include "core/CBinaryStream.h"
#include "script/value/CDecorRef.h"
#include "script/value/CLocalScopes.h"
#include "script/value/ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {
CTypedVariable IntVariable(int32_t value) { return CTypedVariable(CTypeInfo(kTypeInt), Int(value)); }

// A compiled place: identity, index, hidden index (-1 none), parameter slots.
CSlotPlace Place(uint64_t entry, int32_t index, int32_t hides = -1, int32_t parameters = 0) {
    CSlotPlace place;
    place.entry = entry;
    place.index = index;
    place.hides = hides;
    place.parameterSlots = parameters;
    return place;
}

int32_t ValueOf(CTypedVariable* variable) { return variable ? variable->GetValue().GetInt() : -999; }

// Every slot answer is the by-name answer: checks FindSlot against Find
// for each (name, entry, index) given.
struct CExpect {
    const char* name;
    uint64_t entry;
    int32_t index;
    bool answers; // the slot answers (else only the name does)
};

void ExpectAnswers(CLocalScopes& scopes, std::initializer_list<CExpect> expects) {
    for (const CExpect& e : expects) {
        CTypedVariable* bySlot = scopes.FindSlot(e.entry, e.index);
        EXPECT_EQ(bySlot != nullptr, e.answers) << e.name << " entry " << e.entry;
        if (bySlot) EXPECT_EQ(bySlot, scopes.Find(e.name)) << e.name;
    }
}

TEST(CLocalScopesSlots, InStepDeclarationsTakeTheirPlacesAndHidingFollowsBlocks) {
    CLocalScopes scopes;
    scopes.PushFunction();
    scopes.DeclareArgument("n", CTypeInfo(kTypeInt), Int(4)); // a parameter, by name
    scopes.PushBlock(1);
    scopes.DeclareAt(Place(11, 1, -1, 1), "x", IntVariable(1));
    scopes.PushBlock(2);
    scopes.DeclareAt(Place(12, 2, 0, 1), "n", IntVariable(2)); // hides the parameter
    scopes.DeclareAt(Place(13, 3, 1, 1), "x", IntVariable(3)); // hides the outer x
    EXPECT_EQ(scopes.GetSlotStats().slotDeclares, 3u);
    EXPECT_EQ(scopes.GetSlotStats().nameDeclares, 0u);
    ExpectAnswers(scopes, {{"x", 11, 1, false}, {"n", 12, 2, true}, {"x", 13, 3, true}});
    EXPECT_EQ(ValueOf(scopes.Find("x")), 3);
    scopes.PopBlock(2);
    // The outer x answers again once the inner one is gone.
    ExpectAnswers(scopes, {{"x", 11, 1, true}, {"n", 12, 2, false}, {"x", 13, 3, false}});
    EXPECT_EQ(ValueOf(scopes.Find("n")), 4);
    // The same place again (a loop's next turn): the same slot, in step.
    scopes.PushBlock(2);
    scopes.DeclareAt(Place(12, 2, 0, 1), "n", IntVariable(5));
    EXPECT_EQ(ValueOf(scopes.FindSlot(12, 2)), 5);
    EXPECT_EQ(scopes.GetSlotStats().slotDeclares, 4u);
    // A wrong identity or an index of another call never answers.
    EXPECT_EQ(scopes.FindSlot(99, 2), nullptr);
    scopes.PushFunction();
    EXPECT_EQ(scopes.FindSlot(12, 2), nullptr);
    EXPECT_EQ(scopes.FindSlot(11, 1), nullptr);
    scopes.PopFunction();
    EXPECT_EQ(ValueOf(scopes.FindSlot(12, 2)), 5);
}

// Frames that are not laid out as compiled: each declaration goes by name
// and still ends up where a lookup by name finds it.
struct COutOfStepCase {
    const char* name;
    void (*disturb)(CLocalScopes& scopes);
};

const COutOfStepCase kOutOfStep[] = {
    // A local declared by name (text compiled at run time) before the
    // compiled ones.
    {"DeclaredByName", [](CLocalScopes& s) { s.Declare("z", IntVariable(50)); }},
    // A parameter more than the compiler saw.
    {"ExtraParameter", [](CLocalScopes& s) { s.DeclareArgument("q", CTypeInfo(kTypeInt), Int(0)); }},
    // The outer x declared by name under the same name: the compiled place
    // is free, but its hiding is not what was compiled.
    {"SameNameByName", [](CLocalScopes& s) { s.Declare("x", IntVariable(60)); }},
};

void PrintTo(const COutOfStepCase& test, std::ostream* out) { *out << test.name; }

class CLocalScopesOutOfStep : public ::testing::TestWithParam<COutOfStepCase> {};

TEST_P(CLocalScopesOutOfStep, DeclarationsGoByName) {
    CLocalScopes scopes;
    scopes.PushFunction();
    scopes.PushBlock(1);
    GetParam().disturb(scopes);
    scopes.PushBlock(2);
    scopes.DeclareAt(Place(21, 0), "x", IntVariable(1));
    scopes.DeclareAt(Place(22, 1), "y", IntVariable(2));
    EXPECT_EQ(scopes.GetSlotStats().slotDeclares, 0u);
    EXPECT_EQ(scopes.GetSlotStats().nameDeclares, 2u);
    EXPECT_EQ(ValueOf(scopes.Find("x")), 1);
    EXPECT_EQ(ValueOf(scopes.Find("y")), 2);
    // Whatever answers by slot is the by-name answer.
    ExpectAnswers(scopes, {{"x", 21, 0, scopes.FindSlot(21, 0) != nullptr}, {"y", 22, 1, false}});
    scopes.PopBlock(2);
    EXPECT_EQ(scopes.Find("y"), nullptr);
    EXPECT_EQ(scopes.FindSlot(21, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Frames, CLocalScopesOutOfStep, ::testing::ValuesIn(kOutOfStep),
                         [](const auto& info) { return std::string(info.param.name); });

// A name whose slot does not answer is looked up by name; found at its
// compiled index, the slot answers for it from then on.
TEST(CLocalScopesSlots, LookupByNameAdoptsTheCompiledIndex) {
    CLocalScopes scopes;
    scopes.PushFunction();
    scopes.DeclareArgument("a", CTypeInfo(kTypeInt), Int(7));
    scopes.DeclareArgument("b", CTypeInfo(kTypeInt), Int(8));
    CSlotHint hint;
    EXPECT_EQ(scopes.FindSlot(31, 1), nullptr);
    EXPECT_EQ(ValueOf(scopes.FindForSlot("b", CNameKey("b"), hint, 31, 1)), 8);
    EXPECT_EQ(ValueOf(scopes.FindSlot(31, 1)), 8);
    // Found elsewhere than the compiled index: nothing is adopted.
    EXPECT_EQ(ValueOf(scopes.FindForSlot("a", CNameKey("a"), hint, 32, 1)), 7);
    EXPECT_EQ(scopes.FindSlot(32, 1), nullptr);
    EXPECT_EQ(scopes.FindSlot(32, 0), nullptr);
    EXPECT_EQ(scopes.GetSlotStats().nameFinds, 2u);
    EXPECT_EQ(scopes.GetSlotStats().slotHits, 1u);
    // A later block hiding b takes the answer away from b's slot.
    scopes.PushBlock(1);
    scopes.Declare("b", IntVariable(9));
    EXPECT_EQ(scopes.FindSlot(31, 1), nullptr);
    EXPECT_EQ(ValueOf(scopes.FindForSlot("b", CNameKey("b"), hint, 31, 1)), 9);
    scopes.PopBlock(1);
    EXPECT_EQ(ValueOf(scopes.FindSlot(31, 1)), 8);
}

// A frame read back from its stored form is laid out by name: no slot
// answers and later declarations go by name; the stored bytes are those of
// frames declared by name.
TEST(CLocalScopesSlots, RestoredFramesGoByNameAndStoreTheSameBytes) {
    CLocalScopes compiled;
    CLocalScopes named;
    for (CLocalScopes* scopes : {&compiled, &named}) {
        scopes->PushFunction();
        scopes->PushBlock(1);
    }
    compiled.DeclareAt(Place(41, 0), "b", IntVariable(2));
    compiled.DeclareAt(Place(42, 1), "a", IntVariable(1));
    named.Declare("b", IntVariable(2));
    named.Declare("a", IntVariable(1));
    CBinaryStream first(true);
    compiled.SerializeFunctionScopes(first);
    CBinaryStream second(true);
    named.SerializeFunctionScopes(second);
    EXPECT_EQ(first.Buffer(), second.Buffer());

    CBinaryStream in(false, &first.Buffer());
    compiled.SerializeFunctionScopes(in);
    EXPECT_EQ(ValueOf(compiled.Find("a")), 1);
    EXPECT_EQ(ValueOf(compiled.Find("b")), 2);
    EXPECT_EQ(compiled.FindSlot(41, 0), nullptr);
    EXPECT_EQ(compiled.FindSlot(42, 1), nullptr);
    compiled.ResetSlotStats();
    compiled.PushBlock(2);
    compiled.DeclareAt(Place(43, 2), "c", IntVariable(3));
    EXPECT_EQ(compiled.GetSlotStats().nameDeclares, 1u);
    EXPECT_EQ(ValueOf(compiled.Find("c")), 3);
}

// Objects held by compiled locals end with their block, at a break and at
// a return, as those declared by name do.
int g_handles = 0;

TEST(CLocalScopesSlots, ObjectsEndWithTheirBlockBreakAndReturn) {
    CDecorLink link;
    link.addObserver = [](CDecor*, CDecorObserver*) { ++g_handles; };
    link.removeObserver = [](CDecor*, CDecorObserver*) { --g_handles; };
    SetDecorLink(link);
    g_handles = 0;
    int fake = 0;
    CDecor* decor = reinterpret_cast<CDecor*>(&fake);
    auto held = [&] {
        CVariant value;
        value.SetDecor(CDecorRef(decor));
        return CTypedVariable(CTypeInfo(kTypeDecor), value);
    };
    {
        CLocalScopes scopes;
        scopes.PushFunction();
        scopes.PushBlock(1);
        scopes.DeclareAt(Place(51, 0), "keep", held());
        scopes.PushBlock(2); // a loop
        scopes.PushBlock(3); // its body
        scopes.DeclareAt(Place(52, 1), "body", held());
        scopes.PushBlock(4);
        scopes.DeclareAt(Place(53, 2), "inner", held());
        EXPECT_EQ(g_handles, 3);
        scopes.PopBlock(4); // block exit
        EXPECT_EQ(g_handles, 2);
        scopes.PushBlock(4);
        scopes.DeclareAt(Place(53, 2), "inner", held());
        scopes.PopBlock(2); // break: every block from the loop's on
        EXPECT_EQ(g_handles, 1);
        EXPECT_EQ(scopes.FindSlot(52, 1), nullptr);
        scopes.PushBlock(2);
        scopes.DeclareAt(Place(54, 1), "later", held());
        EXPECT_EQ(scopes.GetSlotStats().slotDeclares, 5u);
        scopes.PopFunction(); // return
        EXPECT_EQ(g_handles, 0);
    }
    SetDecorLink(CDecorLink());
}
} // namespace

#include "ValueTestSupport.h"
#include "script/value/CLocalScopes.h"
#include "script/value/CStructTable.h"

TEST(CScriptStruct, MembersInNameOrder) {
    CScriptStruct s;
    s.SetMemberInt("b", 2);
    s.SetMemberInt("a", 1);
    s.SetMemberInt("c", 3);
    EXPECT_EQ(s.ToText("S"), "S{a=1, b=2, c=3}");
    CBinaryStream out(true);
    s.Serialize(out);
    EXPECT_EQ(out.Buffer()[4], 'a');

    CScriptStruct t;
    EXPECT_FALSE(t.HasMember("x"));
    t.FindOrAdd("x");
    EXPECT_TRUE(t.HasMember("x"));
    EXPECT_EQ(t.GetMemberCount(), 1);
    EXPECT_EQ(t.Find("x")->GetType().GetCode(), kTypeEmpty);

    t.SetMemberInt("x", 1);
    t.SetMemberString("x", "now text");
    EXPECT_EQ(t.Find("x")->GetType().GetCode(), kTypeString);
}

TEST(CScriptStruct, LayoutEqualityAndStoredForm) {
    CScriptStruct a;
    a.SetMemberInt("x", 1);
    a.SetMemberFloat("y", 2.0);
    CScriptStruct b = a;
    EXPECT_TRUE(a.Equals(b));
    b.SetMemberInt("x", 9);
    EXPECT_TRUE(a.HasSameLayout(b));
    EXPECT_FALSE(a.Equals(b));
    b.SetMemberString("x", "s");
    EXPECT_FALSE(a.HasSameLayout(b));

    // Structs nested in structs and containers compare and order.
    CScriptStruct outer1, outer2;
    outer1.FindOrAdd("p").Set(CTypeInfo::MakeStructType("Point"), PointStruct(1, 2));
    outer2.FindOrAdd("p").Set(CTypeInfo::MakeStructType("Point"), PointStruct(1, 3));
    EXPECT_FALSE(outer1.Equals(outer2));
    EXPECT_TRUE(CScriptStruct::Less(outer1, outer2));
    CScriptSet points;
    points.Insert(PointStruct(1, 3));
    points.Insert(PointStruct(1, 2));
    points.Insert(PointStruct(1, 2));
    EXPECT_EQ(points.GetCount(), 2);

    CBinaryStream out(true);
    outer1.Serialize(out);
    CScriptStruct back;
    back.SetMemberInt("stale", 1);
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_TRUE(back.Equals(outer1));
    EXPECT_FALSE(back.HasMember("stale"));

    // A repeated name keeps the later entry.
    std::vector<uint8_t> twice = {2, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                  'x', 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    CBinaryStream twiceIn(false, &twice);
    back.Serialize(twiceIn);
    EXPECT_EQ(back.ToText("S"), "S{x=2}");
}

TEST(CStructTable, StoresAndReplaces) {
    CStructTable table;
    table.FindOrAdd("b").SetMemberInt("n", 2);
    table.FindOrAdd("a").SetMemberInt("n", 1);
    CBinaryStream out(true);
    table.Serialize(out);
    EXPECT_EQ(out.Buffer()[4], 'a');

    CStructTable back;
    back.FindOrAdd("old");
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Find("old"), nullptr);
    EXPECT_EQ(back.Find("b")->ToText("S"), "S{n=2}");

    CStructTable copy = back;
    copy.Find("a")->SetMemberInt("n", 5);
    EXPECT_EQ(back.Find("a")->ToText("S"), "S{n=1}");

    std::vector<uint8_t> short_ = {3, 0, 0, 0, 'a', 0, 0, 0, 0, 0};
    CBinaryStream shortIn(false, &short_);
    EXPECT_THROW(back.Serialize(shortIn), CException_IO);
}

TEST(CLocalScopes, BlocksAndFunctions) {
    CLocalScopes scopes;
    EXPECT_EQ(scopes.Find("x"), nullptr);
    scopes.PushFunction();
    EXPECT_EQ(scopes.CountInnermostBlock(), 0);
    CTypedVariable three(CTypeInfo(kTypeInt), Int(3));
    scopes.Declare("x", three);
    ASSERT_NE(scopes.Find("x"), nullptr);
    EXPECT_EQ(scopes.Find("x")->GetValue().GetInt(), 3);
    EXPECT_EQ(scopes.CountInnermostBlock(), 1);

    scopes.PushBlock(1);
    EXPECT_NE(scopes.Find("x"), nullptr);
    EXPECT_FALSE(scopes.IsDeclaredInTop("x"));
    scopes.PopBlock(1);
    EXPECT_NE(scopes.Find("x"), nullptr);

    scopes.PushFunction();
    EXPECT_EQ(scopes.Find("x"), nullptr); // the caller's variables are out of sight
    scopes.PopFunction();

    scopes.MarkFunctionScopeOpened();
    scopes.PushFunction();
    EXPECT_EQ(scopes.GetFunctionCount(), 1);
    EXPECT_FALSE(scopes.IsFunctionScopeOpened());
    scopes.PushFunction();
    EXPECT_EQ(scopes.GetFunctionCount(), 2);
    scopes.PopFunction();

    // Tags -1, 1, 2, 1 (innermost last).
    scopes.PushBlock(1);
    scopes.PushBlock(2);
    scopes.PushBlock(1);
    scopes.Declare("inner", three);
    scopes.PopBlock(2);
    EXPECT_NE(scopes.Find("inner"), nullptr);
    scopes.PopBlock(1);
    EXPECT_EQ(scopes.Find("inner"), nullptr);
    EXPECT_NE(scopes.Find("x"), nullptr);

    // Stored form round trip, deep copy.
    CBinaryStream out(true);
    scopes.SerializeFunctionScopes(out);
    CLocalScopes back;
    CBinaryStream in(false, &out.Buffer());
    back.SerializeFunctionScopes(in);
    ASSERT_NE(back.Find("x"), nullptr);
    CLocalScopes copy = back;
    copy.Find("x")->Value().SetInt(9);
    EXPECT_EQ(back.Find("x")->GetValue().GetInt(), 3);
}

TEST(CLocalScopes, ClosedEntriesComeBackEmpty) {
    // Entries of closed blocks are reused: a new declaration must see only
    // its own name, type and value, and a closed name stays gone.
    CLocalScopes scopes;
    scopes.PushFunction();
    for (int round = 0; round < 3; ++round) {
        scopes.PushBlock(1);
        scopes.Declare("a", CTypedVariable(CTypeInfo(kTypeString), MakeStringVariant("text")));
        scopes.DeclareArgument("b", CTypeInfo(kTypeInt), Int(round));
        scopes.PopBlock(1);
        EXPECT_EQ(scopes.Find("a"), nullptr);
        scopes.PushBlock(1);
        scopes.DeclareArgument("c", CTypeInfo(kTypeInt), Int(7));
        EXPECT_EQ(scopes.Find("a"), nullptr);
        EXPECT_EQ(scopes.Find("b"), nullptr);
        ASSERT_NE(scopes.Find("c"), nullptr);
        EXPECT_EQ(scopes.Find("c")->GetType().GetCode(), kTypeInt);
        EXPECT_EQ(scopes.Find("c")->GetValue().GetInt(), 7);
        scopes.Declare("d", CTypedVariable(CTypeInfo(kTypeString)));
        EXPECT_EQ(scopes.Find("d")->GetValue().GetString(), "");
        EXPECT_EQ(scopes.CountInnermostBlock(), 2);
        scopes.PopBlock(1);
    }
    scopes.PopFunction();
}

TEST(CLocalScopes, MisuseIsFatal) {
    CLocalScopes scopes;
    ExpectFatal([&] { scopes.PopFunction(); }, 20750, 153);
    ExpectFatal([&] { scopes.PushBlock(0); }, 20750, 168);
    ExpectFatal([&] { scopes.PopBlock(0); }, 20750, 183);
    ExpectFatal([&] { scopes.Declare("x", CTypedVariable()); }, 20750, 62);
    scopes.MarkFunctionScopeOpened();
    ExpectFatal([&] { scopes.MarkFunctionScopeOpened(); }, 20750, 221);
    scopes.PushFunction(); // consumes the mark; still no scope
    scopes.PushFunction();
    scopes.PopBlock(-1);
    ExpectFatal([&] { scopes.PopBlock(0); }, 20750, 190);
    scopes.Declare("ignored", CTypedVariable(CTypeInfo(kTypeInt)));
    EXPECT_EQ(scopes.Find("ignored"), nullptr);
}

// Lookups are remembered between changes; every change that can alter an
// answer (shadowing, closing a block or a call, copying) must show through.
TEST(CLocalScopes, RememberedLookupsFollowEveryScopeChange) {
    CLocalScopes scopes;
    auto valueOf = [&scopes](const char* name) {
        const CTypedVariable* found = scopes.Find(name);
        return found ? found->GetValue().GetInt() : -1;
    };
    scopes.PushFunction();
    scopes.Declare("x", CTypedVariable(CTypeInfo(kTypeInt), Int(1)));
    EXPECT_EQ(valueOf("x"), 1);

    scopes.PushBlock(1);
    EXPECT_EQ(valueOf("x"), 1);
    scopes.Declare("x", CTypedVariable(CTypeInfo(kTypeInt), Int(2))); // shadows the outer x
    EXPECT_EQ(valueOf("x"), 2);
    scopes.PopBlock(1);
    EXPECT_EQ(valueOf("x"), 1);

    scopes.PushFunction();
    EXPECT_EQ(valueOf("x"), -1);
    scopes.Declare("x", CTypedVariable(CTypeInfo(kTypeInt), Int(5)));
    EXPECT_EQ(valueOf("x"), 5);
    scopes.PopFunction();
    EXPECT_EQ(valueOf("x"), 1);

    // A closed block is reused for the next one without its variables.
    scopes.PushBlock(2);
    scopes.Declare("y", CTypedVariable(CTypeInfo(kTypeInt), Int(7)));
    EXPECT_EQ(valueOf("y"), 7);
    scopes.PopBlock(2);
    EXPECT_EQ(valueOf("y"), -1);
    scopes.PushBlock(3);
    EXPECT_EQ(valueOf("y"), -1);
    EXPECT_EQ(scopes.CountInnermostBlock(), 0);
    scopes.PopBlock(3);
    EXPECT_EQ(scopes.CountInnermostBlock(), 1);

    // More names than are remembered at once.
    const char* const names[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) scopes.Declare(names[i], CTypedVariable(CTypeInfo(kTypeInt), Int(10 + i)));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(valueOf(names[i]), 10 + i) << names[i];
    }

    CLocalScopes copy = scopes;
    ASSERT_NE(copy.Find("x"), nullptr);
    EXPECT_NE(copy.Find("x"), scopes.Find("x"));
    copy.Find("x")->Value().SetInt(9);
    EXPECT_EQ(valueOf("x"), 1);
    scopes.PopFunction();
    EXPECT_EQ(valueOf("x"), -1);
}

// A member access remembers the member it found; it searches again for any
// other table and after anything that may have removed members, so it
// never answers a member that is gone or belongs to another struct.
TEST(CMemberHint, SearchesAgainWhenTheTableMayHaveChanged) {
    CMemberHint hint;
    CScriptStruct a;
    a.SetMemberInt("x", 1);
    EXPECT_EQ(hint.Find(a, "x"), a.Find("x"));
    CMemberHint missing;
    EXPECT_EQ(missing.Find(a, "missing"), nullptr);
    EXPECT_EQ(missing.Find(a, "missing"), nullptr);

    const struct {
        const char* name;
        void (*change)(CScriptStruct& s);
    } changes[] = {
        {"assigned", [](CScriptStruct& s) { s = CScriptStruct(); }},
        {"Assign", [](CScriptStruct& s) { s.Assign(CScriptStruct()); }},
        {"table handed out", [](CScriptStruct& s) { s.GetMembers().clear(); }},
        {"read", [](CScriptStruct& s) {
             CBinaryStream out(true);
             CScriptStruct other;
             other.SetMemberInt("y", 2);
             other.Serialize(out);
             CBinaryStream in(false, &out.Buffer());
             s.Serialize(in);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        CScriptStruct s;
        s.SetMemberInt("x", 1);
        ASSERT_NE(hint.Find(s, "x"), nullptr);
        c.change(s);
        EXPECT_EQ(hint.Find(s, "x"), nullptr);
        s.SetMemberInt("x", 3);
        ASSERT_NE(hint.Find(s, "x"), nullptr);
        EXPECT_EQ(hint.Find(s, "x")->GetValue().GetInt(), 3);
    }

    // Another struct, even one made where a freed one lay, is searched.
    for (int i = 0; i < 3; ++i) {
        auto made = std::make_unique<CScriptStruct>();
        made->SetMemberInt("x", i);
        EXPECT_EQ(hint.Find(*made, "x"), made->Find("x"));
        EXPECT_EQ(hint.Find(*made, "x")->GetValue().GetInt(), i);
    }
    // A copy has its own members; adding members moves none.
    CScriptStruct copy = a;
    EXPECT_EQ(hint.Find(copy, "x"), copy.Find("x"));
    CTypedVariable* before = hint.Find(a, "x");
    for (int i = 0; i < 50; ++i) a.SetMemberInt("m" + std::to_string(i), i);
    EXPECT_EQ(hint.Find(a, "x"), before);
    EXPECT_EQ(before, a.Find("x"));
}

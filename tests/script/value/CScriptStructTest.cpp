/*
 * Exercises the containers that hold script values: struct member tables, tables of named structs,
 * local variable scopes, and the hint that remembers a found member. The round-trip tests write a
 * value through a CBinaryStream opened with true, then read that buffer through a second one
 * opened with false. The scope tests depend on call order: PushFunction has to open a function
 * before Declare can store a name, and each PopBlock names the tag of the block to close. The
 * final test applies the same random operations to six structs and six plain maps and compares
 * them after each step, with the helpers in the unnamed namespace defining the expected text,
 * layout and order.
 */
#include "ValueTestSupport.h"
#include "script/value/CLocalScopes.h"
#include "script/value/CStructTable.h"

#include <map>
#include <random>

TEST(CScriptStruct, MembersInNameOrder) {
    CScriptStruct s;
    s.SetMemberInt("b", 2);
    s.SetMemberInt("a", 1);
    s.SetMemberInt("c", 3);
    // The members went in as b, a, c, so sorted text shows that order comes from the names and not
    // from insertion.
    EXPECT_EQ(s.ToText("S"), "S{a=1, b=2, c=3}");
    CBinaryStream out(true);
    s.Serialize(out);
    // The stored form starts with a four-byte member count, which puts the first letter of the
    // first name at index 4.
    EXPECT_EQ(out.Buffer()[4], 'a');

    CScriptStruct t;
    EXPECT_FALSE(t.HasMember("x"));
    // FindOrAdd creates the member when it is missing and leaves it with the empty type until
    // something is set.
    t.FindOrAdd("x");
    EXPECT_TRUE(t.HasMember("x"));
    EXPECT_EQ(t.GetMemberCount(), 1);
    EXPECT_EQ(t.Find("x")->GetType().GetCode(), kTypeEmpty);

    t.SetMemberInt("x", 1);
    // Setting a member again replaces its declared type along with the value, so x turns from int
    // to string.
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
    // Layout covers names and declared types but not values: x is 1 in one struct and 9 in the
    // other, and the layouts still match. Changing x to a string breaks the match.
    EXPECT_TRUE(a.HasSameLayout(b));
    EXPECT_FALSE(a.Equals(b));
    b.SetMemberString("x", "s");
    EXPECT_FALSE(a.HasSameLayout(b));

    // Structs nested in structs and containers compare and order.
    CScriptStruct outer1, outer2;
    outer1.FindOrAdd("p").Set(CTypeInfo::MakeStructType("Point"), PointStruct(1, 2));
    outer2.FindOrAdd("p").Set(CTypeInfo::MakeStructType("Point"), PointStruct(1, 3));
    EXPECT_FALSE(outer1.Equals(outer2));
    // Both points start with 1, so 2 against 3 decides the order. The comparison has to go down
    // into the nested struct to see that.
    EXPECT_TRUE(CScriptStruct::Less(outer1, outer2));
    CScriptSet points;
    points.Insert(PointStruct(1, 3));
    points.Insert(PointStruct(1, 2));
    points.Insert(PointStruct(1, 2));
    // Three inserts leave two points, because the set finds the repeated (1, 2) by content even
    // though each insert builds a new struct.
    EXPECT_EQ(points.GetCount(), 2);

    CBinaryStream out(true);
    outer1.Serialize(out);
    CScriptStruct back;
    // Reading replaces the whole table and does not merge into it, so this member must be gone
    // afterwards.
    back.SetMemberInt("stale", 1);
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_TRUE(back.Equals(outer1));
    EXPECT_FALSE(back.HasMember("stale"));

    // A repeated name keeps the later entry.
    std::vector<uint8_t> twice = {2, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
                                  'x', 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    // The buffer announces two entries, both named x and both int, with the values 1 and 2. The
    // table ends up with one member, and the p read earlier is dropped too.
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
    // As with members, a four-byte count comes first and the names follow in sorted order,
    // although b was added before a.
    EXPECT_EQ(out.Buffer()[4], 'a');

    CStructTable back;
    back.FindOrAdd("old");
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Find("old"), nullptr);
    EXPECT_EQ(back.Find("b")->ToText("S"), "S{n=2}");

    CStructTable copy = back;
    // Copying a table copies its structs, so a change made through the copy must not reach back.
    copy.Find("a")->SetMemberInt("n", 5);
    EXPECT_EQ(back.Find("a")->ToText("S"), "S{n=1}");

    // The count promises 3 entries, but the data ends after one entry, a with no members. Reading
    // must throw and not accept the short table.
    std::vector<uint8_t> short_ = {3, 0, 0, 0, 'a', 0, 0, 0, 0, 0};
    CBinaryStream shortIn(false, &short_);
    EXPECT_THROW(back.Serialize(shortIn), CException_IO);
}

TEST(CLocalScopes, BlocksAndFunctions) {
    CLocalScopes scopes;
    // Looking up a name with no function open simply finds nothing, whereas Declare in that state
    // is fatal.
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
    // IsDeclaredInTop looks at the innermost block alone, while Find also searches the enclosing
    // blocks of the same function. That is why x is found here but does not count as declared in
    // the top block.
    EXPECT_FALSE(scopes.IsDeclaredInTop("x"));
    scopes.PopBlock(1);
    EXPECT_NE(scopes.Find("x"), nullptr);

    scopes.PushFunction();
    EXPECT_EQ(scopes.Find("x"), nullptr); // the caller's variables are out of sight
    scopes.PopFunction();

    // The mark makes the next PushFunction adopt the scope that is already open: the count stays
    // at 1 and the mark is cleared. The PushFunction after that opens a second scope as usual.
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
    // Closing tag 2 leaves the tag 1 block inside it open, so "inner" is still found. PopBlock(1)
    // then closes the block holding "inner", while x survives because it was declared in the
    // function's own block.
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
    // Writes through the copy and then reads the source: 9 in the copy must leave 3 in back, so
    // the two may not share variables.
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
        // c is the first declaration in this block, as the string a was in the block just closed.
        // A leftover type or text from a would show up in the checks below.
        scopes.DeclareArgument("c", CTypeInfo(kTypeInt), Int(7));
        EXPECT_EQ(scopes.Find("a"), nullptr);
        EXPECT_EQ(scopes.Find("b"), nullptr);
        ASSERT_NE(scopes.Find("c"), nullptr);
        EXPECT_EQ(scopes.Find("c")->GetType().GetCode(), kTypeInt);
        EXPECT_EQ(scopes.Find("c")->GetValue().GetInt(), 7);
        // Declared with a type but no value, so nothing that an earlier entry held may show
        // through. In the closed block the second declaration was an int.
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
    // A second mark is fatal while the first is still waiting for its PushFunction.
    ExpectFatal([&] { scopes.MarkFunctionScopeOpened(); }, 20750, 221);
    scopes.PushFunction(); // consumes the mark; still no scope
    scopes.PushFunction();
    // Closes the function's own block, which carries tag -1. The function stays open with no block
    // in it, the state that the next three checks rely on.
    scopes.PopBlock(-1);
    ExpectFatal([&] { scopes.PopBlock(0); }, 20750, 190);
    // With a function open but no block left, Declare drops the variable silently. With no
    // function at all, as tested above, it is fatal.
    scopes.Declare("ignored", CTypedVariable(CTypeInfo(kTypeInt)));
    EXPECT_EQ(scopes.Find("ignored"), nullptr);
}

// Lookups are remembered between changes; every change that can alter an
// answer (shadowing, closing a block or a call, copying) must show through.
TEST(CLocalScopes, RememberedLookupsFollowEveryScopeChange) {
    CLocalScopes scopes;
    // Returns -1 for a name that is not found, so the values declared in this test all have to be
    // non-negative. Calling it also makes the scopes remember the answer, which is what the next
    // change must then invalidate.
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
    // The lookup just before this call found the caller's x, and that remembered answer must not
    // leak into the new function.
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
    // Only x is left in the function's own block; y went away with its block and must not be
    // counted here.
    EXPECT_EQ(scopes.CountInnermostBlock(), 1);

    // More names than are remembered at once.
    const char* const names[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; ++i) scopes.Declare(names[i], CTypedVariable(CTypeInfo(kTypeInt), Int(10 + i)));
    // The second round asks for each name again after the others have been looked up, so an answer
    // pushed out by a later name must be found anew and not mixed up with its successor.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(valueOf(names[i]), 10 + i) << names[i];
    }

    CLocalScopes copy = scopes;
    ASSERT_NE(copy.Find("x"), nullptr);
    // The source has already remembered where its x lives. If a copy took over that address, it
    // would hand out the source's variable, and the 9 written below would appear in both.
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
    // A separate hint is asked twice for the same absent name: a failed search must give nullptr
    // again the second time and not some stale member.
    CMemberHint missing;
    EXPECT_EQ(missing.Find(a, "missing"), nullptr);
    EXPECT_EQ(missing.Find(a, "missing"), nullptr);

    // Ways in which a struct can lose its members without Erase being called. Each one removes x,
    // so a hint that still trusts its last answer would return a member that no longer exists.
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
        // Fills the hint before the change; without this lookup there would be no remembered
        // answer to go stale.
        ASSERT_NE(hint.Find(s, "x"), nullptr);
        c.change(s);
        EXPECT_EQ(hint.Find(s, "x"), nullptr);
        // x exists again but as a new member, so the hint has to find this one and return 3, not
        // the earlier 1.
        s.SetMemberInt("x", 3);
        ASSERT_NE(hint.Find(s, "x"), nullptr);
        EXPECT_EQ(hint.Find(s, "x")->GetValue().GetInt(), 3);
    }

    // Another struct, even one made where a freed one lay, is searched.
    for (int i = 0; i < 3; ++i) {
        // Each struct is freed at the end of its pass, so the next may get the same address. The
        // value i tells them apart: an answer kept from the previous pass would not match.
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
    // Fifty further members go in while the pointer to x is held. It must stay valid, since
    // callers and hints keep such pointers across additions.
    EXPECT_EQ(hint.Find(a, "x"), before);
    EXPECT_EQ(before, a.Find("x"));
}

namespace {
// The table a struct models, kept as a plain map by name: what every
// operation of the struct must agree with.
using ReferenceTable = std::map<std::string, CTypedVariable>;

// Builds the text that ToText("S") must give: the map walks in name order, and a comma precedes
// each member but the first. An empty table gives "S{}".
std::string ReferenceText(const ReferenceTable& table) {
    std::string text = "S{";
    bool first = true;
    for (const auto& [name, variable] : table) {
        if (!first) text += ", ";
        first = false;
        text += name + "=" + variable.GetValue().ToText();
    }
    return text + "}";
}

// The size check comes first so that the loop need only test one iterator for its end. Values are
// ignored; names and declared types must match pair by pair.
bool ReferenceSameLayout(const ReferenceTable& a, const ReferenceTable& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x->first != y->first || !CTypeInfo::IsSame(x->second.GetType(), y->second.GetType())) return false;
    }
    return true;
}

// Orders tables member by member: a differing name decides first, then a differing value, and if
// neither value is less the walk moves on. When one table runs out, the smaller one is less, so
// {a=1} comes before {a=1, b=0}.
bool ReferenceLess(const ReferenceTable& a, const ReferenceTable& b) {
    auto x = a.begin();
    auto y = b.begin();
    for (; x != a.end() && y != b.end(); ++x, ++y) {
        if (x->first != y->first) return x->first < y->first;
        if (CVariant::Less(x->second.GetValue(), y->second.GetValue())) return true;
        if (CVariant::Less(y->second.GetValue(), x->second.GetValue())) return false;
    }
    return a.size() < b.size();
}

// The ranges are kept tiny, for instance ints from 0 to 4 and three different strings, so that
// equal members turn up often and the equality and order checks meet ties.
CVariant RandomMemberValue(std::mt19937& random) {
    switch (random() % 4) {
    case 0: return Int(static_cast<int32_t>(random() % 5));
    case 1: return Float(static_cast<double>(random() % 3) / 2.0);
    case 2: return Str(std::string(1, static_cast<char>('p' + random() % 3)));
    default: return PointStruct(static_cast<int32_t>(random() % 2), 1);
    }
}
} // namespace

// Random member tables, built, copied, changed, erased, cleared and read
// back, against the same operations on a map by name: names, values, text,
// layout comparison, order and the stored form agree throughout, and a
// member access's hint answers what a search by name answers.
TEST(CScriptStruct, AgreesWithAMapByNameOverRandomChanges) {
    // A fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(2024);
    const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "x", "yy", "long_member_name_past_sso"};
    constexpr int kTables = 6;
    std::vector<CScriptStruct> structs(kTables);
    std::vector<ReferenceTable> tables(kTables);
    // One hint per name, kept for the whole run and used on all six structs, so it keeps meeting
    // other tables and changed ones.
    CMemberHint hints[std::size(names)];
    for (int step = 0; step < 4000; ++step) {
        const size_t i = random() % kTables;
        // j may equal i, so copying a struct onto itself and comparing it with itself are covered
        // as well.
        const size_t j = random() % kTables;
        const std::string name = names[random() % std::size(names)];
        CScriptStruct& s = structs[i];
        ReferenceTable& t = tables[i];
        switch (random() % 10) {
        case 0:
        case 1:
        case 2: { // set a member, often changing its declared type
            const CVariant value = RandomMemberValue(random);
            s.FindOrAdd(name).Set(value.GetType(), value);
            t[name].Set(value.GetType(), value);
            break;
        }
        case 3: // copy
            structs[i] = structs[j];
            tables[i] = tables[j];
            break;
        case 4: // change a copy's member in place: the original keeps its value
            if (CTypedVariable* member = s.Find(name)) {
                // The step number serves as the value, so a member wrongly shared with another
                // struct would differ from that struct's map when it is next compared.
                member->Set(CTypeInfo(kTypeInt), Int(static_cast<int32_t>(step)));
                t[name].Set(CTypeInfo(kTypeInt), Int(static_cast<int32_t>(step)));
            }
            break;
        case 5:
            EXPECT_EQ(s.Erase(name), t.erase(name) == 1);
            break;
        case 6:
            // Clears in only one of eight such draws, about one step in 80, so that tables have
            // time to fill up between clears.
            if (random() % 8 == 0) {
                s.Clear();
                t.clear();
            }
            break;
        case 7: { // written and read back over another table
            CBinaryStream out(true);
            structs[j].Serialize(out);
            // The stored form is the one a table by name writes.
            CBinaryStream referenceOut(true);
            ReferenceTable written = tables[j];
            CScriptStruct::SerializeMembers(referenceOut, written);
            EXPECT_EQ(out.Buffer(), referenceOut.Buffer());
            CBinaryStream in(false, &out.Buffer());
            s.Serialize(in);
            t = tables[j];
            break;
        }
        default: { // a copy that grows apart from its original
            CScriptStruct grown = structs[j];
            ReferenceTable grownTable = tables[j];
            grown.SetMemberInt(name, 7);
            grownTable[name].Set(CTypeInfo(kTypeInt), Int(7));
            EXPECT_EQ(grown.ToText("S"), ReferenceText(grownTable));
            EXPECT_EQ(structs[j].ToText("S"), ReferenceText(tables[j]));
            break;
        }
        }
        // Stops at the first mismatch, because later steps would build on the wrong table and
        // report follow-on failures.
        ASSERT_EQ(s.ToText("S"), ReferenceText(t)) << "step " << step;
        ASSERT_EQ(s.GetMemberCount(), static_cast<int32_t>(t.size()));
        const CScriptStruct& other = structs[j];
        const ReferenceTable& otherTable = tables[j];
        EXPECT_EQ(s.HasSameLayout(other), ReferenceSameLayout(t, otherTable));
        // Text alone does not show declared types, so equality is modelled as the same layout
        // together with the same text.
        EXPECT_EQ(s.Equals(other), ReferenceSameLayout(t, otherTable) && ReferenceText(t) == ReferenceText(otherTable));
        EXPECT_EQ(CScriptStruct::Less(s, other), ReferenceLess(t, otherTable));
        for (size_t n = 0; n < std::size(names); ++n) {
            CTypedVariable* found = s.Find(names[n]);
            EXPECT_EQ(found != nullptr, t.count(names[n]) == 1);
            // Compares addresses, not just contents: the hint must return the very member that a
            // search by name finds, or nullptr when there is none.
            EXPECT_EQ(hints[n].Find(s, names[n]), found) << names[n];
            if (found) {
                const CTypedVariable& expected = t.at(names[n]);
                EXPECT_TRUE(CTypeInfo::IsSame(found->GetType(), expected.GetType()));
                EXPECT_TRUE(found->GetValue().Equals(expected.GetValue()));
            }
        }
        std::vector<std::string> listed;
        for (const auto& [member, variable] : s.GetMembers()) listed.push_back(member);
        std::vector<std::string> expected;
        for (const auto& entry : t) expected.push_back(entry.first);
        EXPECT_EQ(listed, expected);
    }
}

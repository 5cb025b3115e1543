// Copies of command, struct, path and container values share their object
// until one side changes it: whichever way the change is made, the other
// side never sees it.
#include "script/value/CFunctionRef.h"
#include "script/value/ValueTestSupport.h"

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {
CVariant PointVector() {
    CScriptVector vector{CTypeInfo::MakeStructType("Point")};
    vector.PushBack(PointStruct(1, 2));
    vector.PushBack(PointStruct(3, 4));
    CVariant value;
    value.SetVector(vector, CTypeInfo());
    return value;
}

CVariant NestedVector() {
    CScriptVector outer{CTypeInfo::MakeContainerType(kTypeVector, CTypeInfo(kTypeInt))};
    outer.PushBack(IntVector({1, 2}));
    CVariant value;
    value.SetVector(outer, CTypeInfo());
    return value;
}

CVariant IntMap() {
    CScriptMap map{CTypeInfo(kTypeInt), CTypeInfo(kTypeString)};
    map.At(Int(1)) = Str("one");
    CVariant value;
    value.SetMap(map, CTypeInfo(), CTypeInfo());
    return value;
}

CVariant Command() {
    CCommand command("Move");
    command.AddIntParam("x", 1);
    command.AddParam("path", [] {
        CVariant v;
        v.SetVector(CScriptVector(CTypeInfo(kTypeInt)), CTypeInfo(kTypeInt));
        return v;
    }());
    return MakeCommandVariant(command);
}

CVariant Path() {
    CVariant value;
    value.SetPath(CPath("Script\\A.txt"));
    return value;
}

void SetX(CVariant& point, int32_t x) { point.GetStruct()->Find("x")->Value().SetInt(x); }

void CallMethod(CVariant& value, const std::string& name, const std::vector<CVariant>& arguments) {
    CDirectMethod method = FindContainerDirectMethod(value.GetCode(), name);
    ASSERT_NE(method, nullptr);
    CVariant result;
    method(result, value.EditMethodTarget(), CArgumentView(arguments.data(), arguments.size()));
}

// One kind of value and one way the runtime writes into it.
struct CWriteCase {
    const char* name;
    std::function<CVariant()> make;
    std::function<void(CVariant&)> write;
};

const std::vector<CWriteCase>& WriteCases() {
    static const std::vector<CWriteCase> cases = {
        {"string append", [] { return Str("ab"); }, [](CVariant& v) { v.AppendString("c"); }},
        {"command param added", Command, [](CVariant& v) { v.GetCommand()->AddIntParam("y", 2); }},
        {"command param changed", Command, [](CVariant& v) { v.GetCommand()->GetParamAt(0)->Value().SetInt(9); }},
        {"command's vector param grown", Command,
         [](CVariant& v) { v.GetCommand()->GetParamAt(1)->Value().GetVector()->PushBack(Int(5)); }},
        {"command method", Command, [](CVariant& v) {
             CFunctionRef call("Add");
             call.arguments = {Str("z"), Int(3)};
             CVariant result;
             v.EditMethodTarget()->CallMethod(result, call);
         }},
        {"struct member", [] { return PointStruct(1, 2); }, [](CVariant& v) { SetX(v, 9); }},
        {"struct member edited", [] { return PointStruct(1, 2); },
         [](CVariant& v) { v.EditStruct()->Find("y")->Value().SetInt(7); }},
        {"vector element", [] { return IntVector({1, 2, 3}); }, [](CVariant& v) { v.GetVector()->GetAt(1)->SetInt(9); }},
        {"vector push_back", [] { return IntVector({1, 2, 3}); }, [](CVariant& v) { CallMethod(v, "push_back", {Int(4)}); }},
        {"vector resize", [] { return IntVector({1, 2, 3}); }, [](CVariant& v) { CallMethod(v, "resize", {Int(1)}); }},
        {"vector clear", [] { return IntVector({1, 2, 3}); }, [](CVariant& v) { CallMethod(v, "clear", {}); }},
        {"member of a struct in a vector", PointVector, [](CVariant& v) { SetX(*v.GetVector()->GetAt(1), 8); }},
        {"vector in a vector", NestedVector, [](CVariant& v) { CallMethod(*v.GetVector()->GetAt(0), "push_back", {Int(3)}); }},
        {"list push_front", [] { return IntList({1, 2}); }, [](CVariant& v) { CallMethod(v, "push_front", {Int(0)}); }},
        {"list pop_back", [] { return IntList({1, 2}); }, [](CVariant& v) { v.GetList()->PopBack(); }},
        {"set insert", [] { return IntSet({1, 2}); }, [](CVariant& v) { CallMethod(v, "insert", {Int(5)}); }},
        {"set erase", [] { return IntSet({1, 2}); }, [](CVariant& v) { v.EditSet()->Erase(Int(1)); }},
        {"map value", IntMap, [](CVariant& v) { v.GetMap()->At(Int(1)) = Str("uno"); }},
        {"map insert", IntMap, [](CVariant& v) { CallMethod(v, "insert", {Int(2), Str("two")}); }},
        {"path", Path, [](CVariant& v) { v.GetPath()->Assign(CPath("Script\\B.txt")); }},
        {"path edited", Path, [](CVariant& v) { v.EditPath()->Assign(CPath("Script\\C.txt")); }},
    };
    return cases;
}

TEST(CopyOnWrite, ACopyNeverSeesALaterWriteThroughEitherSide) {
    for (const CWriteCase& c : WriteCases()) {
        SCOPED_TRACE(c.name);
        for (bool writeOriginal : {true, false}) {
            CVariant original = c.make();
            const std::string before = original.ToText();
            CVariant copy = original;
            CVariant& written = writeOriginal ? original : copy;
            const CVariant& kept = writeOriginal ? copy : original;
            c.write(written);
            EXPECT_NE(written.ToText(), before);
            EXPECT_EQ(kept.ToText(), before);
            EXPECT_FALSE(written.SharesObjectWith(kept));
            // A copy of the changed side is its own again.
            CVariant later = written;
            c.write(later);
            EXPECT_EQ(kept.ToText(), before);
        }
    }
}

// A pointer into a value's object kept while the value is copied (a place
// of a script: an element, a member, a member of an element) changes the
// value it came from and never the copy, before or after the copy.
TEST(CopyOnWrite, PointersHeldAcrossACopyReachOnlyTheirOwnValue) {
    struct CHeldCase {
        const char* name;
        std::function<CVariant()> make;
        std::function<CVariant*(CVariant&)> place;
    };
    const std::vector<CHeldCase> cases = {
        {"vector element", [] { return IntVector({1, 2}); }, [](CVariant& v) { return v.GetVector()->GetAt(0); }},
        {"struct member", [] { return PointStruct(1, 2); },
         [](CVariant& v) { return &v.GetStruct()->Find("x")->Value(); }},
        {"member of a struct in a vector", PointVector,
         [](CVariant& v) { return &v.GetVector()->GetAt(1)->GetStruct()->Find("y")->Value(); }},
        {"map value", IntMap, [](CVariant& v) { return &v.GetMap()->At(Int(1)); }},
        {"command param", Command, [](CVariant& v) { return &v.GetCommand()->GetParamAt(0)->Value(); }},
    };
    for (const CHeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVariant original = c.make();
        const std::string before = original.ToText();
        CVariant* place = c.place(original);
        CVariant copy = original;
        CVariant second;
        second = original;
        place->SetInt(77);
        EXPECT_NE(original.ToText(), before);
        EXPECT_EQ(copy.ToText(), before);
        EXPECT_EQ(second.ToText(), before);
        // Writes through the copies leave the held place's value alone.
        const std::string changed = original.ToText();
        *c.place(copy) = Int(5);
        EXPECT_EQ(original.ToText(), changed);
        EXPECT_EQ(second.ToText(), before);
    }
}

TEST(CopyOnWrite, CopiesShareUntilAChangeAndReadingKeepsThemShared) {
    const std::vector<std::function<CVariant()>> makers = {
        Command, [] { return PointStruct(1, 2); }, Path, [] { return IntVector({1}); }, [] { return IntList({1}); },
        [] { return IntSet({1}); }, IntMap, PointVector};
    for (size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(i);
        CVariant a = makers[i]();
        CVariant b = a;
        CVariant c;
        c = b;
        EXPECT_TRUE(a.SharesObjectWith(b));
        EXPECT_TRUE(a.SharesObjectWith(c));
        // Reading, comparing, the text and the stored form copy nothing.
        EXPECT_TRUE(a.Equals(b));
        EXPECT_FALSE(CVariant::Less(a, b));
        (void)a.ToText();
        (void)a.ReadCommand(), (void)a.ReadStruct(), (void)a.ReadPath(), (void)a.ReadVector();
        (void)a.ReadList(), (void)a.ReadSet(), (void)a.ReadMap();
        EXPECT_TRUE(a.SharesObjectWith(b));
        // A move takes the shared object along.
        CVariant moved = std::move(c);
        EXPECT_TRUE(moved.SharesObjectWith(a));
        // The value that changes goes its own way; the other two still share.
        (void)b.EditMethodTarget();
        if (b.GetCode() == kTypeStruct) (void)b.EditStruct();
        if (b.GetCode() == kTypePath) (void)b.EditPath();
        EXPECT_FALSE(b.SharesObjectWith(a));
        EXPECT_TRUE(moved.SharesObjectWith(a));
        EXPECT_TRUE(a.Equals(b));
    }
    // Scalars, strings and decor handles have no shared object.
    EXPECT_FALSE(Int(1).SharesObjectWith(Int(1)));
    const CVariant text = Str("x");
    EXPECT_FALSE(text.SharesObjectWith(CVariant(text)));
}

TEST(CopyOnWrite, StoredFormOfSharedValuesIsTheSameAsOfOwnOnes) {
    for (const CWriteCase& c : WriteCases()) {
        if (c.make().GetCode() == kTypePath) continue; // paths are never stored
        SCOPED_TRACE(c.name);
        CVariant own = c.make();
        CVariant shared = c.make();
        const CVariant sharer = shared;
        CBinaryStream a(true), b(true);
        own.Serialize(a);
        shared.Serialize(b);
        EXPECT_EQ(a.Buffer(), b.Buffer());
        EXPECT_TRUE(sharer.Equals(shared));
    }
}
} // namespace

// A string set again and again, with and without copies holding its text
// between the sets, against the texts it was given: a copy keeps the text of
// its moment, the value takes each new one (empty ones included), and a
// value that never shared keeps writing into one block.
TEST(CopyOnWrite, StringsSetAgainKeepTheirCopiesApart) {
    std::mt19937 random(76);
    CVariant value;
    std::vector<std::pair<CVariant, std::string>> copies;
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 40, 'a');
        for (char& c : text) c = static_cast<char>('a' + random() % 26);
        value.SetString(text);
        ASSERT_EQ(value.GetString(), text) << round;
        if (random() % 4 == 0) copies.emplace_back(value, text);
        if (random() % 8 == 0 && !copies.empty()) copies.erase(copies.begin() + static_cast<long>(random() % copies.size()));
        for (const auto& [copy, seen] : copies) ASSERT_EQ(copy.GetString(), seen) << round;
    }
    CVariant own;
    own.SetString("first text of its own");
    const CVariant probe = own;
    EXPECT_TRUE(probe.SharesBlockWith(own));
    own.SetString("second");
    EXPECT_FALSE(probe.SharesBlockWith(own));
    EXPECT_EQ(probe.GetString(), "first text of its own");
    CVariant alone;
    alone.SetString("one");
    const std::string* block = &alone.GetString();
    alone.SetString("two, longer than the first");
    EXPECT_EQ(&alone.GetString(), block);
    EXPECT_EQ(alone.GetString(), "two, longer than the first");
}

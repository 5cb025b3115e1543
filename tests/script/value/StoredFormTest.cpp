#include "ValueTestSupport.h"
#include "script/value/CStructTable.h"

#include <random>

using Bytes = std::vector<uint8_t>;

TEST(StoredForm, ByteLayouts) {
    CCommand move("Mv");
    move.AddIntParam("x", 3);
    CScriptStruct s;
    s.SetMemberInt("x", 5);
    CVariant structValue;
    structValue.SetStruct("P", s);
    CScriptMap map{CTypeInfo(kTypeString), CTypeInfo(kTypeInt)};
    map.At(Str("b")) = Int(2);
    map.At(Str("a")) = Int(1);
    CVariant mapValue;
    mapValue.SetMap(map, CTypeInfo(), CTypeInfo());

    const struct {
        const char* name;
        CVariant value;
        Bytes bytes;
    } cases[] = {
        {"empty", CVariant(), {0, 0, 0, 0}},
        {"int 258", Int(258), {2, 0, 0, 0, 2, 1, 0, 0}},
        {"int -1", Int(-1), {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"bool true", Bool(true), {1, 0, 0, 0, 1}},
        {"float 1.5", Float(1.5), {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"percent 50", Percent(50), {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x49, 0x40}},
        {"color", MakeColorVariant(0x80FF0102u), {5, 0, 0, 0, 0x02, 0x01, 0xFF, 0x80}},
        {"string abc", Str("abc"), {6, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"command", MakeCommandVariant(move),
         {100, 0, 0, 0, 'M', 'v', 0, 1, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 3, 0, 0, 0}},
        {"struct", structValue,
         {101, 0, 0, 0, 'P', 0, 1, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}},
        {"vector<int>", IntVector({1, 2}),
         {200, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}},
        {"set<int> 3 1 2 1", IntSet({3, 1, 2, 1}),
         {202, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
          2, 0, 0, 0, 3, 0, 0, 0}},
        {"map<string,int>", mapValue,
         {203, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 'a', 0, 2, 0, 0, 0, 1, 0, 0,
          0, 6, 0, 0, 0, 'b', 0, 2, 0, 0, 0, 2, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Store(c.value), c.bytes) << c.name;
        const CVariant back = Load(c.bytes);
        EXPECT_TRUE(CTypeInfo::IsSame(back.GetType(), c.value.GetType())) << c.name;
        if (!c.value.IsEmpty()) {
            EXPECT_TRUE(back.Equals(c.value)) << c.name;
        }
    }

    CStructTable table;
    CBinaryStream out(true);
    table.Serialize(out);
    EXPECT_EQ(out.Buffer(), (Bytes{0, 0, 0, 0}));
}

TEST(StoredForm, ContainersReadBackWithEmptyDeclaredTypes) {
    const CVariant back = Load(Store(IntVector({1, 2})));
    EXPECT_EQ(back.GetType().ToText(), "vector<int>");
    EXPECT_EQ(back.GetVector()->GetDeclaredType().GetCode(), kTypeEmpty);
    EXPECT_EQ(back.GetVector()->GetElementType().ToText(), "int");
    EXPECT_EQ(back.GetVector()->GetCount(), 2);

    // A set stored with a duplicate keeps one; a map's later key wins.
    Bytes set = {202, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(Load(set).ToText(), "set<int>{7}");
    Bytes map = {203, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0,
                 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(Load(map).ToText(), "map<int, int>{1=6}");
}

TEST(StoredForm, UnstorableValuesAreFatal) {
    CVariant decor;
    decor.SetDecor(CDecorRef());
    CVariant path;
    path.SetPath(CPath("a"));
    ExpectFatal([&] { Store(decor); }, 20754, 288);
    ExpectFatal([&] { Store(path); }, 20754, 291);
    ExpectFatal([&] { Store(MakeVoidVariant()); }, 20754, 295);
    CScriptStruct s;
    s.FindOrAdd("d").Set(CTypeInfo(kTypeDecor), decor);
    CVariant holder;
    holder.SetStruct("S", s);
    ExpectFatal([&] { Store(holder); }, 20754, 288);
}

TEST(StoredForm, HostileBytesThrowIoError) {
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"short int", {2, 0, 0, 0, 1, 2}},
        {"bool byte 2", {1, 0, 0, 0, 2}},
        {"string without end", {6, 0, 0, 0, 'a', 'b'}},
        {"decor", {102, 0, 0, 0}},
        {"path", {103, 0, 0, 0, 'a', 0}},
        {"void", {0xE8, 3, 0, 0}},
        {"variant", {0xE9, 3, 0, 0}},
        {"unknown code", {7, 0, 0, 0}},
        {"huge vector count", {200, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"huge map count", {203, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0x10, 2, 0, 0, 0}},
        {"huge command count", {100, 0, 0, 0, 'C', 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"huge struct count", {101, 0, 0, 0, 'S', 0, 0x00, 0x00, 0x00, 0x40}},
        {"element of another type", {200, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 'x', 0}},
        {"member value not its type", {101, 0, 0, 0, 'S', 0, 1, 0, 0, 0, 'x', 0, 2, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"vector type without element", {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.bytes;
        CBinaryStream in(false, &bytes);
        CVariant value = Int(1);
        EXPECT_THROW(value.Serialize(in), CException_IO) << c.name;
        EXPECT_EQ(value.GetCode(), kTypeEmpty) << c.name; // never a type without its payload
    }

    // A negative count reads no elements.
    Bytes negative = {201, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Load(negative).GetList()->GetCount(), 0);

    // Lists nested without end stop at the nesting limit, not the stack.
    Bytes deep;
    for (int i = 0; i < 5000; ++i) {
        deep.insert(deep.end(), {201, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    }
    CBinaryStream in(false, &deep);
    CVariant value;
    EXPECT_THROW(value.Serialize(in), CException_IO);
}

// Every prefix of a good stored value and random damage to it either reads
// or throws CException_IO; nothing else happens.
TEST(StoredForm, TruncatedAndCorruptedData) {
    CScriptMap map(CTypeInfo(kTypeString), CTypeInfo::MakeContainerType(kTypeList, kTypeInt));
    map.At(Str("a")) = IntList({1, 2});
    map.At(Str("b")) = IntList({});
    CCommand command("C");
    command.AddParam("m", [&] {
        CVariant v;
        v.SetMap(map, CTypeInfo(), CTypeInfo());
        return v;
    }());
    command.AddParam("s", PointStruct(3, 4));
    const Bytes good = Store(MakeCommandVariant(command));
    ASSERT_TRUE(Load(good).Equals(MakeCommandVariant(command)));

    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        CBinaryStream in(false, &cut);
        CVariant value;
        EXPECT_THROW(value.Serialize(in), CException_IO) << n;
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        Bytes bad = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<uint8_t>(random());
        CBinaryStream in(false, &bad);
        CVariant value;
        try {
            value.Serialize(in);
        } catch (const CException_IO&) {
        }
    }
}

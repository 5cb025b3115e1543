/*
 * Pins the binary form of script values: the exact bytes written, what reading them gives back,
 * and how bad input fails. Writing and reading go through the same Serialize method, with the
 * stream deciding the direction. The two sides fail differently: writing a value that has no
 * stored form is a fatal error, while reading bad bytes throws CException_IO. The last test fixes
 * the bytes of a whole variable table built by a helper, so that helper and the expected hex text
 * must change together.
 */
#include "ValueTestSupport.h"
#include "script/value/CStructTable.h"

#include <random>

using Bytes = std::vector<uint8_t>;

// A value starts with its type code as four bytes, low byte first, followed by its payload: 258 is
// 1 * 256 + 2, hence 2, 1, 0, 0. Strings end with a zero byte. A container writes how many element
// types it has, those types, the element count, and then each element as a full value with its own
// code. A struct member or command parameter is written as name, then value, with struct members
// having their declared type in between.
TEST(StoredForm, ByteLayouts) {
    CCommand move("Mv");
    move.AddIntParam("x", 3);
    CScriptStruct s;
    s.SetMemberInt("x", 5);
    CVariant structValue;
    structValue.SetStruct("P", s);
    CScriptMap map{CTypeInfo(kTypeString), CTypeInfo(kTypeInt)};
    // "b" goes in before "a", but the expected bytes have "a" first: a map is written in key
    // order, not in order of insertion.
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
        // Reading starts from the expected bytes, not from what Store produced, so a mistake made
        // alike in writer and reader can't cancel out.
        const CVariant back = Load(c.bytes);
        EXPECT_TRUE(CTypeInfo::IsSame(back.GetType(), c.value.GetType())) << c.name;
        if (!c.value.IsEmpty()) {
            EXPECT_TRUE(back.Equals(c.value)) << c.name;
        }
    }

    CStructTable table;
    // true makes a stream that collects written bytes in Buffer(); false makes one that reads from
    // the bytes passed to it.
    CBinaryStream out(true);
    table.Serialize(out);
    // An empty table still writes its four-byte count.
    EXPECT_EQ(out.Buffer(), (Bytes{0, 0, 0, 0}));
}

TEST(StoredForm, ContainersReadBackWithEmptyDeclaredTypes) {
    const CVariant back = Load(Store(IntVector({1, 2})));
    EXPECT_EQ(back.GetType().ToText(), "vector<int>");
    // The element type is stored, but it comes back only as the element type; the declared type is
    // left empty.
    EXPECT_EQ(back.GetVector()->GetDeclaredType().GetCode(), kTypeEmpty);
    EXPECT_EQ(back.GetVector()->GetElementType().ToText(), "int");
    EXPECT_EQ(back.GetVector()->GetCount(), 2);

    // A set stored with a duplicate keeps one; a map's later key wins.
    Bytes set = {202, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0};
    // The stored count is the number of entries to read, not the final size: it says 2 here, and
    // one element remains.
    EXPECT_EQ(Load(set).ToText(), "set<int>{7}");
    Bytes map = {203, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0,
                 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(Load(map).ToText(), "map<int, int>{1=6}");
}

// Decor, path and void are refused while writing. Their codes are also refused while reading, but
// there with CException_IO.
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
    // The numbers are the same as for the bare decor value, so the failure comes from writing the
    // member, however deep it sits, and not from the struct around it.
    ExpectFatal([&] { Store(holder); }, 20754, 288);
}

TEST(StoredForm, HostileBytesThrowIoError) {
    // The huge counts promise far more elements than there are bytes; 0xFF, 0xFF, 0xFF, 0x7F is
    // 2147483647. The reader has to throw CException_IO there and not fail on an allocation of
    // that size. In the type mismatch rows the bytes are complete, but a vector of int holds a
    // string, or a member declared int holds a bool.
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
        // Starting from an int shows that a failed read clears the old value; an empty start would
        // pass the check below even if Serialize left the value untouched.
        CVariant value = Int(1);
        EXPECT_THROW(value.Serialize(in), CException_IO) << c.name;
        EXPECT_EQ(value.GetCode(), kTypeEmpty) << c.name; // never a type without its payload
    }

    // A negative count reads no elements.
    Bytes negative = {201, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Four 0xFF bytes are -1 as a signed int, so unlike the huge positive counts this input is
    // accepted.
    EXPECT_EQ(Load(negative).GetList()->GetCount(), 0);

    // Lists nested without end stop at the nesting limit, not the stack.
    Bytes deep;
    for (int i = 0; i < 5000; ++i) {
        // Each round adds a list header with a count of 1, and the next round's header is that one
        // element, so the data nests 5000 levels deep.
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
    // The empty list puts a zero count into the data.
    map.At(Str("b")) = IntList({});
    CCommand command("C");
    // SetMap fills an existing variant, so the lambda builds one in place to pass as the
    // parameter.
    command.AddParam("m", [&] {
        CVariant v;
        v.SetMap(map, CTypeInfo(), CTypeInfo());
        return v;
    }());
    command.AddParam("s", PointStruct(3, 4));
    const Bytes good = Store(MakeCommandVariant(command));
    // ASSERT ends the test here, because cutting and damaging data that doesn't read back in the
    // first place would prove nothing.
    ASSERT_TRUE(Load(good).Equals(MakeCommandVariant(command)));

    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        CBinaryStream in(false, &cut);
        CVariant value;
        // A proper prefix must throw, not just read less. The loop stops before the full length,
        // which is valid.
        EXPECT_THROW(value.Serialize(in), CException_IO) << n;
    }
    // The seed is fixed and the standard defines this generator's sequence, so a failing round can
    // be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        Bytes bad = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        // One to four bytes are overwritten. An index may come up twice, and the new byte may
        // equal the old one, so some rounds can leave the data unharmed.
        for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<uint8_t>(random());
        CBinaryStream in(false, &bad);
        CVariant value;
        // The value read isn't checked, since damage inside an int's payload gives another valid
        // int. An exception of another type is not caught and fails the test.
        try {
            value.Serialize(in);
        } catch (const CException_IO&) {
        }
    }
}

namespace {
std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        // The high four bits come first, so 0x9A becomes "9a".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// A variable table the way the share file and saved hosts hold one: every
// storable type, containers of structs and of containers, copies changed
// after they were taken, a const declaration and a variant member.
CScriptStruct SampleTable() {
    CScriptStruct table;
    table.SetMemberInt("count", -7);
    // 0.1 has no exact binary form, so a reader or writer that went through rounded text or a
    // float would not keep its eight bytes.
    table.SetMemberFloat("rate", 0.1);
    table.SetMemberString("name", "\x83\x65\x83\x58\x83\x67"); // three CP932 characters
    CVariant text = Str("abc");
    CVariant changed = text;
    // If the copy shared its storage with the original, "text" would be stored as "abcdef" too.
    changed.AppendString("def");
    table.FindOrAdd("text").Set(CTypeInfo(kTypeString), text);
    table.FindOrAdd("changed").Set(CTypeInfo(kTypeString), changed);
    CTypeInfo constPercent(kTypePercent);
    constPercent.SetConst(true);
    table.FindOrAdd("limit").Set(constPercent, Percent(12.5));
    table.FindOrAdd("tint").Set(CTypeInfo(kTypeColor), MakeColorVariant(0xFF102030u));
    table.FindOrAdd("flag").Set(CTypeInfo(kTypeBool), Bool(true));
    // The member is declared variant but holds a string, so its declared type and its value's type
    // differ in the stored bytes. Variant is valid as a declared type here, though a stored value
    // may not have that code itself.
    table.FindOrAdd("any").Set(CTypeInfo(kTypeVariant), Str("v"));

    CScriptVector points(CTypeInfo::MakeStructType("Point"));
    points.PushBack(PointStruct(1, 2));
    CVariant second = PointStruct(3, 4);
    points.PushBack(second);
    second.GetStruct()->SetMemberInt("x", 99); // the stored copy keeps 3
    CVariant pointsValue;
    pointsValue.SetVector(points, CTypeInfo());
    table.FindOrAdd("points").Set(pointsValue.GetType(), pointsValue);

    CScriptMap nested(CTypeInfo(kTypeString), CTypeInfo::MakeContainerType(kTypeVector, kTypeInt));
    CVariant numbers = IntVector({5, 6, 7});
    nested.At(Str("b")) = numbers;
    numbers.GetVector()->PushBack(Int(8)); // the map keeps three
    // "a" is added after "b" and left empty, which covers both key order and a container without
    // elements.
    nested.At(Str("a")) = IntVector({});
    CVariant nestedValue;
    nestedValue.SetMap(nested, CTypeInfo(), CTypeInfo());
    table.FindOrAdd("nested").Set(nestedValue.GetType(), nestedValue);

    CScriptList words{CTypeInfo(kTypeString)};
    words.PushBack(Str("x"));
    // PushFront puts "w" ahead of "x", so the list is stored as w, x.
    words.PushFront(Str("w"));
    CVariant wordsValue;
    wordsValue.SetList(words, CTypeInfo());
    table.FindOrAdd("words").Set(wordsValue.GetType(), wordsValue);
    // Given as 9, 3 but stored in ascending order, as sets are.
    table.FindOrAdd("ids").Set(CTypeInfo::MakeContainerType(kTypeSet, kTypeInt), IntSet({9, 3}));

    CCommand command("Go");
    command.AddIntParam("n", 1);
    command.AddParam("p", PointStruct(5, 6));
    table.FindOrAdd("cmd").Set(CTypeInfo(kTypeCommand), MakeCommandVariant(command));
    return table;
}
} // namespace

// The stored bytes of a whole table are fixed: save slots and the share file
// written by earlier builds must read back, and new ones must read in them.
TEST(StoredForm, TableBytesArePinned) {
    CScriptStruct table = SampleTable();
    CBinaryStream out(true);
    table.Serialize(out);
    const Bytes bytes = out.Buffer();
    // This text depends on each member of SampleTable, so a change there breaks it even when the
    // format is the same. If it fails while SampleTable is untouched, the format has changed.
    EXPECT_EQ(Hex(bytes),
              "0e000000616e7900e90300000600000076006368616e67656400060000000600000061626364656600636d6400640000"
              "0064000000476f00020000006e000200000001000000700065000000506f696e74000200000078000200000002000000"
              "050000007900020000000200000006000000636f756e74000200000002000000f9ffffff666c61670001000000010000"
              "000169647300ca0000000100000002000000ca0000000100000002000000020000000200000003000000020000000900"
              "00006c696d697400040000000400000000000000000029406e616d65000600000006000000836583588367006e657374"
              "656400cb0000000200000006000000c80000000100000002000000cb0000000200000006000000c80000000100000002"
              "00000002000000060000006100c8000000010000000200000000000000060000006200c8000000010000000200000003"
              "000000020000000500000002000000060000000200000007000000706f696e747300c80000000100000065000000506f"
              "696e7400c80000000100000065000000506f696e74000200000065000000506f696e7400020000007800020000000200"
              "000001000000790002000000020000000200000065000000506f696e7400020000007800020000000200000003000000"
              "7900020000000200000004000000726174650003000000030000009a9999999999b93f74657874000600000006000000"
              "6162630074696e74000500000005000000302010ff776f72647300c90000000100000006000000c90000000100000006"
              "00000002000000060000007700060000007800");

    // Reading the bytes back and writing them again gives the same bytes.
    Bytes copy = bytes;
    CBinaryStream in(false, &copy);
    CScriptStruct back;
    back.Serialize(in);
    EXPECT_TRUE(back.Equals(table));
    CBinaryStream again(true);
    // Writing again goes beyond Equals: it shows that the table read back also produces the same
    // order and types in its bytes.
    back.Serialize(again);
    EXPECT_EQ(again.Buffer(), bytes);
}

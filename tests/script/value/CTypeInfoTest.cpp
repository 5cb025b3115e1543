/*
 * Checks the type descriptor of script values: its text, its comparison and assignment rules, its
 * stored bytes and the independence of its copies. A descriptor holds a code, const and reference
 * flags, and either element types or a class name, and the tests show which of these each
 * operation looks at. Copies may share storage, so several tests change one copy by every route
 * they cover and then look at the others. Malformed or excessively nested input has to end in
 * CException_IO.
 */
#include "core/CBinaryStream.h"
#include "core/CException.h"
#include "script/value/CTypeInfo.h"

#include <gtest/gtest.h>

namespace {
CTypeInfo Vec(int32_t element) { return CTypeInfo::MakeContainerType(kTypeVector, element); }
CTypeInfo Map(const CTypeInfo& k, const CTypeInfo& v) { return CTypeInfo::MakeMapType(k, v); }
} // namespace

TEST(CTypeInfo, Text) {
    CTypeInfo ref(kTypeInt);
    ref.SetReference(true);
    CTypeInfo constInt(kTypeInt);
    constInt.SetConst(true);
    // A reference adds "*" to the text while const adds nothing. A struct prints as "struct"
    // without its class name, so text cannot be used to tell two struct types apart.
    const struct {
        CTypeInfo type;
        const char* want;
    } cases[] = {
        {CTypeInfo(), "unknown"},
        {CTypeInfo(kTypeInt), "int"},
        {CTypeInfo(7), "unknown"},
        {ref, "int*"},
        {constInt, "int"},
        {CTypeInfo::MakeStructType("Point"), "struct"},
        {Vec(kTypeInt), "vector<int>"},
        {Map(CTypeInfo(kTypeString), Vec(kTypeInt)), "map<string,vector<int>>"},
        {CTypeInfo::MakeContainerType(kTypeList, Vec(kTypeFloat)), "list<vector<float>>"},
        {CTypeInfo(kTypeVoid), "void"},
        {CTypeInfo(kTypeVariant), "variant"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type.ToText(), c.want);
}

TEST(CTypeInfo, SameAndAssignable) {
    CTypeInfo ref(kTypeInt);
    ref.SetReference(true);
    // IsSame ignores the reference flag but does look at class names and element types, as the
    // checks below show.
    EXPECT_TRUE(CTypeInfo::IsSame(ref, CTypeInfo(kTypeInt)));
    EXPECT_TRUE(CTypeInfo::IsSame(CTypeInfo(), CTypeInfo()));
    EXPECT_FALSE(CTypeInfo::IsSame(CTypeInfo::MakeStructType("A"), CTypeInfo::MakeStructType("B")));
    EXPECT_FALSE(CTypeInfo::IsSame(Vec(kTypeInt), Vec(kTypeFloat)));
    // A bare vector with no element type is not the same as vector<int>; the missing element
    // counts as a difference.
    EXPECT_FALSE(CTypeInfo::IsSame(CTypeInfo(kTypeVector), Vec(kTypeInt)));

    const CTypeInfo variant(kTypeVariant);
    // A variant target takes any source listed here but void, and the same rule applies to
    // elements. So map<int,variant> accepts map<int,string>, while map<int,int> refuses
    // map<int,variant>. Nothing is converted: int does not go into float, nor a list into a
    // vector.
    const struct {
        CTypeInfo target, source;
        bool want;
    } cases[] = {
        {variant, CTypeInfo(kTypeVoid), false},
        {variant, Map(CTypeInfo(kTypeInt), CTypeInfo(kTypeInt)), true},
        {Map(CTypeInfo(kTypeInt), variant), Map(CTypeInfo(kTypeInt), CTypeInfo(kTypeString)), true},
        {Map(CTypeInfo(kTypeInt), CTypeInfo(kTypeInt)), Map(CTypeInfo(kTypeInt), variant), false},
        {CTypeInfo(kTypeFloat), CTypeInfo(kTypeInt), false},
        {Vec(kTypeVariant), Vec(kTypeInt), true},
        {Vec(kTypeInt), CTypeInfo::MakeContainerType(kTypeList, kTypeInt), false},
        {CTypeInfo::MakeStructType("P"), CTypeInfo::MakeStructType("P"), true},
        {CTypeInfo::MakeStructType("P"), CTypeInfo::MakeStructType("Q"), false},
        {CTypeInfo(kTypeVoid), CTypeInfo(kTypeVoid), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTypeInfo::IsAssignableType(c.target, c.source), c.want)
            << c.target.ToText() << " <- " << c.source.ToText();
    }
}

TEST(CTypeInfo, StoredFormAndFlags) {
    // Each type starts with a four-byte code. A container follows it with its element count and
    // then its element types, so vector<int> is its own code, a count of 1 and the code of int; a
    // struct follows it with its class name and a closing 0 byte.
    const struct {
        CTypeInfo type;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {CTypeInfo::MakeStructType("Point"), {0x65, 0, 0, 0, 'P', 'o', 'i', 'n', 't', 0}},
        {Vec(kTypeInt), {0xC8, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {Map(CTypeInfo(kTypeString), CTypeInfo(kTypeInt)),
         {0xCB, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0}},
        {CTypeInfo(kTypeVariant), {0xE9, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        CBinaryStream out(true);
        CTypeInfo copy = c.type;
        copy.SetReference(true); // flags are never written
        copy.Serialize(out);
        EXPECT_EQ(out.Buffer(), c.bytes) << c.type.ToText();

        std::vector<uint8_t> bytes = c.bytes;
        CBinaryStream in(false, &bytes);
        // Starts with a different code and both flags set, so each effect of reading is visible:
        // the code is replaced, the reference flag is cleared and the const flag is kept.
        CTypeInfo back(kTypeBool);
        back.SetReference(true);
        back.SetConst(true);
        back.Serialize(in);
        EXPECT_TRUE(CTypeInfo::IsSame(back, c.type));
        EXPECT_FALSE(back.IsReference());
        EXPECT_TRUE(back.IsConst());
    }
}

TEST(CTypeInfo, MalformedDescriptorsThrow) {
    const std::vector<std::vector<uint8_t>> cases = {
        {0xC8, 0, 0, 0},                               // element count missing
        {0xC8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},       // count far beyond the data
        {0xC8, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, // vector with two element types
        {0xCB, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},       // map with one
        {0x65, 0, 0, 0, 'P'},                          // class name without its 0 byte
        {2, 0},                                        // truncated code
    };
    for (const auto& bytes : cases) {
        std::vector<uint8_t> copy = bytes;
        CBinaryStream in(false, &copy);
        CTypeInfo type;
        // The element count has to fit the container, one for a vector and two for a map, so input
        // can be rejected even when all its bytes are present.
        EXPECT_THROW(type.Serialize(in), CException_IO);
    }
    // A vector nested far deeper than any script writes.
    std::vector<uint8_t> deep;
    // Each group of 8 bytes is a vector whose single element is the next group, and the int added
    // after the loop completes the innermost one. The data is therefore well formed at 80004
    // bytes, and the nesting depth alone must make reading throw.
    for (int i = 0; i < 10000; ++i) deep.insert(deep.end(), {0xC8, 0, 0, 0, 1, 0, 0, 0});
    deep.insert(deep.end(), {2, 0, 0, 0});
    CBinaryStream in(false, &deep);
    CTypeInfo type;
    EXPECT_THROW(type.Serialize(in), CException_IO);
}

// Copies share their element types; changing one copy must leave the others
// as they were, whichever way the change is made.
TEST(CTypeInfo, CopiesStayIndependent) {
    const CTypeInfo original = Map(CTypeInfo(kTypeString), Vec(kTypeInt));

    CTypeInfo grown = original;
    // Elements() hands out a list that can be changed, so the copy must have its own element types
    // by the time it is returned; otherwise original would gain the float too.
    grown.Elements().push_back(CTypeInfo(kTypeFloat));
    CTypeInfo renamed = CTypeInfo::MakeStructType("A");
    // Taken before the rename, so it still shares whatever renamed held at that point and would
    // expose a class name changed in place.
    const CTypeInfo struct_a = renamed;
    renamed.SetClassName("B");
    CTypeInfo reread = original;
    std::vector<uint8_t> bytes = {0xC8, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0};
    CBinaryStream in(false, &bytes);
    reread.Serialize(in);
    CTypeInfo reset = original;
    reset.Reset();
    CTypeInfo assigned(kTypeInt);
    assigned = original;
    // Replaces the second element, so the map's value type goes from vector<int> to bool in this
    // copy only.
    assigned.Elements().at(1) = CTypeInfo(kTypeBool);

    EXPECT_EQ(original.ToText(), "map<string,vector<int>>");
    EXPECT_EQ(grown.GetElementCount(), 3);
    EXPECT_EQ(struct_a.ClassName(), "A");
    EXPECT_EQ(renamed.GetName(), "B");
    EXPECT_EQ(reread.ToText(), "vector<float>");
    EXPECT_EQ(reset.GetElementCount(), 0);
    EXPECT_EQ(assigned.ToText(), "map<string,bool>");
    EXPECT_FALSE(CTypeInfo::IsSame(renamed, struct_a));

    // Equal types built apart compare by content, not by shared storage.
    EXPECT_TRUE(CTypeInfo::IsSame(original, Map(CTypeInfo(kTypeString), Vec(kTypeInt))));
    // Moving carries the element types along: string, vector<int> and the added float make 3.
    CTypeInfo moved = std::move(grown);
    EXPECT_EQ(moved.GetElementCount(), 3);
}

// Plain types of one code share storage; flags, codes, element types and
// class names set on one copy never reach another, whatever the code.
TEST(CTypeInfo, ChangesNeverReachOtherCopies) {
    CTypeInfo plain(kTypeInt);
    CTypeInfo flagged = plain;
    flagged.SetConst(true);
    flagged.SetReference(true);
    EXPECT_FALSE(plain.IsConst());
    EXPECT_FALSE(CTypeInfo(kTypeInt).IsReference());
    EXPECT_EQ(flagged.ToText(), "int*");
    // SetCode changes the code and leaves both flags as they were, which turns "int*" into
    // "float*".
    flagged.SetCode(kTypeFloat);
    EXPECT_EQ(flagged.ToText(), "float*");
    EXPECT_TRUE(flagged.IsConst());

    // A container keeps its element types through a change of flags or code.
    const CTypeInfo vec = CTypeInfo::MakeContainerType(kTypeVector, kTypeInt);
    CTypeInfo list = vec;
    // Only the container kind changes here; the int element stays, giving list<int>, and vec must
    // remain a non-const vector<int>.
    list.SetCode(kTypeList);
    list.SetConst(true);
    EXPECT_EQ(vec.ToText(), "vector<int>");
    EXPECT_FALSE(vec.IsConst());
    EXPECT_EQ(list.ToText(), "list<int>");

    // A code outside the known set keeps its number and flags.
    CTypeInfo odd(7);
    odd.SetReference(true);
    CTypeInfo oddCopy = odd;
    // Changing the code from 7 to 8 keeps the reference flag, and odd still reports 7 afterwards.
    // Both codes print as "unknown", so the number has to be checked through GetCode.
    oddCopy.SetCode(8);
    EXPECT_EQ(odd.GetCode(), 7);
    EXPECT_EQ(oddCopy.GetCode(), 8);
    EXPECT_TRUE(oddCopy.IsReference());
    EXPECT_EQ(odd.ToText(), "unknown*");

    // Reading keeps the reader's const flag and clears its reference flag.
    CTypeInfo reread = flagged;
    std::vector<uint8_t> bytes = {0x65, 0, 0, 0, 'P', 0};
    CBinaryStream in(false, &bytes);
    reread.Serialize(in);
    EXPECT_EQ(reread.ToText(), "struct");
    EXPECT_EQ(reread.ClassName(), "P");
    EXPECT_TRUE(reread.IsConst());
    EXPECT_FALSE(reread.IsReference());
    // reread began as a copy of flagged, so reading a struct type into it must leave flagged
    // untouched.
    EXPECT_EQ(flagged.ToText(), "float*");
}

/*
 * Checks the text functions for decor paths and the functions that walk the decors held in a
 * script value. Path text is double-byte, so many cases use characters whose second byte looks
 * like a backslash, slash or star. The decors are mere addresses inside a char array; a walk goes
 * from a value holding handles to one callback for each decor. The last test installs a set of
 * actions that turn such an address back into an index and count in shared tables.
 */
#include "script/runtime/DecorPaths.h"

#include "script/runtime/ControlFlowNodes.h"

#include "script/value/CDecorRef.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"
#include "script/value/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <random>

// SplitPath cuts at the first slash and SplitLastName at the last. A lone name therefore lands in
// the first output of the one and in the second output of the other, with the remaining output
// emptied.
TEST(DecorPaths, SplitJoinNormaliseAndRelate) {
    std::string a;
    std::string b;
    SplitPath("Menu", a, b);
    EXPECT_EQ(a, "Menu");
    EXPECT_EQ(b, "");
    SplitPath("Menu/Item/Icon", a, b);
    EXPECT_EQ(a, "Menu");
    EXPECT_EQ(b, "Item/Icon");
    SplitLastName("Menu/Item/Icon", a, b);
    EXPECT_EQ(a, "Menu/Item");
    EXPECT_EQ(b, "Icon");
    SplitLastName("Icon", a, b);
    EXPECT_EQ(a, "");
    EXPECT_EQ(b, "Icon");
    // "表" is 0x95 0x5C: its trail byte is not a separator.
    SplitLastName("A/\x95\x5C/B\x95\x5C", a, b);
    EXPECT_EQ(a, "A/\x95\x5C");
    SplitPath("\x95/x", a, b); // 0x95 0x2F is one character
    EXPECT_EQ(a, "\x95/x");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_EQ(JoinPath("a", "x"), "a/x");

    struct Case { const char* base; const char* relative; const char* want; };
    // From A/B, ".." removes B and "." is dropped, which leaves A/C/D. A ".." with nothing left to
    // remove is ignored, so A with ../../B gives B. Empty parts from doubled or outer slashes
    // vanish, while dots inside a name such as x.y stay.
    const Case cases[] = {
        {"A/B", "../C/./D", "A/C/D"}, {"A", "../../B", "B"},  {"/A//", "B/", "A/B"},
        {"", "", ""},                 {"A", ".", "A"},        {"A", "x.y/z.", "A/x.y/z."},
        {"A", "\x95\x5C/.", "A/\x95\x5C"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizePath(c.base, c.relative), c.want) << c.base << " " << c.relative;

    // Sharing the leading letters is not enough: the longer path must go on with a slash. An empty
    // path is nobody's ancestor, and case matters.
    EXPECT_FALSE(IsSameOrAncestorPath("A/B", "A/BC"));
    EXPECT_TRUE(IsSameOrAncestorPath("A/B", "A/B/C"));
    EXPECT_TRUE(IsSameOrAncestorPath("A/B", "A/B"));
    EXPECT_FALSE(IsSameOrAncestorPath("", "A"));
    EXPECT_FALSE(IsSameOrAncestorPath("a/b", "A/B/C"));

    // Gives the way from the first file's folder to the second file. X is shared and drops out,
    // and leaving Y costs one "..", so the result is ../W/Q.txt.
    EXPECT_EQ(CommonDirectoryPrefix("X/Y/Z.txt", "X/W/Q.txt"), "../W/Q.txt");
    EXPECT_EQ(CommonDirectoryPrefix("X/Z.txt", "X/Q.txt"), "Q.txt");
    EXPECT_EQ(CommonDirectoryPrefix("Z.txt", "Q/R.txt"), "Q/R.txt");
    // The same lead byte with different trail bytes is not common.
    EXPECT_EQ(CommonDirectoryPrefix("\x95\x5C/a", "\x95\x41/b"), "../\x95\x41/b");
}

TEST(DecorPaths, WildcardsMatchLikeFnmatchOnAsciiStars) {
    struct Case { const char* pattern; const char* name; bool want; };
    // An empty name never matches here, not even against "*", although a star may stand for
    // nothing elsewhere, as in "a*" with "a". Matching is case sensitive.
    const Case cases[] = {
        {"*", "", false},     {"", "", false},       {"a*", "a", true},    {"*b", "abcb", true},
        {"a*c", "abd", false}, {"**x", "yx", true},  {"*", "abc", true},   {"abc", "abc", true},
        {"abc", "ab", false}, {"a*b*c", "aXbYc", true}, {"A*", "a", false},
        // A star takes a double-byte character whole: 0x95 0x2A is not a star.
        {"\x95*", "\x95\x2A", true}, {"*\x5C", "\x95\x5C", false}, {"*\x95\x5C", "x\x95\x5C", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.want) << c.pattern << " " << c.name;

    // A fixed seed, so a mismatch can be reproduced by running the test again.
    std::mt19937 random(12345);
    // Uses three letters and roughly one star in three places, so that matches and near misses
    // both come up often.
    auto make = [&](int length, bool stars) {
        std::string text;
        for (int i = 0; i < length; ++i) text += stars && random() % 3 == 0 ? '*' : static_cast<char>('a' + random() % 3);
        return text;
    };
    for (int i = 0; i < 5000; ++i) {
        // Lengths start at 1 because the two functions differ on an empty name: fnmatch lets "*"
        // match it and MatchWildcard does not.
        const std::string pattern = make(1 + static_cast<int>(random() % 6), true);
        const std::string name = make(1 + static_cast<int>(random() % 8), false);
        const bool want = fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
        ASSERT_EQ(MatchWildcard(pattern, name), want) << pattern << " " << name;
    }
}

namespace {
// The return value steers the walk: false ends it. The untyped pointer carries the caller's list.
bool Collect(CDecor* decor, void* data) {
    auto* seen = static_cast<std::vector<CDecor*>*>(data);
    seen->push_back(decor);
    return seen->size() < 2; // stop after the second
}
} // namespace

TEST(DecorTargets, TypesAndWalks) {
    EXPECT_TRUE(IsDecorTargetType(CTypeInfo(kTypeDecor)));
    // A container counts through its element type, except that a map of decors is no target.
    EXPECT_TRUE(IsDecorTargetType(CTypeInfo::MakeContainerType(kTypeSet, kTypeDecor)));
    EXPECT_FALSE(IsDecorTargetType(CTypeInfo::MakeContainerType(kTypeMap, kTypeDecor)));
    EXPECT_FALSE(IsDecorTargetType(CTypeInfo::MakeContainerType(kTypeVector, kTypeInt)));
    EXPECT_FALSE(IsDecorTargetType(CTypeInfo(kTypeString)));

    // Handles to fake decors: without the decor library a handle only keeps
    // its pointer.
    alignas(8) char storage[3];
    CDecor* decors[3] = {reinterpret_cast<CDecor*>(&storage[0]), reinterpret_cast<CDecor*>(&storage[1]),
                         reinterpret_cast<CDecor*>(&storage[2])};
    auto handle = [](CDecor* decor) {
        CVariant v;
        v.SetDecor(CDecorRef(decor));
        return v;
    };
    CScriptVector vector;
    vector.PushBack(handle(decors[0]));
    vector.PushBack(handle(nullptr)); // a cleared handle is skipped
    vector.PushBack(handle(decors[1]));
    vector.PushBack(handle(decors[2]));
    CVariant value;
    value.SetVector(vector, CTypeInfo(kTypeDecor));
    std::vector<CDecor*> seen;
    EvaluateDecorTargets(Collect, value, &seen);
    // The walk stops at the second decor, so the third is missing. The cleared handle left no
    // entry and did not count towards the two.
    EXPECT_EQ(seen, std::vector<CDecor*>({decors[0], decors[1]}));

    // An element that is not a decor and a value that is neither a decor nor a container fail with
    // the same code but at different places, 59 and 106.
    CScriptVector mixed;
    mixed.PushBack(MakeIntVariant(1));
    CVariant bad;
    bad.SetVector(mixed, CTypeInfo(kTypeVariant));
    ExpectFatal([&] { EvaluateDecorTargets(Collect, bad, &seen); }, 20625, 59);
    ExpectFatal([&] { EvaluateDecorTargets(Collect, MakeIntVariant(1), &seen); }, 20625, 106);
}

namespace {
// Fake decors: an index into these tables.
int32_t g_restTimes[3] = {100, 250, 30};
int g_changed[3] = {};
int g_applied[3] = {};
char g_storage[3];
CDecor* FakeDecor(int i) { return reinterpret_cast<CDecor*>(&g_storage[i]); }
// Undoes FakeDecor by subtracting the start of the array; it holds only for pointers made there.
int Index(CDecor* decor) { return static_cast<int>(reinterpret_cast<char*>(decor) - g_storage); }

// Packs the handles into a list, where the walk test above used a vector.
CVariant Targets(std::initializer_list<int> indexes) {
    CScriptList list;
    for (int i : indexes) {
        CVariant v;
        v.SetDecor(CDecorRef(FakeDecor(i)));
        list.PushBack(v);
    }
    CVariant value;
    value.SetList(list, CTypeInfo(kTypeDecor));
    return value;
}
} // namespace

TEST(DecorTargets, RestTimesActingCommandsAndTempo) {
    CDecorActions actions;
    actions.restActionTime = [](CDecor* d, int32_t) { return g_restTimes[Index(d)]; };
    // Only decor 1 on channel 2 counts as acting, so both the channel and the choice of decors
    // affect the answer.
    actions.isActing = [](CDecor* d, int32_t channel, int32_t) { return channel == 2 && Index(d) == 1; };
    actions.onChanged = [](CDecor* d) { ++g_changed[Index(d)]; };
    actions.applyCommand = [](CDecor* d, const CCodeNode&) { ++g_applied[Index(d)]; };
    SetDecorActions(actions);

    EXPECT_EQ(MaxRestActionTime(Targets({0, 1, 2}), 0), 250);
    g_restTimes[2] = -1;
    // A rest time of -1 outranks the others: 100, 250 and -1 give -1, which a plain maximum would
    // miss.
    EXPECT_EQ(MaxRestActionTime(Targets({0, 1, 2}), 0), -1);
    // One acting decor is enough; decor 0 is idle.
    EXPECT_TRUE(AnyActing(Targets({0, 1}), 2));
    EXPECT_FALSE(AnyActing(Targets({0, 1}), 1));
    ApplyToTargets(Targets({0, 2}), CWaitStepNode(1));
    EXPECT_EQ(g_applied[0] + g_applied[1] + g_applied[2], 2);
    // There is no result to compare: the call only has to return without an error for a valid
    // target.
    CheckDecorTargets(Targets({0}));

    CTempoGroup group;
    group.Members() = {FakeDecor(0), FakeDecor(1)};
    SetTempoAndNotify(group, 1.0); // the current rate: nobody is told
    EXPECT_EQ(g_changed[0], 0);
    // The rate differs from the current one, so it is stored and each of the two members is told
    // once.
    SetTempoAndNotify(group, 0.5);
    EXPECT_EQ(group.GetRate(), 0.5);
    EXPECT_EQ(g_changed[0] + g_changed[1], 2);
    // The actions are shared by the whole program, so the test puts back an empty set.
    SetDecorActions(CDecorActions());
}

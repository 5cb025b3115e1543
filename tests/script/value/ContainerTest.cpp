/*
 * Tests vectors, lists, sets and maps at three levels: the C++ container classes, the script
 * methods called by name through CallOn, and the result types those methods report for given
 * argument types. RandomValue feeds nested values of many kinds into the ordering test, which
 * checks the rules that sets and maps need to keep entries sorted and distinct. The last test
 * holds pointers to vector elements while the vector grows and shrinks, and shows that copies go
 * their own way. Reading outside a container through a script method is fatal, whereas erasing or
 * popping what is not there is ignored.
 */
#include "ValueTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

TEST(Containers, EqualityAndOrdering) {
    EXPECT_TRUE(IntVector({1, 2, 3}).Equals(IntVector({1, 2, 3})));
    EXPECT_TRUE(IntList({1, 2, 3}).Equals(IntList({1, 2, 3})));
    EXPECT_FALSE(CVariant::Less(IntList({1, 2, 3}), IntList({1, 2, 3})));
    // Order is lexicographic: a proper prefix comes first, and otherwise the first differing
    // element decides. {1, 1, 5} is below {1, 2} because 1 < 2 at index 1, whatever the lengths.
    EXPECT_TRUE(CVariant::Less(IntVector({1, 2}), IntVector({1, 2, 0})));
    EXPECT_TRUE(CVariant::Less(IntVector({1, 2}), IntVector({1, 3})));
    EXPECT_TRUE(CVariant::Less(IntVector({1, 1, 5}), IntVector({1, 2})));
    EXPECT_TRUE(CVariant::LessOrEqual(IntVector({1, 2}), IntVector({1, 2})));

    CScriptSet mixed;
    // The type code takes part in the ordering, so the int 1 and the float 1.0 are two entries.
    mixed.Insert(Int(1));
    mixed.Insert(Float(1.0));
    EXPECT_EQ(mixed.GetCount(), 2);

    CScriptSet set{CTypeInfo(kTypeInt)};
    // The second 1 is dropped and the rest are kept sorted, so index 0 holds 1 and not the 3 that
    // went in first.
    for (int v : {3, 1, 2, 1}) set.Insert(Int(v));
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetAt(0)->GetInt(), 1);
}

TEST(Containers, EffectiveElementTypes) {
    CScriptList list;
    // Without a declared type the element type follows the contents: variant while empty, int
    // while there are only ints, and variant again once a string joins them.
    EXPECT_EQ(list.GetElementType().GetCode(), kTypeVariant);
    list.PushBack(Int(1));
    list.PushBack(Int(2));
    EXPECT_EQ(list.GetElementType().GetCode(), kTypeInt);
    list.PushBack(Str("x"));
    EXPECT_EQ(list.GetElementType().GetCode(), kTypeVariant);

    CScriptList typed{CTypeInfo(kTypeString)};
    // Assignment brings in the elements but not the type: the list still declares string while it
    // holds two ints and a string.
    typed = list;
    EXPECT_EQ(typed.GetDeclaredType().GetCode(), kTypeString);
    EXPECT_EQ(typed.GetCount(), 3);

    CScriptMap map{CTypeInfo(kTypeInt), CTypeInfo(kTypeInt)};
    CScriptMap other{CTypeInfo(kTypeString), CTypeInfo(kTypeFloat)};
    // Maps differ from lists here, as the target takes over the key and value types of the source.
    map = other;
    EXPECT_EQ(map.GetKeyType().GetCode(), kTypeString);
    EXPECT_EQ(map.GetValueType().GetCode(), kTypeFloat);
}

TEST(Containers, VectorAndListOperations) {
    CScriptVector v;
    v.Resize(3, Int(7));
    v.GetAt(0)->SetInt(1); // copies of the fill value are independent
    EXPECT_EQ(v.GetAt(1)->GetInt(), 7);
    // GetAt answers null past either end, so callers must check it; the script method "at" is
    // fatal instead.
    EXPECT_EQ(v.GetAt(3), nullptr);
    EXPECT_EQ(v.GetAt(-1), nullptr);
    v.Resize(0, Int(0));
    EXPECT_EQ(v.GetCount(), 0);
    // The class accepts a negative size and stays empty, while the script method "resize" is fatal
    // for one.
    v.Resize(-5, Int(0));
    EXPECT_EQ(v.GetCount(), 0);

    CScriptList list;
    for (int i : {10, 20, 30}) list.PushBack(Int(i));
    list.EraseAt(5);
    list.EraseAt(-1);
    EXPECT_EQ(list.GetCount(), 3);
    // Only the elements present at the start may be copied, which turns 3 into 6. A loop that
    // chased the growing end would never finish.
    list.AppendCopies(list);
    EXPECT_EQ(list.GetCount(), 6);
    list.EraseAt(0);
    EXPECT_EQ(list.GetAt(0)->GetInt(), 20);
}

TEST(ContainerMethods, List) {
    CVariant list = IntList({10, 20, 30});
    EXPECT_EQ(CallOn(list, "size").GetInt(), 3);
    EXPECT_EQ(CallOn(list, "at", {Int(2)}).GetInt(), 30);
    // Three elements make 0 to 2 the valid indexes, so 3 and -1 are the nearest bad ones on each
    // side.
    ExpectFatal([&] { CallOn(list, "at", {Int(3)}); }, 20756, 122);
    ExpectFatal([&] { CallOn(list, "at", {Int(-1)}); }, 20756, 122);
    CallOn(list, "erase", {Int(5)});
    EXPECT_EQ(CallOn(list, "size").GetInt(), 3);
    CallOn(list, "pop_front");
    EXPECT_EQ(CallOn(list, "front").GetInt(), 20);
    // The list is {20, 30} at this point, and the two pushes make it {5, 20, 30, 99}.
    CallOn(list, "push_front", {Int(5)});
    CallOn(list, "push_back", {Int(99)});
    EXPECT_EQ(CallOn(list, "back").GetInt(), 99);
    EXPECT_TRUE(CallOn(list, "IsExist", {Int(5)}).GetBool());
    CallOn(list, "clear");
    // On an empty list, reading either end is fatal but popping does nothing, so the size below is
    // 0 and not negative.
    ExpectFatal([&] { CallOn(list, "front"); }, 20756, 141);
    ExpectFatal([&] { CallOn(list, "back"); }, 20756, 160);
    CallOn(list, "pop_back");
    CallOn(list, "pop_front");
    EXPECT_EQ(CallOn(list, "size").GetInt(), 0);
    // An unknown method name gives an empty result and no error.
    EXPECT_EQ(CallOn(list, "nope").GetCode(), kTypeEmpty);

    CScriptList lists;
    lists.PushBack(IntList({1, 2}));
    CVariant outer;
    outer.SetList(lists, CTypeInfo());
    // The search compares contents in order, so a newly built {1, 2} is found and {2, 1} is not.
    EXPECT_TRUE(CallOn(outer, "IsExist", {IntList({1, 2})}).GetBool());
    EXPECT_FALSE(CallOn(outer, "IsExist", {IntList({2, 1})}).GetBool());
}

TEST(ContainerMethods, MapSetVector) {
    CVariant map(CTypeInfo::MakeMapType(CTypeInfo(kTypeInt), CTypeInfo(kTypeString)));
    // Keys go in as 3, 1, 2 with the values "d", "b", "c". Access by index follows key order, so
    // index 0 gives key 1 and "b".
    for (int k : {3, 1, 2}) CallOn(map, "insert", {Int(k), Str(std::string(1, char('a' + k)))});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CallOn(map, "key", {Int(i)}).GetInt(), i + 1);
        EXPECT_EQ(CallOn(map, "value", {Int(i)}).GetString(), std::string(1, char('a' + i + 1)));
    }
    // Inserting an existing key replaces its value, unlike std::map::insert, which would have kept
    // "c".
    CallOn(map, "insert", {Int(2), Str("two")});
    EXPECT_EQ(CallOn(map, "size").GetInt(), 3);
    EXPECT_EQ(CallOn(map, "at", {Int(2)}).GetString(), "two");
    EXPECT_FALSE(CallOn(map, "IsExist", {Int(9)}).GetBool());
    // The script method "at" never adds a missing key, whereas CScriptMap::At does, as its use for
    // filling maps in these tests shows.
    ExpectFatal([&] { CallOn(map, "at", {Int(9)}); }, 20758, 70);
    ExpectFatal([&] { CallOn(map, "key", {Int(3)}); }, 20758, 91);
    ExpectFatal([&] { CallOn(map, "value", {Int(-1)}); }, 20758, 112);
    CallOn(map, "erase", {Int(9)});
    CallOn(map, "erase", {Int(1)});
    EXPECT_EQ(CallOn(map, "size").GetInt(), 2);

    CVariant set = IntSet({5, 3});
    CallOn(set, "insert", {Int(5)});
    EXPECT_EQ(CallOn(set, "size").GetInt(), 2);
    EXPECT_EQ(CallOn(set, "at", {Int(0)}).GetInt(), 3);
    ExpectFatal([&] { CallOn(set, "at", {Int(2)}); }, 20760, 69);
    EXPECT_TRUE(CallOn(set, "IsExist", {Int(3)}).GetBool());
    // For a set, "erase" takes the value itself; for a list it takes an index.
    CallOn(set, "erase", {Int(3)});
    EXPECT_FALSE(CallOn(set, "IsExist", {Int(3)}).GetBool());

    CVariant vector = IntVector({1, 2});
    // New elements take the default of the element type, 0 for int.
    CallOn(vector, "resize", {Int(4)});
    EXPECT_EQ(vector.ToText(), "vector<int>{1, 2, 0, 0}");
    CallOn(vector, "resize", {Int(1)});
    EXPECT_EQ(vector.ToText(), "vector<int>{1}");
    CallOn(vector, "push_back", {Int(8)});
    EXPECT_EQ(CallOn(vector, "at", {Int(1)}).GetInt(), 8);
    ExpectFatal([&] { CallOn(vector, "at", {Int(2)}); }, 20762, 110);
    // The refused resize must leave the contents alone: the count read next is still 2, for {1,
    // 8}.
    ExpectFatal([&] { CallOn(vector, "resize", {Int(-1)}); }, 20762, 64);
    EXPECT_EQ(vector.GetVector()->GetCount(), 2);

    // A resized vector of variants can be stored and compared.
    CVariant anything(CTypeInfo::MakeContainerType(kTypeVector, kTypeVariant));
    CallOn(anything, "resize", {Int(2)});
    EXPECT_TRUE(Load(Store(anything)).Equals(anything));
}

// These functions work on types alone, with no container value at hand. The method name, argument
// types and container type go in, the result type comes back through the first parameter, and
// arguments that do not fit throw.
TEST(ContainerMethods, CompileTimeTypes) {
    const CTypeInfo vecFloat = CTypeInfo::MakeContainerType(kTypeVector, kTypeFloat);
    const CTypeInfo vecAny = CTypeInfo::MakeContainerType(kTypeVector, kTypeVariant);
    CTypeInfo result;
    EXPECT_THROW(GetVectorMethodResultType(result, "push_back", {CTypeInfo(kTypeInt)}, vecFloat),
                 CException_Operate);
    // The int that vector<float> refused is accepted here, because a variant element takes any
    // type.
    GetVectorMethodResultType(result, "push_back", {CTypeInfo(kTypeInt)}, vecAny);
    EXPECT_EQ(result.GetCode(), kTypeVoid);
    GetVectorMethodResultType(result, "at", {CTypeInfo(kTypeInt)}, vecFloat);
    EXPECT_EQ(result.GetCode(), kTypeFloat);
    EXPECT_THROW(GetVectorMethodResultType(result, "size", {CTypeInfo(kTypeInt)}, vecFloat), CException_Operate);

    const CTypeInfo map = CTypeInfo::MakeMapType(CTypeInfo(kTypeString), vecFloat);
    GetMapMethodResultType(result, "at", {CTypeInfo(kTypeString)}, map);
    EXPECT_EQ(result.ToText(), "vector<float>");
    // "key" takes an index, hence the int argument although the keys are strings.
    GetMapMethodResultType(result, "key", {CTypeInfo(kTypeInt)}, map);
    EXPECT_EQ(result.ToText(), "string");
    EXPECT_THROW(GetMapMethodResultType(result, "insert", {CTypeInfo(kTypeString)}, map), CException_Operate);
    GetListMethodResultType(result, "IsExist", {CTypeInfo(kTypeInt)},
                            CTypeInfo::MakeContainerType(kTypeList, kTypeInt));
    EXPECT_EQ(result.GetCode(), kTypeBool);
    // An unknown name does not throw. The result still held bool from the call before, so the
    // empty code shows that it was overwritten.
    GetSetMethodResultType(result, "missing", {}, CTypeInfo::MakeContainerType(kTypeSet, kTypeInt));
    EXPECT_EQ(result.GetCode(), kTypeEmpty);
    // Walking the whole method tables means that a method added to one of them later is checked
    // too.
    for (const auto* methods : {&GetListMethods(), &GetMapMethods(), &GetSetMethods(), &GetVectorMethods()}) {
        for (const auto& [name, method] : *methods) EXPECT_FALSE(method->IsSideEffecting()) << name;
    }
}

namespace {
// A random storable value of small depth, from every kind sets and maps meet.
CVariant RandomValue(std::mt19937& random, int depth) {
    // At depth 0 only the first 8 kinds can come up, and none of them recurses. The kinds from 8
    // on pass depth - 1, so the nesting always ends.
    const int kinds = depth > 0 ? 12 : 8;
    switch (random() % kinds) {
    case 0: return Bool(random() % 2);
    // The narrow range, -2 to 2, makes equal values common; without them the equivalence rule
    // would hardly be tried.
    case 1: return Int(static_cast<int32_t>(random() % 5) - 2);
    case 2: {
        // Zero with both signs and NaN are the hard cases: the built-in < finds NaN neither below
        // nor above any number.
        const double choices[] = {0.0, -0.0, 1.5, -2.0, std::nan(""), INFINITY, 1e-300};
        return Float(choices[random() % std::size(choices)]);
    }
    case 3: return Percent(static_cast<double>(random() % 3));
    case 4: return MakeColorVariant(random() % 3 ? 1u : 0xFF000000u);
    case 5: return Str(std::string(random() % 3, static_cast<char>(random() % 2 ? 'a' : '\x90')));
    case 6: return PointStruct(static_cast<int32_t>(random() % 2), static_cast<int32_t>(random() % 2));
    case 7: return CVariant();
    case 8: {
        CCommand c(random() % 2 ? "A" : "B");
        for (unsigned i = random() % 3; i > 0; --i) c.AddParam(random() % 2 ? "x" : "y", RandomValue(random, depth - 1));
        return MakeCommandVariant(c);
    }
    case 9: {
        CScriptVector v;
        for (unsigned i = random() % 3; i > 0; --i) v.PushBack(RandomValue(random, depth - 1));
        CVariant value;
        // The elements may be of mixed kinds, so the element type is given as variant and not left
        // to the contents.
        value.SetVector(v, CTypeInfo(kTypeVariant));
        return value;
    }
    case 10: {
        CScriptSet s;
        for (unsigned i = random() % 3; i > 0; --i) s.Insert(RandomValue(random, depth - 1));
        CVariant value;
        value.SetSet(s, CTypeInfo(kTypeVariant));
        return value;
    }
    default: {
        CScriptMap m;
        // A key drawn twice overwrites its earlier value, so the map can end up with fewer entries
        // than draws.
        for (unsigned i = random() % 3; i > 0; --i) m.At(RandomValue(random, depth - 1)) = RandomValue(random, depth - 1);
        CVariant value;
        value.SetMap(m, CTypeInfo(kTypeVariant), CTypeInfo(kTypeVariant));
        return value;
    }
    }
}
} // namespace

// The value ordering behind sets and maps must be a strict weak order:
// irreflexive, asymmetric, transitive, with transitive equivalence.
TEST(ValueOrdering, StrictWeakOrderOnRandomValues) {
    std::mt19937 random(20261212);
    std::vector<CVariant> values;
    // The loops below visit every triple, 120 * 120 * 120 = 1,728,000 of them, so raising this
    // count gets costly fast.
    for (int i = 0; i < 120; ++i) values.push_back(RandomValue(random, 2));
    auto less = [](const CVariant& a, const CVariant& b) { return CVariant::Less(a, b); };
    // Equivalent means that neither is less, which is how a set recognises a duplicate. It is not
    // the same as Equals: NaN is equivalent to itself but not equal to itself.
    auto equivalent = [&](const CVariant& a, const CVariant& b) { return !less(a, b) && !less(b, a); };
    for (const CVariant& a : values) {
        EXPECT_FALSE(less(a, a)) << a.ToText();
        for (const CVariant& b : values) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a)) << a.ToText() << " " << b.ToText();
            }
            EXPECT_EQ(CVariant::LessOrEqual(a, b), !less(b, a));
            for (const CVariant& c : values) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a.ToText() << " " << b.ToText();
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c));
                }
            }
        }
    }
    // Sorting and a set agree on the distinct classes.
    std::vector<CVariant> sorted = values;
    // std::sort itself requires a strict weak order, which is why the rules are checked first.
    std::sort(sorted.begin(), sorted.end(), less);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
    CScriptSet set;
    for (const CVariant& v : values) set.Insert(v);
    // Sorted neighbours are either equivalent or strictly rising, so the classes are one plus the
    // rising steps. For 1, 1, 2 there is one step, giving 2 classes and a set of 2.
    size_t classes = sorted.empty() ? 0 : 1;
    for (size_t i = 1; i < sorted.size(); ++i) classes += less(sorted[i - 1], sorted[i]) ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(set.GetCount()), classes);
}

// Vector elements sit side by side and never move while the vector grows,
// so a reference held to an element stays good; copies are independent.
TEST(Containers, VectorElementsStayPutAndCopiesStayApart) {
    CScriptVector points(CTypeInfo::MakeStructType("Point"));
    points.PushBack(PointStruct(1, 2));
    CVariant* first = points.GetAt(0);
    // A vector kept in one block would have to move its elements during this growth, and first
    // would dangle.
    for (int i = 0; i < 5000; ++i) points.PushBack(PointStruct(i, -i));
    EXPECT_EQ(points.GetAt(0), first);
    EXPECT_EQ(first->ToText(), "Point{x=1, y=2}");
    // The first point sits at index 0, so index 5000 is the last push, made with i = 4999.
    EXPECT_EQ(points.GetAt(5000)->ToText(), "Point{x=4999, y=-4999}");
    points.Resize(2, CVariant());
    EXPECT_EQ(points.GetAt(0), first);
    EXPECT_EQ(points.GetAt(2), nullptr);
    // Growing from one of its own elements copies that element.
    points.Resize(4, *points.GetAt(1));
    EXPECT_EQ(points.GetAt(3)->ToText(), "Point{x=0, y=0}");

    CVariant value;
    value.SetVector(points, CTypeInfo());
    CVariant copy = value;
    copy.GetVector()->GetAt(0)->GetStruct()->SetMemberInt("x", 7);
    copy.GetVector()->PushBack(PointStruct(9, 9));
    EXPECT_EQ(value.GetVector()->GetAt(0)->ToText(), "Point{x=1, y=2}");
    EXPECT_EQ(value.GetVector()->GetCount(), 4);
    EXPECT_EQ(copy.GetVector()->GetCount(), 5);
    EXPECT_FALSE(value.Equals(copy));

    // Paths in a vector share their bodies with their sources; replacing
    // one element's path leaves the copy's.
    CScriptVector paths{CTypeInfo(kTypePath)};
    CVariant path;
    path.SetPath(CPath("a/b.txt"));
    paths.PushBack(path);
    CScriptVector pathsCopy = paths;
    pathsCopy.GetAt(0)->SetPath(CPath("c.txt"));
    EXPECT_EQ(paths.GetAt(0)->GetPath()->GetText(), "a/b.txt");
    EXPECT_EQ(pathsCopy.GetAt(0)->GetPath()->GetText(), "c.txt");
    // Comparing addresses proves that the body is shared; equal texts alone would not.
    EXPECT_EQ(&paths.GetAt(0)->GetPath()->GetText(), &path.GetPath()->GetText());

    // Assignment keeps the target's declared element type.
    CScriptVector ints{CTypeInfo(kTypeInt)};
    // The path goes in although the declared type is int, so a declared type is no proof of what
    // the elements are.
    ints = paths;
    EXPECT_EQ(ints.GetDeclaredType().GetCode(), kTypeInt);
    EXPECT_EQ(ints.GetCount(), 1);
}

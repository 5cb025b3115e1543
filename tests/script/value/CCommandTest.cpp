/*
 * Checks the command value, a name with an ordered list of named parameters, from several sides:
 * reading it into typed variables, merging, ordering, storing and calling its script methods.
 * Typed reads pass a list of entries to GetParams, each tying a parameter name to a variable, and
 * a type mismatch ends in a message box and a thrown abort. Tests that catch the abort themselves
 * set IsAborting back to false before going on. Argument type checks are tested on their own, and
 * two randomized tests compare the command code with a second answer: ParamsFit with the real
 * reader, and the parameter list with a plain vector.
 */
#include "ValueTestSupport.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ParamsFit.h"

#include <random>

namespace {
// Nine parameters, each of a different kind. Their order and count matter: the method tests expect
// "vertex" at index 0, "depth" at index 1 and a tenth parameter after one Add.
CCommand Sample() {
    CCommand c("Draw");
    c.AddIntParam("vertex", 3);
    c.AddFloatParam("depth", 1.5f);
    c.AddPercentParam("alpha", 50.5f);
    c.AddBoolParam("show", true);
    c.AddColorParam("color", 0xFF00FF00u);
    c.AddStringParam("text", "hi");
    c.AddCommandParam("next", CCommand("Next"));
    c.AddParam("list", IntList({1, 2}));
    CVariant path;
    path.SetPath(CPath("a.txt"));
    c.AddParam("file", path);
    return c;
}
} // namespace

TEST(CCommandParams, ReadsEveryKind) {
    const CCommand c = Sample();
    int32_t vertex = 0;
    float depth = 0, alpha = 0;
    bool show = false;
    uint32_t color = 0;
    std::string text;
    CCommand next;
    CVariant list;
    CPath file;
    // No parameter is called "absent", so the 42 shows that a missing name leaves its variable as
    // it was and raises nothing.
    int32_t untouched = 42;
    GetParams(c, {ParamInt("vertex", vertex), ParamFloat("depth", depth), ParamPercent("alpha", alpha),
                  ParamBool("show", show), ParamColor("color", color), ParamString("text", text),
                  ParamCommand("next", next), ParamValue("list", list), ParamPath("file", file),
                  ParamInt("absent", untouched), ParamEnd()});
    EXPECT_EQ(vertex, 3);
    EXPECT_EQ(depth, 1.5f);
    EXPECT_EQ(alpha, 50.5f);
    EXPECT_TRUE(show);
    EXPECT_EQ(color, 0xFF00FF00u);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(next.GetName(), "Next");
    EXPECT_EQ(list.ToText(), "list<int>{1, 2}");
    EXPECT_EQ(file.GetFullString(), "C:\\game\\a.txt");
    EXPECT_EQ(untouched, 42);

    // Entries after the end code, case differences and repeated names.
    int32_t x = 0, depthCase = 7;
    // Adding appends even when the name is already there, so this command holds "x" twice, and
    // "Depth" with a capital letter.
    CCommand twice("T");
    twice.AddIntParam("x", 1);
    twice.AddIntParam("x", 2);
    twice.AddIntParam("Depth", 5);
    GetParams(twice, {ParamInt("x", x), ParamInt("depth", depthCase), ParamEnd()});
    // The reader lets the last of repeated names win, so 2 replaces 1. A lookup by name differs:
    // it gives the first one, as the Param call in CallsAndErrors shows.
    EXPECT_EQ(x, 2);
    EXPECT_EQ(depthCase, 7);
    // Set back to 0 so that a read past the end entry would show up as 2.
    x = 0;
    GetParams(twice, {ParamEnd(), ParamInt("x", x)});
    EXPECT_EQ(x, 0);
    GetParams(CCommand("Empty"), {ParamInt("x", x), ParamEnd()});
    EXPECT_EQ(x, 0);
}

TEST(CCommandParams, WrongTypeIsASintaxError) {
    CCommand c("C");
    c.AddIntParam("depth", 1);
    float depth = 0;
    {
        // A fresh recorder for each block, so the count of boxes covers that one call alone.
        CMessageBoxScript boxes;
        EXPECT_THROW(GetParams(c, {ParamFloat("depth", depth), ParamEnd()}), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u); // the mismatch alone: one fault, one box
        EXPECT_EQ(boxes.Shown()[0].caption, "Sintax Error");
        EXPECT_NE(boxes.Shown()[0].text.find("-20680-590 ["), std::string::npos);
        IsAborting = false;
    }
    {
        CMessageBoxScript boxes;
        // ReadParams must fail just as GetParams does, with the same code in the text.
        EXPECT_THROW(ReadParams(c, {ParamFloat("depth", depth), ParamEnd()}), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find("-20680-590 ["), std::string::npos);
        IsAborting = false;
    }
    bool flag = false;
    std::string text;
    // The second number follows the kind asked for, not the kind stored: the same int parameter
    // gives 590 for a float, 576 for a bool and 611 for a string.
    ExpectFatal([&] { GetParams(c, {ParamBool("depth", flag), ParamEnd()}); }, 20680, 576, "Sintax Error");
    ExpectFatal([&] { GetParams(c, {ParamString("depth", text), ParamEnd()}); }, 20680, 611, "Sintax Error");
    // The failed reads left the variable untouched.
    EXPECT_EQ(depth, 0.0f);
}

// ParamsFit answers, without reading, whether GetParams would read the
// command without a box: random commands against random entry lists.
TEST(CCommandParams, FitAgreesWithTheReader) {
    std::mt19937 random(97);
    // With three names and up to four parameters, repeated names and clashing types come up often;
    // four parameters must repeat at least one name.
    const char* const names[] = {"a", "b", "c"};
    for (int round = 0; round < 300; ++round) {
        CCommand c("R");
        for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
            const char* name = names[random() % 3];
            switch (random() % 4) {
            case 0: c.AddIntParam(name, 1); break;
            case 1: c.AddStringParam(name, "s"); break;
            case 2: c.AddPercentParam(name, 5.0F); break;
            default: c.AddBoolParam(name, true); break;
            }
        }
        // Several entries may share one of these variables. That is harmless here, since only
        // success or failure of the read is compared, not the values.
        int32_t i = 0;
        std::string s;
        float f = 0;
        bool b = false;
        CVariant v;
        std::vector<CParamEntry> entries;
        for (const char* name : names) {
            switch (random() % 6) {
            case 0: entries.push_back(ParamInt(name, i)); break;
            case 1: entries.push_back(ParamString(name, s)); break;
            case 2: entries.push_back(ParamPercent(name, f)); break;
            case 3: entries.push_back(ParamBool(name, b)); break;
            case 4: entries.push_back(ParamValue(name, v)); break;
            // The end entry can land in any of the three places, or in none. Entries behind it
            // must not count, so a type clash there must neither fail the read nor make ParamsFit
            // say no.
            default: entries.push_back(ParamEnd()); break;
            }
        }
        // Each switch above pushes exactly one entry, so there are three. An initializer_list
        // cannot be built from a vector, hence the copy by element.
        const std::initializer_list<CParamEntry> list = {entries[0], entries[1], entries[2]};
        const bool fits = ParamsFit(c, list);
        CMessageBoxScript boxes;
        bool read = true;
        try {
            GetParams(c, list);
        } catch (const CException_Abort&) {
            read = false;
            IsAborting = false;
        }
        EXPECT_EQ(fits, read) << c.ToText();
        EXPECT_EQ(boxes.Shown().empty(), read);
    }
}

TEST(CCommand, CopyMergeCompareAndStore) {
    CCommand a("A");
    a.AddIntParam("x", 1);
    a.AddIntParam("y", 2);
    CCommand b = a;
    // CopyFrom appends rather than replaces: b already had x and y from the copy, so 2 + 2 gives
    // 4.
    b.CopyFrom(a);
    EXPECT_EQ(b.GetParamCount(), 4);

    CCommand dest("D");
    dest.AddIntParam("x", 0);
    dest.AddIntParam("x", 0);
    CCommand source("S");
    source.AddIntParam("x", 5);
    source.AddStringParam("z", "new");
    // Merging overwrites the first parameter of the same name and appends names not found. The
    // first x becomes 5, the second stays 0, and z goes to the end.
    CCommand::MergeParams(dest, source);
    EXPECT_EQ(dest.ToText(), "@D(x=5, x=0, z=\"new\")");
    // Here existing names keep their values: x stays 5 although a has 1, and only y is appended.
    CCommand::AddMissingParams(dest, a);
    EXPECT_EQ(dest.ToText(), "@D(x=5, x=0, z=\"new\", y=2)");

    CCommand same("A");
    same.AddIntParam("x", 1);
    same.AddIntParam("y", 2);
    // The same parameters in another order make a different command.
    CCommand swapped("A");
    swapped.AddIntParam("y", 2);
    swapped.AddIntParam("x", 1);
    EXPECT_TRUE(CCommand::Equals(a, same));
    EXPECT_FALSE(CCommand::Equals(a, swapped));
    EXPECT_TRUE(CCommand::Less(a, swapped)); // "x" before "y"

    CCommand bare("A");
    CCommand withX("A");
    withX.AddIntParam("x", 1);
    // When one list is the start of the other, the shorter sorts first. The command name is
    // compared before that, so A with a parameter still sorts below a bare B.
    EXPECT_TRUE(CCommand::Less(bare, withX));
    EXPECT_TRUE(CCommand::Less(withX, CCommand("B")));
    EXPECT_TRUE(CCommand::LessOrEqual(withX, withX));

    CCommand nested = Sample();
    nested.AddCommandParam("inner", a);
    // One Serialize serves both directions: a stream made with true writes, one made with false
    // reads from the given buffer.
    CBinaryStream out(true);
    CVariant stored = MakeCommandVariant(CCommand(a));
    stored.Serialize(out);
    CVariant back;
    CBinaryStream in(false, &out.Buffer());
    back.Serialize(in);
    EXPECT_TRUE(CCommand::Equals(*back.GetCommand(), a));
}

TEST(CCommandMethods, CallsAndErrors) {
    CVariant c = MakeCommandVariant(Sample());
    EXPECT_EQ(CallOn(c, "Name").GetString(), "Draw");
    EXPECT_EQ(CallOn(c, "Param", {Str("vertex")}).GetInt(), 3);
    EXPECT_EQ(CallOn(c, "Param", {Str("list")}).ToText(), "list<int>{1, 2}");
    EXPECT_EQ(CallOn(c, "ParamName", {Int(1)}).GetString(), "depth");
    EXPECT_EQ(CallOn(c, "ParamValue", {Int(0)}).GetInt(), 3);
    EXPECT_TRUE(CallOn(c, "IsExistParam", {Str("text")}).GetBool());
    EXPECT_FALSE(CallOn(c, "IsExistParam", {Str("Text")}).GetBool());
    // Add does not replace the existing "vertex": the count goes from 9 to 10, and Param still
    // finds the first one, 3.
    EXPECT_EQ(CallOn(c, "Add", {Str("vertex"), Int(9)}).GetCode(), kTypeVoid);
    EXPECT_EQ(c.GetCommand()->GetParamCount(), 10);
    EXPECT_EQ(CallOn(c, "Param", {Str("vertex")}).GetInt(), 3);
    EXPECT_EQ(CallOn(c, "NoSuchMethod").GetCode(), kTypeEmpty);

    ExpectFatal([&] { CallOn(c, "Param", {Str("missing")}); }, 20680, 53);
    // After the Add the valid indexes are 0 to 9, so 10 is the first one past the end.
    ExpectFatal([&] { CallOn(c, "ParamName", {Int(10)}); }, 20680, 74);
    ExpectFatal([&] { CallOn(c, "ParamName", {Int(-1)}); }, 20680, 74);
    ExpectFatal([&] { CallOn(c, "ParamValue", {Int(10)}); }, 20680, 95);
    CVariant empty = MakeCommandVariant(CCommand("E"));
    ExpectFatal([&] { CallOn(empty, "ParamName", {Int(0)}); }, 20680, 74);

    CTypeInfo result;
    const CTypeInfo commandType(kTypeCommand);
    // These calls work out result types from argument types alone, without a command to run on.
    // Param yields variant because a parameter may hold a value of any kind.
    GetCommandMethodResultType(result, "Add", {CTypeInfo(kTypeString), IntList({}).GetType()}, commandType);
    EXPECT_EQ(result.GetCode(), kTypeVoid);
    GetCommandMethodResultType(result, "Param", {CTypeInfo(kTypeString)}, commandType);
    EXPECT_EQ(result.GetCode(), kTypeVariant);
    GetCommandMethodResultType(result, "Nope", {}, commandType);
    EXPECT_EQ(result.GetCode(), kTypeEmpty);
    EXPECT_THROW(GetCommandMethodResultType(result, "ParamName", {CTypeInfo(kTypeFloat)}, commandType),
                 CException_Operate);
    EXPECT_TRUE(GetCommandMethods().at("Add")->IsSideEffecting());
    EXPECT_FALSE(GetCommandMethods().at("Param")->IsSideEffecting());
}

TEST(CheckArgs, MethodAndBuiltinChecks) {
    const CTypeInfo variant(kTypeVariant);
    const CTypeInfo vecInt = CTypeInfo::MakeContainerType(kTypeVector, kTypeInt);
    EXPECT_NO_THROW(CheckMethodArgs({}, {}));
    EXPECT_THROW(CheckMethodArgs({CTypeInfo(kTypeInt)}, {}), CException_Operate);
    EXPECT_NO_THROW(CheckMethodArgs({vecInt}, {&variant}));
    // A null expected type asks for no argument, so one argument is enough here, while a variant
    // still requires one.
    EXPECT_NO_THROW(CheckMethodArgs({vecInt}, {&vecInt, nullptr}));
    EXPECT_THROW(CheckMethodArgs({CTypeInfo::MakeContainerType(kTypeVector, kTypeFloat)}, {&vecInt}),
                 CException_Operate);
    EXPECT_THROW(CheckMethodArgs({}, {&variant}), CException_Operate);

    EXPECT_NO_THROW(CheckBuiltinArgs({}, {}));
    EXPECT_THROW(CheckBuiltinArgs({CTypeInfo(kTypeInt)}, {}), CException_Operate);
    // A variant accepts even void. The other kinds must match exactly: int does not pass for
    // float, nor float for percent.
    EXPECT_NO_THROW(CheckBuiltinArgs({CTypeInfo(kTypeVoid)}, {kTypeVariant}));
    EXPECT_THROW(CheckBuiltinArgs({CTypeInfo(kTypeInt)}, {kTypeFloat}), CException_Operate);
    EXPECT_THROW(CheckBuiltinArgs({CTypeInfo(kTypeFloat)}, {kTypePercent}), CException_Operate);
    EXPECT_THROW(CheckBuiltinArgs({CTypeInfo(kTypeInt)}, {kTypeInt, kTypeInt}), CException_Operate);
}

// Commands keep their parameters by value: random edits, merges, copies
// and stored forms against a plain list of (name, value) pairs, including
// a parameter added from the command's own name and value while the list
// grows.
TEST(CCommand, ParametersFollowAPlainListThroughRandomEdits) {
    using Model = std::vector<std::pair<std::string, CVariant>>;
    const auto findIn = [](const Model& model, const std::string& name) -> const CVariant* {
        for (const auto& [n, v] : model) {
            if (n == name) return &v;
        }
        return nullptr;
    };
    // ASSERT inside a lambda leaves only the lambda, so the main loop checks HasFailure itself to
    // stop at the first bad round.
    const auto expectSame = [&](const CCommand& c, const Model& model, int round) {
        ASSERT_EQ(c.GetParamCount(), static_cast<int32_t>(model.size())) << round;
        for (int32_t i = 0; i < c.GetParamCount(); ++i) {
            EXPECT_EQ(c.GetParamAt(i)->GetName(), model[static_cast<size_t>(i)].first) << round;
            EXPECT_TRUE(c.GetParamAt(i)->GetValue()->Equals(model[static_cast<size_t>(i)].second)) << round;
        }
        for (const char* name : {"a", "b", "a long parameter name past any inline text", "none"}) {
            const CVariant* want = findIn(model, name);
            const CCommandParam* got = c.FindParam(name);
            ASSERT_EQ(got != nullptr, want != nullptr) << round << " " << name;
            if (got) EXPECT_TRUE(got->GetValue()->Equals(*want)) << round;
        }
    };
    std::mt19937 random(1961);
    const char* const names[] = {"a", "b", "a long parameter name past any inline text"};
    const auto value = [&]() -> CVariant {
        switch (random() % 4) {
        case 0: return Int(static_cast<int32_t>(random() % 100));
        case 1: return Str(std::string(random() % 40, static_cast<char>('a' + random() % 26)));
        case 2: {
            CCommand inner("In");
            inner.AddIntParam("k", static_cast<int32_t>(random() % 5));
            return MakeCommandVariant(inner);
        }
        default: return Percent(static_cast<double>(random() % 200));
        }
    };
    CCommand c("C");
    Model model;
    CCommand other("O");
    Model otherModel;
    for (int round = 0; round < 4000; ++round) {
        switch (random() % 10) {
        case 0:
        case 1:
        case 2:
        case 4: {
            // Mostly to the command, now and then to the one merged into it.
            const bool toOther = random() % 4 == 0;
            const std::string name = names[random() % 3];
            const CVariant v = value();
            (toOther ? other : c).AddParam(name, v);
            (toOther ? otherModel : model).emplace_back(name, v);
            break;
        }
        case 3: {
            // Its own name and value, read from the list it grows.
            if (model.empty()) break;
            const int32_t i = static_cast<int32_t>(random() % model.size());
            c.AddParam(c.GetParamAt(i)->GetName(), *c.GetParamAt(i)->GetValue());
            // std::vector allows pushing back one of its own elements, so the model needs no
            // temporary.
            model.push_back(model[static_cast<size_t>(i)]);
            break;
        }
        case 5: {
            CCommand::MergeParams(c, other);
            // A name repeated in the other list ends with its last value: x=1, x=2 merged into an
            // empty command gives a single x=2.
            for (const auto& [n, v] : otherModel) {
                bool replaced = false;
                for (auto& entry : model) {
                    if (entry.first == n) {
                        entry.second = v;
                        replaced = true;
                        break;
                    }
                }
                if (!replaced) model.emplace_back(n, v);
            }
            break;
        }
        case 6: {
            CCommand::AddMissingParams(c, other);
            // The search sees entries added in this same loop, so a repeated name is added once,
            // with its first value: x=1, x=2 gives x=1.
            for (const auto& entry : otherModel) {
                if (!findIn(model, entry.first)) model.push_back(entry);
            }
            break;
        }
        case 7: {
            if (random() % 2) {
                c.CopyFrom(c);
                // A vector must not insert a range of itself, so the model doubles through a copy.
                const Model own = model;
                model.insert(model.end(), own.begin(), own.end());
            } else {
                c.CopyFrom(other);
                model.insert(model.end(), otherModel.begin(), otherModel.end());
            }
            c.SetName("C");
            break;
        }
        case 8: {
            // A copy, a stored form read back, then the copy made the command.
            CCommand copy(c);
            CBinaryStream out(true);
            copy.Serialize(out);
            CCommand back;
            CBinaryStream in(false, &out.Buffer());
            back.Serialize(in);
            // Comparing with c rather than with the copy tests copying and storing together.
            EXPECT_TRUE(CCommand::Equals(back, c)) << round;
            c = back;
            if (random() % 3 == 0) {
                // The other command only grows elsewhere, so this reset is what keeps it short.
                other = CCommand("O");
                otherModel.clear();
            }
            break;
        }
        default: {
            if (model.empty()) break;
            const size_t i = random() % model.size();
            const CVariant v = value();
            // Writes through the parameter at this position, so with repeated names just that one
            // changes.
            c.GetParamAt(static_cast<int32_t>(i))->Value() = v;
            model[i].second = v;
            break;
        }
        }
        // Long lists are cut back by starting over.
        if (model.size() > 60) {
            // A self-copy doubles the list and comes about once in 20 rounds, some 200 times in
            // 4000, so without this cut the list would grow beyond memory.
            c = CCommand("C");
            model.clear();
        }
        expectSame(c, model, round);
        if (HasFailure()) return;
    }
}

// The slot table each compiled body carries: one entry per parameter and
// per local declaration, parameters first, with the slot index the frame
// gives it, the entry it hides and the instructions it lives over.
#include "CompilerTestSupport.h"

#include "script/compiler/CompilerSteps.h"

#include <set>

namespace {
struct CTableCase {
    const char* name;
    const char* script; // the body checked is Main's, or the function F's
    // Each entry as "name:index", then "p" for a parameter, "<k" when it
    // hides the table's entry k.
    const char* table;
};

const CTableCase kTables[] = {
    {"Parameters", R"(
method Main(int $a = 1, string $b = "x") {
    int $c = $a;
    Trace(text = $b + String($c));
}
)",
     "a:0p b:1p c:2"},
    {"NestedBlocksReuseIndexes", R"(
method Main() {
    int $a = 1;
    if ($a > 0) { int $b = 2; }
    if ($a > 0) { int $c = 3; int $d = $c; } else { int $e = 4; }
    int $f = 5;
}
)",
     "a:0 b:1 c:1 d:2 e:1 f:1"},
    {"LocalHidesParameterAndOuterLocal", R"(
function int F(int $n) {
    int $x = $n;
    if ($n > 0) {
        int $n = 2;
        int $x = 3;
        $x = $x + $n;
    }
    return $x;
}
method Main() { Trace(text = String(F(1))); }
)",
     "n:0p x:1 n:2<0 x:3<1"},
    {"ForLoops", R"(
method Main() {
    for (int $i = 0; $i < 2; $i++) { int $j = $i; }
    for (int $k = 0; $k < 2; $k++) { }
    int $m = 0;
    for ($m = 0; $m < 2; $m++) { int $i = $m; }
}
)",
     "i:0 j:1 k:0 m:0 i:1"},
    {"SwitchCases", R"(
method Main() {
    int $s = 2;
    switch ($s) {
    case 1: { int $a = 1; }
    case 2: int $b = 2;
    default: { int $c = 3; int $d = 4; }
    }
    int $e = 0;
}
)",
     "s:0 a:1 b:1 c:1 d:2 e:1"},
    {"DeclarationsInLoopBodies", R"(
method Main() {
    int $n = 0;
    while ($n < 3) { int $t = $n; operate $n++; }
    do { int $u = 1; if ($u > 0) { int $v = 2; } } while ($n < 0)
}
)",
     "n:0 t:1 u:1 v:2"},
};

void PrintTo(const CTableCase& test, std::ostream* out) { *out << test.name; }

class CSlotTableTest : public CCompilerTest, public ::testing::WithParamInterface<CTableCase> {
protected:
    const CCodeBlock* Body() {
        const CCodeBlock* function = Function("F");
        return function ? function : Method("Main");
    }
};

std::string TableText(const std::vector<CSlotEntry>& table) {
    std::string text;
    for (const CSlotEntry& entry : table) {
        if (!text.empty()) text += " ";
        text += entry.name + ":" + std::to_string(entry.index);
        if (entry.parameter) text += "p";
        if (entry.hides >= 0) text += "<" + std::to_string(entry.hides);
    }
    return text;
}

TEST_P(CSlotTableTest, EntriesPlacesAndLiveRanges) {
    ASSERT_TRUE(Compile(GetParam().script).ok);
    const CCodeBlock* body = Body();
    ASSERT_NE(body, nullptr);
    const std::vector<CSlotEntry>& table = body->GetSlotTable();
    EXPECT_EQ(TableText(table), GetParam().table);

    std::set<uint64_t> ids;
    for (const CSlotEntry& entry : table) {
        SCOPED_TRACE(entry.name);
        EXPECT_NE(entry.id, 0u);
        EXPECT_TRUE(ids.insert(entry.id).second);
        if (entry.hides >= 0) {
            EXPECT_EQ(table[static_cast<size_t>(entry.hides)].name, entry.name);
        }
        if (entry.parameter) {
            EXPECT_EQ(entry.begin, 0);
            EXPECT_EQ(entry.end, body->GetInstructionCount());
            continue;
        }
        // A local lives from its declaration, which carries its place, to
        // the step that closes its block.
        ASSERT_GE(entry.begin, 0);
        ASSERT_LT(entry.begin, entry.end);
        ASSERT_LT(entry.end, body->GetInstructionCount());
        const CCodeNode* declaration = body->GetInstruction(entry.begin)->GetNode();
        ASSERT_EQ(declaration->ClassId(), kNodeDeclareLocal);
        const auto& step = static_cast<const CDeclareLocalStep&>(*declaration);
        EXPECT_EQ(step.GetName(), entry.name);
        EXPECT_EQ(step.GetPlace().entry, entry.id);
        EXPECT_EQ(step.GetPlace().index, entry.index);
        EXPECT_EQ(step.GetPlace().hidesEntry, entry.hides >= 0 ? table[static_cast<size_t>(entry.hides)].id : 0u);
        const CCodeNode* close = body->GetInstruction(entry.end)->GetNode();
        ASSERT_EQ(close->ClassId(), kNodeScopeStep);
        EXPECT_EQ(static_cast<const CScopeStep*>(close)->GetOperation(), 4);
        // Nothing between declaration and close closes that block earlier.
        for (int32_t i = entry.begin + 1; i < entry.end; ++i) {
            const CCodeNode* node = body->GetInstruction(i)->GetNode();
            if (node->ClassId() == kNodeScopeStep) {
                EXPECT_GT(static_cast<const CScopeStep*>(node)->GetTag(), static_cast<const CScopeStep*>(close)->GetTag());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, CSlotTableTest, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

// Identities are never reused: compiling the same text again, or copying a
// body into a derived class, gives a table of the same shape with new
// identities only for the new compilation.
TEST_F(CCompilerTest, SlotIdentitiesAreNeverReused) {
    const char* script = R"(
method Main() { int $a = 1; if ($a > 0) { int $b = 2; } }
)";
    ASSERT_TRUE(Compile(script).ok);
    const std::vector<CSlotEntry> first = Method("Main")->GetSlotTable();
    ASSERT_TRUE(Compile(script).ok);
    const std::vector<CSlotEntry>& second = Method("Main")->GetSlotTable();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (const CSlotEntry& a : first) {
        for (const CSlotEntry& b : second) EXPECT_NE(a.id, b.id);
    }
    const CCodeBlock copy(*Method("Main"));
    ASSERT_EQ(copy.GetSlotTable().size(), 2u);
    EXPECT_EQ(copy.GetSlotTable()[1].id, second[1].id);
}
} // namespace

/*
 * Compiles and evaluates small expressions such as $d.GetPosX() on a decor variable and compares
 * the results as text. The decors are plain test nodes whose addresses are passed around as CDecor
 * pointers, so their fields can be reached only by casting back through Of. Handles enter and
 * leave a node's observer list through the installed link, and the methods fetch their values
 * through the installed reader. Destroying a node invalidates the handles that observe it, after
 * which the same expressions must give defaults.
 */
#include "ExprTestSupport.h"

#include "script/runtime/DecorMethods.h"
#include "script/value/CDecorRef.h"
#include "script/value/CFunctionRef.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// A stand-in decor tree: plain nodes with the fields the methods read, an
// observer list, and a destruction that tells the observers first.
struct CTestDecor {
    std::string name;
    CTestDecor* parent = nullptr;
    std::vector<CTestDecor*> children;
    // Scale, alpha and tempo are factors: 1 is the 100% that scripts see.
    double x = 0, y = 0, scaleX = 1, scaleY = 1, angle = 0, alpha = 1, offsetX = 0, offsetY = 0, tempo = 1;
    int32_t depth = 0, width = 0, height = 0, restTime = 0;
    // Not owned: the entries are the handles that point at this node at the moment.
    std::vector<CDecorObserver*> observers;

    CDecor* Handle() { return reinterpret_cast<CDecor*>(this); }
    void Destroy() {
        // Walks a copy, because an observer that takes itself off the list during the call would
        // otherwise invalidate the loop.
        const auto list = observers;
        for (CDecorObserver* o : list) o->OnDecorDestroyed(Handle());
        observers.clear();
    }
};
// Undoes Handle and also drops the const, so that one helper serves both the reader and the link
// callbacks.
CTestDecor& Of(const CDecor* decor) { return *reinterpret_cast<CTestDecor*>(const_cast<CDecor*>(decor)); }

// Takes the longest rest time of the node and all nodes below it: 100 on the button and 250 on its
// child give 250.
int32_t RestOfTree(const CTestDecor& decor) {
    int32_t rest = decor.restTime;
    for (const CTestDecor* child : decor.children) rest = std::max(rest, RestOfTree(*child));
    return rest;
}

class CTestDecorReader : public CDecorReader {
public:
    void GetPosition(const CDecor* d, double& x, double& y) const override { x = Of(d).x, y = Of(d).y; }
    int32_t GetDepth(const CDecor* d) const override { return Of(d).depth; }
    void GetScale(const CDecor* d, double& x, double& y) const override { x = Of(d).scaleX, y = Of(d).scaleY; }
    double GetAngle(const CDecor* d) const override { return Of(d).angle; }
    double GetAlpha(const CDecor* d) const override { return Of(d).alpha; }
    void GetOriginOffset(const CDecor* d, double& x, double& y) const override { x = Of(d).offsetX, y = Of(d).offsetY; }
    double GetTempo(const CDecor* d) const override { return Of(d).tempo; }
    void GetSize(const CDecor* d, int32_t& w, int32_t& h) const override { w = Of(d).width, h = Of(d).height; }
    std::string GetName(const CDecor* d) const override { return Of(d).name; }
    int32_t GetRestActionTimeTree(const CDecor* d, int32_t) const override { return RestOfTree(Of(d)); }
};

class DecorMethodsTest : public ::testing::Test {
protected:
    // The link has to be in place before the first handle is made below, since a handle registers
    // itself as an observer through it.
    void SetUp() override {
        CDecorLink link;
        link.addObserver = [](CDecor* d, CDecorObserver* o) { Of(d).observers.push_back(o); };
        link.removeObserver = [](CDecor* d, CDecorObserver* o) {
            auto& list = Of(d).observers;
            // Removing an observer that is not on the list changes nothing.
            list.erase(std::remove(list.begin(), list.end(), o), list.end());
        };
        link.getFullName = [](const CDecor* d) { return Of(d).name; };
        link.registerMethods = RegisterDecorMethods;
        SetDecorLink(link);
        SetDecorReader(&m_reader);
        InstallTestExpressionParser();

        m_decor.name = "Button";
        m_decor.x = 12.5;
        m_decor.depth = 3;
        m_decor.scaleX = 1.5;
        m_decor.alpha = 0.25;
        m_decor.offsetX = -4;
        m_decor.width = 64;
        m_decor.height = 32;
        m_decor.restTime = 100;
        m_child.restTime = 250;
        m_child.parent = &m_decor;
        m_decor.children.push_back(&m_child);

        CVariant value;
        // This local handle goes away at the end of SetUp, which leaves only the host's copy
        // observing the decor.
        value.SetDecor(CDecorRef(m_decor.Handle()));
        m_host.Declare("d", CTypeInfo(kTypeDecor), value);
    }
    void TearDown() override {
        // Releases the host's handle while the link is still installed, because the handle uses it
        // to leave the observer list.
        m_host.variables = CScriptStruct();
        SetDecorReader(nullptr);
        SetDecorLink(CDecorLink());
    }

    // A text that does not compile is reported with the compiler's message and gives an empty
    // value, so the remaining cases of a table still run.
    CVariant Eval(const std::string& text) {
        CScriptEnvironment env(&m_host, &m_host);
        const CExpression expression = CompileExpressionText(env, text, false);
        EXPECT_FALSE(expression.IsEmpty()) << text << ": " << env.GetErrorText();
        return expression.IsEmpty() ? CVariant() : EvaluateExpression(env, expression);
    }

    CTestDecorReader m_reader;
    CTestDecor m_decor;
    CTestDecor m_child;
    CExprTestHost m_host;
};
} // namespace

TEST_F(DecorMethodsTest, ReadTheDecorAndDefaultWhenItIsGone) {
    struct Case { const char* text; const char* live; const char* gone; };
    // The values show how raw fields are turned into script values: a scale of 1.5 becomes 150.0%,
    // an offset of -4 an origin of 4.0, and the integer width 64 a float. The rest time is the
    // child's 250. Once the decor is gone, each method keeps its result type but gives zero, so
    // even scale and tempo read 0.0% and not 100%.
    const Case cases[] = {
        {"$d.IsValid()", "true", "false"},       {"$d.GetPosX()", "12.5", "0.0"},
        {"$d.GetPosY()", "0.0", "0.0"},          {"$d.GetDepth()", "3", "0"},
        {"$d.GetScaleX()", "150.0%", "0.0%"},    {"$d.GetScaleY()", "100.0%", "0.0%"},
        {"$d.GetAngle()", "0.0", "0.0"},         {"$d.GetAlpha()", "25.0%", "0.0%"},
        {"$d.GetOriginX()", "4.0", "0.0"},       {"$d.GetOriginY()", "0.0", "0.0"},
        {"$d.GetTempo()", "100.0%", "0.0%"},     {"$d.GetWidth()", "64.0", "0.0"},
        {"$d.GetHeight()", "32.0", "0.0"},       {"$d.GetName()", "\"Button\"", "\"\""},
        {"$d.GetRestActionTime()", "250", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.text).ToText(), c.live) << c.text;

    // Copies observe the decor too; its destruction clears all of them.
    CVariant copy = m_host.variables.Find("d")->GetValue();
    CVariant second = copy;
    // The three observers are the host's variable, copy and second.
    EXPECT_EQ(m_decor.observers.size(), 3u);
    m_decor.Destroy();
    EXPECT_FALSE(copy.GetDecor()->IsValid());
    EXPECT_FALSE(second.GetDecor()->IsValid());
    // The expressions are compiled again here; the variable keeps its decor type although its
    // handle is no longer valid.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.text).ToText(), c.gone) << c.text;
}

// A wrong name and a surplus argument are both caught by the compile, which returns an empty
// expression and does not throw.
TEST_F(DecorMethodsTest, UnknownMethodsAndArguments) {
    CScriptEnvironment env(&m_host, &m_host);
    EXPECT_TRUE(CompileExpressionText(env, "$d.Explode()", false).IsEmpty());
    EXPECT_TRUE(CompileExpressionText(env, "$d.GetPosX(1)", false).IsEmpty());
    // The same number of methods as the table of the test above has cases, so a new method needs a
    // case there too.
    EXPECT_EQ(GetDecorMethods().size(), 15u);
    // At run time an unknown name gives an empty value.
    CVariant result = MakeIntVariant(1);
    // Calls the handle directly, which goes round the compile-time check. The result starts as 1,
    // so finding it empty proves that the call reset it.
    m_host.variables.Find("d")->Value().GetDecor()->CallMethod(result, CFunctionRef("Explode"));
    EXPECT_TRUE(result.IsEmpty());
}

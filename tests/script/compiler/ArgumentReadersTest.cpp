/*
 * Checks the readers that turn evaluated script values into curve points, padding, key targets and
 * 3-D points. Each input is a constant expression in script syntax: Value compiles and evaluates
 * it, and the reader under test takes the resulting CVariant. Refusals surface as CException_Abort
 * together with a box code in m_boxes, so the tests compare either what was read or that code.
 */
#include "CompilerTestSupport.h"

#include "script/compiler/ArgumentReaders.h"
#include "script/runtime/CScriptEnvironment.h"

namespace {
class CArgumentReadersTest : public CCompilerTest {
protected:
    // The value of a constant expression ("{{1, 2}, {3, 4}}", "\"(1,2)\"").
    static CVariant Value(const std::string& text) {
        CScriptEnvironment environment(nullptr, nullptr);
        const CExpression expression = CompileExpressionText(environment, text, false);
        return EvaluateExpression(environment, expression);
    }
    // The point count, or the box code.
    template <class Reader>
    std::string Count(Reader reader, const std::string& text) {
        // Without this, front() below could return the code left by an earlier row.
        m_boxes.clear();
        CPointList points;
        try {
            reader(Value(text), points);
        } catch (const CException_Abort&) {
            // An abort that showed no box gives "?", which matches no expected result and so fails
            // the row.
            return m_boxes.empty() ? "?" : m_boxes.front();
        }
        return std::to_string(points.size());
    }
};

TEST_F(CArgumentReadersTest, CurvePointsFollowTheirCountRules) {
    struct CCase {
        void (*reader)(const CVariant&, CPointList&);
        const char* text;
        const char* result;
    };
    // Bezier counts run 4, 7 and so on, three more for each further segment, so five points are
    // refused. The same reader takes text and nested lists, and the code tells which check refused
    // it.
    const CCase cases[] = {
        {ReadBezierPoints, "\"(0,0){1,1}{2,2}(3,3)\"", "4"},
        {ReadBezierPoints, "\"(0,0){1,1}{2,2}(3,3){4,4}{5,5}(6,-6)\"", "7"},
        {ReadBezierPoints, "\"(0,0){1,1}{2,2}(3,3){4,4}\"", "20575-614"},
        {ReadBezierPoints, "\"(0,0)\"", "20575-615"},
        {ReadBezierPoints, "\"(0 0)\"", "20575-662"},
        {ReadBezierPoints, "\"(0,0){1,1]\"", "20575-678"},
        {ReadBezierPoints, "{{0,0},{1,1},{2,2},{3,3}}", "4"},
        {ReadBezierPoints, "{{0,0},{1,1},{2,2},{3,3.5}}", "20575-771"},
        {ReadBezierPoints, "5", "20575-612"},
        {ReadHermitePoints, "\"(0,0){1,1}(2,2){3,3}\"", "4"},
        {ReadHermitePoints, "\"(0,0){1,1}\"", "20575-628"},
        {ReadHermitePoints, "{{0,0},{1,1},{2,2},{3,3},{4,4}}", "20575-627"},
        {ReadBSplinePoints, "\"(0,0)(1,1) trailing\"", "2"},
        {ReadBSplinePoints, "\"(0,0)\"", "20575-640"},
        {ReadBSplinePoints, "{{0,0},{1,1,1}}", "20575-782"},
    };
    for (const CCase& c : cases) EXPECT_EQ(Count(c.reader, c.text), c.result) << c.text;
    CPointList points;
    ReadBezierPoints(Value("\"(0,0){1,-1}{2,2}(3,3)\""), points);
    EXPECT_EQ(points[1], (CPoint2{1, -1}));
}

TEST_F(CArgumentReadersTest, PaddingKeyTargetsAnd3DPoints) {
    int32_t a = 0, b = 0, c = 0, d = 0;
    ReadPaddingText("2, 5", a, b, c, d);
    // Two numbers are each used twice: "2, 5" gives a and b 2, c and d 5.
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{2, 2, 5, 5}));
    ReadPaddingText("1,2,3,-4", a, b, c, d);
    EXPECT_EQ((std::vector<int32_t>{a, b, c, d}), (std::vector<int32_t>{1, 2, 3, -4}));
    const std::pair<const char*, const char*> refused[] = {{"1", "20575-860"}, {"1,2,3", "20575-877"},
                                                           {"1,2,3,4,5", "20575-883"}};
    for (const auto& [text, box] : refused) {
        m_boxes.clear();
        EXPECT_THROW(ReadPaddingText(text, a, b, c, d), CException_Abort) << text;
        // Comparing the whole list also proves that exactly one box was shown.
        EXPECT_EQ(m_boxes, (std::vector<std::string>{box})) << text;
    }
    int32_t number = 0;
    bool has = false;
    ParseKeyTarget(Value("3"), number, has);
    EXPECT_TRUE(has);
    EXPECT_EQ(number, 3);
    // The word is matched with its case: "Invalid" clears the flag without an abort, while
    // "invalid" is refused.
    ParseKeyTarget(Value("\"Invalid\""), number, has);
    EXPECT_FALSE(has);
    EXPECT_THROW(ParseKeyTarget(Value("\"invalid\""), number, has), CException_Abort);
    EXPECT_THROW(ParseKeyTarget(Value("1.5"), number, has), CException_Abort);
    CPoint3List points3;
    Read3DPoints(Value("{{0.0,1.0,2.0},{3.0,4.0,5.5}}"), points3);
    ASSERT_EQ(points3.size(), 2u);
    EXPECT_EQ(points3[1].z, 5.5);
    EXPECT_THROW(Read3DPoints(Value("\"(0,0)(1,1)\""), points3), CException_Abort);
}
} // namespace

/*
 * Checks the helpers that read typed values from definition text: comma-separated lists stored
 * straight into variables, rows that end with their line, and single values. ReadWith builds a
 * token source over a text, runs the reads it is given and returns ok or the codes of the boxes
 * shown. Each read takes up the next value, so the order of the reads has to match the order of
 * the text.
 */
#include "core/CException.h"
#include "core/CPath.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/DefsTestSupport.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `read` over the text; "ok" or the codes of the boxes shown.
std::string ReadWith(const std::string& text, const std::function<void(CDefTokenSource&)>& read) {
    // A named local, so that the text outlives the source that reads from it.
    const std::string crlf = WithCrLf(text);
    CDefTokenSource source(crlf);
    return BoxCodes([&] { read(source); });
}

TEST(DefTokenSource, ValueListsStoreTypedValues) {
    int32_t number = 0;
    std::string word;
    EXPECT_EQ(ReadWith("10, \"word\"", [&](CDefTokenSource& s) { ReadValueList(s, {ListInt(number), ListString(word)}); }),
              "ok");
    EXPECT_EQ(number, 10);
    EXPECT_EQ(word, "word");

    bool flag = false;
    float real = 0, percent = 0;
    uint32_t color = 0;
    CCommand command;
    CVariant any;
    EXPECT_EQ(ReadWith("true, 1.5, 50%, #f00, @Go(x = 1), 7, \"skipped\"",
                  [&](CDefTokenSource& s) {
                      // ListAny keeps the type it finds, so 7 arrives as an int. ListSkip has no
                      // target and passes over the last string.
                      ReadValueList(s, {ListBool(flag), ListFloat(real), ListPercent(percent), ListColor(color),
                                        ListCommand(command), ListAny(any), ListSkip()});
                  }),
              "ok");
    EXPECT_TRUE(flag);
    EXPECT_EQ(real, 1.5f);
    EXPECT_EQ(percent, 50.0f);
    // Each digit of a three-digit colour goes into the high half of its channel: f becomes F0, not
    // FF.
    EXPECT_EQ(color, 0xFFF00000u);
    EXPECT_EQ(command.GetName(), "Go");
    EXPECT_EQ(Describe(any), "int:7");
}

TEST(DefTokenSource, ValueListFaults) {
    int32_t number = 0;
    float real = 0;
    std::string word;
    bool flag = false;
    struct CCase {
        const char* text;
        std::function<void(CDefTokenSource&)> read;
        const char* want;
    };
    // The types are strict: 10 is no float, 50 without its sign is no percent, 1.0 is no int and 1
    // is no bool.
    const CCase cases[] = {
        {"10 \"word\"", [&](CDefTokenSource& s) { ReadValueList(s, {ListInt(number), ListString(word)}); },
         "20580-103"},
        {"10", [&](CDefTokenSource& s) { ReadValueList(s, {ListFloat(real)}); }, "20580-149"},
        {"50", [&](CDefTokenSource& s) { ReadValueList(s, {ListPercent(real)}); }, "20580-156"},
        {"1", [&](CDefTokenSource& s) { ReadValueList(s, {ListBool(flag)}); }, "20580-135"},
        {"1.0", [&](CDefTokenSource& s) { ReadValueList(s, {ListInt(number)}); }, "20580-142"},
        {"1", [&](CDefTokenSource& s) { ReadValueList(s, {ListString(word)}); }, "20580-170"},
        {"1", [&](CDefTokenSource& s) { ReadValueList(s, {}); }, "20580-65"},
        // A fault inside a value is reported once, by the reader that saw it.
        {"1, 007", [&](CDefTokenSource& s) { ReadValueList(s, {ListInt(number), ListInt(number)}); },
         "20584-333"},
    };
    for (const CCase& c : cases) EXPECT_EQ(ReadWith(c.text, c.read), c.want) << c.text;
}

TEST(DefTokenSource, PathsResolveAgainstTheBaseFolder) {
    // Starts as x, so that the empty path checked below must have been stored by the reader.
    CPath path, optional("x");
    EXPECT_EQ(ReadWith("\"a.png\", \"\"",
                  [&](CDefTokenSource& s) {
                      // Has to be set before the list is read, since the path stored by ListPath
                      // already contains the folder.
                      s.SetBaseFolder("Image\\Title");
                      ReadValueList(s, {ListPath(path), ListOptionalPath(optional)});
                  }),
              "ok");
    EXPECT_EQ(path.GetText(), "Image\\Title\\a.png");
    // An empty optional path stays empty and does not turn into the base folder.
    EXPECT_TRUE(optional.GetText().empty());
    EXPECT_EQ(ReadWith("5", [&](CDefTokenSource& s) { ReadValueList(s, {ListPath(path)}); }), "20580-204");
    EXPECT_EQ(ReadWith("5", [&](CDefTokenSource& s) { ReadValueList(s, {ListOptionalPath(path)}); }), "20580-229");
}

// Gives each finished row in brackets, as in [1,2,3]. A fault ends the reading, and its code
// follows the rows finished before it.
std::string Rows(const std::string& text) {
    std::string out;
    const std::string result = ReadWith(text, [&](CDefTokenSource& s) {
        // The guard ends the loop after 100 rows in case a reader stops moving forward.
        for (int guard = 0; guard < 100 && !s.Lexer().IsEnd(); ++guard) {
            std::vector<std::unique_ptr<CVariant>> row;
            ReadValueRow(s, row);
            out += "[";
            for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + std::to_string(row[i]->GetInt());
            out += "]";
        }
    });
    return result == "ok" ? out : out + " " + result;
}

TEST(DefTokenSource, RowsEndAtTheLineEnd) {
    EXPECT_EQ(Rows("1, 2, 3\n4"), "[1,2,3][4]");
    EXPECT_EQ(Rows("1, 2, 3\n4\n"), "[1,2,3][4]");
    // The trailing comma carries the row on to the 3 in the next line, where it ends. The next row
    // then starts at the second comma, which is no value.
    EXPECT_EQ(Rows("1, 2,\n3, 4"), "[1,2,3] 20584-382");
    EXPECT_EQ(Rows("1, 2,"), "[1,2]");
    // The fault comes before the row is finished, so no bracket is printed and only the code is
    // left.
    EXPECT_EQ(Rows("1 2"), " 20580-252");
    EXPECT_EQ(Rows("// only a comment\n"), "");
}

TEST(DefTokenSource, SingleReadersAndSymbols) {
    const std::string text = "5 true 50% x , \"s\"";
    CDefTokenSource source(text);
    bool flag = false;
    int32_t number = 0;
    double percent = 0;
    EXPECT_FALSE(ReadBoolValue(source, flag)); // 5 is consumed all the same
    // The word true is used up here as well, which leaves 50% for the next read.
    EXPECT_FALSE(ReadIntValue(source, number));
    EXPECT_TRUE(ReadPercentValue(source, percent));
    EXPECT_EQ(percent, 50.0);
    EXPECT_FALSE(source.IsSymbol(",")); // x is gone
    EXPECT_TRUE(source.IsSymbol(","));
    CVariant any;
    EXPECT_TRUE(ReadAnyValue(source, any));
    EXPECT_EQ(Describe(any), "string:s");
}

} // namespace

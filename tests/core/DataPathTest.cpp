#include "core/DataPath.h"
#include "core/PathText.h"

#include "TempFolder.h"
#include "core/CException.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
class DataPathTest : public CTempFolderTest {};

TEST_F(DataPathTest, FilesNamedByScriptsStayInsideTheBaseFolder) {
    struct Case {
        std::string folder;
        std::string text;
        std::string expected; // empty: refused
    };
    const std::string base = Base();
    const Case cases[] = {
        {"ZELSysMain\\Script", "Title.txt", "ZELSysMain\\Script\\Title.txt"},
        {"ZELSysMain\\Script\\Demo", "..\\..\\..\\Image\\Back.png", "Image\\Back.png"},
        {"ZELSysMain\\Script", "../Sound/Click.wav", "ZELSysMain\\Sound\\Click.wav"},
        {"ZELSysMain\\Script", "..\\..\\..\\etc\\passwd", ""},
        {"", "..\\outside.txt", ""},
        {"ZELSysMain\\Script", "\\etc\\passwd", ""},
        {"ZELSysMain\\Script", "\\\\server\\share\\a.png", ""},
        {"ZELSysMain\\Script", "Z:\\a.png", ""},
        // Script folders may be full paths; inside the base they stay usable.
        {base + "Script\\", "Effect\\Snow.png", base + "Script\\Effect\\Snow.png"},
        {base + "Script\\", "..\\..\\Snow.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " | " + c.text);
        EXPECT_EQ(ResolveDataPath(c.folder, c.text), c.expected);
        // A caller that cannot do without the file: the same path, or the
        // fatal Load Error box naming the name as the script wrote it (a
        // full one with the system's "/").
        CMessageBoxScript boxes;
        if (c.expected.empty()) {
            EXPECT_THROW(RequireDataPath(20575, 237, c.folder, c.text), CException_Abort);
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].caption, "Load Error");
            EXPECT_NE(boxes.Shown()[0].text.find("\n" + ShownPath(c.text) + "\n"), std::string::npos);
            EXPECT_NE(boxes.TakeCodes().find("20575-237"), std::string::npos);
        } else {
            EXPECT_EQ(RequireDataPath(20575, 237, c.folder, c.text), c.expected);
            EXPECT_TRUE(boxes.Shown().empty());
        }
    }
}
} // namespace

// The gallery files: their row forms, their boxes, and conditions of any
// depth ending in a box that names the file and line.
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/adventure/definitions/StoryTestSupport.h"
#include "support/BoundedCost.h"

#include <gtest/gtest.h>

namespace {

using GalleryTest = CStoryTest;

TEST_F(GalleryTest, RowsReadTheirFormsOrShowTheirBox) {
    struct CCase {
        GalleryRowReader reader;
        std::string row;
        const char* first;
    };
    const CCase cases[] = {
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"'Pic/A.png', { true : 'Pic/B.png' }\"", "ok"},
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"Sky\"", "40053-378"},
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"{ 1 : 'Pic/B.png' }\"", ""},
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"{ true 'Pic/B.png' }\"", "40053-331"},
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"{ true : 'Pic/B.png'\"", "40053-338"},
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"'Pic/A.png' 'Pic/B.png'\"", "40053-360"},
        {ReadMusicGalleryRow, "\"text:曲\", \"{ false : 'Snd/a.wav' }\"", "ok"},
        {ReadMusicGalleryRow, "\"text:曲\", \"'Snd/a.wav' x\"", "40053-474"},
        {ReadTrophyGalleryRow, "\"T\", \"true\", \"1 < 2\"", "ok"},
    };
    for (const CCase& c : cases) {
        Write("Gallery\\G.txt", {"#base_path \"..\"", c.row});
        CGalleryDefinitions gallery;
        const std::string codes = Codes([&] { ReadGalleryFile(CPath("Gallery\\G.txt"), c.reader, gallery); });
        // A condition of the wrong type is the expression compiler's box.
        if (*c.first == 0) EXPECT_NE(codes, "ok") << c.row;
        else EXPECT_EQ(codes.substr(0, codes.find(' ')), c.first) << c.row;
    }
}

// A condition nested 10,000 deep, in a picture and in a trophy, ends in a box
// naming the gallery file and the line, quickly and in little memory.
TEST_F(GalleryTest, DeepConditionsEndInTheirBox) {
    const std::string open(10000, '('), close(10000, ')');
    const std::pair<GalleryRowReader, std::string> rows[] = {
        {ReadGraphicsGalleryRow, "\"Pic/A.png\", \"{ " + open + "true" + close + " : 'Pic/B.png' }\""},
        {ReadTrophyGalleryRow, "\"T\", \"true\", \"" + open + "true" + close + "\""},
    };
    for (const auto& [reader, row] : rows) {
        Write("Gallery\\Deep.txt", {"#base_path \"..\"", row});
        ExpectBoundedCost("a 10,000-deep gallery condition", [&, reader = reader] {
            CGalleryDefinitions gallery;
            const std::string codes = Codes([&] { ReadGalleryFile(CPath("Gallery\\Deep.txt"), reader, gallery); });
            if (codes == "ok") return 1;
            return FirstBoxText().find("Deep.txt (2)") != std::string::npos ? 0 : 2;
        });
    }
}

} // namespace

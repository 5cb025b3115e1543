/*
 * Checks two ways in which a decor gets its picture. A snapshot draws the scene, or a chosen
 * target in it, into a picture of its own when it receives a command, and the tests read that
 * picture's pixels. An image decor loads a file from the save folder: a plain picture is held
 * through the cache and given back on pause, while a layered file becomes a tree of child decors.
 * The layered files are assembled record by record in the fixture, which allows damaged ones as
 * well.
 */
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorSnapshot.h"
#include "decor/kinds/KindsTestSupport.h"
#include "graphics/image/PsxWriter.h"
#include "script/value/CCommand.h"

namespace {
// An empty target or select is left out of the command altogether, so the defaults are tested and
// not an empty string. The wrong type for "target" cannot be made here, which is why one test
// builds its command by hand.
CCommand SnapshotCommand(std::initializer_list<std::pair<const char*, int32_t>> ints, const std::string& target = "",
                         const std::string& select = "") {
    CCommand command("Snapshot");
    if (!target.empty()) command.AddStringParam("target", target);
    if (!select.empty()) command.AddStringParam("select", select);
    for (const auto& p : ints) command.AddIntParam(p.first, p.second);
    return command;
}

TEST(SnapshotDecor, CapturesTheRootAndSkipsItself) {
    CSceneTestHost host(1280, 720, 0xFF000000u);
    AddShown(host.Root(), "back", new CDecorColor(0, 0, -1, 1280, 720, 0xFF112233u, 1));
    AddShown(host.Root(), "dot", new CDecorColor(100, 100, 0, 10, 10, 0xFFFFFFFFu, 1));
    auto* snap = AddShown(host.Root(), "snap", new CDecorSnapshot(0, 0, 5, 1, false));
    int32_t w = 0, h = 0;
    snap->GetSize(w, h);
    // There is no picture before the first command, so the size is 0 and the decor covers nothing.
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(snap->IsOpaque(CDrawState()));
    snap->Command(SnapshotCommand({}));
    snap->GetSize(w, h);
    // Without "w" and "h" the capture takes the full size of the host's scene.
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    CImage* picture = snap->GetPicture();
    EXPECT_EQ(picture->GetRow(105)[105], 0xFFFFFFFFu);
    // Fully covered by an opaque picture: drawn in kind 1, no alpha, a cover.
    EXPECT_FALSE(picture->IsAlphaSignificant());
    snap->Show();
    EXPECT_TRUE(snap->IsOpaque(CDrawState()));
    // The same size again reuses the picture; the Snapshot itself is not in
    // its own capture (it covers everything and would capture itself).
    snap->SetPosition(50, 0);
    snap->Command(SnapshotCommand({}));
    // The pointer taken earlier stays good because the size has not changed, and it now shows the
    // new capture.
    EXPECT_EQ(snap->GetPicture(), picture);
    // At x = 50 the snapshot lies over the dot. Had it captured itself, this pixel would come from
    // column 55 of the old picture and be 0xFF112233.
    EXPECT_EQ(picture->GetRow(105)[105], 0xFFFFFFFFu);
    // A view rect limits what is drawn; the next capture shows all again.
    snap->SetViewRect(CIntRect{100, 100, 300, 200});
    CIntRect drawn;
    snap->GetDrawRect(drawn);
    // The rectangle is in the decor's own coordinates, so the position x = 50 is not part of it.
    EXPECT_EQ(drawn, (CIntRect{100, 100, 300, 200}));
    snap->Command(SnapshotCommand({{"w", 64}, {"h", 32}}));
    snap->GetDrawRect(drawn);
    EXPECT_EQ(drawn, (CIntRect{0, 0, 64, 32}));
    EXPECT_NE(snap->GetPicture(), nullptr);
}

TEST(SnapshotDecor, SelectionVersionsAndOpacity) {
    CSceneTestHost host(400, 300, 0xFF000000u);
    CDecorNode* group = AddNode(host.Root(), "g", 100, 0);
    group->SetOpacity(0.5);
    AddShown(*group, "a1", new CDecorColor(0, 0, 0, 10, 10, 0xFFFF0000u, 1));
    AddShown(*group, "a2", new CDecorColor(20, 0, 0, 10, 10, 0xFF00FF00u, 1));
    AddShown(*group, "b", new CDecorColor(40, 0, 0, 10, 10, 0xFF0000FFu, 1));
    auto* snap = AddShown(host.Root(), "snap", new CDecorSnapshot(0, 100, 0, 1, false));
    // The selection is a comma list of patterns: blanks around an entry do not matter, and "zz",
    // which matches no child, causes no error.
    snap->Command(SnapshotCommand({{"w", 60}, {"h", 10}}, "g", "a*, zz"));
    CImage* p = snap->GetPicture();
    EXPECT_TRUE(p->IsAlphaSignificant());
    // With a selection the children are drawn at full alpha; the group's opacity of 0.5 does not
    // reach them.
    EXPECT_EQ(p->GetRow(5)[5], 0xFFFF0000u);
    EXPECT_EQ(p->GetRow(5)[25], 0xFF00FF00u);
    // "b" fits no pattern, so its place stays fully transparent.
    EXPECT_EQ(p->GetRow(5)[45], 0u);
    snap->Command(SnapshotCommand({{"w", 60}, {"h", 10}}, "g", ","));
    // A list without any name selects nothing; it does not fall back to the whole target.
    EXPECT_EQ(snap->GetPicture()->GetRow(5)[5], 0u);
    // From version 600 the target's placement is cancelled, its opacity
    // applies twice (0.25); below 600 the content starts 100 to the right.
    snap->Command(SnapshotCommand({{"w", 200}, {"h", 10}}, "g"));
    // 255 * 0.5 * 0.5 = 63.75, which is rounded to 64.
    EXPECT_EQ(snap->GetPicture()->GetRow(5)[5] >> 24, 64u);
    // The version is looked at when the command runs, so it can be changed on a decor that is
    // already shown.
    snap->SetVersion(599);
    snap->Command(SnapshotCommand({{"w", 200}, {"h", 10}}, "g"));
    EXPECT_EQ(snap->GetPicture()->GetRow(5)[5], 0u);
    // The group's offset of 100 stays in the capture, so "a1" is found at 105. The opacity counts
    // once: 255 * 0.5 = 127.5, rounded to 128.
    EXPECT_EQ(snap->GetPicture()->GetRow(5)[105] >> 24, 128u);
}

TEST(SnapshotDecor, BadTargetsAndSizes) {
    CMessageBoxScript boxes;
    CSceneTestHost host(100, 100, 0xFF000000u);
    auto* snap = AddShown(host.Root(), "snap", new CDecorSnapshot(0, 0, 0, 1, false));
    EXPECT_THROW(snap->Command(SnapshotCommand({}, "missing")), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20093-269"), std::string::npos);
    EXPECT_THROW(snap->Command(SnapshotCommand({{"w", 0}})), CException_Abort);
    // Each side fits into int32_t but their product does not, so the size has to be refused
    // without relying on a 32 bit product.
    EXPECT_THROW(snap->Command(SnapshotCommand({{"w", 2000000000}, {"h", 2000000000}})), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20093-240"), std::string::npos);
    CCommand wrong("Snapshot");
    wrong.AddIntParam("target", 5);
    EXPECT_THROW(snap->Command(wrong), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20093-286"), std::string::npos);
}

class PsxTest : public CKindsTest {
protected:
    // The bytes are copied by iterator, so zero bytes inside the file survive the step through
    // std::string. The name is given without the folder, which WriteFile puts in front.
    std::string WriteLayers(const std::string& name, const std::vector<CPsxLayer>& layers) {
        const std::vector<uint8_t> bytes = WritePsx(layers);
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
        return "save\\" + name;
    }
    // A 4 x 4 picture of one colour. The rectangle holds left, top, right and bottom, and the 16
    // pixels have to match width times height.
    static CPsxLayer Picture(const std::string& name, int32_t x, int32_t y, uint32_t colour, uint8_t visible = 1,
                             uint8_t opacity = 255) {
        CPsxLayer layer;
        layer.kind = 1;
        layer.name = name;
        layer.rect[0] = x;
        layer.rect[1] = y;
        layer.rect[2] = x + 4;
        layer.rect[3] = y + 4;
        layer.width = 4;
        layer.height = 4;
        layer.visible = visible;
        layer.opacity = opacity;
        layer.pixels.assign(16, colour);
        return layer;
    }
    // Kind 2 opens a group and carries its name, kind 3 closes one. As the records are read
    // backwards, the closing record stands before the members in the vector and the opening record
    // after them.
    static CPsxLayer Group(int32_t kind, const std::string& name) {
        CPsxLayer layer;
        layer.kind = kind;
        layer.name = name;
        return layer;
    }
};

// Read backwards, the list gives a close with no group open, which is passed over, then "outer",
// "inner", the leaf, two closes and "base" at the top level. The odd case of "PsX" shows that the
// extension is matched in any case.
TEST_F(PsxTest, LayersBecomeChildrenInTheirGroups) {
    // Read from the last record to the first: a group's opening record
    // comes after its members in the file.
    const std::string path = WriteLayers(
        "logo.PsX", {Picture("base", 0, 0, 0xFF0000FFu), Group(3, ""), Group(3, ""),
                     Picture("leaf", 1, 1, 0xFF00FF00u, 0, 128), Group(2, "inner"), Group(2, "outer"), Group(3, "")});
    CSceneTestHost host(100, 100, 0xFF000000u);
    auto* image = AddShown(host.Root(), "logo", new CDecorImage(10, 10, 0, path, 1, false));
    // The decor itself holds no picture for a layered file; the layers are its children.
    EXPECT_EQ(image->GetPicture(), nullptr);
    ASSERT_NE(image->FindChild("outer/inner/leaf"), nullptr);
    CDecor* leaf = image->FindChild("outer/inner/leaf");
    EXPECT_FALSE(leaf->IsEntered());
    EXPECT_DOUBLE_EQ(leaf->GetOpacity(), 128 / 255.0);
    ASSERT_NE(image->FindChild("base"), nullptr);
    EXPECT_EQ(image->FindChild("base")->GetDepth(), 0);
    host.RunFrame(16);
    // The leaf's first pixel would land here too, in green, but its visible byte is 0, so the base
    // shows.
    EXPECT_EQ(PixelAt(host, 11, 11), 0xFF0000FFu);
}

TEST_F(PsxTest, StrayClosesAndUnsafeNamesAreSkipped) {
    CMessageBoxScript boxes({kAnswerYes});
    const std::string path = WriteLayers(
        "bad.psx", {Picture("ok", 0, 0, 0xFFFFFFFFu), Picture("..", 0, 0, 0xFFFFFFFFu), Picture("a/b", 0, 0, 0),
                    Picture("", 0, 0, 0), Picture("x*", 0, 0, 0), Picture("p,q", 0, 0, 0), Group(3, ""),
                    Group(3, "")});
    CSceneTestHost host(100, 100, 0xFF000000u);
    auto* image = AddShown(host.Root(), "bad", new CDecorImage(0, 0, 0, path, 1, false));
    // "ok" is the first record and so the last one read: it survives only if the two stray closes
    // and the five refused names do not end the reading. Those names would be ambiguous in child
    // paths, patterns or comma lists.
    EXPECT_EQ(image->GetChildren().size(), 1u);
    EXPECT_NE(image->FindChild("ok"), nullptr);
    EXPECT_NE(boxes.TakeCodes().find("20059-515"), std::string::npos);
}

TEST_F(PsxTest, DamagedRectanglesAndDeepGroupsStayBounded) {
    // A rectangle claiming 30000 x 30000 for a 4 x 4 picture gets the
    // picture's own size, not 3.6 GB of blank pixels.
    CPsxLayer huge = Picture("huge", 0, 0, 0xFF00FF00u);
    // Only the rectangle is changed; width, height and the 16 pixels still describe a 4 x 4
    // picture.
    huge.rect[2] = 30000;
    huge.rect[3] = 30000;
    // 300 nested groups around one picture: levels past the limit are
    // refused with the unsafe-layer box instead of growing the tree.
    CMessageBoxScript boxes({kAnswerYes});
    const std::vector<CPsxLayer> file = [&] {
        std::vector<CPsxLayer> all;
        for (int i = 0; i < 300; ++i) all.push_back(Group(3, ""));
        all.push_back(Picture("deep", 0, 0, 0xFFFFFFFFu));
        for (int i = 0; i < 300; ++i) all.push_back(Group(2, "g"));
        // Being last in the file, this record is read before any group opens, so it becomes a
        // direct child of the image.
        all.push_back(huge);
        return all;
    }();
    const std::string path = WriteLayers("damaged.psx", file);
    CSceneTestHost host(100, 100, 0xFF000000u);
    auto* image = AddShown(host.Root(), "damaged", new CDecorImage(0, 0, 0, path, 1, false));
    auto* small = dynamic_cast<CDecorImage*>(image->FindChild("huge"));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(small->GetPicture(), nullptr);
    EXPECT_EQ(small->GetPicture()->GetWidth(), 4);
    EXPECT_EQ(small->GetPicture()->GetHeight(), 4);
    int32_t levels = 0;
    for (CDecor* node = image->FindChild("g"); node != nullptr; node = node->FindChild("g")) ++levels;
    // 256 of the 300 groups are built, and the 44 deeper ones are refused.
    EXPECT_EQ(levels, 256);
    EXPECT_NE(boxes.TakeCodes().find("20059-515"), std::string::npos);
    host.RunFrame(16);
}

TEST_F(PsxTest, PictureFilesPauseAndAdaptiveSizes) {
    const std::string path = WritePicture("pic.png", 8, 6, [](int32_t, int32_t) { return 0xFF808080u; });
    CSceneTestHost host(100, 100, 0xFF000000u);
    auto* image = AddShown(host.Root(), "pic", new CDecorImage(0, 0, 0, path, 1, false));
    EXPECT_EQ(GetImageCache().GetReferences(path), 1);
    image->Pause();
    // A paused decor gives its cache reference back, and Resume has to take it again.
    EXPECT_EQ(GetImageCache().GetReferences(path), 0);
    image->Resume();
    EXPECT_EQ(GetImageCache().GetReferences(path), 1);
    // Under deferred loading a "png" knows its size but takes no picture yet.
    DeferPictureLoading = true;
    auto* later = AddShown(host.Root(), "later", new CDecorImage(0, 0, 0, CPath("save\\pic.png"), 1, false));
    // The flag is global, so it is switched back at once; otherwise the decors made below would be
    // deferred too.
    DeferPictureLoading = false;
    int32_t w = 0, h = 0;
    later->GetSize(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_FALSE(later->HoldsPicture() && GetImageCache().GetReferences(path) == 1);
    // A picture that cannot be read leaves an adaptive decor 1 x 1 bases.
    CMessageBoxScript boxes({kAnswerYes, kAnswerYes});
    auto* missing = AddShown(host.Root(), "missing",
                             new CDecorImageEx(0, 0, 0, CPath("save\\none.png"), 1, false, true, true, -1, -1));
    EXPECT_EQ(missing->GetAxes().baseWidth, 1);
    EXPECT_EQ(missing->GetAxes().baseHeight, 1);
    host.RunFrame(16);
    // A resume that cannot take the picture again still resumes the subtree.
    IsLoadErrorQuiet = false;
    const std::string gonePath = WritePicture("gone.png", 8, 6, [](int32_t, int32_t) { return 0xFF808080u; });
    auto* gone = AddShown(host.Root(), "gone", new CDecorImage(0, 0, 0, gonePath, 1, false));
    AddNode(*gone, "child");
    gone->Pause();
    // The pause has dropped the reference, the purge empties the cache entry, and then the file
    // goes. All three are needed, or Resume could still get the picture.
    GetImageCache().PurgeUnreferenced();
    std::filesystem::remove(Native(gonePath));
    gone->Resume();
    EXPECT_FALSE(gone->IsPaused());
    EXPECT_FALSE(gone->FindChild("child")->IsPaused());
    EXPECT_EQ(gone->GetPicture(), nullptr);
    EXPECT_NE(boxes.TakeCodes().find("20059-129"), std::string::npos);
    host.RunFrame(16);
}
} // namespace

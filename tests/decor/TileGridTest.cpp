/*
 * Tests the grid of tiles that gathers what a frame must repaint, and the small rectangle list
 * beside it. A frame resets the grid, takes marks (areas to repaint) and covers (areas that later
 * marks may skip), then has BuildDirtyRects merge the tiles' dirty parts for GetDirtyRects to
 * read. Hand-made cases fix the basic rules. Random runs then compare the grid with pixman
 * regions, with the plain CCellModel, or with a second grid fed the same covers one by one. The
 * seeds are fixed, so the round, frame or step in a failure message can be reached again.
 */
#include "decor/CRectList.h"
#include "decor/CTileGrid.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <random>
#include <vector>

namespace {
// The tests here call BuildDirtyRects first and so read merged rectangles. Without that call
// GetDirtyRects gives the dirty part of each tile in cell order, which the held-covers test relies
// on.
std::vector<CIntRect> DirtyRects(const CTileGrid& grid) {
    std::vector<CIntRect> rects;
    grid.GetDirtyRects(rects);
    return rects;
}

TEST(CTileGrid, CellsCoverTheSurface) {
    CTileGrid grid;
    grid.Init(1280, 720, 100, 75);
    // Counts round up: 1280 / 100 gives 13 columns and 720 / 75 gives 10 rows. The last tile is
    // cut to the surface, leaving it 80 x 45.
    EXPECT_EQ(grid.GetColumns(), 13);
    EXPECT_EQ(grid.GetRows(), 10);
    EXPECT_EQ(grid.GetCell(12, 9).rect, (CIntRect{1200, 675, 1280, 720}));
    EXPECT_TRUE(grid.IsClean());
    grid.MarkRect(CIntRect{5, 5, 5, 50}); // empty: ignored
    EXPECT_TRUE(grid.IsClean());
    grid.BuildDirtyRects();
    EXPECT_TRUE(DirtyRects(grid).empty());
}

TEST(CTileGrid, MergesRunsAndBlocks) {
    struct Case {
        std::vector<CIntRect> marks;
        std::vector<CIntRect> want;
    };
    const Case cases[] = {
        // Two full tiles side by side: held by the right one.
        {{{100, 75, 300, 150}}, {{100, 75, 300, 150}}},
        // A 2 x 2 block: held by the bottom-right tile.
        {{{0, 0, 200, 150}}, {{0, 0, 200, 150}}},
        // A partial tile beside a full one, rows differ: kept apart.
        {{{0, 0, 100, 75}, {100, 10, 150, 40}}, {{0, 0, 100, 75}, {100, 10, 150, 40}}},
        // Partial, same rows, touching the edge: joined.
        {{{50, 0, 100, 75}, {100, 0, 130, 75}}, {{50, 0, 130, 75}}},
        // Reaching beyond the surface: cut to it.
        {{{1250, 700, 1400, 800}}, {{1250, 700, 1280, 720}}},
        {{{-30, -30, 20, 20}}, {{0, 0, 20, 20}}},
    };
    for (const Case& c : cases) {
        CTileGrid grid;
        grid.Init(1280, 720, 100, 75);
        for (const CIntRect& mark : c.marks) grid.MarkRect(mark);
        grid.BuildDirtyRects();
        // Whole vectors are compared, so the number and the order of the merged rectangles count
        // as well as their edges.
        EXPECT_EQ(DirtyRects(grid), c.want) << c.marks[0].left << "," << c.marks[0].top;
    }
}

TEST(CTileGrid, CoveredPartsTakeNoMarks) {
    CTileGrid grid;
    grid.Init(1280, 720, 100, 75);
    // A cover over the full height of a tile that starts at its left side can be cut off, and what
    // remains is still one rectangle.
    grid.MarkCovered(CIntRect{0, 0, 50, 75}); // the left half of tile 0, full height
    EXPECT_EQ(grid.GetCell(0, 0).remaining, (CIntRect{50, 0, 100, 75}));
    // The mark lies wholly in the covered half, so nothing of it is left to repaint.
    grid.MarkRect(CIntRect{10, 10, 40, 40});
    EXPECT_TRUE(grid.GetCell(0, 0).dirty.IsEmpty());
    // Taking this piece out would leave a hole, which one rectangle can't express, so the tile
    // keeps its whole remaining part.
    grid.MarkCovered(CIntRect{60, 20, 70, 30}); // touches no side: nothing
    EXPECT_EQ(grid.GetCell(0, 0).remaining, (CIntRect{50, 0, 100, 75}));
    grid.MarkCovered(CIntRect{100, 75, 300, 150}); // whole tiles
    EXPECT_TRUE(grid.GetCell(1, 1).covered && grid.GetCell(2, 1).covered);
    // A mark over everything makes a tile dirty just where something remains: nothing in the two
    // covered tiles, the right half in tile 0.
    grid.MarkRect(CIntRect{0, 0, 1280, 720});
    EXPECT_TRUE(grid.GetCell(1, 1).dirty.IsEmpty());
    EXPECT_EQ(grid.GetCell(0, 0).dirty, (CIntRect{50, 0, 100, 75}));
    grid.Reset();
    EXPECT_TRUE(grid.IsClean());
    EXPECT_EQ(grid.GetCell(0, 0).remaining, grid.GetCell(0, 0).rect);
}

// Once every tile is covered or fully dirty, covers and marks change no
// cell but covers are still recorded (resting subtrees replay them); a
// reset opens the tiles again, a grid marked whole takes no covers.
TEST(CTileGrid, AClosedGridTakesNothingMoreButRecordsItsCovers) {
    CTileGrid grid;
    grid.Init(1280, 720, 100, 75);
    std::vector<CIntRect> record;
    grid.SetCoverRecord(&record);
    // Marked before the cover, so tile 0 keeps this dirty part though it is covered afterwards: a
    // cover holds off later marks and does not undo earlier ones.
    grid.MarkRect(CIntRect{10, 10, 20, 20});
    grid.MarkCovered(CIntRect{0, 0, 1280, 720});
    // A copy, so that the calls below can't change what they are compared with.
    const std::vector<CTileGrid::CCell> closed = grid.GetCells();
    grid.MarkCovered(CIntRect{0, 0, 1280, 720});
    grid.MarkCovered(CIntRect{5, 5, 50, 50});
    grid.MarkRect(CIntRect{0, 0, 1280, 720});
    ASSERT_EQ(grid.GetCells().size(), closed.size());
    for (size_t i = 0; i < closed.size(); ++i) {
        EXPECT_EQ(grid.GetCells()[i].dirty, closed[i].dirty) << i;
        EXPECT_EQ(grid.GetCells()[i].remaining, closed[i].remaining) << i;
    }
    EXPECT_EQ(grid.GetCell(0, 0).dirty, (CIntRect{10, 10, 20, 20}));
    // The cover that closed the grid and the two that came after it.
    EXPECT_EQ(record.size(), 3u);
    grid.Reset();
    grid.MarkRect(CIntRect{0, 0, 100, 75});
    EXPECT_EQ(grid.GetCell(0, 0).dirty, grid.GetCell(0, 0).rect);
    grid.Reset();
    // After MarkAll the half cover does not trim the tile: its remaining part is still the whole
    // tile.
    grid.MarkAll();
    grid.MarkCovered(CIntRect{0, 0, 50, 75});
    EXPECT_EQ(grid.GetCell(0, 0).remaining, grid.GetCell(0, 0).rect);
    // The record is destroyed before the grid, so the grid must let go of it first.
    grid.SetCoverRecord(nullptr);
}

// The merged rectangles cover every marked pixel and never overlap (each
// tile's part is the bounding box of its marks). pixman's regions do the
// sums.
TEST(CTileGrid, MergedRectsCoverTheMarkedArea) {
    std::mt19937 random(20u);
    for (int round = 0; round < 200; ++round) {
        CTileGrid grid;
        const int32_t width = 200 + static_cast<int32_t>(random() % 1100);
        const int32_t height = 100 + static_cast<int32_t>(random() % 700);
        grid.Init(width, height, 100, 75);
        pixman_region32_t marked;
        pixman_region32_init(&marked);
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            // Corners start up to 50 pixels outside the surface and sides are at least 1 long, so
            // some marks are cut or miss the surface but none is empty.
            const int32_t x = static_cast<int32_t>(random() % (width + 100)) - 50;
            const int32_t y = static_cast<int32_t>(random() % (height + 100)) - 50;
            const CIntRect r{x, y, x + 1 + static_cast<int32_t>(random() % 400),
                             y + 1 + static_cast<int32_t>(random() % 300)};
            grid.MarkRect(r);
            pixman_region32_union_rect(&marked, &marked, r.left, r.top, r.right - r.left, r.bottom - r.top);
        }
        // The grid cuts marks to the surface, so the expected area has to be cut the same way
        // before the two are compared.
        pixman_region32_intersect_rect(&marked, &marked, 0, 0, width, height);
        grid.BuildDirtyRects();
        pixman_region32_t dirty;
        pixman_region32_init(&dirty);
        int64_t area = 0;
        // Adds each merged rectangle to a region and its area to a plain sum. A region counts an
        // overlapped pixel once and the sum counts it twice, so any overlap makes the two differ
        // below.
        for (const CIntRect& r : DirtyRects(grid)) {
            pixman_region32_union_rect(&dirty, &dirty, r.left, r.top, r.right - r.left, r.bottom - r.top);
            area += int64_t(r.right - r.left) * (r.bottom - r.top);
        }
        pixman_region32_t difference;
        pixman_region32_init(&difference);
        // Just this direction is checked. The reverse difference may hold pixels, because the
        // bounding box of two marks in one tile also takes in the gap between them.
        pixman_region32_subtract(&difference, &marked, &dirty);
        EXPECT_FALSE(pixman_region32_not_empty(&difference)) << "a marked pixel is not repainted, round " << round;
        // The merged rects do not overlap, so their areas add up.
        int64_t unionArea = 0;
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&dirty, &n);
        for (int i = 0; i < n; ++i) unionArea += int64_t(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
        EXPECT_EQ(area, unionArea) << round;
        pixman_region32_fini(&difference);
        pixman_region32_fini(&dirty);
        pixman_region32_fini(&marked);
    }
}

// Marks and covers against a model that looks at every cell: a cell takes
// part when the rect meets its tile and it is neither covered nor fully
// dirty, and is held whole when the rect contains its tile cut to the
// surface. Random grids of odd tile sizes, rects reaching past every edge.
class CCellModel {
public:
    // Copies the cells, so the grid must have been through Init before the model is made. From
    // then on the two share nothing and have to be given the same calls.
    explicit CCellModel(const CTileGrid& grid) : cells(grid.GetCells()) {}
    void Reset() {
        for (CTileGrid::CCell& cell : cells) cell = CTileGrid::CCell{cell.rect, {}, cell.rect, false, false};
    }
    // The remaining part is left as it is, so trims made earlier stay visible in it. Both flags
    // are set, which makes Mark skip every cell until a Reset.
    void MarkAll() {
        for (CTileGrid::CCell& cell : cells) cell = CTileGrid::CCell{cell.rect, cell.rect, cell.remaining, true, true};
    }
    void Mark(const CIntRect& r, bool cover) {
        if (r.IsEmpty()) return;
        for (CTileGrid::CCell& cell : cells) {
            // A closed cell takes neither marks nor covers. What it holds at that moment stays
            // until Reset or MarkAll.
            if (cell.fullyDirty || cell.covered || IntersectRect(r, cell.rect).IsEmpty()) continue;
            // The cell's rectangle is already cut to the surface, so a tile at the edge counts as
            // held whole once its visible part is.
            const bool inside = r.left <= cell.rect.left && r.top <= cell.rect.top && cell.rect.right <= r.right &&
                                cell.rect.bottom <= r.bottom;
            if (!cover) {
                // Dirty is a bounding box and takes in just what remains. With 50 to 100 remaining
                // of a tile 100 wide, a mark over the whole tile makes 50 to 100 dirty and still
                // closes the cell.
                cell.dirty = UnionRect(cell.dirty, inside ? cell.remaining : IntersectRect(r, cell.remaining));
                // Partial marks close a cell too, once their bounding box fills it: the left half
                // and then the right half will do.
                if (inside || cell.dirty == cell.rect) cell.fullyDirty = true;
                continue;
            }
            // Covering a whole tile sets the flag alone. Its dirty part and its remaining part
            // stay as they were, and the grid is expected to show the same.
            if (inside) {
                cell.covered = true;
                continue;
            }
            CIntRect& rem = cell.remaining;
            const CIntRect t = IntersectRect(r, rem);
            if (t.IsEmpty()) continue;
            // A cover trims the remaining part if it spans one direction fully and touches a side
            // in the other. From 0 to 100 a full-height cover of 0 to 50 leaves 50 to 100. A
            // corner, a middle piece or a strip across the middle meets none of the four tests and
            // changes nothing.
            if (t.top == rem.top && t.bottom == rem.bottom && t.left == rem.left) rem.left = t.right;
            else if (t.top == rem.top && t.bottom == rem.bottom && t.right == rem.right) rem.right = t.left;
            else if (t.left == rem.left && t.right == rem.right && t.top == rem.top) rem.top = t.bottom;
            else if (t.left == rem.left && t.right == rem.right && t.bottom == rem.bottom) rem.bottom = t.top;
            // Several covers can use up a tile that none of them holds whole: with 50 to 100
            // remaining, a full-height cover of 40 to 100 leaves nothing. The empty result is set
            // to the default rectangle, so that comparing it with the grid's does not depend on
            // which side was trimmed last.
            if (rem.IsEmpty()) {
                rem = CIntRect();
                cell.covered = true;
            }
        }
    }
    std::vector<CTileGrid::CCell> cells;
};

TEST(CTileGrid, MarksAndCoversMatchACellByCellModel) {
    std::mt19937 random(96u);
    for (int round = 0; round < 300; ++round) {
        // Width and height can be 0 here, so grids on an empty surface take the same steps as the
        // others.
        const int32_t width = static_cast<int32_t>(random() % 700);
        const int32_t height = static_cast<int32_t>(random() % 500);
        const int32_t tileWidth = 1 + static_cast<int32_t>(random() % 130);
        const int32_t tileHeight = 1 + static_cast<int32_t>(random() % 90);
        CTileGrid grid;
        grid.Init(width, height, tileWidth, tileHeight);
        CCellModel model(grid);
        for (int step = 0; step < 60; ++step) {
            // About one step in twenty resets the grid or marks it whole; the rest are half
            // covers, half marks.
            const uint32_t what = random() % 40;
            if (what == 0) {
                grid.Reset();
                model.Reset();
                continue;
            }
            if (what == 1) {
                grid.MarkAll();
                model.MarkAll();
                continue;
            }
            // Mostly tile-sized pieces, some whole-surface, some empty or
            // off the surface.
            const int32_t x = static_cast<int32_t>(random() % (width + 201)) - 100;
            const int32_t y = static_cast<int32_t>(random() % (height + 201)) - 100;
            // One time in eight the side is 200 longer than the surface, enough to reach past the
            // far edge from a start as low as -100. Otherwise it runs from 0, which gives an empty
            // rectangle, to a little over two tiles.
            const int32_t w = random() % 8 == 0 ? width + 200 : static_cast<int32_t>(random() % (2 * tileWidth + 20));
            const int32_t h = random() % 8 == 0 ? height + 200 : static_cast<int32_t>(random() % (2 * tileHeight + 20));
            const CIntRect r{x, y, x + w, y + h};
            const bool cover = random() % 2 == 0;
            if (cover) grid.MarkCovered(r);
            else grid.MarkRect(r);
            model.Mark(r, cover);
            const std::vector<CTileGrid::CCell>& cells = grid.GetCells();
            // All four fields of every cell are compared after each step, and the first difference
            // stops the test, so the message names the step that caused it and not a later result
            // of it.
            ASSERT_EQ(cells.size(), model.cells.size());
            for (size_t i = 0; i < cells.size(); ++i) {
                const CTileGrid::CCell& got = cells[i];
                const CTileGrid::CCell& want = model.cells[i];
                ASSERT_TRUE(got.dirty == want.dirty && got.remaining == want.remaining &&
                            got.fullyDirty == want.fullyDirty && got.covered == want.covered)
                    << "round " << round << " step " << step << " cell " << i << " rect " << r.left << "," << r.top
                    << "," << r.right << "," << r.bottom << (cover ? " cover" : " mark");
            }
        }
    }
}

// Frames of many covers and a few marks, as a scene with a few changes
// among many resting decors gives, read only now and then: the covers the
// grid holds back until a mark reaches their tiles leave the cells, the
// merged rects and the closed count (nothing more taken once every tile is
// closed) as the model that takes each at once. Lists and single covers
// mixed; some marks reach many tiles at once.
TEST(CTileGrid, HeldCoversGiveTheCellsOfCoversTakenAtOnce) {
    std::mt19937 random(962u);
    for (int round = 0; round < 150; ++round) {
        const int32_t width = 1 + static_cast<int32_t>(random() % 1300);
        const int32_t height = 1 + static_cast<int32_t>(random() % 740);
        const int32_t tileWidth = 6 + static_cast<int32_t>(random() % 140);
        const int32_t tileHeight = 4 + static_cast<int32_t>(random() % 100);
        CTileGrid grid;
        grid.Init(width, height, tileWidth, tileHeight);
        CCellModel model(grid);
        // The spans set the usual upper limit of the sides, so the same helper gives tile-sized
        // covers and marks as wide as the surface. One side in sixteen is longer than the surface.
        const auto randomRect = [&](int32_t spanX, int32_t spanY) {
            const int32_t x = static_cast<int32_t>(random() % (width + 201)) - 100;
            const int32_t y = static_cast<int32_t>(random() % (height + 201)) - 100;
            const int32_t w = random() % 16 == 0 ? width + 200 : static_cast<int32_t>(random() % spanX);
            const int32_t h = random() % 16 == 0 ? height + 200 : static_cast<int32_t>(random() % spanY);
            return CIntRect{x, y, x + w, y + h};
        };
        for (int frame = 0; frame < 12; ++frame) {
            grid.Reset();
            model.Reset();
            if (random() % 10 == 0) {
                grid.MarkAll();
                model.MarkAll();
            }
            const int steps = 1 + static_cast<int>(random() % 120);
            for (int step = 0; step < steps; ++step) {
                // Of 24 values two give marks, one a list and nearly all the others single covers.
                // Covers must far outnumber marks here, so that many are waiting when a mark
                // reaches their tiles.
                const uint32_t what = random() % 24;
                if (what == 0) {
                    const CIntRect r = randomRect(3 * tileWidth + 40, 3 * tileHeight + 40);
                    grid.MarkRect(r);
                    model.Mark(r, false);
                } else if (what == 1) {
                    const CIntRect r = randomRect(width + 1, height + 1);
                    grid.MarkRect(r);
                    model.Mark(r, false);
                } else if (what == 2) {
                    std::vector<CIntRect> list;
                    for (int i = static_cast<int>(random() % 12); i > 0; --i)
                        list.push_back(randomRect(2 * tileWidth + 20, 2 * tileHeight + 20));
                    grid.MarkCoveredList(list);
                    // The model takes the list one rectangle at a time in the same order, since
                    // the order of trims can decide what remains of a tile.
                    for (const CIntRect& r : list) model.Mark(r, true);
                } else if (what == 3 && random() % 8 == 0) {
                    grid.MarkAll();
                    model.MarkAll();
                } else {
                    const CIntRect r = randomRect(2 * tileWidth + 20, 2 * tileHeight + 20);
                    grid.MarkCovered(r);
                    model.Mark(r, true);
                }
                // Reads after about one step in forty and after the last step of a frame. Reading
                // more often would leave few held covers to test.
                if (random() % 40 != 0 && step + 1 < steps) continue;
                // Merged rects first: they must not need the held covers.
                CTileGrid copy = grid;
                copy.BuildDirtyRects();
                std::vector<CIntRect> merged;
                copy.GetDirtyRects(merged);
                std::vector<CTileGrid::CCell> modelCells = model.cells;
                std::vector<CIntRect> modelMerged;
                for (size_t i = 0; i < modelCells.size(); ++i)
                    if (!modelCells[i].dirty.IsEmpty()) modelMerged.push_back(modelCells[i].dirty);
                const std::vector<CTileGrid::CCell>& cells = grid.GetCells();
                ASSERT_EQ(cells.size(), model.cells.size());
                bool allClosed = true;
                for (size_t i = 0; i < cells.size(); ++i) {
                    const CTileGrid::CCell& got = cells[i];
                    const CTileGrid::CCell& want = model.cells[i];
                    ASSERT_TRUE(got.dirty == want.dirty && got.remaining == want.remaining &&
                                got.fullyDirty == want.fullyDirty && got.covered == want.covered)
                        << "round " << round << " frame " << frame << " step " << step << " cell " << i;
                    allClosed = allClosed && (want.fullyDirty || want.covered);
                }
                // Every cell was open to the marks above: the unmerged
                // dirty rects are the model's cell for cell.
                std::vector<CIntRect> unmerged;
                grid.GetDirtyRects(unmerged);
                EXPECT_EQ(unmerged, modelMerged) << "round " << round << " frame " << frame;
                // A loose check: merging may join rectangles but must not lose the last of them.
                EXPECT_FALSE(merged.empty() && !modelMerged.empty());
                // Once closed, a whole-surface mark changes nothing.
                if (allClosed) {
                    grid.MarkRect({-10, -10, width + 10, height + 10});
                    model.Mark({-10, -10, width + 10, height + 10}, false);
                    const std::vector<CTileGrid::CCell>& after = grid.GetCells();
                    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i].dirty, model.cells[i].dirty);
                }
            }
        }
    }
}

// A cover list replayed frame after frame, sometimes changed, sometimes
// after a mark, gives the cells and logs covering rect by rect gives.
TEST(CTileGrid, ACoverListGivesWhatItsCoversGiveOneByOne) {
    std::mt19937 random(961u);
    // Walks the cells of the first grid by index, which fits the second because both were set up
    // with the same sizes. IsClean is compared as well, as it is not one of the cell's fields.
    const auto sameCells = [](const CTileGrid& a, const CTileGrid& b) {
        for (size_t i = 0; i < a.GetCells().size(); ++i) {
            const CTileGrid::CCell& x = a.GetCells()[i];
            const CTileGrid::CCell& y = b.GetCells()[i];
            if (!(x.dirty == y.dirty && x.remaining == y.remaining && x.fullyDirty == y.fullyDirty &&
                  x.covered == y.covered))
                return false;
        }
        return a.IsClean() == b.IsClean();
    };
    for (int round = 0; round < 40; ++round) {
        CTileGrid listed, single;
        listed.Init(1280, 720, 100, 75);
        single.Init(1280, 720, 100, 75);
        std::vector<CIntRect> covers;
        for (int frame = 0; frame < 30; ++frame) {
            // A new list comes at frame 0 and then one time in five, so most frames replay the
            // list of the frame before. Lists can be empty and can hold empty rectangles.
            if (frame == 0 || random() % 5 == 0) {
                covers.clear();
                for (int i = static_cast<int>(random() % 40); i > 0; --i) {
                    const int32_t x = static_cast<int32_t>(random() % 1400) - 60;
                    const int32_t y = static_cast<int32_t>(random() % 800) - 40;
                    covers.push_back({x, y, x + static_cast<int32_t>(random() % 160),
                                      y + static_cast<int32_t>(random() % 120)});
                }
            }
            listed.Reset();
            single.Reset();
            std::vector<CIntRect> listedLog, singleLog, listedRecord, singleRecord;
            listed.SetMarkLog(nullptr, &listedLog);
            single.SetMarkLog(nullptr, &singleLog);
            listed.SetCoverRecord(&listedRecord);
            single.SetCoverRecord(&singleRecord);
            // One frame in four starts with a mark and one in four with a cover; the other half
            // replay the list on a freshly reset grid.
            const uint32_t before = random() % 4;
            // The rectangle runs from a random point on the surface to beyond its bottom-right
            // corner, so it cuts some tiles and holds others whole.
            const CIntRect mark{static_cast<int32_t>(random() % 1280), static_cast<int32_t>(random() % 720), 1300, 740};
            if (before == 0) {
                listed.MarkRect(mark);
                single.MarkRect(mark);
            } else if (before == 1) {
                listed.MarkCovered(mark);
                single.MarkCovered(mark);
            }
            listed.MarkCoveredList(covers);
            for (const CIntRect& r : covers) single.MarkCovered(r);
            // A mark over the whole surface turns what remains of each open tile into its dirty
            // part, so a cover that was lost or taken twice shows in the cells.
            listed.MarkRect({0, 0, 1280, 720});
            single.MarkRect({0, 0, 1280, 720});
            ASSERT_TRUE(sameCells(listed, single)) << "round " << round << " frame " << frame;
            EXPECT_EQ(listedLog, singleLog);
            EXPECT_EQ(listedRecord, singleRecord);
            // The logs and records live for one frame, so both grids must let go of them before
            // the vectors are destroyed.
            listed.SetMarkLog(nullptr, nullptr);
            single.SetMarkLog(nullptr, nullptr);
            listed.SetCoverRecord(nullptr);
            single.SetCoverRecord(nullptr);
        }
    }
}

TEST(CRectList, ReusesNodesAndHonoursTheKeepLimit) {
    // The limit is 2 nodes. Four are in the list when it is cleared, which is over the limit, so
    // all of them are given back and the count falls to 0.
    CRectList list(2);
    for (int i = 0; i < 5; ++i) list.Append(CIntRect{i, 0, i + 1, 1});
    EXPECT_EQ(list.GetCount(), 5);
    CRectListNode* second = list.First()->next;
    list.Remove(second);
    // The node removed held left = 1, so the one after it, with left = 2, must now follow the
    // first.
    EXPECT_EQ(list.First()->next->rect.left, 2);
    list.Clear();
    EXPECT_EQ(list.GetAllocatedCount(), 0); // more than the limit: returned
    CRectList keep;
    for (int i = 0; i < 5; ++i) keep.Append(CIntRect{0, 0, 1, 1});
    keep.Clear();
    for (int i = 0; i < 5; ++i) keep.Append(CIntRect{0, 0, 1, 1});
    // With the default limit the five cleared nodes are kept and used again: the count stays at 5,
    // where new nodes would have made it 10.
    EXPECT_EQ(keep.GetAllocatedCount(), 5);
}
} // namespace

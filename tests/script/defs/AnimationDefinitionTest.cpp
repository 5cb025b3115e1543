/*
 * Checks the reader of animation definition text, the formatter of serial picture names and the
 * cache that shares loaded definitions. The definition tests load a text, which gives ok or the
 * box codes, and compare the items of an action as one flat string, so that a wrong order, count
 * or flip shows at once. The cache test reads a real file and follows one entry through acquire,
 * release and purge, where the order of the calls is what is being tested.
 */
#include "core/CException.h"
#include "core/TempFolder.h"
#include "script/defs/CAnimationCache.h"
#include "script/defs/CAnimationDefinition.h"
#include "script/defs/DefsTestSupport.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// Reads the text; "ok" or the box codes.
std::string Load(CAnimationDefinition& definition, const std::string& text, int32_t version = 604) {
    // The folder Anim is put before picture paths: Sub\step.png ends up as Anim\Sub\step.png. The
    // version decides whether an interval worked out from fps keeps its fraction.
    return BoxCodes([&] { definition.LoadText(WithCrLf(text), "Anim", version); });
}

// The items of an action as "name" for images ("name/h", "name/v" with
// flips) and "-" for blanks.
std::string Items(const CAnimationAction& action) {
    std::string out;
    for (const auto& item : action.items) {
        if (!out.empty()) out += " ";
        // Kind 2 is a blank. It must be skipped before the unchecked cast below, which takes
        // whatever is left as an image.
        if (item->GetKind() == 2) {
            out += "-";
            continue;
        }
        const auto& image = static_cast<const CAnimationImageItem&>(*item);
        out += image.image + (image.flipH ? "/h" : "") + (image.flipV ? "/v" : "");
    }
    return out;
}

TEST(AnimationDefinition, DeclarationsAndActions) {
    CAnimationDefinition d;
    ASSERT_EQ(Load(d, R"(// a walking figure
image "stand", "stand.png", 16, 30
image "step", "Sub\\step.png", 16, 31
action Walk, fps = 30, repeat = true {
    image "stand"
    image "step", flip_h = true, flip_v = false
    wait 2
    blank 1
    image_serial "w%02d.png", 8, 11, flip_v = true
}
action Still { wait 3 image "stand" }
)"),
              "ok");
    const CAnimationImage* step = d.FindImage("step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->path.GetText(), "Anim\\Sub\\step.png");
    EXPECT_EQ(step->originY, 31);
    const CAnimationAction* walk = d.FindAction("Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->repeat);
    EXPECT_DOUBLE_EQ(walk->interval, 1000.0 / 30.0);
    // wait 2 repeats the item before it twice, which makes three step/h in a row. image_serial
    // stops short of its end number, so 8, 11 gives 08, 09 and 10.
    EXPECT_EQ(Items(*walk), "stand step/h step/h step/h - @w08.png/v @w09.png/v @w10.png/v");
    // Serial pictures need no image line of their own: each is declared under its file name with @
    // in front.
    ASSERT_NE(d.FindImage("@w09.png"), nullptr);
    EXPECT_EQ(d.FindImage("@w09.png")->path.GetText(), "Anim\\w09.png");
    const CAnimationAction* still = d.FindAction("Still");
    EXPECT_FALSE(still->repeat);
    // Neither fps nor interval is given, and the interval is then 100.
    EXPECT_EQ(still->interval, 100.0);
    // A wait with no item before it gives blanks, here three.
    EXPECT_EQ(Items(*still), "- - - stand");
}

TEST(AnimationDefinition, ImplicitMainAndOldIntervals) {
    CAnimationDefinition d;
    // Pictures without a name are numbered from @0000 and go into an action called Main. The
    // Interval line adds two more copies of the last picture, the Blank line one blank.
    ASSERT_EQ(Load(d, "\"a.png\", 0, 0\n\"b.png\", 0, 0\n# Interval 2\n#Blank 1\n"), "ok");
    const CAnimationAction* main = d.FindAction("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->repeat);
    EXPECT_EQ(main->interval, 33.0);
    EXPECT_EQ(Items(*main), "@0000 @0001 @0001 @0001 -");

    CAnimationDefinition old;
    ASSERT_EQ(Load(old, "action A, fps = 30 { blank 1 }", 400), "ok");
    // Version 400 drops the fraction that 604 keeps: 1000 / 30 = 33.33 becomes 33.
    EXPECT_EQ(old.FindAction("A")->interval, 33.0);

    CAnimationDefinition serial;
    ASSERT_EQ(Load(serial, "action A { image_serial \"w%d.png\", 4, 4 image_serial \"w%d.png\", 1, 4 }"), "ok");
    // The range 4, 4 is empty and adds nothing, without a fault; 1, 4 then gives 1, 2 and 3.
    EXPECT_EQ(Items(*serial.FindAction("A")), "@w1.png @w2.png @w3.png");
}

TEST(AnimationDefinition, FaultsShowOneBoxEach) {
    const std::string big = "action A { blank " + std::to_string(CAnimationDefinition::kMaxItems + 1) + " }";
    // Two rows hold counts that do not fit a signed 32-bit number: from -2147483648 to 2147483647
    // is 4294967295 pictures, and one item plus 2147483647 more is 2147483648. Both must end in
    // the limit box and not wrap round to a small or negative count.
    const struct {
        std::string text;
        const char* want;
    } cases[] = {
        {"sprite \"a\"", "20615-56"},
        {"image \"a\", \"a.png\", 0, 0 image \"a\", \"b.png\", 0, 0", "20615-94"},
        {"action 5 { }", "20615-107"},
        {"action A { } action A { }", "20615-111"},
        {"action A, fps 3 { }", "20615-130"},
        {"action A, interval = 1.5 { }", "20615-135"},
        {"action A, interval = 0 { }", "20615-135"},
        {"action A, fps = 0 { }", "20615-142"},
        {"action A, repeat = 1 { }", "20615-153"},
        {"action A, speed = 1 { }", "20615-157"},
        {"action A, 5 = 1 { }", "20615-162"},
        {"action A image", "20615-169"},
        {"action A { blank 1", "20615-174"},
        {"action A { jump 1 }", "20615-190"},
        {"action A { 5 }", "20615-194"},
        {"image \"a\", \"a.png\", 0, 0 action A { image \"a\", flip_h true }", "20615-221"},
        {"image \"a\", \"a.png\", 0, 0 action A { image \"a\", flip_h = 1 }", "20615-225"},
        {"image \"a\", \"a.png\", 0, 0 action A { image \"a\", flip_v = 1 }", "20615-230"},
        {"image \"a\", \"a.png\", 0, 0 action A { image \"a\", flip = true }", "20615-234"},
        {"image \"a\", \"a.png\", 0, 0 action A { image \"a\", 5 }", "20615-239"},
        {"action A { image \"missing\" }", "20615-245"},
        {"action A { image_serial \"w%d\", 0, 2, flip_h = 1 }", "20615-285"},
        {"action A { image_serial \"w%s\", 0, 2 }", "20615-266"},
        {"action A { image_serial \"w%d%d\", 0, 2 }", "20615-266"},
        {"action A { image_serial \"w%d\", -2147483648, 2147483647 }", "20615-262"},
        {big, "20615-205"},
        {"action A { wait 1 wait 2147483647 }", "20615-213"},
        {"action Main { } \"a.png\", 0, 0", "20615-401"},
        {"image \"@0001\", \"x.png\", 0, 0 \"a.png\", 0, 0", "20615-450"},
        {"\"a.png\", 0, 0 # 5", "20615-472"},
        {"\"a.png\", 0, 0 # Pause 2", "20615-520"},
        {"action A { blank 1.5 }", "20580-142"},
        {"image \"a\" \"a.png\", 0, 0", "20580-103"},
    };
    for (const auto& c : cases) {
        CAnimationDefinition d;
        EXPECT_EQ(Load(d, c.text), c.want) << c.text;
    }
}

// A pattern needs exactly one %d, which may have a width, while %% gives a plain percent sign. The
// width includes the minus sign, so %03d with -7 gives -07. A null want marks a pattern that must
// be refused.
TEST(AnimationDefinition, SerialNames) {
    const struct {
        const char* pattern;
        int32_t number;
        const char* want;
    } cases[] = {
        {"walk%02d.png", 1, "walk01.png"}, {"w%d.png", 12, "w12.png"}, {"w%3d", 7, "w  7"},
        {"w%03d", -7, "w-07"},            {"100%%_%d", 5, "100%_5"},  {"w%s", 1, nullptr},
        {"w%d%d", 1, nullptr},            {"w", 1, nullptr},          {"w%100d", 1, nullptr},
        {"w%", 1, nullptr},               {"w%x", 1, nullptr},
    };
    for (const auto& c : cases) {
        std::string name;
        const bool ok = FormatSerialName(c.pattern, c.number, name);
        EXPECT_EQ(ok, c.want != nullptr) << c.pattern;
        // EXPECT does not stop the test, so want is checked again: after a pattern is wrongly
        // accepted, a null pointer must not be compared with a string.
        if (ok && c.want) EXPECT_EQ(name, c.want) << c.pattern;
    }
}

class CAnimationCacheTest : public CTempFolderTest {};

TEST_F(CAnimationCacheTest, SharesOneReadAndCountsUses) {
    WriteNative("Anim\\Walk.def", WithCrLf("action A, fps = 30 { blank 1 }\n"));
    CMessageBoxScript boxes;
    CAnimationCache cache;
    // Read once, with the version of the first caller; the letter case of
    // the path does not matter.
    CAnimationDefinition* first = cache.Acquire(CPath("Anim\\Walk.def"), 400);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Acquire(CPath("anim\\WALK.DEF"), 604), first);
    // 33 and not 33.33 shows that the text was read for version 400 and not read again for the
    // second caller's 604.
    EXPECT_EQ(first->FindAction("A")->interval, 33.0);
    EXPECT_EQ(cache.GetUses(CPath("Anim\\Walk.def")), 2);

    cache.Release(CPath("Anim\\Walk.def"));
    cache.Release(CPath("Anim\\Walk.def"));
    EXPECT_EQ(cache.GetCount(), 1u); // kept without users until purged
    // Both uses are already given back, so a third release is a fault. A path that was never
    // acquired has a box of its own, checked below.
    EXPECT_THROW(cache.Release(CPath("Anim\\Walk.def")), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20613-57");
    EXPECT_THROW(cache.Release(CPath("Anim\\Never.def")), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20613-51");

    CAnimationDefinition* held = cache.Acquire(CPath("Anim\\Walk.def"), 604);
    EXPECT_EQ(held, first);
    // An entry in use survives the purge. Once it is released, the next purge drops it, and held
    // must not be used after that.
    cache.PurgeUnused();
    EXPECT_EQ(cache.GetCount(), 1u);
    cache.Release(CPath("Anim\\Walk.def"));
    cache.PurgeUnused();
    EXPECT_EQ(cache.GetCount(), 0u);

    // A missing file is the load error and leaves no entry.
    EXPECT_THROW(cache.Acquire(CPath("Anim\\NoSuchFile.def"), 604), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20615-34");
    EXPECT_EQ(cache.GetCount(), 0u);
}

} // namespace

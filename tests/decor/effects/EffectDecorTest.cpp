/*
 * Follows a screen effect from its script name to its pixels. A name and its keys are held in a
 * command, a CDecorEffect carries that command, and only Activate builds the running effect from
 * it, so bad parameters surface there and not in the constructor. Errors are read back as codes
 * from a scripted message box, where "ok" means that none was shown. Further tests watch the image
 * cache's reference counts, the particles and the drawn pixels to see what an effect loads, moves,
 * covers and gives back.
 */
#include "decor/effects/CreateEffectKeys.h"
#include "core/PathText.h"
#include "decor/effects/FilterEffects.h"
#include "decor/effects/ParticleEffects.h"
#include "decor/effects/EffectTestSupport.h"
#include "support/CSceneTestHost.h"

namespace {

TEST(EffectTable, NineteenNamesInTheirOrder) {
    const std::vector<std::string> expected = {"Snow",  "Bubble",   "FloatBubble",   "SwarmBubble", "Rain",
                                               "LookUpRain", "LightNoise", "DarkNoise", "Fall", "Water",
                                               "Strain", "TVRaster", "Posterization", "Negative", "Monochrome",
                                               "ColorMap", "Tunnel", "Sphere", "Landscape"};
    // The whole list is compared, so a name that is moved, added or dropped fails here.
    EXPECT_EQ(GetScreenEffectNames(), expected);
    for (const std::string& name : expected) EXPECT_NE(FindScreenEffect(name), nullptr) << name;
    EXPECT_EQ(FindScreenEffect("snow"), nullptr); // names are case-sensitive
    EXPECT_EQ(FindScreenEffect(""), nullptr);
}

// The reader's checks: the name always for a constant statement, the name
// only when known for a statement of run-time arguments, then the sizes.
TEST(EffectTable, CreateKeysAreChecked) {
    CMessageBoxScript boxes;
    const CVariant w = MakeIntVariant(320), h = MakeIntVariant(200), percent = MakePercentVariant(100);
    struct Case {
        const char* name;
        CVariant w, h;
        // True stands for a statement of run-time arguments: an empty name and percent sizes then
        // pass, because their values are not settled yet, but a name that is given must still be
        // known.
        bool checkOnly;
        const char* codes;
    } cases[] = {
        {"Snow", w, h, false, "ok"},
        {"Blizzard", w, h, false, "20571-1911"},
        {"Blizzard", w, h, true, "20571-1911"},
        {"", w, h, true, "ok"},
        {"", w, h, false, "20571-1911"},
        {"Snow", percent, h, false, "20571-1916"},
        {"Snow", w, percent, false, "20571-1917"},
        {"Snow", percent, percent, true, "ok"},
    };
    for (const Case& c : cases) {
        // Declared outside the try block so that it stays null after a throw and can be checked
        // below.
        std::unique_ptr<CDecorEffect> prototype;
        try {
            prototype = ReadCreateEffectKeys(c.w, c.h, CCommand(c.name), 7, "C:\\Game\\Script\\", c.checkOnly);
        } catch (const CException_Abort&) {
        }
        EXPECT_EQ(boxes.TakeCodes(), c.codes) << c.name;
        // A pass that only checks yields no prototype even when it finds nothing wrong.
        if (std::string(c.codes) == "ok" && !c.checkOnly) {
            ASSERT_TRUE(prototype);
            EXPECT_EQ(prototype->GetWidth(), 320);
            EXPECT_EQ(prototype->GetDepth(), 7);
            EXPECT_EQ(prototype->GetScriptFolder(), "C:\\Game\\Script\\");
            EXPECT_EQ(prototype->GetEffect(), nullptr); // a prototype never has one
            EXPECT_EQ(prototype->GetClassId(), 2003);
        } else {
            EXPECT_FALSE(prototype);
        }
    }
}

class EffectDecor : public CEffectTest {};

// Every factory's refusal, in the order the factories check.
TEST_F(EffectDecor, FactoriesRefuseBadParameters) {
    CMessageBoxScript boxes;
    // Several cases hold two faults, so that the code shows which check runs first: "Fall" with a
    // bad sampling and a width of 0 reports 562, and with a width of 0 and a bad blend 566. Only
    // when its other keys pass is the lacking image reported, as 575. Null codes accept any error.
    struct Case {
        CCommand command;
        const char* codes;
    } cases[] = {
        {Effect("Blizzard"), "20048-96"},
        {Effect("Snow"), "20048-361"},
        {Effect("Bubble"), "20048-427"},
        {Effect("FloatBubble"), "20048-444"},
        {Effect("SwarmBubble"), "20048-461"},
        {Effect("LightNoise"), "20048-494"},
        {Effect("DarkNoise"), "20048-511"},
        {Effect("Fall", {{"sampling", Text("Smooth")}, {"w", Int(0)}}), "20048-562"},
        {Effect("Fall", {{"w", Int(0)}, {"blend", Text("Nope")}}), "20048-566"},
        {Effect("Fall", {{"w", Int(64)}, {"h", Int(-1)}}), "20048-568"},
        {Effect("Fall", {{"w", Int(64)}, {"h", Int(64)}, {"blend", Text("Nope")}}), "20048-572"},
        {Effect("Fall", {{"w", Int(64)}, {"h", Int(64)}}), "20048-575"},
        {Effect("Water"), "20048-606"},
        {Effect("Strain"), "20048-621"},
        {Effect("ColorMap"), "20048-676"},
        {Effect("ColorMap", {{"map", Text("Effect\\Sepia.png")}, {"r", Int(100)}}), "20048-678"},
        // Each weight must lie in 0..256 even when the three make 256.
        {Effect("ColorMap", {{"map", Text("Effect\\Sepia.png")}, {"r", Int(300)}, {"g", Int(-44)}, {"b", Int(0)}}),
         "20048-678"},
        {Effect("Tunnel"), "20048-696"},
        {Effect("Sphere"), "20048-713"},
        {Effect("Landscape"), "20048-730"},
        {Effect("Snow", {{"image", Int(3)}}), nullptr}, // wrong type: the parameter reader's box
    };
    CSceneTestHost host(64, 48);
    for (Case& c : cases) {
        // Building the decor succeeds even for an unknown name; the refusal is expected from
        // Activate.
        CDecorEffect* decor = new CDecorEffect(0, 0, 0, 64, 48, c.command, Base());
        host.Root().AddChild("e", decor);
        EXPECT_THROW(decor->Activate(), CException_Abort) << c.command.GetName();
        EXPECT_EQ(decor->GetEffect(), nullptr);
        // Taken in each pass, whichever branch follows, so that no code is left over for the next
        // case.
        const std::string codes = boxes.TakeCodes();
        // A null pointer must not reach the comparison with a string, which would read through it.
        if (c.codes) {
            EXPECT_EQ(codes, c.codes) << c.command.GetName();
        } else {
            EXPECT_NE(codes, "ok");
        }
        host.Root().DestroyChild(decor);
        host.RunFrame(0);
    }
}

// Below version 600 the default picture of the program's folder is used;
// from 600 on the same statement stops at activation.
TEST_F(EffectDecor, DefaultPictureBelowVersion600) {
    CMessageBoxScript boxes;
    CSceneTestHost host(64, 48);
    auto* old = new CDecorEffect(0, 0, 0, 64, 48, Effect("Snow"), Base() + "Script\\");
    host.Root().AddChild("old", old);
    old->SetVersion(599); // the parent's version was given by AddChild
    // Activation is where the version decides, so 599 has to be set before this call.
    old->Activate();
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    // "Snow" runs as a CFallEffect; the asserts stop the test before a null pointer is used.
    auto* fall = dynamic_cast<CFallEffect*>(old->GetEffect());
    ASSERT_NE(fall, nullptr);
    ASSERT_NE(fall->GetPicture(), nullptr);
    EXPECT_EQ(fall->GetPicture()->GetWidth(), 128);
    EXPECT_EQ(fall->GetParticles().size(), 128u);

    auto* now = new CDecorEffect(0, 0, 0, 64, 48, Effect("Snow"), Base() + "Script\\");
    host.Root().AddChild("now", now);
    now->SetVersion(600);
    EXPECT_THROW(now->Activate(), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20048-361");
}

// A relative path is the script's own folder's; paths leaving the data
// folders load nothing (the load box naming the path as written, at the
// line of the "image" key, then no particles and no second box). A missing
// picture's box names it too.
TEST_F(EffectDecor, PicturePathsResolveInsideTheDataFoldersOnly) {
    // The same relative path now exists below both folders, so the reference counts can tell which
    // file each decor loaded. Had both decors resolved to one file, its count would be 2 and the
    // other's 0.
    WritePicture("Script\\Effect\\Snow.png", MakePattern(64, 64, true, 11));
    CSceneTestHost host(64, 48);
    auto* here = AddEffect(host.Root(), "here", Effect("Bubble", {{"image", Text("Effect\\Snow.png")}}), 64, 48);
    auto* there = new CDecorEffect(0, 0, 0, 64, 48, Effect("Bubble", {{"image", Text("Effect\\Snow.png")}}),
                                   Base() + "Script\\");
    host.Root().AddChild("there", there);
    there->Activate();
    EXPECT_EQ(GetImageCache().GetReferences(CPath(Base() + "Effect\\Snow.png")), 1);
    EXPECT_EQ(GetImageCache().GetReferences(CPath(Base() + "Script\\Effect\\Snow.png")), 1);
    EXPECT_EQ(dynamic_cast<CBubbleEffect*>(here->GetEffect())->GetParticles().size(), 64u);

    // One answer for each load box to come: three from the loop and one for the missing picture.
    CMessageBoxScript boxes({kAnswerYes, kAnswerYes, kAnswerYes, kAnswerYes});
    // This file really exists one level above the data folder, so its failure to load shows that
    // the path was refused and not merely that nothing was found.
    WriteNative("../" + OutsideName("-outside.png"), "x");
    // The paths climb several levels, climb one level to the existing file, and start at the root.
    for (const std::string& escape : {std::string("..\\..\\..\\etc\\passwd"), "..\\" + OutsideName("-outside.png"),
                                      std::string("\\etc\\hosts")}) {
        // Each pass must see its own load box, so the quiet flag is cleared before every
        // activation.
        IsLoadErrorQuiet = false;
        auto* bad = new CDecorEffect(0, 0, 0, 64, 48, Effect("Bubble", {{"image", Text(escape)}}), Base());
        host.Root().AddChild("bad", bad);
        // Unlike a lacking "image" key, a picture that cannot be loaded does not stop activation:
        // the effect is made, but stays without particles.
        bad->Activate();
        // Must be read before TakeCodes, which empties the list; that is why one box is expected
        // in every pass.
        ASSERT_EQ(boxes.Shown().size(), 1u) << escape;
        EXPECT_EQ(boxes.Shown()[0].caption, "Load Error");
        EXPECT_NE(boxes.Shown()[0].text.find("ファイルを開けません。\n" + ShownPath(escape) + "\n"), std::string::npos)
            << boxes.Shown()[0].text;
        EXPECT_EQ(boxes.TakeCodes(), "20048-427") << escape;
        EXPECT_TRUE(dynamic_cast<CBubbleEffect*>(bad->GetEffect())->GetParticles().empty());
        host.Root().DestroyChild(bad);
        host.RunFrame(0);
    }

    IsLoadErrorQuiet = false;
    auto* missing = new CDecorEffect(0, 0, 0, 64, 48, Effect("Bubble", {{"image", Text("Effect\\None.png")}}),
                                     Base() + "Script\\");
    host.Root().AddChild("missing", missing);
    missing->Activate();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // Named below the data folder, as the author knows it.
    EXPECT_NE(boxes.Shown()[0].text.find("ファイルを開けません。\nScript/Effect/None.png\n"),
              std::string::npos)
        << boxes.Shown()[0].text;
    // A file missing inside the data folders has a code of its own, apart from the 20048-427 of
    // the refused paths.
    EXPECT_EQ(boxes.TakeCodes(), "20512-52");
}

// The decor's own rules: acting queries, frozen while hidden, commands
// ignored by effects that know none, re-activation and release give the
// pictures back.
TEST_F(EffectDecor, LifecycleAndQueries) {
    CSceneTestHost host(160, 120);
    auto* snow = AddEffect(host.Root(), "snow", Effect("Bubble", {{"image", Text("Effect\\Bubble.png")}}), 160, 120);
    auto* negative = AddEffect(host.Root(), "neg", Effect("Negative"), 160, 120);
    // A running animation counts as acting on the enter and exit channel and on any channel, but
    // not on position. "Negative" has no animation and so never holds up a wait for acting decors.
    EXPECT_TRUE(snow->IsActingTree(kChannelAny, false));
    EXPECT_TRUE(snow->IsActingTree(kChannelEnterExit, false));
    EXPECT_FALSE(snow->IsActingTree(kChannelPosition, false));
    EXPECT_FALSE(snow->IsActingTree(kChannelAny, true)); // respecting silence: the base rule
    EXPECT_FALSE(negative->IsActingTree(kChannelAny, false));
    EXPECT_FALSE(negative->GetEffect()->IsAnimated());

    auto* bubbles = dynamic_cast<CBubbleEffect*>(snow->GetEffect());
    host.RunFrame(33);
    // A copy and not a reference, so the frames run below cannot change the values compared.
    const auto moving = bubbles->GetParticles();
    snow->SetEntered(false, false);
    ASSERT_FALSE(snow->IsVisible());
    host.RunFrame(100);
    host.RunFrame(100);
    EXPECT_EQ(bubbles->GetParticles()[0].y, moving[0].y); // frozen while hidden
    snow->SetEntered(true, false);
    host.RunFrame(33);
    EXPECT_NE(bubbles->GetParticles()[0].y, moving[0].y);

    CCommand erase("Erase");
    snow->Command(erase); // ignored
    // The same pointer shows that the unknown command did not rebuild the effect.
    EXPECT_EQ(snow->GetEffect(), bubbles);

    const CPath bubble(Base() + "Effect\\Bubble.png");
    EXPECT_EQ(GetImageCache().GetReferences(bubble), 1);
    // From here on the bubbles pointer must not be used, since it points to the effect being
    // replaced. The count stays at 1 because the old reference is dropped as the new one is taken.
    snow->Activate(); // the first effect is given back first
    EXPECT_EQ(GetImageCache().GetReferences(bubble), 1);
    snow->Release();
    EXPECT_EQ(snow->GetEffect(), nullptr);
    EXPECT_EQ(GetImageCache().GetReferences(bubble), 0);

    // The caller owns the clone. It carries the command but no running effect, so it would need
    // its own Activate.
    std::unique_ptr<CDecor> copy(negative->Clone());
    auto* effectCopy = dynamic_cast<CDecorEffect*>(copy.get());
    ASSERT_NE(effectCopy, nullptr);
    EXPECT_EQ(effectCopy->GetEffect(), nullptr);
    EXPECT_EQ(effectCopy->GetEffectCommand().GetName(), "Negative");
}

TEST_F(EffectDecor, HitTestsAndRectangles) {
    CSceneTestHost host(160, 120);
    // The decor is 40 by 20 at 10, 10 and so covers x from 10 up to but not including 50, and y
    // from 10 up to 30.
    auto* decor = AddEffect(host.Root(), "e", Effect("Negative"), 40, 20, 10, 10);
    const CDrawState identity;
    decor->SetHitMode(kHitNone);
    EXPECT_FALSE(decor->HitTestSelf(15, 15, identity, false));
    // With hits switched off, only the last argument makes the rectangle answer.
    EXPECT_TRUE(decor->HitTestSelf(15, 15, identity, true));
    decor->SetHitMode(kHitRect);
    EXPECT_TRUE(decor->HitTestSelf(49.5, 29.5, identity, false));
    EXPECT_FALSE(decor->HitTestSelf(50, 20, identity, false));
    decor->SetHitMode(kHitEllipse);
    // The ellipse is centred on 30, 20 with radii 20 and 10. The corner is a full radius away on
    // both axes, which sums to 2 where at most 1 is inside.
    EXPECT_FALSE(decor->HitTestSelf(10, 10, identity, false)); // a corner
    EXPECT_TRUE(decor->HitTestSelf(30, 20, identity, false));
    CIntRect rect;
    decor->GetDrawRect(rect);
    // The rectangle is in the decor's own coordinates, so it starts at 0, 0 and leaves out the
    // position.
    EXPECT_EQ(rect, (CIntRect{0, 0, 40, 20}));
    EXPECT_FALSE(decor->IsOpaque(identity));
    // Doubled from its top left corner, the area becomes 80 by 40: columns 10 to 89 and rows 10 to
    // 49.
    decor->SetScale(2, 2); // a filter over the doubled rectangle it covers
    host.RunFrame(16);
    CImage white;
    (void)white.Create(160, 120);
    white.FillRect(0xFFFFFFFFu);
    decor->DrawSelf(white, identity, CIntRect{0, 0, 160, 120}, 1);
    // Negating white gives 0 in all four bytes, the top one included.
    EXPECT_EQ(white.GetRow(10)[10], 0u);
    EXPECT_EQ(white.GetRow(49)[89], 0u);
    // Row 50 and column 90 are the first beyond the area and must stay white.
    EXPECT_EQ(white.GetRow(50)[89], 0xFFFFFFFFu);
    EXPECT_EQ(white.GetRow(49)[90], 0xFFFFFFFFu);
}

} // namespace

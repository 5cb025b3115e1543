/*
 * Tests how a due event is chosen, how a weighted pick shares, and how pictures shrink to
 * thumbnails, largely by computing the answer a second way and comparing. Random event tables go
 * both to FindDueEvent and to ReferenceDueEvent; the process-wide generator and CReferenceRand
 * start from one seed, so both sides must take their draws in the same order. ReferenceSample
 * gives the wanted pixel of each scaling step, while the thumbnail tests compare whole images
 * drawn from decor trees. Tests that draw from the process-wide generator seed it first, and fixed
 * seeds keep the generated data the same on each run.
 */
#include "SceneFixture.h"

#include "core/ProcessRand.h"
#include "decor/CDecorNode.h"
#include "decor/kinds/CDecorColor.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/SceneServices.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The generator of the reference, written apart from the program's: the
// same sequence (state × 214013 + 2531011, 15 bits).
class CReferenceRand {
public:
    explicit CReferenceRand(uint32_t seed) : m_state(seed) {}
    // Steps the state first and then returns its bits 16 to 30, so a draw lies in 0..32767. The
    // unsigned arithmetic wraps at 32 bits, which the sequence relies on. Seed 1 gives the state
    // 2745024 and the first draw 41.
    int32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

// What a random event's condition gives: the bool true, false, or an int.
enum class ECondition { kTrue, kFalse, kNotBool };

// One event as the reference sees it. The cleared flag and the condition are not part of the
// definition built from it; they reach FindDueEvent through the rules' callbacks.
struct CEventCase {
    std::string id;
    int32_t timing = 0;
    std::string key;
    int32_t priority = 0;
    double rate = 1.0;
    bool repeat = false;
    bool critical = false;
    bool cleared = false;
    ECondition condition = ECondition::kTrue;
};

// The rule as it reads, step by step, over the events in id order.
std::string ReferenceDueEvent(const std::vector<CEventCase>& events, CReferenceRand& rand, const std::string& key,
                              int32_t timing, bool exactKey, bool criticalOnly) {
    // Lower than or equal to any int32_t priority, so the first event is never turned away for its
    // priority.
    int64_t best = INT32_MIN;
    std::vector<const CEventCase*> candidates;
    bool critical = criticalOnly;
    for (const CEventCase& event : events) {
        // With exact keys the event's key must equal the asked one, even when it is empty;
        // otherwise an empty key fits every context. Equal priority passes, so ties gather as
        // candidates. `critical` can turn true during the walk, and from then on ordinary events
        // fail here.
        const bool passes = event.timing == timing && (event.repeat || !event.cleared) &&
                            (!critical || event.critical) && event.priority >= best &&
                            !((exactKey || !event.key.empty()) && event.key != key);
        if (!passes) continue;
        // Tested before the roll: an event turned away here or above takes no draw. Moving the
        // roll up would shift the sequence for all later events.
        if (event.condition != ECondition::kTrue) continue;
        const int32_t r = rand.Next() % 1000;
        // Equality passes, so a rate of 0 still lets a roll of 0 through, and 0.5 passes the rolls
        // 0 to 500. A rate of 1 cannot fail, as the highest roll is 999, but it still uses up its
        // draw.
        if (r * 0.001 > event.rate) continue;
        // The first critical event to pass its roll throws out the ordinary candidates, even those
        // of its own priority. One that fails its roll changes nothing, because this step comes
        // after it. When only critical events were asked for, this branch is never taken and
        // priority alone decides.
        if (event.critical && !critical) {
            critical = true;
            best = event.priority;
            candidates.clear();
        }
        if (event.priority > best) {
            best = event.priority;
            candidates.clear();
        }
        candidates.push_back(&event);
    }
    // No candidate means no final draw; a single candidate still costs one. The draw count after
    // the call depends on this.
    if (candidates.empty()) return "";
    return candidates[static_cast<size_t>(rand.Next()) % candidates.size()]->id;
}

// Random tables and calls: the program's choice is the reference's, draw
// for draw (the next draws of both generators agree too).
TEST(SceneServicesTest, DueEventsAgreeWithTheReference) {
    std::mt19937 random(20261214);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const double rates[] = {0.0, 1.0, 0.5, 0.999, 0.001};
    // The empty key stands twice so that half of the picks have no key.
    const char* const keys[] = {"", "", "A", "B"};
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        // 0 to 29 events, so empty tables are tried as well.
        std::vector<CEventCase> cases(static_cast<size_t>(pick(30)));
        CDefinitionTable<CEventDefinition> table;
        for (size_t i = 0; i < cases.size(); ++i) {
            CEventCase& c = cases[i];
            // Numbers from 1000 to 1029 have the same width, so the text order of the ids is the
            // order of the vector, which the reference walks.
            c.id = "E" + std::to_string(1000 + i);
            // Only two timings, and the call below picks from the same two, so about half of the
            // events are in question.
            c.timing = 100 + pick(2);
            c.key = keys[pick(4)];
            c.priority = pick(3) - 1;
            c.rate = rates[pick(5)];
            c.repeat = pick(2) == 0;
            c.critical = pick(6) == 0;
            c.cleared = pick(3) == 0;
            // Three times in four the condition is true outright; otherwise one of the three
            // outcomes is picked, which makes it true in 5 of 6 cases overall.
            c.condition = static_cast<ECondition>(pick(4) == 0 ? pick(3) : 0);
            auto event = std::make_unique<CEventDefinition>();
            event->timing = c.timing;
            event->key = c.key;
            event->priority = c.priority;
            event->rate = c.rate;
            event->repeat = c.repeat;
            event->critical = c.critical;
            table[c.id] = std::move(event);
        }
        std::map<std::string, bool> cleared;
        for (const CEventCase& c : cases) cleared[c.id] = c.cleared;
        // Conditions are told apart by their record (each has its own).
        std::map<const CExpression*, const CEventCase*> byCondition;
        // The addresses stay valid because each definition is held by its own pointer and `cases`
        // no longer grows.
        for (const CEventCase& c : cases) byCondition[&table[c.id]->condition] = &c;
        // A condition that gives an int counts as not met, just like false. The `at` lookups throw
        // on a condition or id that is not of this round.
        const CEventChoiceRules rules{
            [&](const CExpression& condition) { return byCondition.at(&condition)->condition == ECondition::kTrue; },
            [&](const std::string& id) { return cleared.at(id); }};
        const std::string key = keys[pick(4)];
        const int32_t timing = 100 + pick(2);
        const bool exact = pick(2) == 0;
        const bool criticalOnly = pick(4) == 0;
        const uint32_t seed = random();
        // Both generators start from the same seed right before the two calls; any other draw in
        // between would put them out of step.
        SeedProcessRand(seed);
        CReferenceRand reference(seed);
        const CEventDefinition* chosen = FindDueEvent(table, rules, key, timing, exact, criticalOnly);
        const std::string expected = ReferenceDueEvent(cases, reference, key, timing, exact, criticalOnly);
        // Stays empty when nothing was chosen, since no table entry is null, and so matches the
        // reference's empty answer.
        std::string got;
        for (const auto& [id, event] : table) {
            if (event.get() == chosen) got = id;
        }
        ASSERT_EQ(got, expected) << "round " << round;
        // Catches a draw too many or too few even when the chosen event happens to be the same.
        ASSERT_EQ(ProcessRand(), reference.Next()) << "round " << round;
        if (!got.empty()) ++found;
    }
    // Keeps the comparison from passing merely because nearly all rounds chose nothing.
    EXPECT_GT(found, 50);
}

// The edge cases of the rule as a table of small event sets.
TEST(SceneServicesTest, DueEventEdgeCases) {
    // One call and its outcome; an empty `expected` means that no event is due.
    struct CRow {
        const char* what;
        std::vector<CEventCase> events;
        std::string key;
        bool exact;
        bool criticalOnly;
        std::string expected;
    };
    // The timing is the 100 that the call below asks for, so a row is decided by its other fields.
    const auto event = [](const char* id, int32_t priority, const char* key = "", bool critical = false,
                          bool repeat = false, bool cleared = false) {
        CEventCase c;
        c.id = id;
        c.timing = 100;
        c.priority = priority;
        c.key = key;
        c.critical = critical;
        c.repeat = repeat;
        c.cleared = cleared;
        return c;
    };
    // Each row leaves at most one candidate, so the final pick does not hang on the seed. In the
    // fourth, a and b gather at priority 0, c clears them as the first critical event, and d is
    // then skipped as ordinary.
    const std::vector<CRow> rows = {
        {"an empty key does not match a context key with exact keys", {event("a", 0)}, "K", true, false, ""},
        {"an empty key matches any context without exact keys", {event("a", 0)}, "K", false, false, "a"},
        {"a keyed event needs its key", {event("a", 0, "L")}, "K", false, false, ""},
        {"a critical event drops the ordinary ones of its priority",
         {event("a", 0), event("b", 0), event("c", 0, "", true), event("d", 0)},
         "",
         false,
         false,
         "c"},
        {"a critical event below the best priority is skipped",
         {event("a", 5), event("b", 0, "", true)},
         "",
         false,
         false,
         "a"},
        {"critical only skips the ordinary ones", {event("a", 9), event("b", 0, "", true)}, "", false, true, "b"},
        {"a cleared event does not come again", {event("a", 0, "", false, false, true)}, "", false, false, ""},
        {"unless it repeats", {event("a", 0, "", false, true, true)}, "", false, false, "a"},
    };
    for (const CRow& row : rows) {
        CDefinitionTable<CEventDefinition> table;
        std::map<std::string, bool> cleared;
        for (const CEventCase& c : row.events) {
            auto definition = std::make_unique<CEventDefinition>();
            // The rate and condition of a case are not carried over here; a row that varies them
            // would need them passed on too.
            definition->timing = c.timing;
            definition->key = c.key;
            definition->priority = c.priority;
            definition->critical = c.critical;
            definition->repeat = c.repeat;
            table[c.id] = std::move(definition);
            cleared[c.id] = c.cleared;
        }
        const CEventChoiceRules rules{[](const CExpression&) { return true; },
                                      [&](const std::string& id) { return cleared.at(id); }};
        SeedProcessRand(7);
        const CEventDefinition* chosen = FindDueEvent(table, rules, row.key, 100, row.exact, row.criticalOnly);
        std::string got;
        for (const auto& [id, definition] : table) {
            if (definition.get() == chosen) got = id;
        }
        EXPECT_EQ(got, row.expected) << row.what;
    }
}

// Two entries of the top priority share the picks; probability 0 passes
// only on a draw of 0 (about once in 1000).
TEST(SceneServicesTest, WeightedChoiceShares) {
    SeedProcessRand(3);
    int first = 0;
    for (int i = 0; i < 4000; ++i) {
        CWeightedChoice choice;
        choice.Accept(1, 0);
        choice.Accept(1, 1);
        if (choice.Pick() == 0) ++first;
    }
    // The spread of 4000 even picks is about 32, so 150 leaves ample room while still showing a
    // lopsided share. Below, 100 passes are expected with a spread of about 10.
    EXPECT_NEAR(first, 2000, 150);
    int passed = 0;
    for (int i = 0; i < 100000; ++i) passed += CWeightedChoice::PassesRoll(0.0) ? 1 : 0;
    EXPECT_NEAR(passed, 100, 40);
    // With nothing accepted the pick is -1, which cannot be mistaken for entry 0.
    CWeightedChoice none;
    EXPECT_EQ(none.Pick(), -1);
}

// A double-precision bilinear sample at destination pixel (x, y) of a
// scale from `source` to w × h: pixel centres, edges clamped.
uint32_t ReferenceSample(const CImage& source, int32_t w, int32_t h, int32_t x, int32_t y) {
    // Maps the centre of a destination pixel to source coordinates. Halving 1280 to 640, x = 0
    // gives 0.5 * 2 - 0.5 = 0.5, an equal mix of source pixels 0 and 1.
    const double sx = (x + 0.5) * source.GetWidth() / w - 0.5;
    const double sy = (y + 0.5) * source.GetHeight() / h - 0.5;
    // Clamping happens on reading, so a neighbour beyond the border repeats the edge pixel while
    // the weights stay as they are.
    const auto at = [&](int32_t px, int32_t py) {
        px = std::clamp(px, 0, source.GetWidth() - 1);
        py = std::clamp(py, 0, source.GetHeight() - 1);
        return source.GetRow(py)[px];
    };
    // A plain cast would round towards zero: -0.25 must give pixel -1 with weight 0.75, not pixel
    // 0 with a negative weight.
    const int32_t x0 = static_cast<int32_t>(std::floor(sx));
    const int32_t y0 = static_cast<int32_t>(std::floor(sy));
    const double fx = sx - x0, fy = sy - y0;
    uint32_t result = 0;
    // Blends the four bytes separately, alpha included. The weights lie in 0..1 and add up to 1,
    // so a rounded value stays within 0..255 and cannot spill into the next byte.
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = [&](uint32_t p) { return static_cast<double>((p >> shift) & 0xFF); };
        const double top = c(at(x0, y0)) * (1 - fx) + c(at(x0 + 1, y0)) * fx;
        const double bottom = c(at(x0, y0 + 1)) * (1 - fx) + c(at(x0 + 1, y0 + 1)) * fx;
        const double value = top * (1 - fy) + bottom * fy;
        result |= static_cast<uint32_t>(std::lround(value)) << shift;
    }
    return result;
}

// Each halving of a random drawing lies within 1 of the double-precision
// reference, channel by channel; the last step (2.42 : 1, where the pixel
// loops' weights come in steps of 1/256 and hard edges magnify them)
// within 4.
TEST(SceneServicesTest, ThumbnailStepsFollowTheReference) {
    std::mt19937 random(5);
    CImage full;
    ASSERT_EQ(full.Create(1280, 720), 0);
    // Smooth areas and hard edges alike: blocks of random colours.
    for (int32_t y = 0; y < 720; ++y) {
        for (int32_t x = 0; x < 1280; ++x) {
            // Blocks are 7 by 5 pixels; the multiplication scatters their numbers into unlike
            // colours, and the random bits then vary each colour channel by at most 15 within a
            // block.
            const uint32_t block = static_cast<uint32_t>((x / 7) * 31 + (y / 5) * 17);
            full.GetRow(y)[x] = 0xFF000000u | (((block * 2654435761u) & 0xFFFFFF) ^ (random() & 0x0F0F0F));
        }
    }
    const struct {
        int32_t w, h, tolerance;
    } steps[] = {{640, 360, 1}, {320, 180, 1}, {132, 76, 4}};
    // Each step scales the result of the one before, and the reference samples that same picture,
    // so errors do not add up from step to step.
    const CImage* source = &full;
    std::vector<std::unique_ptr<CImage>> kept;
    for (const auto& step : steps) {
        auto next = std::make_unique<CImage>();
        ASSERT_EQ(next->Create(step.w, step.h), 0);
        ScalePictureSmooth(*source, *next);
        int worst = 0;
        int32_t worstX = 0, worstY = 0;
        for (int32_t y = 0; y < step.h; ++y) {
            for (int32_t x = 0; x < step.w; ++x) {
                const uint32_t want = ReferenceSample(*source, step.w, step.h, x, y);
                const uint32_t got = next->GetRow(y)[x];
                for (int shift = 0; shift < 32; shift += 8) {
                    const int difference = std::abs(static_cast<int>((want >> shift) & 0xFF) -
                                                    static_cast<int>((got >> shift) & 0xFF));
                    if (difference > worst) {
                        worst = difference;
                        worstX = x;
                        worstY = y;
                    }
                }
            }
        }
        EXPECT_LE(worst, step.tolerance) << step.w << " x " << step.h << " at " << worstX << ", " << worstY;
        // Taken before the move, which empties `next`. The image itself stays where it is, and
        // `kept` holds it alive for the next step to read.
        source = next.get();
        kept.push_back(std::move(next));
    }
    // The whole reduction is the three steps.
    CImage thumbnail;
    // Exact equality, without tolerance: ReduceThumbnail must go through the same intermediate
    // sizes with the same scaling.
    ReduceThumbnail(full, thumbnail, 132, 76);
    ASSERT_EQ(thumbnail.GetWidth(), 132);
    EXPECT_TRUE(std::equal(thumbnail.GetPixels(), thumbnail.GetPixels() + 132 * 76, kept.back()->GetPixels()));
}

// A tree that draws nothing gives a white thumbnail of the asked size.
TEST(SceneServicesTest, AnEmptyTreeIsWhite) {
    CDecorNode empty;
    CImage thumbnail;
    MakeThumbnail(empty, thumbnail, 132, 76);
    ASSERT_EQ(thumbnail.GetWidth(), 132);
    ASSERT_EQ(thumbnail.GetHeight(), 76);
    EXPECT_TRUE(std::all_of(thumbnail.GetPixels(), thumbnail.GetPixels() + 132 * 76,
                            [](uint32_t p) { return p == 0xFFFFFFFFu; }));
}

} // namespace

namespace {

// A scene root of random coloured blocks, with the named layers over them
// when asked: each a random block of its own at its own opacity.
void FillScene(CDecorNode& root, uint32_t seed, const std::vector<std::string>& layers) {
    // The blocks take their random numbers before the layers do, so scenes of one seed have the
    // same blocks whichever layers are asked for. The comparison of plain and covered scenes rests
    // on this order.
    std::mt19937 random(seed);
    root.Activate();
    root.Show();
    for (int i = 0; i < 12; ++i) {
        const auto x = static_cast<int32_t>(random() % 1200), y = static_cast<int32_t>(random() % 680);
        auto* block = new CDecorColor(x, y, i, 40 + static_cast<int32_t>(random() % 400),
                                      30 + static_cast<int32_t>(random() % 300), 0xFF000000u | (random() & 0xFFFFFF), 1);
        root.AddChild("Map" + std::to_string(i), block);
        block->Activate();
        block->Show();
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        auto* layer = new CDecorColor(static_cast<int32_t>(random() % 200), 0, 100 + static_cast<int32_t>(i), 1080,
                                      720, 0xFF000000u | (random() & 0xFFFFFF), 1);
        root.AddChild(layers[i], layer);
        layer->Activate();
        layer->Show();
        // Partly transparent, so the scene shows through, and different for each layer (0.3, then
        // 0.4), so opacities put back on the wrong layer would be noticed.
        layer->SetOpacity(0.3 + 0.1 * static_cast<double>(i));
    }
}

} // namespace

// A thumbnail taken without the menu and its shade is the scene drawn with
// neither (the save of a map dimmed behind its menu showed the dimming),
// whatever else the scene holds; the layers keep their opacity after it.
TEST(SceneServicesTest, AThumbnailWithoutTheMenuIsTheSceneAlone) {
    // No layer, each one alone, and both in either order; the order also changes which layer gets
    // which opacity.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"SystemShade"}, {"SystemMenu"}, {"SystemShade", "SystemMenu"}, {"SystemMenu", "SystemShade"}};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        for (const auto& layers : cases) {
            CDecorNode plain, covered;
            FillScene(plain, seed, {});
            FillScene(covered, seed, layers);
            CImage want, got;
            MakeThumbnail(plain, want, 132, 76);
            // Both names are passed in every case, so names that the scene does not hold must do
            // no harm.
            MakeThumbnailWithout(covered, {"SystemMenu", "SystemShade"}, got, 132, 76);
            ASSERT_EQ(got.GetWidth(), 132);
            ASSERT_EQ(got.GetHeight(), 76);
            EXPECT_TRUE(std::equal(want.GetPixels(), want.GetPixels() + 132 * 76, got.GetPixels()))
                << "seed " << seed << ", " << layers.size() << " layers";
            for (size_t i = 0; i < layers.size(); ++i) {
                EXPECT_DOUBLE_EQ(covered.FindByPath(layers[i])->GetOpacity(), 0.3 + 0.1 * static_cast<double>(i));
            }
            // The covered scene drawn whole differs: the layers do show.
            if (!layers.empty()) {
                // Without this check the equality above would also hold if the layers never showed
                // in a thumbnail at all.
                CImage whole;
                MakeThumbnail(covered, whole, 132, 76);
                EXPECT_FALSE(std::equal(want.GetPixels(), want.GetPixels() + 132 * 76, whole.GetPixels()));
            }
        }
    }
}

// A chain of rule transits whose image and mask are both the next decor:
// each source is prepared once a frame, not once per path to it (two to the
// power of the chain's length).
#include "TransitionTestSupport.h"
#include "core/Easing.h"
#include "stage/transitions/CTransitTransition.h"
#include "support/BoundedCost.h"

#include <algorithm>

namespace {

// Counts its draw preparations.
class CCountingPicture : public CTestPicture {
public:
    using CTestPicture::CTestPicture;
    void PrepareDraw(const CDrawState& state) override {
        ++prepared;
        CTestPicture::PrepareDraw(state);
    }
    int prepared = 0;
};

constexpr int kChain = 24;

std::string Name(int i) { return "d" + std::to_string(i); }

TEST_F(TransitionTest, ChainedSourcesArePreparedOnceAFrame) {
    std::vector<CTestPicture*> decors;
    for (int i = 0; i < kChain - 1; ++i) decors.push_back(AddPicture(Name(i), 4, 4, 0xFF000000u + i));
    auto* last = new CCountingPicture(0, 0, 0, 4, 4, 0xFFFFFFFFu);
    m_host.Root().AddChild(Name(kChain - 1), last);
    last->Activate();
    last->Show();
    // From the end, so that every transit begins on a chain already built.
    for (int i = kChain - 2; i >= 0; --i) {
        const CVariant next = MakeStringVariant(Name(i + 1));
        CUniversalTransitTransition prototype(100000, next, 0, 0, next, 0, 0, false, 0.0, 1.0, EaseLinear, 1);
        ASSERT_NE(Apply<CUniversalTransitTransition>(*decors[i], prototype), nullptr) << i;
    }
    EXPECT_EQ(m_boxes.TakeCodes(), "ok");
    ExpectBoundedCost("frames of the chain", [&] {
        last->prepared = 0;
        for (int frame = 0; frame < 10; ++frame) m_host.RunFrameSlices({16});
        // Once as a child of the root and once as the image and mask of its
        // neighbour.
        return last->prepared == 20 ? 0 : 1 + std::min(last->prepared, 200);
    });
}

// A source that several transits of a chain reach is searched once when the
// next transit checks that it does not lead back to its own decor.
TEST_F(TransitionTest, ChainedSourcesAreCheckedOnceWhenATransitBegins) {
    std::vector<CTestPicture*> decors;
    for (int i = 0; i < kChain; ++i) decors.push_back(AddPicture(Name(i), 4, 4, 0xFF000000u + i));
    for (int i = kChain - 2; i >= 1; --i) {
        const CVariant next = MakeStringVariant(Name(i + 1));
        CUniversalTransitTransition prototype(100000, next, 0, 0, next, 0, 0, false, 0.0, 1.0, EaseLinear, 1);
        ASSERT_NE(Apply<CUniversalTransitTransition>(*decors[i], prototype), nullptr) << i;
    }
    ExpectBoundedCost("begin on the chain", [&] {
        const CVariant next = MakeStringVariant(Name(1));
        CUniversalTransitTransition prototype(100000, next, 0, 0, next, 0, 0, false, 0.0, 1.0, EaseLinear, 1);
        return Apply<CUniversalTransitTransition>(*decors[0], prototype) != nullptr ? 0 : 1;
    });
    // The end of the chain leading back into it is still refused.
    const CVariant first = MakeStringVariant(Name(1));
    CUniversalTransitTransition back(100000, first, 0, 0, first, 0, 0, false, 0.0, 1.0, EaseLinear, 1);
    try {
        decors[kChain - 1]->ApplyCommand(back);
    } catch (const CException_Abort&) {
    }
    EXPECT_NE(m_boxes.TakeCodes(), "ok");
}

} // namespace

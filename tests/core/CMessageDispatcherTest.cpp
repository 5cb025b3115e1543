#include "core/CMessageDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Records its name in a shared log and answers what its action returns.
class CProbe : public CWindowListener {
public:
    CProbe(std::string& log, char name, std::function<int32_t()> action = nullptr)
        : m_log(log), m_name(name), m_action(std::move(action)) {}
    int32_t OnMessage(CPlatformWindow*, UINT, WPARAM, LPARAM) override {
        m_log += m_name;
        return m_action ? m_action() : 0;
    }

private:
    std::string& m_log;
    char m_name;
    std::function<int32_t()> m_action;
};

} // namespace

TEST(CMessageDispatcher, PriorityOrderAndEarlyStop) {
    std::string log;
    int32_t answerOfC = 0;
    CProbe a(log, 'a'), b(log, 'b'), c(log, 'c', [&] { return answerOfC; }), d(log, 'd'), e(log, 'e');
    CMessageDispatcher dispatcher;
    dispatcher.AddListener(&a, 0);
    dispatcher.AddListener(&b, 5);
    dispatcher.AddListener(&c, 0);
    dispatcher.AddListener(&d, 5);
    dispatcher.AddListener(&e, -1);
    dispatcher.AddListener(&a, -1); // the same listener twice is asked twice

    EXPECT_EQ(dispatcher.Dispatch(nullptr, WM_NULL, 0, 0), 0);
    EXPECT_EQ(log, "bdacea");

    log.clear();
    answerOfC = -1; // any nonzero answer ends the walk and is the result
    EXPECT_EQ(dispatcher.Dispatch(nullptr, WM_NULL, 0, 0), -1);
    EXPECT_EQ(log, "bdac");

    dispatcher.RemoveListener(&a); // both entries go
    EXPECT_EQ(dispatcher.GetCount(), 4u);
    log.clear();
    answerOfC = 0;
    dispatcher.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(log, "bdce");
}

TEST(CMessageDispatcher, RemovalDuringDispatchSkipsAndDeletesAfterwards) {
    std::string log;
    CMessageDispatcher dispatcher;
    CProbe later(log, 'l');
    CProbe nestedVictim(log, 'v');
    CProbe* selfPtr = nullptr;
    bool nest = true;
    // Removes itself and a later listener, then dispatches again (nested);
    // the inner dispatch removes one more.
    CProbe self(log, 's', [&] {
        dispatcher.RemoveListener(selfPtr);
        dispatcher.RemoveListener(&later);
        if (nest) {
            nest = false;
            CProbe inner(log, 'i', [&] {
                dispatcher.RemoveListener(&nestedVictim);
                return 0;
            });
            dispatcher.AddListener(&inner, 100);
            dispatcher.Dispatch(nullptr, WM_NULL, 0, 0);
            dispatcher.RemoveListener(&inner);
        }
        return 0;
    });
    selfPtr = &self;
    CProbe first(log, 'f');
    CProbe last(log, 'z');
    dispatcher.AddListener(&first, 1);
    dispatcher.AddListener(&self, 0);
    dispatcher.AddListener(&later, 0);
    dispatcher.AddListener(&nestedVictim, 0);
    dispatcher.AddListener(&last, -5);

    EXPECT_EQ(dispatcher.Dispatch(nullptr, WM_NULL, 0, 0), 0);
    // Outer walk "fs"; nested walk "ifz" (s and l already dead, v removed by
    // the inner listener before the walk reaches it); the outer walk then
    // skips l and v and ends with "z".
    EXPECT_EQ(log, "fs" "ifz" "z");
    EXPECT_EQ(dispatcher.GetCount(), 2u); // f and z

    log.clear();
    dispatcher.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(log, "fz"); // the removed ones are never called again

    dispatcher.RemoveAll();
    EXPECT_EQ(dispatcher.GetCount(), 0u);
    EXPECT_EQ(dispatcher.Dispatch(nullptr, WM_NULL, 0, 0), 0);
}

namespace {

// Probes named 'a', 'b', … in one log, and the walk one dispatch makes.
struct CProbeSet {
    explicit CProbeSet(size_t count) {
        for (size_t i = 0; i < count; ++i) probes.emplace_back(log, static_cast<char>('a' + i));
    }
    CProbe& operator[](char name) { return probes[static_cast<size_t>(name - 'a')]; }
    std::string Walk(CMessageDispatcher& dispatcher) {
        log.clear();
        dispatcher.Dispatch(nullptr, WM_NULL, 0, 0);
        return log;
    }
    std::string log;
    std::deque<CProbe> probes; // stable addresses
};

} // namespace

// A listener that leaves and comes back, as a paused stage or decor does,
// takes back its place among its equals instead of going behind them.
// Operations: "+a0" adds a with priority 0 ("+a-1": priority -1), "-a"
// removes every entry of a, "*" removes all.
TEST(CMessageDispatcher, AListenerThatComesBackTakesBackItsPlace) {
    struct Case {
        const char* ops;
        const char* walk;
    };
    const Case cases[] = {
        {"+a0 +b0 +c0 -a +a0", "abc"},          // back at the front, not behind c
        {"+a0 +b0 +c0 -b -a +b0 +a0", "abc"},   // back in the other order
        {"+a0 +b0 -a +c0 +a0", "abc"},          // a newcomer while a was away goes behind it
        {"+a0 +b0 +c0 * +c0 +b0 +a0", "abc"},   // everyone away and back
        {"+a0 +b1 -a +a2", "ab"},               // the rank still comes first
        {"+a1 +b0 -a +a0", "ab"},               // back at a lower rank: first among its new equals
        {"+b0 +a-1 +c0 -b +b-1", "cba"},        // back at a lower rank, before the later a
        {"+a0 +b0 +a0 -b +b0", "aba"},          // a second entry comes after its equals
        {"+a0 +b0 -a +a0 +a0", "aba"},          // back, then added once more
        {"+c5 +a0 +b0 -c +c0", "cab"},          // the place is the first subscription's, at any rank
    };
    for (const Case& test : cases) {
        CProbeSet set(3);
        CMessageDispatcher dispatcher;
        std::istringstream ops(test.ops);
        std::string op;
        while (ops >> op) {
            if (op == "*") dispatcher.RemoveAll();
            else if (op[0] == '-') dispatcher.RemoveListener(&set[op[1]]);
            else dispatcher.AddListener(&set[op[1]], std::stoi(op.substr(2)));
        }
        EXPECT_EQ(set.Walk(dispatcher), test.walk) << test.ops;
    }
}

// A copy of a listener (a clone of a decor) is a newcomer: it has not the
// place of the one it was copied from.
TEST(CMessageDispatcher, ACopyOfAListenerComesAfterTheOthers) {
    std::string log;
    CProbe a(log, 'a'), b(log, 'b');
    CMessageDispatcher dispatcher;
    dispatcher.AddListener(&a, 0);
    dispatcher.AddListener(&b, 0);
    CProbe copy(a);
    dispatcher.AddListener(&copy, 0);
    dispatcher.RemoveListener(&copy);
    dispatcher.AddListener(&copy, 0);
    dispatcher.Dispatch(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(log, "aba");
}

// Random subscriptions and departures of a few listeners, each with a rank
// of its own, as stages and decors have: every walk is the reference's, a
// list in which a listener that leaves is only muted (its entries stay
// where they are) and one that comes back is heard again at its first
// entry; an entry added while the listener is heard goes after its equals.
TEST(CMessageDispatcher, WalksFollowTheReferenceOverRandomSubscriptions) {
    constexpr size_t kListeners = 6;
    struct CReferenceEntry {
        size_t id;
        bool heard;
    };
    std::mt19937 random(2718);
    for (int round = 0; round < 60; ++round) {
        CProbeSet set(kListeners);
        CMessageDispatcher dispatcher;
        std::vector<int32_t> rank(kListeners);
        for (int32_t& each : rank) each = static_cast<int32_t>(random() % 3) - 1;
        std::vector<CReferenceEntry> reference; // by rank, then order of addition
        const auto heard = [&](size_t id) {
            return std::any_of(reference.begin(), reference.end(),
                               [id](const CReferenceEntry& e) { return e.heard && e.id == id; });
        };
        for (int step = 0; step < 200; ++step) {
            const size_t id = random() % kListeners;
            const uint32_t roll = random() % 100;
            if (roll < 55) {
                dispatcher.AddListener(&set.probes[id], rank[id]);
                auto first = std::find_if(reference.begin(), reference.end(),
                                          [id](const CReferenceEntry& e) { return e.id == id; });
                if (first != reference.end() && !heard(id)) {
                    first->heard = true;
                } else {
                    auto after = std::find_if(reference.begin(), reference.end(), [&](const CReferenceEntry& e) {
                        return rank[e.id] < rank[id];
                    });
                    reference.insert(after, CReferenceEntry{id, true});
                }
            } else if (roll < 97) {
                dispatcher.RemoveListener(&set.probes[id]);
                for (CReferenceEntry& e : reference)
                    if (e.id == id) e.heard = false;
            } else {
                dispatcher.RemoveAll();
                for (CReferenceEntry& e : reference) e.heard = false;
            }
            std::string expected;
            for (const CReferenceEntry& e : reference)
                if (e.heard) expected += static_cast<char>('a' + e.id);
            ASSERT_EQ(set.Walk(dispatcher), expected) << "round " << round << " step " << step;
            ASSERT_EQ(dispatcher.GetCount(), expected.size());
        }
    }
}

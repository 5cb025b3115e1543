#include "core/CMessageDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

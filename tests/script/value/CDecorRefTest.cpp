#include "ValueTestSupport.h"

#include <algorithm>
#include <map>

namespace {
// Stand-in decors: addresses of plain objects, each with an observer list
// and a name, reached through the link the decor library would install.
struct CFakeDecor {
    std::string name;
    std::vector<CDecorObserver*> observers;
};
std::map<const CDecor*, CFakeDecor*> g_decors;

CFakeDecor& Fake(const CDecor* decor) { return *g_decors.at(decor); }

class CDecorLinkScope {
public:
    CDecorLinkScope() {
        CDecorLink link;
        link.addObserver = [](CDecor* d, CDecorObserver* o) { Fake(d).observers.push_back(o); };
        link.removeObserver = [](CDecor* d, CDecorObserver* o) {
            auto& list = Fake(d).observers;
            list.erase(std::remove(list.begin(), list.end(), o), list.end());
        };
        link.getFullName = [](const CDecor* d) { return Fake(d).name; };
        SetDecorLink(link);
    }
    ~CDecorLinkScope() { SetDecorLink(CDecorLink()); }

    CDecor* Make(CFakeDecor& fake) {
        auto* decor = reinterpret_cast<CDecor*>(&fake);
        g_decors[decor] = &fake;
        return decor;
    }
    // What a decor does while it is destroyed: tell every observer.
    static void Destroy(CDecor* decor) {
        const auto observers = Fake(decor).observers;
        for (CDecorObserver* o : observers) o->OnDecorDestroyed(decor);
    }
};
} // namespace

TEST(CDecorRef, HandlesFollowTheirDecor) {
    CDecorLinkScope link;
    CFakeDecor fakeA{"Root/Menu/Button", {}};
    CFakeDecor fakeB{"Other", {}};
    CDecor* a = link.Make(fakeA);
    CDecor* b = link.Make(fakeB);

    CVariant v1;
    v1.SetDecor(CDecorRef(a));
    CVariant v2 = v1;
    CVariant v3 = v2;
    EXPECT_EQ(fakeA.observers.size(), 3u);
    EXPECT_EQ(v1.ToText(), "decor{Root/Menu/Button}");
    EXPECT_TRUE(v1.Equals(v3));

    CVariant other;
    other.SetDecor(CDecorRef(b));
    EXPECT_FALSE(v1.Equals(other));
    EXPECT_NE(CVariant::Less(v1, other), CVariant::Less(other, v1));

    *v3.GetDecor() = *v3.GetDecor(); // self-assignment changes nothing
    EXPECT_EQ(fakeA.observers.size(), 3u);
    *v3.GetDecor() = *other.GetDecor();
    EXPECT_EQ(fakeA.observers.size(), 2u);
    EXPECT_EQ(fakeB.observers.size(), 2u);

    CDecorLinkScope::Destroy(a);
    EXPECT_FALSE(v1.GetDecor()->IsValid());
    EXPECT_FALSE(v2.GetDecor()->IsValid());
    EXPECT_TRUE(fakeA.observers.empty());
    EXPECT_EQ(v1.ToText(), "decor{}");
    EXPECT_TRUE(v1.Equals(v2)); // two cleared handles
    EXPECT_TRUE(CVariant::Less(v1, other)); // a cleared handle orders first

    *v3.GetDecor() = *v1.GetDecor(); // assigning a cleared handle leaves the old decor
    EXPECT_EQ(fakeB.observers.size(), 1u);
    EXPECT_EQ(CallOn(other, "UnknownMethod").GetCode(), kTypeEmpty);
    other.Clear();
    EXPECT_TRUE(fakeB.observers.empty());
}

// Decor handles inside a growing vector and its copies stay observers of
// their decor: its end empties every one of them.
TEST(CDecorRef, HandlesInContainersFollowTheirDecor) {
    CDecorLinkScope link;
    CFakeDecor fake{"Root/Icon", {}};
    CDecor* decor = link.Make(fake);
    CVariant handle;
    handle.SetDecor(CDecorRef(decor));

    CScriptVector vector{CTypeInfo(kTypeDecor)};
    for (int i = 0; i < 100; ++i) vector.PushBack(handle);
    CScriptVector copy = vector;
    CScriptList list{CTypeInfo(kTypeDecor)};
    list.PushBack(handle);
    EXPECT_EQ(fake.observers.size(), 202u);
    EXPECT_EQ(copy.GetAt(99)->ToText(), "decor{Root/Icon}");

    CDecorLinkScope::Destroy(decor);
    EXPECT_FALSE(vector.GetAt(0)->GetDecor()->IsValid());
    EXPECT_FALSE(copy.GetAt(99)->GetDecor()->IsValid());
    EXPECT_FALSE(list.GetAt(0)->GetDecor()->IsValid());
    EXPECT_FALSE(handle.GetDecor()->IsValid());
}

/*
 * Gives the gallery script its built-in functions, each a type check paired with a small handler.
 * A call first finds the gallery it speaks for, then the handler looks up an entry by index and
 * turns it into a bool, number or string. A missing gallery or entry gives a neutral answer, so a
 * panel can ask about slots past the end of a list. The functions sit in one map on top of the
 * game's built-ins, and RegisterGalleryModule must run before that map holds them.
 */
#include "game/scenes/gallery/GalleryModule.h"

#include "game/api/GameDataContext.h"
#include "game/api/GameModule.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/gallery/CGalleryScene.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/runtime/CScriptHost.h"

#include <memory>

namespace {

// Short names for the signature tables below: the first code in CheckCodes is the result, the
// others are the arguments. CheckCodes<S, I> takes an int and gives a string.
constexpr int32_t B = kTypeBool, I = kTypeInt, S = kTypeString;

using GalleryHandler = void (*)(CVariant& result, CGalleryScene* scene, const std::vector<CVariant>& args);

// A gallery built-in: its handler gets the gallery that runs (the script's
// own scene, or the running one when a panel's control calls), or null.
class CGalleryFunction : public CModuleFunction {
public:
    CGalleryFunction(CTableFunction::CheckFn check, GalleryHandler handler) : m_check(check), m_handler(handler) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return false; }
    // The cast gives null when the host is not the gallery itself, as with a panel's control, and
    // then the running gallery is taken. That can be null too, so each handler that uses the scene
    // has to allow for it.
    void Call(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>& args) const override {
        result.SetVoid();
        auto* scene = dynamic_cast<CGalleryScene*>(&host);
        m_handler(result, scene ? scene : CGalleryScene::GetRunning(), args);
    }

private:
    CTableFunction::CheckFn m_check;
    GalleryHandler m_handler;
};

// The game module's function of the same name, answering here too.
class CForwardFunction : public CModuleFunction {
public:
    explicit CForwardFunction(const char* name) : m_name(name) {}
    // Looked up on each use and not kept, so the game module may be filled after this object is
    // made.
    const CModuleFunction* Target() const { return GetGameBuiltins().Find(m_name); }
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        // Without a target the call is checked as string to string, which matches the empty string
        // that Call then gives.
        if (const CModuleFunction* target = Target()) target->CheckArgs(result, argumentTypes, receiver);
        else CheckCodes<S, S>(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return false; }
    void Call(CVariant& result, CScriptHost& host, CDecor* decor, const std::vector<CVariant>& args) const override {
        if (const CModuleFunction* target = Target()) target->Call(result, host, decor, args);
        else result.SetString("");
    }

private:
    std::string m_name;
};

CModuleMap& Module() {
    // Made on first use inside the function, so it does not depend on the order in which static
    // objects of different sources are set up. The game's map is passed in as the one to fall back
    // on.
    static CModuleMap map(&GetGameBuiltins());
    return map;
}

void Add(const char* name, CTableFunction::CheckFn check, GalleryHandler handler) {
    Module().Register(name, std::make_unique<CGalleryFunction>(check, handler));
}

// The index counts within the group now shown and not over all groups. The pointer leads into the
// gallery's own list, so it is for use within the call and not for keeping.
const CGalleryGraphicsEntry* Graphics(CGalleryScene* scene, const CVariant& index) {
    if (!scene) return nullptr;
    const auto& groups = scene->GetEntries().graphics;
    const int32_t group = scene->GetGroupIndex();
    if (group < 0 || static_cast<size_t>(group) >= groups.size()) return nullptr;
    const int32_t i = index.GetInt();
    const auto& list = groups[static_cast<size_t>(group)];
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

template <class Entry>
const Entry* At(const std::vector<Entry>& list, const CVariant& index) {
    // A negative index is refused before the cast to size_t, and an index equal to the size is
    // already outside: a list of 3 takes 0 to 2.
    const int32_t i = index.GetInt();
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

const CGalleryMusicEntry* Music(CGalleryScene* scene, const CVariant& index) {
    return scene ? At(scene->GetEntries().music, index) : nullptr;
}
const CGallerySceneEntry* Scene(CGalleryScene* scene, const CVariant& index) {
    return scene ? At(scene->GetEntries().scenes, index) : nullptr;
}
const CGalleryTrophyEntry* Trophy(CGalleryScene* scene, const CVariant& index) {
    return scene ? At(scene->GetEntries().trophies, index) : nullptr;
}

using Args = const std::vector<CVariant>&;

// The IsExist functions tell whether a slot has an entry at all, the IsValid ones whether that
// entry is unlocked. A locked entry thus answers true and false, and a slot past the end false
// twice. Thumbnails, logos and titles are given for locked entries too, so a script that wants to
// hide them has to ask IsValid first.
void Fill(CModuleMap&) {
    Add("IsExistGraphics", CheckCodes<B, I>,
        [](CVariant& r, CGalleryScene* s, Args a) { r.SetBool(Graphics(s, a[0]) != nullptr); });
    Add("IsValidGraphics", CheckCodes<B, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Graphics(s, a[0]);
        r.SetBool(entry && entry->unlocked);
    });
    Add("GetGraphicsThumbnail", CheckCodes<S, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Graphics(s, a[0]);
        r.SetString(entry ? entry->thumbnail.GetFullString() : std::string());
    });
    // The total includes locked pictures and GetGraphicsValidNum does not: 2 open of 5 gives 5
    // here and 2 there.
    Add("GetGraphicsTotalNum", CheckCodes<I, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Graphics(s, a[0]);
        r.SetInt(entry ? entry->pictureTotal : 0);
    });
    Add("GetGraphicsValidNum", CheckCodes<I, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Graphics(s, a[0]);
        r.SetInt(entry ? entry->picturesUnlocked : 0);
    });
    Add("IsExistMusic", CheckCodes<B, I>,
        [](CVariant& r, CGalleryScene* s, Args a) { r.SetBool(Music(s, a[0]) != nullptr); });
    Add("IsValidMusic", CheckCodes<B, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Music(s, a[0]);
        r.SetBool(entry && entry->unlocked);
    });
    Add("IsMusicLogoImage", CheckCodes<B, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Music(s, a[0]);
        r.SetBool(entry && entry->logoIsPicture);
    });
    // One string carries either a picture's path or plain text. The script has to ask
    // IsMusicLogoImage to know which it got.
    Add("GetMusicLogo", CheckCodes<S, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Music(s, a[0]);
        r.SetString(!entry ? std::string() : entry->logoIsPicture ? entry->logoPicture.GetFullString() : entry->logoText);
    });
    // Without a gallery both player queries answer false, and the scene is not touched.
    Add("IsMusicAll", CheckCodes<B>, [](CVariant& r, CGalleryScene* s, Args) { r.SetBool(s && s->IsContinuousPlay()); });
    Add("IsMusicPlay", CheckCodes<B>, [](CVariant& r, CGalleryScene* s, Args) { r.SetBool(s && s->IsMusicPlaying()); });
    Add("IsExistScene", CheckCodes<B, I>,
        [](CVariant& r, CGalleryScene* s, Args a) { r.SetBool(Scene(s, a[0]) != nullptr); });
    Add("IsValidScene", CheckCodes<B, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Scene(s, a[0]);
        r.SetBool(entry && entry->unlocked);
    });
    Add("GetSceneThumbnail", CheckCodes<S, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Scene(s, a[0]);
        r.SetString(entry ? entry->thumbnail.GetFullString() : std::string());
    });
    // The title the scene's row in the definitions gives it ("" for an index
    // that does not exist), so a panel can name what it replays.
    Add("GetSceneTitle", CheckCodes<S, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Scene(s, a[0]);
        r.SetString(entry ? entry->secondText : std::string());
    });
    Add("IsExistTrophy", CheckCodes<B, I>,
        [](CVariant& r, CGalleryScene* s, Args a) { r.SetBool(Trophy(s, a[0]) != nullptr); });
    Add("IsValidTrophy", CheckCodes<B, I>, [](CVariant& r, CGalleryScene* s, Args a) {
        const auto* entry = Trophy(s, a[0]);
        r.SetBool(entry && entry->unlocked);
    });
    // The trophy look-ups by id or number fail as the definitions do for an
    // id they do not hold.
    Add("GetTrophyThumbnail", CheckCodes<S, S>, [](CVariant& r, CGalleryScene*, Args a) {
        r.SetString(GetGameData().GetDefinitions().GetTrophy(a[0].GetString()).image.GetFullString());
    });
    // Goes from a trophy's number to its id, which is what the thumbnail, explanation and point
    // functions take.
    Add("GetTrophyLabel", CheckCodes<S, I>, [](CVariant& r, CGalleryScene*, Args a) {
        r.SetString(GetGameData().GetDefinitions().GetTrophyByNumber(a[0].GetInt()).id);
    });
    Add("GetTrophyExplain", CheckCodes<S, S>, [](CVariant& r, CGalleryScene*, Args a) {
        r.SetString(GetGameData().GetDefinitions().GetTrophy(a[0].GetString()).explain);
    });
    Add("GetTrophyPoint", CheckCodes<I, S>, [](CVariant& r, CGalleryScene*, Args a) {
        r.SetInt(GetGameData().GetDefinitions().GetTrophy(a[0].GetString()).point);
    });
    // Registered through the forwarder so that this map has the name itself while the game
    // module's function does the work.
    Module().Register("GetTrophyIcon", std::make_unique<CForwardFunction>("GetTrophyIcon"));
}

} // namespace

// The map can be had at any time, but it has no gallery functions until RegisterGalleryModule has
// run.
const CModuleMap& GetGalleryModule() { return Module(); }

// Goes through RegisterOnce, so each gallery that starts may call it.
void RegisterGalleryModule() { Module().RegisterOnce(Fill); }

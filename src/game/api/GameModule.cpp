/*
 * Keeps the table of game built-ins and carries their calls from the script runtime to the family
 * handlers. The Add functions wrap each handler in a CGameFunction and store it in a module map
 * chained to the engine's, with a separate list holding the names in order. A call packs result,
 * host, decor and arguments into a CGameCall, and handlers reach the play through the one
 * installed data context. That context must be set before a handler asks for game data;
 * registration itself does not need it. The rest raises the module's faults and serves the calling
 * scene.
 */
#include "game/api/GameModule.h"

#include "core/ErrorCause.h"

#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "game/api/GameDataContext.h"
#include "game/api/GameFamilies.h"
#include "game/api/GameSceneLink.h"
#include "script/runtime/CScriptHost.h"
#include "stage/EngineBuiltins.h"

#include <algorithm>
#include <memory>

namespace {

// Made on first use, so the engine's map it chains to exists by then.
CModuleMap& Module() {
    static CModuleMap map(&GetEngineBuiltins());
    return map;
}

// The names are listed apart from the map to keep the order of registration. AddToModule is the
// one place that adds to the list.
std::vector<std::string>& Order() {
    static std::vector<std::string> order;
    return order;
}

// A game built-in: a handler that sets the call's result, or one that
// answers a value the game keeps (read where it is by Answer).
class CGameFunction : public CModuleFunction {
public:
    // Exactly one of `handler` and `answer` must be given: the calls below test m_answer and
    // otherwise run m_handler without checking it.
    CGameFunction(CTableFunction::CheckFn check, GameHandler handler, GameAnswerHandler answer, bool changesState,
                  bool readsScript = true, DirectAnswerFn direct = nullptr)
        : m_check(check), m_handler(handler), m_answer(answer), m_direct(direct), m_changesState(changesState),
          m_readsScript(readsScript) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes,
                   const CTypeInfo* receiver) const override {
        m_check(result, argumentTypes, receiver);
    }
    bool IsSideEffecting() const override { return m_changesState; }
    bool ReadsScript() const override { return m_readsScript; }
    DirectAnswerFn DirectAnswer() const override { return m_direct; }
    void Call(CVariant& result, CScriptHost& host, CDecor* decor,
              const std::vector<CVariant>& arguments) const override {
        // A handler that answers nothing leaves the void value set here.
        result.SetVoid();
        CGameCall call{result, host, decor, arguments};
        // Assigning here copies the kept value into the caller's result; Answer and AnswerAt
        // return the reference instead and so avoid the copy.
        if (m_answer) result = m_answer(call);
        else m_handler(call);
    }
    // Differs from Call only in passing the call site's memo, which lets a handler keep something
    // there between calls from the same site.
    void CallAt(CVariant& result, CScriptHost& host, CDecor* decor, const std::vector<CVariant>& arguments,
                std::unique_ptr<CCallMemo>& memo) const override {
        result.SetVoid();
        CGameCall call{result, host, decor, arguments, &memo};
        if (m_answer) result = m_answer(call);
        else m_handler(call);
    }
    const CVariant& AnswerAt(CVariant& scratch, CScriptHost& host, CDecor* decor, const std::vector<CVariant>& arguments,
                             std::unique_ptr<CCallMemo>& memo) const override {
        // A plain handler has no kept value to point at, so its result is written to `scratch` and
        // that is returned. The caller must then keep `scratch` alive as long as it uses the
        // reference.
        if (!m_answer) {
            CallAt(scratch, host, decor, arguments, memo);
            return scratch;
        }
        // Unlike in Call, `scratch` is not set to void first, so an answer handler must not count
        // on what call.result holds.
        CGameCall call{scratch, host, decor, arguments, &memo};
        return m_answer(call);
    }
    const CVariant& Answer(CVariant& scratch, CScriptHost& host, CDecor* decor,
                           const std::vector<CVariant>& arguments) const override {
        if (!m_answer) return CModuleFunction::Answer(scratch, host, decor, arguments);
        CGameCall call{scratch, host, decor, arguments};
        return m_answer(call);
    }

private:
    CTableFunction::CheckFn m_check;
    // Null when m_answer is set, and the other way round.
    GameHandler m_handler;
    GameAnswerHandler m_answer;
    DirectAnswerFn m_direct;
    bool m_changesState;
    bool m_readsScript;
};

bool g_registered = false;
// Not owned: whoever installs the context keeps it alive and uninstalls it with null.
CGameDataContext* g_context = nullptr;

} // namespace

const CModuleMap& GetGameBuiltins() { return Module(); }

const std::vector<std::string>& GetGameBuiltinOrder() { return Order(); }

namespace {
void AddToModule(const char* name, std::unique_ptr<CModuleFunction> function) {
    std::vector<std::string>& order = Order();
    // A name registered again keeps its first place in the order, while its function is handed to
    // the map anew: registering A, B, A leaves the order A, B.
    if (std::find(order.begin(), order.end(), name) == order.end()) order.emplace_back(name);
    Module().Register(name, std::move(function));
}
} // namespace

// The handler's return type picks between this overload and the next: a void one lands here, one
// returning a CVariant reference there. Lambdas without captures convert the same way.
void AddGameBuiltin(const char* name, CTableFunction::CheckFn check, GameHandler handler, bool changesState) {
    AddToModule(name, std::make_unique<CGameFunction>(check, handler, nullptr, changesState));
}

void AddGameBuiltin(const char* name, CTableFunction::CheckFn check, GameAnswerHandler handler, bool changesState) {
    AddToModule(name, std::make_unique<CGameFunction>(check, nullptr, handler, changesState));
}

// The two false values say that the built-in neither changes state nor reads the running script. A
// handler that looks at call.host for script data must not be registered this way.
void AddBlindGameBuiltin(const char* name, CTableFunction::CheckFn check, GameAnswerHandler handler) {
    AddToModule(name, std::make_unique<CGameFunction>(check, nullptr, handler, false, false));
}

void AddBlindGameBuiltin(const char* name, CTableFunction::CheckFn check, GameAnswerHandler handler,
                         CModuleFunction::DirectAnswerFn direct) {
    AddToModule(name, std::make_unique<CGameFunction>(check, nullptr, handler, false, false, direct));
}

void AddBlindGameBuiltin(const char* name, CTableFunction::CheckFn check, GameHandler handler) {
    AddToModule(name, std::make_unique<CGameFunction>(check, handler, nullptr, false, false));
}

void RegisterGameModule() {
    if (g_registered) return;
    // Set before the families run, so a nested call would return at once instead of registering
    // twice.
    g_registered = true;
    RegisterGameCommonBuiltins();
    RegisterGameBuiltins();
}

// The configuration, voice and statistics built-ins join these.
void RegisterGameCommonBuiltins() { RegisterCommonBuiltins(); }

// The order of these calls is the order GetGameBuiltinOrder reports, and a later family replaces
// an earlier one's built-in of the same name.
void RegisterGameBuiltins() {
    RegisterMarkTurnPlayerBuiltins();
    RegisterUnitBuiltins();
    RegisterCountryBuiltins();
    RegisterPlaceBuiltins();
    RegisterMissionBuiltins();
    RegisterBattleDefinitionBuiltins();
    RegisterItemBuiltins();
    RegisterStoryBuiltins();
    RegisterCounterBuiltins();
}

void GameApiFault(int line) {
    ThrowFatalError(kGameApiFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Shows the same message as GameApiFault under another file number, so a line number has to be
// read together with its file number.
void GameCommonFault(int line) {
    ThrowFatalError(kGameCommonFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

CUserData& UserData() {
    CUserData* user = GetGameData().FindUserData();
    if (!user) GameCommonFault(60);
    return *user;
}

CFilePathRegistry& Story() {
    CFilePathRegistry* story = GetGameData().FindStory();
    if (!story) GameCommonFault(65);
    return *story;
}

// The default for scenes that register no decors. The set is static because a reference to it is
// returned.
const std::set<std::string>& CGameSceneLink::GetNameSet(int) const {
    static const std::set<std::string> kNone;
    return kNone;
}

// From "a/b/c", the name "a/d" shares "a/"; the two levels left over give "../../", and the result
// is "../../d". From "a/b", the name "a/b/c" becomes "c".
std::string RelativeDecorName(const std::string& caller, const std::string& name) {
    if (caller.empty()) return name;
    // The added slash closes the last level, so that it can match as a whole and is counted when
    // climbing.
    const std::string from = caller + "/";
    // The end of the last "/" of the leading part the two share, stepping
    // over double-byte characters whole.
    size_t point = 0;
    for (size_t i = 0; i < from.size() && i < name.size();) {
        // A lead byte at the very end has no partner and counts as a single byte, which keeps the
        // step inside the string.
        const size_t width = IsSjisLeadByte(static_cast<uint8_t>(from[i])) && i + 1 < from.size() ? 2 : 1;
        if (from.compare(i, width, name, i, width) != 0) break;
        i += width;
        // Only a finished level moves the point. "ab" and "abc" share two letters but no level, so
        // the result is "../abc".
        if (width == 1 && from[i - 1] == '/') point = i;
    }
    std::string relative;
    for (size_t i = point; i < from.size();) {
        const size_t width = IsSjisLeadByte(static_cast<uint8_t>(from[i])) && i + 1 < from.size() ? 2 : 1;
        if (width == 1 && from[i] == '/') relative += "../";
        i += width;
    }
    return relative + name.substr(std::min(point, name.size()));
}

CGameSceneLink& CallingScene(CScriptHost& host) {
    // The host's own class need not know the scene link: the cast succeeds when the object behind
    // it also derives from CGameSceneLink.
    auto* scene = dynamic_cast<CGameSceneLink*>(&host);
    if (!scene) {
        // The cause has to be recorded first, since GameApiFault does not return.
        SetErrorCause("a game built-in is called outside a game scene (from " +
                      (host.GetScriptPath().IsEmpty() ? std::string("a host without a script")
                                                      : host.GetScriptPath().GetText()) +
                      "): only the scripts of game scenes reach the game's built-ins, not those of their sub-stages or of other stages");
        GameApiFault(90);
    }
    return *scene;
}

void SetGameDataContext(CGameDataContext* context) { g_context = context; }

bool HasGameData() { return g_context != nullptr; }

CGameDataContext& GetGameData() {
    if (!g_context) GameApiFault(80);
    return *g_context;
}

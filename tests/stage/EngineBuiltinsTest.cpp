/*
 * Calls the engine built-ins by their script names and checks what they return, store in the
 * global settings, post to the main window or report when they stop. Call looks a name up in the
 * registry and runs the function against a fake host; Fault wraps Call and gathers the message box
 * codes. The settings outlive a test, so the fixture resets them before each one and puts them
 * back afterwards.
 */
#include "StageTestSupport.h"

#include "core/CException.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "core/KeyState.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/value/CVariant.h"
#include "stage/EngineBuiltins.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Stands in for a running stage: the built-ins read the first-run flag, clock and version through
// these overrides, so a test steers them by assigning the public fields.
class CContextHost : public CScriptHostBase, public CBuiltinStageContext {
public:
    bool IsFirstRunning() const override { return firstRunning; }
    uint32_t GetStageClock() const override { return clock; }
    int32_t GetHostVersion() const override { return version; }
    bool firstRunning = true;
    uint32_t clock = 0;
    int32_t version = kStageHostVersion;
};

class EngineBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the defaults overwrite them; in the other order TearDown would restore the
        // defaults and lose what was there.
        m_saved = GetSystemConfig().settings;
        CSystemConfig::SetDefaults(GetSystemConfig().settings, nullptr);
    }
    void TearDown() override { GetSystemConfig().settings = m_saved; }

    CVariant Call(const std::string& name, std::vector<CVariant> args = {}) {
        const CModuleFunction* function = RegisterEngineBuiltins().Find(name);
        EXPECT_NE(function, nullptr) << name;
        CVariant result;
        // EXPECT_NE only records a failure and goes on, so an unknown name must not be
        // dereferenced here.
        if (function) function->Call(result, host, nullptr, args);
        return result;
    }
    // The box code of a call that stops, or "ok".
    std::string Fault(const std::string& name, std::vector<CVariant> args) {
        // Built before the call so that it is in place when a box opens. Only CException_Abort is
        // swallowed; another exception escapes and fails the test.
        CMessageBoxScript boxes;
        try {
            Call(name, std::move(args));
        } catch (const CException_Abort&) {
        }
        return boxes.TakeCodes();
    }
    static CVariant Percent(double p) { return MakePercentVariant(p); }
    static CVariant Text(const char* t) { return MakeStringVariant(t); }
    static CVariant Flag(bool b) {
        CVariant v;
        v.SetBool(b);
        return v;
    }

    CContextHost host;
    CFakeMainWindow window;
    CSystemSettings m_saved;
};

TEST_F(EngineBuiltinsTest, VolumesRoundClampAndNotifyOnlyOnChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 49.5 goes up and 49.4 down, values outside 0 to 100 stop at the nearer end even when far
    // beyond int32_t, and NaN counts as 0.
    const struct {
        double percent;
        int32_t stored;
    } cases[] = {{49.5, 50}, {49.4, 49}, {150, 100}, {-3, 0}, {1e300, 100}, {-1e300, 0}, {nan, 0}, {100, 100}};
    for (const auto& c : cases) {
        // 77 is none of the expected values, so each case is a real change and has to post exactly
        // one message.
        GetSystemConfig().settings.SEVolume = 77;
        window.messages.clear();
        Call("SetConfig_SEVolume", {Percent(c.percent)});
        EXPECT_EQ(GetSystemConfig().settings.SEVolume, c.stored) << c.percent;
        ASSERT_EQ(window.messages.size(), 1u) << c.percent;
        EXPECT_EQ(window.messages[0], (CFakeMainWindow::Message{WM_CONFIG_CHANGED, 1035, c.stored}));
    }
    window.messages.clear();
    Call("SetConfig_SEVolume", {Percent(100)}); // unchanged: no message
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(Call("GetConfig_SEVolume").GetFloat(), 100.0);

    const struct {
        const char* group;
        int32_t setting;
        int32_t CSystemSettings::*field;
    } groups[] = {{"Master", 1034, &CSystemSettings::MasterVolume},
                  {"BGM", 1037, &CSystemSettings::BGMVolume},
                  {"SE", 1035, &CSystemSettings::SEVolume},
                  {"System", 1038, &CSystemSettings::SystemVolume},
                  {"Voice", 1036, &CSystemSettings::VoiceVolume}};
    for (const auto& g : groups) {
        GetSystemConfig().settings.*g.field = 10;
        window.messages.clear();
        // 12.5 becomes 13, which rules out rounding halves to the even number. The getter then
        // returns the stored whole 13, not the 12.5 passed in.
        Call("SetConfig_SoundVolume", {Text(g.group), Percent(12.5)});
        EXPECT_EQ(GetSystemConfig().settings.*g.field, 13) << g.group;
        EXPECT_EQ(window.messages.at(0).wParam, static_cast<uintptr_t>(g.setting)) << g.group;
        EXPECT_EQ(Call("GetConfig_SoundVolume", {Text(g.group)}).GetFloat(), 13.0) << g.group;
    }
}

TEST_F(EngineBuiltinsTest, PlaySwitchesAndGroupNames) {
    const struct {
        const char* group;
        int32_t setting;
        bool CSystemSettings::*field;
    } groups[] = {{"Master", 1029, &CSystemSettings::IsPlayMaster},
                  {"BGM", 1032, &CSystemSettings::IsPlayBGM},
                  {"SE", 1030, &CSystemSettings::IsPlaySE},
                  {"System", 1033, &CSystemSettings::IsPlaySystem},
                  {"Voice", 1031, &CSystemSettings::IsPlayVoice}};
    for (const auto& g : groups) {
        window.messages.clear();
        Call("SetConfig_SoundPlay", {Text(g.group), Flag(false)});
        EXPECT_FALSE(GetSystemConfig().settings.*g.field) << g.group;
        EXPECT_EQ(window.messages, (std::vector<CFakeMainWindow::Message>{{WM_CONFIG_CHANGED, static_cast<uintptr_t>(g.setting), 0}}));
        EXPECT_FALSE(Call("GetConfig_SoundPlay", {Text(g.group)}).GetBool());
    }
    // Group names are matched by exact case: "bgm" and "master" stop although "BGM" and "Master"
    // work above. Each of the four built-ins has its own code, so the code tells which one
    // refused.
    EXPECT_EQ(Fault("SetConfig_SoundPlay", {Text("bgm"), Flag(true)}), "20594-456");
    EXPECT_EQ(Fault("SetConfig_SoundVolume", {Text("Music"), Percent(1)}), "20594-484");
    EXPECT_EQ(Fault("GetConfig_SoundPlay", {Text("")}), "20594-511");
    EXPECT_EQ(Fault("GetConfig_SoundVolume", {Text("master")}), "20594-538");
}

TEST_F(EngineBuiltinsTest, ScreenModeWords) {
    // This word sets both fields; the switch to "Window" below changes ScreenMode alone, so
    // FullMode still remembers the 5.
    Call("SetConfig_ScreenMode", {Text("FullVirtual")});
    EXPECT_EQ(GetSystemConfig().settings.ScreenMode, 5);
    EXPECT_EQ(GetSystemConfig().settings.FullMode, 5);
    EXPECT_EQ(Call("GetConfig_ScreenMode").GetString(), "FullVirtual");
    Call("SetConfig_ScreenMode", {Text("Window")});
    EXPECT_EQ(GetSystemConfig().settings.ScreenMode, 1);
    EXPECT_EQ(GetSystemConfig().settings.FullMode, 5); // kept
    // Set directly because "Full" carries no depth; the 16 shows up only under the older words
    // below, where the same state reads as "Full16".
    GetSystemConfig().settings.FullBpp = 16;
    Call("SetConfig_ScreenMode", {Text("Full")});
    EXPECT_EQ(Call("GetConfig_ScreenMode").GetString(), "Full"); // whatever the depth
    EXPECT_TRUE(Call("IsValidScreenMode", {Text("Window")}).GetBool());
    EXPECT_FALSE(Call("IsValidScreenMode", {Text("Full")}).GetBool()); // no display here
    EXPECT_EQ(Fault("SetConfig_ScreenMode", {Text("Full32")}), "20594-611");
    EXPECT_EQ(Fault("IsValidScreenMode", {Text("full")}), "20594-729");

    // The version counts at each call, so changing it swaps the vocabulary at once: "Full" was
    // accepted above and now stops, while words with a depth become known.
    host.version = 602; // the older words
    EXPECT_EQ(Call("GetConfig_ScreenMode").GetString(), "Full16");
    window.messages.clear();
    Call("SetConfig_ScreenMode", {Text("Full24")}); // no such display mode: nothing changes
    EXPECT_EQ(GetSystemConfig().settings.FullBpp, 16);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_FALSE(Call("IsValidScreenMode", {Text("Full24")}).GetBool());
    EXPECT_EQ(Fault("SetConfig_ScreenMode", {Text("Full")}), "20594-598");
    EXPECT_EQ(Fault("IsValidScreenMode", {Text("Full")}), "20594-721");
}

TEST_F(EngineBuiltinsTest, StageClockMouseAndKeys) {
    host.clock = 1234;
    EXPECT_EQ(Call("GetStageTime").GetInt(), 1234);
    EXPECT_TRUE(Call("IsFirstRunning").GetBool());
    // The client area starts at (100, 50), so x is 700 - 100 = 600, halved to 300, and y is 450 -
    // 50 = 400, halved to 200.
    window.cursor = {100 + 2 * 300, 50 + 2 * 200}; // client (600, 400) at twice the frame
    EXPECT_EQ(Call("GetMouseX").GetInt(), 300);
    EXPECT_EQ(Call("GetMouseY").GetInt(), 200);
    EXPECT_EQ(Call("GetOffScreenW").GetInt(), 1280);
    EXPECT_EQ(Call("GetOffScreenH").GetInt(), 720);

    SetAsyncKeyDown(32, true);
    EXPECT_TRUE(Call("IsKeyDown", {Text("Space")}).GetBool());
    window.active = false;
    EXPECT_FALSE(Call("IsKeyDown", {Text("Space")}).GetBool());
    // Key state lives outside the fixture, so it is released by hand or later tests could see
    // Space held.
    SetAsyncKeyDown(32, false);
    EXPECT_EQ(Fault("IsKeyDown", {Text("space")}), "20639-169");
    EXPECT_EQ(Call("Trace", {Text("x")}).GetCode(), kTypeVoid);
}

TEST_F(EngineBuiltinsTest, SignaturesAndStateFlags) {
    const CModuleMap& map = RegisterEngineBuiltins();
    const struct {
        const char* name;
        std::vector<int32_t> args;
        int32_t result;
    } cases[] = {{"SetConfig_SEVolume", {kTypePercent}, kTypeVoid},
                 {"GetConfig_BGMVolume", {}, kTypePercent},
                 {"SetConfig_SoundPlay", {kTypeString, kTypeBool}, kTypeVoid},
                 {"GetConfig_ScreenMode", {}, kTypeString},
                 {"GetStageTime", {}, kTypeInt},
                 {"IsKeyDown", {kTypeString}, kTypeBool},
                 {"Trace", {kTypeString}, kTypeVoid}};
    for (const auto& c : cases) {
        std::vector<CTypeInfo> types;
        for (int32_t code : c.args) types.emplace_back(code);
        CTypeInfo result;
        map.GetResultType(result, c.name, types);
        EXPECT_EQ(result.GetCode(), c.result) << c.name;
    }
    // No conversion: an int where a percent is wanted is refused.
    CTypeInfo result;
    // CheckArgs is given types only, so the refusal needs no call, and it surfaces as
    // CException_Operate, not the CException_Abort that Fault catches.
    EXPECT_THROW(map.Find("SetConfig_SEVolume")->CheckArgs(result, {CTypeInfo(kTypeInt)}, nullptr), CException_Operate);
    EXPECT_TRUE(map.IsSideEffecting("SetConfig_ScreenMode"));
    EXPECT_FALSE(map.IsSideEffecting("GetConfig_ScreenMode"));
}

} // namespace

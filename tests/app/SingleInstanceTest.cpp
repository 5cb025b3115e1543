// The single-instance guard between real copies of the program.
#include "app/CMutex.h"
#include "app/ProgramEntry.h"
#include "platform/PlatformText.h"
#include "platform/PlatformChildProcess.h"
#include "platform/PlatformNamedMutex.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutMs = 20000; // generous: sanitizer builds start slowly

// Each test gets its own runtime folder, so tests running side by side
// never share a lock; children inherit it through the environment.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        const char* binaryDir = std::getenv("QM_TEST_BINARY_DIR");
        ASSERT_NE(binaryDir, nullptr);
        m_program = fs::canonical(fs::path(binaryDir) / "src/app/main/quenmarch").string();
        std::random_device seed;
        // Short: socket paths must stay under about 100 bytes.
        m_runtime = fs::path("/tmp") / ("qmt-" + std::to_string(seed() % 1000000000u));
        fs::create_directory(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
        SetEnvironmentValue("XDG_RUNTIME_DIR", m_runtime.string());
        // The copies keep their user data here, not in the user's home.
        SetEnvironmentValue("XDG_DATA_HOME", (m_runtime / "data").string());
        SetEnvironmentValue("XDG_CONFIG_HOME", (m_runtime / "config").string());
        m_mutexName = MakeSingleInstanceMutexName(FromNativePath(m_program));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_runtime, ignored);
    }

    std::string StderrPath(const char* name) const { return (m_runtime / name).string(); }

    void Start(CPlatformChildProcess& child, const char* stderrName) {
        // The program runs the sample's title scene: without a title script
        // it stops at once with a Load Error.
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(child.Start(m_program, {{"QM_HEADLESS", "1"}, {"QM_DATA_DIR", std::string(source) + "/data"}},
                                StderrPath(stderrName)));
    }

    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the child's standard error holds `text`; false when the
    // child ended first or the time ran out.
    static bool WaitForText(CPlatformChildProcess& child, const std::string& path, const std::string& text) {
        for (int waited = 0; waited < kTimeoutMs; waited += 10) {
            if (ReadAll(path).find(text) != std::string::npos) return true;
            if (child.WaitForExit(10).has_value()) return ReadAll(path).find(text) != std::string::npos;
        }
        return false;
    }

    fs::path m_runtime;
    std::string m_program;
    std::string m_mutexName;
};

// The box's caption as the headless responder prints it (UTF-8).
const char* const kBoxLine = "[message box] \xE5\xA4\x9A\xE9\x87\x8D\xE8\xB5\xB7\xE5\x8B\x95\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC";
const char* const kShown = "[window] Quenmarch shown";

} // namespace

// The second copy raises the first's window, shows no box and says on
// standard error why it ended (the window may already have stood in front).
TEST_F(SingleInstance, SecondStartRaisesTheFirstAndSaysSo) {
    CPlatformChildProcess first, second;
    Start(first, "first.txt");
    ASSERT_TRUE(WaitForText(first, StderrPath("first.txt"), kShown)) << ReadAll(StderrPath("first.txt"));

    Start(second, "second.txt");
    EXPECT_EQ(second.WaitForExit(kTimeoutMs), 0);
    EXPECT_EQ(ReadAll(StderrPath("second.txt")).find("[message box]"), std::string::npos)
        << ReadAll(StderrPath("second.txt"));
    EXPECT_NE(ReadAll(StderrPath("second.txt")).find(Cp932ToUtf8(RaisedFirstCopyLine("Quenmarch"))), std::string::npos)
        << ReadAll(StderrPath("second.txt"));
    EXPECT_TRUE(WaitForText(first, StderrPath("first.txt"), "[window] Quenmarch raised"));

    first.Terminate();
    EXPECT_EQ(first.WaitForExit(kTimeoutMs), 0) << ReadAll(StderrPath("first.txt"));
}

TEST_F(SingleInstance, TerminationSignalsEndTheProgramCleanly) {
    for (const bool interrupt : {false, true}) {
        CPlatformChildProcess program;
        Start(program, "program.txt");
        ASSERT_TRUE(WaitForText(program, StderrPath("program.txt"), kShown));
        interrupt ? program.Interrupt() : program.Terminate();
        EXPECT_EQ(program.WaitForExit(kTimeoutMs), 0) << ReadAll(StderrPath("program.txt"));
        EXPECT_NE(ReadAll(StderrPath("program.txt")).find("[window] Quenmarch destroyed"),
                  std::string::npos) << interrupt;
        // The run ended in order: the configuration was written.
        const fs::path config = m_runtime / "data/Varlo/Quenmarch/UserData/Config.ini";
        EXPECT_NE(ReadAll(config.string()).find("BaseFPS"), std::string::npos) << interrupt;
        fs::remove(config);
    }
}

TEST_F(SingleInstance, HolderWithoutMatchingWindowGetsTheBox) {
    // The lock is held by this test: once without anyone answering, once
    // answering without a window of the program's class.
    for (const bool answering : {false, true}) {
        CPlatformNamedMutex holder;
        ASSERT_EQ(holder.Create(m_mutexName), CPlatformNamedMutex::CreateResult::kCreated);
        if (answering) {
            ASSERT_TRUE(holder.AnswerRaiseRequests());
        }

        CPlatformChildProcess second;
        Start(second, "second.txt");
        std::optional<int> exitCode;
        for (int waited = 0; waited < kTimeoutMs && !exitCode; waited += 10) {
            CPlatformMessage message;
            while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
            exitCode = second.WaitForExit(10);
        }
        EXPECT_EQ(exitCode, 1) << answering;  // refused at start-up: not a clean run
        EXPECT_NE(ReadAll(StderrPath("second.txt")).find(kBoxLine), std::string::npos)
            << answering << ReadAll(StderrPath("second.txt"));
        // The box tells what holds the guard: this program from the same
        // place, never a tool the program does not have.
        const std::string said = ReadAll(StderrPath("second.txt"));
        EXPECT_NE(said.find(Cp932ToUtf8(SecondCopyText("Quenmarch"))), std::string::npos) << said;
        EXPECT_EQ(said.find(Cp932ToUtf8("設定ツール")), std::string::npos) << said;
    }
}

TEST_F(SingleInstance, KilledCopyLeavesNoLock) {
    CPlatformChildProcess program;
    Start(program, "program.txt");
    ASSERT_TRUE(WaitForText(program, StderrPath("program.txt"), kShown));
    CPlatformNamedMutex probe;
    EXPECT_EQ(probe.Create(m_mutexName), CPlatformNamedMutex::CreateResult::kAlreadyExists);

    program.Kill();
    EXPECT_EQ(program.WaitForExit(kTimeoutMs), 128 + 9);
    EXPECT_EQ(probe.Create(m_mutexName), CPlatformNamedMutex::CreateResult::kCreated);
}

// The diagnosis report on fixed facts, byte for byte against its golden
// file, and written safely at a long path.
#include "app/CDiagnosisReport.h"
#include "core/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

CMachineFacts FixedFacts() {
    CMachineFacts f;
    f.now.year = 126;
    f.now.month = 11;
    f.now.dayOfMonth = 3;
    f.now.hour = 9;
    f.now.minute = 5;
    f.now.second = 7;
    f.computerName = "testhost";
    f.osName = "Linux 6.1.0-18-amd64 (x86_64)";
    f.osMajor = 6;
    f.osMinor = 1;
    f.osBuild = 0;
    f.osExtra = "#1 SMP";
    f.sdlVersion = "2.26.5";
    f.videoDriver = "x11";
    f.tempFolder = "/tmp";
    f.currentFolder = "/home/user/game";
    f.baseFolder = "\\home\\user\\game\\";
    f.userFolders = {{1, "\\home\\user\\game\\UserData\\"}, {2, "\\home\\user\\game\\UserData\\"}, {4, "\\home\\user\\.local\\share\\Varlo\\Quenmarch\\UserData\\"},
                     {5, ""}, {6, ""}, {3, "\\opt\\Varlo\\Quenmarch\\UserData\\"}, {7, ""}};
    f.userDataFolder = "\\home\\user\\.local\\share\\Varlo\\Quenmarch\\UserData\\";
    f.cpuVendorName = "Intel";
    f.cpuVendorId = "GenuineIntel";
    f.cpuFamily = 6;
    f.cpuModel = 158;
    f.cpuStepping = 10;
    f.cpuId = f.fpu = f.mmx = f.sse = f.sse2 = true;
    f.totalMB = 48;
    f.freeMB = 20;
    f.drives = {{"/", "FIXED", 240000, 120000}, {"/mnt/share", "REMOTE", 0, 0}, {"/media/cdrom", "CDROM", 0, 0}};
    f.displayKnown = true;
    f.softwareRenderer = true;
    f.desktopWidth = 640;
    f.desktopHeight = 480;
    f.desktopBpp = 8;
    // Equal modes at two rates share a line; an unknown rate says so.
    f.modes = {{640, 480, 8, 60}, {1024, 768, 32, 60}, {640, 480, 8, 75}, {800, 600, 16, 0}};
    f.soundStarted = true;
    f.master = {true, false, 3};
    f.wave = {false, true, 0};
    f.modulePath = "\\home\\user\\game\\quenmarch";
    f.versionTexts = {"", "Varlo", "Quenmarch", "1.03c", "", "(C) Varlo", "", "", "", "Quenmarch", "1.03c", ""};
    return f;
}

class DiagnosisReport : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_previous = SetMachineFactsProvider(&FixedFacts);
    }
    void TearDown() override {
        (void)SetMachineFactsProvider(m_previous);
        CTempFolderTest::TearDown();
    }
    MachineFactsProvider m_previous;
};

std::string ReadGolden() {
    std::ifstream in(std::string(std::getenv("QM_SOURCE_DIR")) + "/tests/app/DiagnosisReport.golden", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(DiagnosisReport, FixedFactsGiveTheGoldenBytes) {
    CDiagnosisReport report;
    ASSERT_EQ(report.WriteReport(Base() + "save\\Info.txt"), 0);
    const std::string written = ReadNative("save/Info.txt");
    if (const char* out = std::getenv("QM_WRITE_GOLDEN")) std::ofstream(out, std::ios::binary) << written;
    EXPECT_EQ(written, ReadGolden());
    // Nothing of the temporary file is left beside it.
    EXPECT_FALSE(std::filesystem::exists(Native("save/Info.txt.tmp")));
}

TEST_F(DiagnosisReport, LongPathsAreWrittenWhole) {
    // A folder path far past 512 bytes, in the report and as its place.
    std::string deep = "save";
    for (int i = 0; i < 12; ++i) deep += "\\" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(Native(deep));
    const std::string folder = Base() + deep + "\\";
    ASSERT_GT(folder.size(), 600u);
    (void)SetMachineFactsProvider([folder] {
        CMachineFacts f = FixedFacts();
        f.userDataFolder = folder;
        return f;
    });
    CDiagnosisReport report;
    ASSERT_EQ(report.WriteReport(folder + "Info.txt"), 0);
    std::string relative = deep + "\\Info.txt";
    const std::string written = ReadNative(relative);
    EXPECT_NE(written.find("UserData        : " + folder + "\r\n"), std::string::npos);
}

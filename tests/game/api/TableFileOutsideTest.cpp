// A table named by a path that leads outside the data folder is never read,
// even when the file is there (files are opened only inside the data and
// user folders): the quiet test answers false and the lookup shows the
// "Load Error" box, as for a missing file.
#include "GameApiFixture.h"

#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "game/api/TableFiles.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TableFileOutsideTest : public CGameApiTest {
protected:
    void SetUp() override {
        CGameApiTest::SetUp();
        m_saved = GetBaseFolder();
        m_root = fs::temp_directory_path() / ("qm_outside_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "Data" / "Table");
        SetBaseFolder(NativeTextToEngine((m_root / "Data").string()) + "\\");
        ClearTableCache();
    }
    void TearDown() override {
        ClearTableCache();
        SetBaseFolder(m_saved);
        fs::remove_all(m_root);
        CGameApiTest::TearDown();
    }
    std::string m_saved;
    fs::path m_root;
};

TEST_F(TableFileOutsideTest, ATableOutsideTheDataFolderIsNotRead) {
    // The same table inside the folder and beside it.
    std::ofstream(m_root / "Data" / "Table" / "In.csv", std::ios::binary) << "\"a\", 1\r\n";
    std::ofstream(m_root / "Out.csv", std::ios::binary) << "\"a\", 1\r\n";
    Run({
        {"IsValidCSVValue(Path(\"Table\\\\In.csv\"), \"a\", 1)", "true"},
        {"IsValidCSVValue(Path(\"Table\\\\..\\\\..\\\\Out.csv\"), \"a\", 1)", "false"},
        {"IsValidCSVValue(Path(\"..\\\\Out.csv\"), \"a\", 1)", "false"},
        {"GetCSVValue(Path(\"..\\\\Out.csv\"), \"a\", 1)", "box 40203-150"},
        // A name that climbs out and back in stays inside.
        {"GetCSVValue(Path(\"..\\\\Data\\\\Table\\\\In.csv\"), \"a\", 1)", "1"},
    });
}

} // namespace

#pragma once
#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "platform/PlatformText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder that serves as the base
// folder, with its "save" subfolder registered as the user-data folder.
// Removed, and the old base folder restored, at the end of the test.
class CTempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test processes run side by side: the name must differ between
        // processes, not only between the tests of one.
        std::random_device random;
        m_savedBase = GetBaseFolder();
        m_root = std::filesystem::temp_directory_path() /
                 ("qm-core-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "save");
        SetBaseFolder(NativeTextToEngine(m_root.string()));
        ClearUserDataFolders();
        AddUserDataFolder(Base() + "save");
    }
    void TearDown() override {
        ClearUserDataFolders();
        SetBaseFolder(m_savedBase);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // The base folder as an engine path, ending with "\".
    std::string Base() const { return GetBaseFolder(); }

    // The native path of an engine text relative to the base folder.
    std::filesystem::path Native(const std::string& relative) const {
        std::string utf8 = Cp932ToUtf8(relative);
        for (char& c : utf8) {
            if (c == '\\') c = '/';
        }
        return m_root / utf8;
    }

    // A name for files just outside the base folder, unique to this test.
    std::string OutsideName(const std::string& suffix) const {
        return m_root.filename().string() + suffix;
    }

    void WriteNative(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path path = Native(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string ReadNative(const std::string& relative) const {
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_savedBase;
    std::filesystem::path m_root;
};

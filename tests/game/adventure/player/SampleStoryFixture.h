#pragma once
// A story node over the sample's own data: its story definitions, scripts,
// stories, pictures and sounds copied into the test's folder and packed as
// the game ships them, the story definitions loaded and the story compiler
// installed. The stage runs the sample's own support script.
#include "AdvNodeTestSupport.h"

#include "ArchivePacker.h"
#include "core/NativePath.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "support/MessageBoxScript.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class CSampleStoryTest : public CAdvNodeTest {
protected:
    void SetUp() override {
        CAdvNodeTest::SetUp();
        inGameScene = true;
        sampleScripts = true;
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        sampleData = std::filesystem::path(source) / "data";
        namespace fs = std::filesystem;
        for (const char* folder : {"ZELEvent/Define", "Image/Title", "Sound", "Sound/Voice", "ZELSysGame/Script", "ZELGame/Story",
                                   "ZELSysMain/Script"}) {
            const fs::path to = Native(folder);
            fs::create_directories(to);
            for (const auto& entry : fs::directory_iterator(sampleData / folder)) {
                if (entry.is_regular_file() && entry.path().extension() != ".dat")
                    fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
            }
            AddToFolder(folder);
            if (std::string(folder) == "ZELSysMain/Script") continue; // the stage packs it
            std::string error;
            ASSERT_TRUE(PackFolder(to.string(), error)) << error;
        }
        SetFilePathRegistry(&m_registry);
        CMessageBoxScript boxes;
        LoadFilePathRegistry(m_registry, nullptr, nullptr);
        const CFileDefinitions& rows = m_registry.files;
        GetResourceClassRegistry().LoadAll(rows.Get(CFileDefinitions::kResourceBack),
                                           rows.Get(CFileDefinitions::kResourceChar),
                                           rows.Get(CFileDefinitions::kResourceFace),
                                           rows.Get(CFileDefinitions::kResourceSprite), nullptr);
        m_registry.classes = &GetResourceClassRegistry();
        ASSERT_EQ(boxes.TakeCodes(), "ok");
        InstallAdvCompiler();
    }
    void TearDown() override {
        CAdvNodeTest::TearDown();
        GetResourceClassRegistry().Clear();
        SetFilePathRegistry(nullptr);
    }
    // Called for each folder (as "ZELGame/Story") once the sample's files
    // are in it and before it is packed: a test's own files go in here.
    virtual void AddToFolder(const std::string& folder) { (void)folder; }

    // The sample's data folder in the source tree.
    std::filesystem::path sampleData;

private:
    CFilePathRegistry m_registry;
};

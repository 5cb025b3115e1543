#pragma once
// A new play of the sample data's definitions, on a fixed clock: the tests
// of what the sample's own files do to a play.
#include "CampaignFixture.h"

#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "game/battle/scene/DefinitionSources.h"
#include "game/campaign/PlayProgress.h"
#include "script/compiler/ScriptCompiler.h"

#include <gtest/gtest.h>

#ifndef QM_SAMPLE_DATA
#error "QM_SAMPLE_DATA names the sample data folder"
#endif

class CSamplePlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockHooks([] { return uint32_t{20260101}; }, nullptr);
        InstallScriptCompiler();
        SetBaseFolder(NativeTextToEngine(QM_SAMPLE_DATA) + "\\");
        InstallDefinitionSources();
        ASSERT_EQ(m_database.LoadAll(0, &m_progress, nullptr), 0);
        m_share.definitions = &m_database;
        m_play.NewGame(m_database, m_share);
    }
    void TearDown() override { SetClockHooks(nullptr, nullptr); }

    CDefinitionDatabase m_database;
    CShareCollection m_share;
    CPlayData m_play;
    CPlayProgressFunctions m_progress{m_play};
};

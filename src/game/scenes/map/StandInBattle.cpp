/*
 * Ends a battle without playing it: the stage gathers its set-up and sides into a record, and its
 * first frame takes a result from a shared queue, writes it into the play data, stores the record
 * and pops the stage. Queue and record list are function-local statics, so they outlast each
 * battle until cleared.
 */
#include "game/scenes/map/StandInBattle.h"

#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/api/GameSceneLink.h"
#include "game/scenes/SceneTrace.h"
#include "graphics/image/CImage.h"
#include "script/value/CVariant.h"
#include "stage/CStage.h"

#include <deque>
#include <new>

namespace {

std::deque<int32_t>& Queue() {
    static std::deque<int32_t> queue;
    return queue;
}

// The index is the code, and BattleResultCode searches the same table, so the order must follow
// codes 1 to 4.
const char* ResultWord(int32_t code) {
    static const char* const kWords[] = {"none", "Win", "Lose", "Escape", "Stop"};
    return code >= 0 && code <= 4 ? kWords[code] : "?";
}

class CStandInBattle : public CStage, public CGameSceneLink, public CBattleEntry {
public:
    CStandInBattle() : CStage(CPath(), CCommand()) {}

    int GetStageKind() const override { return 23; }
    int32_t GetSceneKind() const override { return 2; }
    const CVariant& GetSystemResult() const override { return m_result; }

    BattleSetup& GetSetup() override { return m_record.setup; }
    void SetupTeamFormation(bool playerSide, const std::string& country, const std::string& team,
                            const std::string& formation, int32_t level, CScriptEnvironment&) override {
        m_record.sides.push_back({playerSide, country, team, formation, level});
    }
    void FillFormationSlots(bool playerSide, const CFormation&, int32_t level, CScriptEnvironment&) override {
        m_record.sides.push_back({playerSide, std::string(), std::string(), "*", level});
    }
    void SetOldScreen(std::unique_ptr<CImage> picture) override { m_record.oldScreen = picture != nullptr; }
    CStage& GetStage() override { return *this; }

    void UpdateFrame(uint32_t elapsedMs) override {
        CStage::UpdateFrame(elapsedMs);
        // Without this guard a later frame would use up a result meant for the next battle and pop
        // a second stage.
        if (m_done) return;
        m_done = true;
        int32_t result = 1;
        if (!Queue().empty()) {
            // With 2 and 3 queued, the first battle is lost, the second escaped and a third won by
            // default.
            result = Queue().front();
            Queue().pop_front();
        }
        m_record.result = result;
        if (HasGameData()) {
            CPlayData& play = GetGameData().GetPlay();
            CPlayData::ResetBattleResult(play.battleResult);
            play.battleResult.end = result;
            play.battleResult.side[0].country = m_record.setup.playerCountry;
            play.battleResult.side[1].country = m_record.setup.enemyCountry;
        }
        TraceScene("battle " + m_record.setup.enemyCountry + " on " + m_record.setup.field + ": " +
                   ResultWord(result));
        GetStandInBattles().push_back(m_record);
        // Popping comes last, so no member is touched once the manager has been asked to drop this
        // stage.
        if (CStageManager* manager = GetManager()) (void)manager->PopStage("");
    }

private:
    CStandInBattleRecord m_record;
    CVariant m_result;
    bool m_done = false;
};

} // namespace

std::unique_ptr<CBattleEntry> CStandInBattleFactory::CreateBattleScene() {
    return std::unique_ptr<CBattleEntry>(new (std::nothrow) CStandInBattle());
}

void QueueStandInBattleResult(int32_t result) { Queue().push_back(result); }

int32_t BattleResultCode(const std::string& word) {
    // Starting at 1 leaves "none" with the same 0 as an unknown word.
    for (int32_t code = 1; code <= 4; ++code) {
        if (word == ResultWord(code)) return code;
    }
    return 0;
}

std::vector<CStandInBattleRecord>& GetStandInBattles() {
    static std::vector<CStandInBattleRecord> battles;
    return battles;
}

void ClearStandInBattles() {
    GetStandInBattles().clear();
    // Leftover results go too, or they would decide later battles.
    Queue().clear();
}

void InstallStandInBattleIfNone() {
    // Static because only its address is registered, which must stay valid after this returns.
    static CStandInBattleFactory factory;
    if (!GetBattleSceneFactory()) SetBattleSceneFactory(&factory);
}

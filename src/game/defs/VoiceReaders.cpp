/*
 * Reads "voice_set" and "bgm" entries into the database and sorts voice lines and music by the
 * numeric code of their situation or scene. OnVoiceSetEntry checks and creates the set, then walks
 * the tokens of its braced block and hands each line to ReadVoiceLine. OnBgmEntry needs no block
 * and stores one piece of music directly. VoiceSituationCode and BgmSceneCode turn the words into
 * codes from 1 up and give 0 for an unknown word, which the readers treat as a fault. The code
 * also decides whether a condition is compiled for battle.
 */
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"

#include <map>

namespace {
constexpr int kSource = kCampaignSource;

// Voice situations 10 to 19 and music scenes 5 and 6 are chosen during
// battles: their conditions see the battle's built-ins first.
constexpr int32_t kFirstBattleSituation = 10, kLastBattleSituation = 19;
constexpr int32_t kFirstBattleScene = 5, kLastBattleScene = 6;

// The database's voiceLines owns the line, while the situation's list and the set hold plain
// pointers to it. Those pointers are good only as long as the owning list keeps the line.
void ReadVoiceLine(CDefinitionDatabase& database, CVoiceSetDefinition& set, const CCommand& entry,
                   const std::string& basePath, DefinitionLoadContext& context) {
    std::string voice, situation, condition;
    int32_t priority = 0;
    float rate = 100.0f;
    GetParams(entry, {ParamString("声", voice), ParamString("種類", situation), ParamInt("優先度", priority),
                      ParamPercent("確率", rate), ParamString("条件", condition)});
    const int32_t code = VoiceSituationCode(situation);
    // Checked before anything is stored, so no line is filed under code 0.
    if (code == 0) DefinitionSyntaxFault(kSource, 929, "種類 = " + situation + " is no voice situation");
    auto line = std::make_unique<CVoiceLineDefinition>();
    CVoiceLineDefinition& kept = *line;
    database.voiceLines.push_back(std::move(line));
    database.situationVoices[code].push_back(&kept);
    set.voices.push_back(&kept);
    if (!voice.empty()) kept.voice = ResolveDefinitionPath(basePath, WithId(voice, set.id));
    kept.voiceSet = set.id;
    kept.priority = priority;
    // Turns a percentage into a fraction: the default of 100 becomes 1.0, and 25 becomes 0.25.
    kept.rate = rate * 0.01f;
    // The last argument is true for codes 10 to 19, both ends included.
    kept.condition = CompileLoadCondition(context, WithId(condition, set.id),
                                      code >= kFirstBattleSituation && code <= kLastBattleSituation);
}
} // namespace

int32_t VoiceSituationCode(const std::string& word) {
    static const std::map<std::string, int32_t> table = [] {
        // The position of a word is its code: the first is 1, 戦闘英雄選択 is 10 and 戦闘変身 is 19. Adding
        // or moving a word shifts the codes after it, and the battle range constants must then
        // follow.
        static const char* const kWords[] = {
            "ミッション英雄選択", "ミッション開始", "ミッションクリア", "英雄加入",         "都市占領",
            "宝具入手",           "キャラクリ",     "キャラクリ最大",   "戦闘全軍前進",     "戦闘英雄選択",
            "戦闘ターン開始",     "戦闘ターン終了", "戦闘技使用",       "戦闘被ダメージ",   "戦闘被撃破",
            "戦闘被支援",         "戦闘終了",       "戦闘パージ",       "戦闘変身",         "ＭＶＰ獲得",
            "英雄リストフォーカス", "英雄リスト選択", "英雄クリックＡ", "英雄クリックＢ",   "英雄クリックＣ",
            "兵力回復",           "トロフィー獲得", "自己紹介",         "商店購入",         "商店売却",
            "商店ＮＧ",           "商店完売",       "商店挨拶",         "商店退出"};
        std::map<std::string, int32_t> words;
        int32_t code = 1;
        for (const char* word : kWords) words.emplace(word, code++);
        return words;
    }();
    auto found = table.find(word);
    return found == table.end() ? 0 : found->second;
}

int32_t BgmSceneCode(const std::string& word) {
    // The codes of BattleSetup and BattleMain must agree with kFirstBattleScene and
    // kLastBattleScene. Words match only in this exact spelling and case.
    static const std::map<std::string, int32_t> table{{"Title", 1},       {"Load", 2},        {"MapPlayer", 3},
                                                      {"MapEnemy", 4},    {"BattleSetup", 5}, {"BattleMain", 6}};
    auto found = table.find(word);
    return found == table.end() ? 0 : found->second;
}

// Returns 0, with no token taken, for an entry of another name, and 1 after the closing brace is
// consumed.
int OnVoiceSetEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
                    DefinitionLoadContext& context, CTextLexer& tokens, const CDefaultsTable& defaults) {
    if (entry.GetName() != "voice_set") return 0;
    std::string id, config;
    GetParams(entry, {ParamString("id", id), ParamString("config", config)});
    // Must come before InsertRecord, so that a repeated id is caught while only the earlier set
    // holds it.
    RequireNewRecord(database.voiceSets, "voice set", id, kSource, 850);
    CVoiceSetDefinition& set = InsertRecord(database.voiceSets, id);
    config = WithId(config, id);
    // The game and the checker know the story's voice units; a tool that
    // reads the definitions without the story has no table to check with.
    const CVoiceUnitTable* units = GetVoiceUnitTable();
    if (units && !units->HasVoiceUnit(config))
        DefinitionSyntaxFault(kSource, 858, "the voice unit " + config + " is not in the story's voice definitions");
    set.config = config;
    if (!NextIsSymbol(tokens, "{")) DefinitionSyntaxFault(kSource, 863, "\"{\" is missing before the voice lines");
    tokens.SkipToken();
    // Only the closing brace leads out of the loop, so "{}" gives a set without lines. The fault
    // branches rely on DefinitionSyntaxFault not returning, since the last one consumes no token
    // and would repeat forever.
    for (;;) {
        if (NextIsName(tokens)) {
            std::string word;
            (void)tokens.ReadIdentifier(word);
            CCommand line(word);
            ReadEntryParams(tokens, line, nullptr);
            // Defaults are applied before ReadVoiceLine takes the parameters out of the command.
            ApplyDefaults(line, defaults);
            if (word != "voice") DefinitionSyntaxFault(kSource, 894, "\"" + word + "\" where a voice line is expected");
            ReadVoiceLine(database, set, line, basePath, context);
        } else if (NextIsSymbol(tokens, "}")) {
            tokens.SkipToken();
            return 1;
        } else {
            DefinitionSyntaxFault(kSource, 903, "a voice line or \"}\" is expected");
        }
    }
}

int OnBgmEntry(CDefinitionDatabase& database, CCommand& entry, const std::string& basePath,
               DefinitionLoadContext& context, CTextLexer&, const CDefaultsTable&) {
    if (entry.GetName() != "bgm") return 0;
    std::string music, scene, condition;
    int32_t priority = 0;
    float rate = 100.0f;
    GetParams(entry, {ParamString("曲", music), ParamString("種類", scene), ParamInt("優先度", priority),
                      ParamPercent("確率", rate), ParamString("条件", condition)});
    const int32_t code = BgmSceneCode(scene);
    if (code == 0) DefinitionSyntaxFault(kSource, 1092, "種類 = " + scene + " is no music scene");
    auto bgm = std::make_unique<CBgmDefinition>();
    CBgmDefinition& kept = *bgm;
    // The scene's list becomes the owner here. Moving the pointer does not move the object, so
    // `kept` can still be filled in afterwards.
    database.sceneMusic[code].push_back(std::move(bgm));
    if (!music.empty()) kept.music = ResolveDefinitionPath(basePath, music);
    kept.priority = priority;
    kept.rate = rate * 0.01f;
    // Scenes 5 and 6 compile their condition for battle; Title, with code 1, does not.
    kept.condition = CompileLoadCondition(context, condition, code >= kFirstBattleScene && code <= kLastBattleScene);
    return 1;
}

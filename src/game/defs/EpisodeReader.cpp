/*
 * Turns an episode definition text into database records whose conditions are chained through
 * nested blocks. ReadEpisodeFile starts the work, and ParseEpisodeTop reads one file, calling
 * itself for an include and giving each episode or battle entry its own block stack.
 * ParseEpisodeBody reads the items of the top block and recurses for nested ones: start and alive
 * conditions pass down, and a completion condition comes back up, which a serial block makes the
 * start of its next item. Terms for records defined elsewhere in the text gather in the shared
 * CEpisodeFiles and are joined later in a fixed order.
 */
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/EpisodeReading.h"
#include "game/defs/RecordSupport.h"
#include "script/runtime/CScriptEnvironment.h"

#include <algorithm>

namespace {
constexpr int kSource = kEpisodeSource;

std::string FolderOf(const CPath& path) { return path.GetDirectory() + "\\"; }

// An included file's reading marks it open; a file that includes itself,
// directly or not, or a chain deeper than kMaxIncludeDepth is a fault.
class COpenEpisodeFile {
public:
    // Paths are compared in lower case, so the same file written in another case still counts as
    // open. The top file takes one of the kMaxIncludeDepth places too. The destructor removes the
    // last key, which is the right one because includes close in the reverse of the order they
    // open.
    COpenEpisodeFile(CEpisodeFiles& files, const CPath& path) : m_files(files) {
        const std::string key = path.GetLowerString();
        if (std::find(files.open.begin(), files.open.end(), key) != files.open.end() ||
            files.open.size() >= static_cast<size_t>(kMaxIncludeDepth)) {
            DefinitionSyntaxFault(kSource, 97,
                                  "an included episode file includes itself, or the includes nest too deep");
        }
        files.open.push_back(key);
    }
    ~COpenEpisodeFile() { m_files.open.pop_back(); }
    COpenEpisodeFile(const COpenEpisodeFile&) = delete;
    COpenEpisodeFile& operator=(const COpenEpisodeFile&) = delete;

private:
    CEpisodeFiles& m_files;
};

std::string ItemString(const CCommand& item, const char* key) {
    std::string value;
    GetParams(item, {ParamString(key, value)});
    return value;
}

// Reads a block whose items all begin from the same start. "clear" picks the completion: "AND"
// joins the completions of the items, "FREE" gives back the block's start so that a follower waits
// for none of them, and other text is compiled and is itself the completion.
CCondition ParseEpisodeMulti(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    std::string begin, end, clear = "AND", script;
    bool leave = false;
    GetParams(item, {ParamString("begin", begin), ParamString("end", end), ParamString("clear", clear),
                     ParamBool("leave", leave), ParamString("script", script)});
    // Stays valid through the Push below: the stack holds pointers to its blocks, so a growing
    // vector moves only the pointers.
    CEpisodeBlock& parent = stack.Top();
    auto block = std::make_unique<CEpisodeBlock>();
    block->kind = parent.kind;
    block->owner = parent.owner;
    block->script = parent.script;
    CEpisodeBlock& multi = stack.Push(std::move(block));
    SetBlockConditions(reading.environment, multi, begin, end, &parent);
    CCondition completion;
    if (clear == "AND") {
        multi.mode = EpisodeBlockMode::kAll;
    } else {
        multi.mode = EpisodeBlockMode::kFree;
        if (clear != "FREE") {
            completion.expression = CompileDefinitionCondition(reading.context.sceneVariables,
                                                               reading.context.sceneFunctions, clear);
            completion.depth = 1;
            const CCondition cleared = NotCondition(completion);
            // Once the "clear" condition holds, the items stop being valid, unless "leave" is set.
            // This has to follow SetBlockConditions, which assigns alive anew, and to precede the
            // body, whose nested blocks copy alive.
            if (!leave) multi.alive = AllOf({&cleared, &multi.alive});
        }
    }
    if (!script.empty()) multi.script = ResolveDefinitionPath(reading.basePath, script);
    CCondition body = ParseEpisodeBody(reading, stack);
    stack.Pop();
    // A wait straight after this block is a fault, since it can count only from an event or
    // mission standing directly in the parent.
    parent.lastKind = EpisodeLastItem::kNone;
    return completion.Has() ? completion : body;
}

// The new block keeps the default serial mode whatever the parent's mode is. A serial inside a
// multi therefore chains its own items, while the multi sees a single completion, the last one
// reached. A serial without items hands back its start.
CCondition ParseEpisodeSerial(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    std::string begin, end, script;
    GetParams(item, {ParamString("begin", begin), ParamString("end", end), ParamString("script", script)});
    CEpisodeBlock& parent = stack.Top();
    auto block = std::make_unique<CEpisodeBlock>();
    block->kind = parent.kind;
    block->owner = parent.owner;
    block->script = parent.script;
    CEpisodeBlock& serial = stack.Push(std::move(block));
    SetBlockConditions(reading.environment, serial, begin, end, &parent);
    if (!script.empty()) serial.script = ResolveDefinitionPath(reading.basePath, script);
    CCondition body = ParseEpisodeBody(reading, stack);
    stack.Pop();
    parent.lastKind = EpisodeLastItem::kNone;
    return body;
}

// A battle block waits for nothing around it and adds no completion.
void ParseEpisodeBattle(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    std::string id, begin, end, script;
    GetParams(item, {ParamString("id", id), ParamString("begin", begin), ParamString("end", end),
                     ParamString("script", script)});
    RequireRecord(reading.database.battleSets, "battle set", id, kSource, 2088);
    auto block = std::make_unique<CEpisodeBlock>();
    block->kind = EpisodeBlockKind::kBattle;
    // ParseEpisodeBody does not advance start in free mode, so no item here is made to wait for
    // the one before it.
    block->mode = EpisodeBlockMode::kFree;
    block->owner = id;
    // A top-level battle comes with an empty stack, where Top() has no block to return.
    if (!stack.blocks.empty()) block->script = stack.Top().script;
    CEpisodeBlock& battle = stack.Push(std::move(block));
    SetBlockConditions(reading.environment, battle, begin, end, nullptr);
    if (!script.empty()) battle.script = ResolveDefinitionPath(reading.basePath, script);
    (void)ParseEpisodeBody(reading, stack);
    // The parent's start and lastKind are left alone, so a wait after the battle still counts from
    // the event or mission before it.
    stack.Pop();
}

void ParseEpisodeBegin(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    const std::string id = ItemString(item, "id");
    auto& table = reading.database.episodes;
    auto found = table.find(id);
    // An episode named before its entry gets a placeholder, marked by its empty id.
    // ParseEpisodeEntry fills that same object, and ReadEpisodeFile faults on one that is still
    // empty at the end.
    if (found == table.end()) found = table.emplace(id, std::make_unique<CEpisodeDefinition>()).first;
    if (!found->second->id.empty())
        DefinitionSyntaxFault(kSource, 1993,
                              "episode_begin id = " + id + " comes after the episode " + id + " is defined");
    // Joined when the episode's entry is read, so many beginnings make one
    // flat chain.
    if (stack.Top().start.Has()) reading.files.beginnings[id].push_back(stack.Top().start);
}

// Adds terms for the items that follow. The block acts as its own parent, so new terms go in front
// of those it has and a missing key changes nothing. The "begin" term lasts until the next
// completion replaces start, while the "end" term stays in alive.
void ParseEpisodeBorder(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    std::string begin, end;
    GetParams(item, {ParamString("begin", begin), ParamString("end", end)});
    CEpisodeBlock& block = stack.Top();
    if (block.mode != EpisodeBlockMode::kSerial)
        DefinitionSyntaxFault(kSource, 2007, "border is placed outside a serial block");
    SetBlockConditions(reading.environment, block, begin, end, &block);
}

// Puts a test for elapsed turns in front of the next item's start. With lastKind kEvent, lastId e1
// and turn = 3, it calls IsEventClearElapse with e1 and 3; without "turn" the count is 0.
void ParseEpisodeWait(CEpisodeReading& reading, CCommand& item, CEpisodeBlockStack& stack) {
    int32_t turns = 0;
    GetParams(item, {ParamInt("turn", turns)});
    CEpisodeBlock& block = stack.Top();
    if (block.mode != EpisodeBlockMode::kSerial)
        DefinitionSyntaxFault(kSource, 2030, "wait is placed outside a serial block");
    if (block.lastKind == EpisodeLastItem::kNone)
        DefinitionSyntaxFault(kSource, 2032, "wait stands before any event or mission of its block");
    const char* name = block.lastKind == EpisodeLastItem::kMission ? "IsMissionClearElapse" : "IsEventClearElapse";
    const CCondition elapsed = CallCondition(reading.environment, name, block.lastId, turns);
    block.start = InFrontOf(elapsed, block.start);
    // This makes a second wait in a row a fault, so one wait has to carry the whole number of
    // turns.
    block.lastKind = EpisodeLastItem::kNone;
}

void ParseEpisodeEntry(CEpisodeReading& reading, CCommand& entry) {
    std::string id, begin, end, script;
    GetParams(entry, {ParamString("id", id), ParamString("begin", begin), ParamString("end", end),
                      ParamString("script", script)});
    auto& table = reading.database.episodes;
    auto found = table.find(id);
    // A record with an empty id is only the placeholder of an episode_begin, so it does not count
    // as a definition.
    if (found != table.end() && !found->second->id.empty())
        DefinitionSyntaxFault(kSource, 195, "the episode " + id + " is defined twice");
    if (found == table.end()) found = table.emplace(id, std::make_unique<CEpisodeDefinition>()).first;
    CEpisodeDefinition& episode = *found->second;
    episode.id = id;
    CEpisodeBlockStack stack;
    stack.episode = &episode;
    CEpisodeBlock& root = stack.Push(std::make_unique<CEpisodeBlock>());
    SetBlockConditions(reading.environment, root, begin, end, nullptr);
    // The beginnings named above the entry, latest first, after the
    // episode's own "begin".
    std::vector<const CCondition*> starts{&root.start};
    // Beginnings A then B give the order own "begin", B, A. The pointers reach into root.start and
    // the stored list, so neither may change before AllOf has run.
    if (auto begun = reading.files.beginnings.find(id); begun != reading.files.beginnings.end()) {
        for (auto it = begun->second.rbegin(); it != begun->second.rend(); ++it) starts.push_back(&*it);
    }
    CCondition start = AllOf(starts);
    // An episode with no condition at all gets a true one, so startCondition is set in either
    // case.
    if (!start.Has()) start = TrueCondition();
    episode.startCondition = start.expression;
    // Must be set before the body is read, so that the first item also requires the joined
    // beginnings and not just the episode's own "begin".
    root.start = start;
    if (!script.empty()) root.script = ResolveDefinitionPath(reading.basePath, script);
    episode.clearCondition = ParseEpisodeBody(reading, stack).expression;
}

void ParseEpisodeTop(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context,
                     CEpisodeFiles& files);

// The "#" is already taken. The word is only peeked at, so one that is neither include nor
// base_instruction is still there for ReadBasePathDirective.
void ReadEpisodeDirective(CEpisodeReading& reading) {
    CLexer& lexer = reading.lexer;
    std::string word;
    if (lexer.PeekToken(word) == LexerCode::kIdentifier && word == "include") {
        lexer.SkipToken();
        std::string text;
        if (lexer.ReadString(text) != LexerCode::kOk)
            DefinitionSyntaxFault(kSource, 93, "include needs a file in quotes");
        // The included file gets a CEpisodeReading of its own, so base path and base instructions
        // pass neither into it nor back. The database, the context and the files state are shared.
        ParseEpisodeTop(reading.database, ResolveDefinitionPath(reading.basePath, text), reading.context,
                        reading.files);
    } else if (word == "base_instruction") {
        lexer.SkipToken();
        std::string name;
        if (lexer.ReadIdentifier(name) != LexerCode::kOk)
            DefinitionSyntaxFault(kSource, 104, "base_instruction needs an entry name");
        CCommand params(name);
        ReadEntryParams(lexer, params, nullptr);
        // Defaults reach only the entries and items read after this point in the same file. A
        // repeated name is merged with the stored command instead of replacing it.
        auto found = reading.defaults.find(name);
        if (found == reading.defaults.end()) {
            reading.defaults.emplace(name, std::move(params));
        } else {
            CCommand::MergeParams(found->second, params);
        }
    } else {
        reading.basePath = ReadBasePathDirective(lexer, reading.folder);
    }
}

// The caller has already seen an identifier, so the result of reading it is dropped. Defaults are
// applied once the entry's own parameters are known and before either reader looks at them.
void ReadEpisodeEntry(CEpisodeReading& reading) {
    std::string word;
    (void)reading.lexer.ReadIdentifier(word);
    CCommand entry(word);
    ReadEntryParams(reading.lexer, entry, nullptr);
    ApplyDefaults(entry, reading.defaults);
    if (word == "episode") {
        ParseEpisodeEntry(reading, entry);
    } else if (word == "battle") {
        // The empty stack tells ParseEpisodeBattle that there is no parent block to take a script
        // from.
        CEpisodeBlockStack stack;
        ParseEpisodeBattle(reading, entry, stack);
    } else {
        DefinitionSyntaxFault(kSource, 144, "\"" + word + "\" is neither episode nor battle");
    }
}

void ParseEpisodeTop(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context,
                     CEpisodeFiles& files) {
    // Has to live until the function ends: its destructor takes the path off the open list, also
    // when an exception leaves here.
    COpenEpisodeFile open(files, path);
    std::string text;
    {
        // The file's image goes once its text is taken.
        CFile file;
        if (const int code = file.OpenRead(path, true)) DefinitionLoadFault(kSource, 64, code, path.GetText());
        text.assign(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    }
    RequireCrLfLines(text, path.GetText(), kSource, 66);
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    CDefinitionPosition position(path.GetText(), lexer);
    CScriptEnvironment environment(context.sceneFunctions, context.sceneVariables);
    // Both paths begin as the file's own folder. A base path directive replaces basePath, while
    // folder stays as the argument for the next one.
    CEpisodeReading reading{database, context, lexer, environment, files, FolderOf(path), FolderOf(path), {}};
    try {
        while (!lexer.IsEnd()) {
            std::string token;
            const int32_t kind = lexer.PeekToken(token);
            if (kind == LexerCode::kSymbol && token == "#") {
                lexer.SkipToken();
                ReadEpisodeDirective(reading);
            } else if (kind == LexerCode::kIdentifier) {
                ReadEpisodeEntry(reading);
            } else {
                DefinitionSyntaxFault(kSource, 148, "an entry name is expected");
            }
        }
    } catch (const CException_Abort&) {
        // Placed first so that an abort passes out unchanged, also through the files that include
        // this one, while other CExceptions become a script fault.
        throw;
    } catch (const CException&) {
        DefinitionScriptFault(kSource, 150);
    }
}
} // namespace

// The size is tested before the push, so 64 blocks fit and the 65th is a fault. An entry's
// outermost block counts as one of them.
CEpisodeBlock& CEpisodeBlockStack::Push(std::unique_ptr<CEpisodeBlock> block) {
    if (blocks.size() >= kMaxEpisodeBlockDepth)
        DefinitionSyntaxFault(kSource, 386,
                              "the episode's blocks nest more than " + std::to_string(kMaxEpisodeBlockDepth) + " deep");
    blocks.push_back(std::move(block));
    return *blocks.back();
}

// A given text goes in front of the parent's condition, a missing one takes the parent's as it is,
// and with neither the field is left alone. "end" tells when the block is over, so its negation is
// stored: "end" E under a parent's alive P gives not E, then P.
void SetBlockConditions(CScriptEnvironment& env, CEpisodeBlock& block, const std::string& begin,
                        const std::string& end, const CEpisodeBlock* parent) {
    if (!begin.empty()) {
        const CCondition start = CompileCondition(env, begin);
        block.start = parent ? InFrontOf(start, parent->start) : start;
    } else if (parent) {
        block.start = parent->start;
    }
    if (!end.empty()) {
        const CCondition alive = NotCondition(CompileCondition(env, end));
        block.alive = parent ? InFrontOf(alive, parent->alive) : alive;
    } else if (parent) {
        block.alive = parent->alive;
    }
}

// The block's start is taken as it stands at the call, so in a serial block this has to run before
// the item's completion replaces it. When no term is left the result is a true condition, not an
// empty one.
CCondition BuildValidCondition(CScriptEnvironment& env, const CCondition& target, const std::string& begin,
                               const std::string& end, const CEpisodeBlock& block) {
    const CCondition started = CompileCondition(env, begin);
    const CCondition ended = NotCondition(CompileCondition(env, end));
    CCondition valid = AllOf({&target, &started, &ended, &block.start, &block.alive});
    return valid.Has() ? valid : TrueCondition();
}

// Reads items up to the closing "}" and returns what a follower of this block has to wait for. The
// block's mode decides how the items' completions are used: chained, joined or dropped.
CCondition ParseEpisodeBody(CEpisodeReading& reading, CEpisodeBlockStack& stack) {
    CLexer& lexer = reading.lexer;
    if (lexer.ExpectSymbol("{") != LexerCode::kOk)
        DefinitionSyntaxFault(kSource, 381, "\"{\" is missing before the body");
    CEpisodeBlock& block = stack.Top();
    CCondition completion;
    std::vector<CExpression> all; // the items' completions of an "AND" block, in order
    // The joined terms are as deep as the deepest of them: items of depth 1 and 3 give 3.
    int32_t allDepth = 0;
    while (NextIsName(lexer)) {
        std::string word;
        (void)lexer.ReadIdentifier(word);
        CCommand item(word);
        ReadEntryParams(lexer, item, nullptr);
        ApplyDefaults(item, reading.defaults);
        CCondition done;
        if (word == "event") {
            done = ParseEpisodeEvent(reading, item, stack);
        } else if (word == "mission") {
            // Multi and serial blocks copy their parent's kind, so a mission may stand inside them
            // under an episode, but not where that kind is kMission or kBattle.
            if (block.kind != EpisodeBlockKind::kEpisode)
                DefinitionSyntaxFault(kSource, 412, "mission is placed outside an episode's own body");
            done = ParseEpisodeMission(reading, item, stack);
        } else if (word == "multi") {
            done = ParseEpisodeMulti(reading, item, stack);
        } else if (word == "serial") {
            done = ParseEpisodeSerial(reading, item, stack);
        } else if (word == "battle") {
            if (block.kind == EpisodeBlockKind::kBattle)
                DefinitionSyntaxFault(kSource, 426, "battle is placed inside a battle");
            ParseEpisodeBattle(reading, item, stack);
        } else if (word == "episode_begin") {
            ParseEpisodeBegin(reading, item, stack);
        } else if (word == "border") {
            ParseEpisodeBorder(reading, item, stack);
        } else if (word == "wait") {
            ParseEpisodeWait(reading, item, stack);
        } else {
            DefinitionSyntaxFault(
                kSource, 443,
                "\"" + word + "\" is none of event, mission, multi, serial, battle, episode_begin, border, wait");
        }
        // Battle, episode_begin, border and wait leave done empty. Border and wait have changed
        // the block's conditions themselves by now.
        if (!done.Has()) continue;
        if (block.mode == EpisodeBlockMode::kSerial) {
            completion = done;
            // In a serial block of A, B and C, B starts on A's completion, C on B's, and the block
            // completes with C's. A border or wait after C changes start but not that completion.
            block.start = done;
        } else if (block.mode == EpisodeBlockMode::kAll) {
            allDepth = std::max(allDepth, done.depth);
            all.push_back(std::move(done.expression));
        }
    }
    std::string token;
    const int32_t kind = lexer.PeekToken(token);
    if (kind != LexerCode::kSymbol) DefinitionSyntaxFault(kSource, 482, "an item or \"}\" is expected");
    if (token != "}") DefinitionSyntaxFault(kSource, 478, "\"" + token + "\" where an item or \"}\" is expected");
    lexer.SkipToken();
    // Items A, B and C give the terms C, B, A. With nothing collected, completion stays empty and
    // the start is used below.
    if (!all.empty()) {
        // The latest item first, as each one joins in front of the rest.
        std::reverse(all.begin(), all.end());
        completion = AllOfTerms(std::move(all), allDepth);
    }
    // A free block counts as complete once it starts, and so does one whose items gave no
    // completion. A serial parent then goes on from that start, and its chain is not cut.
    if (block.mode == EpisodeBlockMode::kFree || !completion.Has()) completion = block.start;
    return completion;
}

// Both loops need every file read: an entry may answer an episode_begin from another file, and
// terms for a mission can arrive until the last item.
void ReadEpisodeFile(CDefinitionDatabase& database, const CPath& path, DefinitionLoadContext& context) {
    CEpisodeFiles files;
    ParseEpisodeTop(database, path, context, files);
    for (const auto& [id, episode] : database.episodes) {
        if (episode->id.empty())
            DefinitionSyntaxFault(kSource, 46, "episode_begin names the episode " + id + ", which is never defined");
    }
    // "after" and "exclusive" put their terms in front of the named
    // mission's condition, the latest first.
    for (auto& [id, terms] : files.missionTerms) {
        // at() throws for an unknown id, so terms may be stored only for missions that are in the
        // table by the end of the reading.
        CMissionDefinition& mission = *database.missions.at(id);
        CCondition own;
        own.expression = mission.condition;
        // A mission without a noted depth counts as depth 1.
        own.depth = files.missionDepths.count(id) ? files.missionDepths.at(id) : 1;
        std::vector<const CCondition*> chain;
        // Terms t1 then t2 give the chain t2, t1, own condition.
        for (auto it = terms.rbegin(); it != terms.rend(); ++it) chain.push_back(&*it);
        chain.push_back(&own);
        mission.condition = AllOf(chain).expression;
    }
}

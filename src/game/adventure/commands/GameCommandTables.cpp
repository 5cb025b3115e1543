// The game's ten commands: their tables per command context, their
// compile-time checks and the nodes they append.
#include "core/DataPath.h"
#include "core/ErrorCause.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/commands/InstantCommands.h"
#include "decor/steps/Waits.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/scenes/CGameScene.h"
#include "script/compiler/CommandTables.h"
#include "script/compiler/CompilerInternal.h"
#include "script/value/CBuiltinFunction.h"

#include <map>

namespace {

// Does not return, so code after a failed check can rely on that check. The line is the number
// shown with the fault, not a position in the script.
[[noreturn]] void Fault(int line, const std::string& cause) {
    SetErrorCause(cause);
    CommandSyntaxError(kGameCommandsFile, line);
}

// Must agree with the test in the decor builders: a text resolved as a file here is taken as a
// file again when the node runs.
bool HasDot(const std::string& text) { return text.find('.') != std::string::npos; }

// A picture file named in a scene script: against the script's folder.
std::string ResolveFile(CCompileState& state, const std::string& text) {
    return RequireDataPath(kGameCommandsFile, 0, state.context.GetCurrentFolder(), text);
}

const CFilePathRegistry& Story() { return GetFilePathRegistry(); }

// The readers' results are dropped; they are called just to check the value. "Default" skips them
// because it is no anchor yet and is resolved only when the decor is built.
void CheckAnchors(const CVariant& ox, const CVariant& oy) {
    if (ox.GetCode() != kTypeString || ox.GetString() != "Default") ReadHorizontalAnchor(ox);
    if (oy.GetCode() != kTypeString || oy.GetString() != "Default") ReadVerticalAnchor(oy);
}

bool IsIntact(const CVariant& value) { return value.GetCode() == kTypeString && value.GetString() == "Intact"; }

// x takes "L", "C", "R" besides the positions.
void CheckX(const CVariant& x) {
    // These letters pass unread, as they become numbers only at run time, in ResolvePlace.
    if (x.GetCode() == kTypeString && (x.GetString() == "L" || x.GetString() == "C" || x.GetString() == "R")) return;
    if (IsIntact(x)) return;
    ReadHorizontalPosition(x);
}

// There are no letter shortcuts for y, so apart from "Intact" a value goes straight to the
// position reader.
void CheckY(const CVariant& y) {
    if (IsIntact(y)) return;
    ReadVerticalPosition(y);
}

void CompileLogBorder(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    // The empty list means the command takes no arguments. Parsing comes before the check-only
    // return so that a checking pass still examines them; the other compile functions keep the
    // same order.
    ParseNamedArguments(state, arguments, {});
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CLogCommand>();
    node->type = 101;
    block.AppendLabeledNode("", std::move(node));
}

void CompileLogText(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string text;
    ParseNamedArguments(state, arguments, {{ValueKind::kString, "text", &text}});
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CLogCommand>();
    // CLogCommand is shared with LogBorder, and this type is what makes it add the text.
    node->type = 102;
    node->text = text;
    block.AppendLabeledNode("", std::move(node));
}

void CompileWaitVoice(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    ParseNamedArguments(state, arguments, {{ValueKind::kAny, "to", &to}});
    if (IsCheckOnly(state)) return;
    // WaitVoice becomes two nodes: first the wait, then the command that clears the voices. Their
    // order matters, since clearing first would cut off the voice being waited for.
    auto wait = std::make_unique<CWaitCommand>();
    wait->SetCondition(MakeStringVariant(""), 1);
    // The path covers the sounds of the "System" group under "Voice", the group into which
    // PlayVoice loads its voice.
    wait->SetTarget("Voice/System/*", SoundActionFromWord("Play"));
    block.AppendNode(std::move(wait));
    block.AppendLabeledNode("", std::make_unique<CWaitVoiceCommand>());
}

void CompileCreateBack(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string name;
    CVariant obj = MakeStringVariant("");
    // "Center" and "Middle": the words the position checks take for the
    // middle of the field.
    CVariant x = MakeStringVariant("Center");
    CVariant y = MakeStringVariant("Middle");
    // A plain integer with 0 as default, so unlike the other Create commands a background does not
    // accept "Intact" for z.
    int32_t z = 0;
    CVariant ox = MakeStringVariant("Default");
    CVariant oy = MakeStringVariant("Default");
    bool regist = true;
    ParseNamedArguments(state, arguments,
                        {{ValueKind::kString, "name", &name}, {ValueKind::kAny, "obj", &obj}, {ValueKind::kAny, "x", &x},
                         {ValueKind::kAny, "y", &y}, {ValueKind::kInt, "z", &z}, {ValueKind::kAny, "ox", &ox},
                         {ValueKind::kAny, "oy", &oy}, {ValueKind::kBool, "regist", &regist}});
    if (name.empty()) Fault(349, "CreateBack needs a name");
    if (obj.GetCode() == kTypeString) {
        const std::string text = obj.GetString();
        if (HasDot(text)) {
            // The resolved path replaces the text in the node, so running it needs no script
            // folder.
            obj = MakeStringVariant(ResolveFile(state, text));
        } else if (!GetResourceClassRegistry().FindBackClass(text)) {
            // The class is only checked for here; the node stores its name and CreateBackDecor
            // looks it up again when it runs. Checking now reports a wrong name at compile time.
            Fault(367, "no background class \"" + text + "\"");
        }
    } else if (obj.GetCode() != kTypeColor) {
        SetErrorCause("obj of CreateBack is a colour or a text");
        CompileInternalError(kGameCommandsFile, 372);
    }
    CheckX(x);
    CheckY(y);
    CheckAnchors(ox, oy);
    // The checks stand above this return, so a check-only pass finds the same faults as a real
    // compile while adding no node.
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CCreateBackCommand>();
    node->name = name;
    node->obj = obj;
    node->x = x;
    node->y = y;
    node->ox = ox;
    node->oy = oy;
    node->regist = regist;
    block.AppendLabeledNode("", std::move(node));
    // The depth travels in its own command, aimed at the decor by name, so it must follow the node
    // that creates it. With z 5 the background is attached at depth 0 and then set to 5.
    AppendTargeted(block, MakeStringVariant(name), std::make_unique<CSetDepthCommand>(z, false));
}

// CreateChar and CreateFace.
void CompileCharOrFace(CCompileState& state, const CParamList& arguments, CCodeBlock& block, bool face) {
    // Both commands share their arguments and checks; the face flag picks the registry lookup, the
    // rule for z, the node type and the numbers reported with faults.
    std::string name, id;
    std::string obj = "Default";
    CVariant x = MakeStringVariant("Intact"), y = MakeStringVariant("Intact"), z = MakeStringVariant("Intact");
    CVariant ox = MakeStringVariant("Default"), oy = MakeStringVariant("Default");
    bool regist = true;
    ParseNamedArguments(state, arguments,
                        {{ValueKind::kString, "name", &name}, {ValueKind::kString, "id", &id},
                         {ValueKind::kString, "obj", &obj}, {ValueKind::kAny, "x", &x}, {ValueKind::kAny, "y", &y},
                         {ValueKind::kAny, "z", &z}, {ValueKind::kAny, "ox", &ox}, {ValueKind::kAny, "oy", &oy},
                         {ValueKind::kBool, "regist", &regist}});
    if (name.empty()) Fault(face ? 537 : 415, std::string(face ? "CreateFace" : "CreateChar") + " needs a name");
    // An empty id is let through here, because a picture file needs no character. Further down a
    // class name without an id is refused.
    if (!id.empty() && !Story().adventure.HasCharacter(id)) Fault(face ? 541 : 419, "no character \"" + id + "\"");
    if (HasDot(obj)) {
        obj = ResolveFile(state, obj);
    } else if (!obj.empty()) {
        if (id.empty()) Fault(face ? 559 : 437, "the class \"" + obj + "\" needs the character's id");
        const CResourceClassRegistry& classes = GetResourceClassRegistry();
        // Looked up just to prove the class exists. The node keeps the name, not the entry.
        if (!(face ? classes.FindFaceClass(id, obj) : classes.FindCharClass(id, obj))) {
            Fault(face ? 555 : 433, "no class \"" + obj + "\" of the character \"" + id + "\"");
        }
    }
    CheckX(x);
    CheckY(y);
    // z starts as the word "Intact", which is not an integer, so CreateFace faults unless the
    // script gives z. CreateChar accepts the word, because its builder can resolve it: z 500 and
    // "Intact" pass, 2.5 does not.
    if (face) {
        if (z.GetCode() != kTypeInt) Fault(566, "z of CreateFace must be an integer");
    } else if (!IsIntact(z) && z.GetCode() != kTypeInt) {
        Fault(441, "z is \"Intact\" or an integer");
    }
    CheckAnchors(ox, oy);
    if (IsCheckOnly(state)) return;
    // The face node is held through the base type, so the assignments below serve both kinds.
    std::unique_ptr<CCreateCharCommand> node = face ? std::make_unique<CCreateFaceCommand>()
                                                    : std::make_unique<CCreateCharCommand>();
    node->name = name;
    node->id = id;
    node->obj = obj;
    node->x = x;
    node->y = y;
    node->z = z;
    node->ox = ox;
    node->oy = oy;
    node->regist = regist;
    block.AppendLabeledNode("", std::move(node));
}

void CompileCreateChar(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileCharOrFace(state, arguments, block, false);
}

void CompileCreateFace(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileCharOrFace(state, arguments, block, true);
}

void CompileCreateSprite(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    // A sprite belongs to no character, so there is no id and its class is found by name alone.
    std::string name, obj;
    CVariant x = MakeStringVariant("Intact"), y = MakeStringVariant("Intact"), z = MakeStringVariant("Intact");
    CVariant ox = MakeStringVariant("Default"), oy = MakeStringVariant("Default");
    bool regist = true;
    ParseNamedArguments(state, arguments,
                        {{ValueKind::kString, "name", &name}, {ValueKind::kString, "obj", &obj},
                         {ValueKind::kAny, "x", &x}, {ValueKind::kAny, "y", &y}, {ValueKind::kAny, "z", &z},
                         {ValueKind::kAny, "ox", &ox}, {ValueKind::kAny, "oy", &oy},
                         {ValueKind::kBool, "regist", &regist}});
    if (name.empty()) Fault(481, "CreateSprite needs a name");
    if (HasDot(obj)) {
        // Resolved against the script's folder now, as the running node no longer knows which
        // script it came from.
        obj = ResolveFile(state, obj);
    } else if (!obj.empty() && !GetResourceClassRegistry().FindSpriteClass(obj)) {
        Fault(493, "no sprite class \"" + obj + "\"");
    }
    CheckX(x);
    CheckY(y);
    // The same rule as for characters: the word is resolved at run time, from the sprite being
    // replaced or to 1000 for a new one.
    if (!IsIntact(z) && z.GetCode() != kTypeInt) Fault(497, "z is \"Intact\" or an integer");
    CheckAnchors(ox, oy);
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CCreateSpriteCommand>();
    node->name = name;
    node->obj = obj;
    node->x = x;
    node->y = y;
    node->z = z;
    node->ox = ox;
    node->oy = oy;
    node->regist = regist;
    block.AppendLabeledNode("", std::move(node));
}

// Music and effects differ only in the definitions searched, the group stored and the numbers of
// the faults.
void CompileSoundLoadStory(CCompileState& state, const CParamList& arguments, CCodeBlock& block, bool music) {
    std::string sound;
    int32_t ch = 0;
    ParseNamedArguments(state, arguments, {{ValueKind::kString, "sound", &sound}, {ValueKind::kInt, "ch", &ch}});
    if (ch < 0) Fault(music ? 590 : 627, "ch must not be negative");
    CPath file;
    // A text with a dot is a file of its own; otherwise it is an id whose file is taken from the
    // story's definitions. Either way the path is settled at compile time.
    if (HasDot(sound)) {
        file = CPath(ResolveFile(state, sound));
    } else {
        file = music ? Story().adventure.FindBGM(sound).file : Story().adventure.FindSE(sound).file;
    }
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CSoundLoadCommand>();
    // Group 3 is the value CSoundLoadCommand tests for before it marks music as heard or lets a
    // playing piece continue; effects go to group 2.
    node->group = music ? 3 : 2;
    node->ch = ch;
    // The script's text is kept beside the resolved file because the node marks music as heard
    // under this text, not under the path.
    node->sound = sound;
    node->file = file;
    block.AppendNode(std::move(node));
}

void CompileSoundLoadBGM(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileSoundLoadStory(state, arguments, block, true);
}

void CompileSoundLoadSE(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileSoundLoadStory(state, arguments, block, false);
}

void CompilePlayVoice(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CPath voice;
    std::string id;
    int32_t ch = 0;
    ParseNamedArguments(state, arguments,
                        {{ValueKind::kFilePath, "voice", &voice}, {ValueKind::kString, "id", &id},
                         {ValueKind::kInt, "ch", &ch}});
    if (ch < 0) Fault(666, "ch must not be negative");
    // The unit must be defined because its id later decides the volume. An unknown one stops the
    // compile instead of surfacing during play.
    if (!Story().voices.HasVoiceUnit(id)) Fault(674, "no voice unit \"" + id + "\"");
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CPlayVoiceCommand>();
    node->ch = ch;
    node->id = id;
    node->voice = voice;
    block.AppendNode(std::move(node));
}

// The three command contexts' tables: every command in the first two;
// inside ready blocks the creates and sound loads, the rest refused.
class CGameCommandTables : public CCommandExtension {
public:
    CGameCommandTables() {
        // The single list of names and compilers from which the three tables are filled; a command
        // added here enters each of them.
        const std::pair<const char*, CommandCompiler> all[] = {
            {"LogBorder", CompileLogBorder},     {"LogText", CompileLogText},         {"WaitVoice", CompileWaitVoice},
            {"CreateBack", CompileCreateBack},   {"CreateChar", CompileCreateChar},   {"CreateSprite", CompileCreateSprite},
            {"CreateFace", CompileCreateFace},   {"SoundLoadBGM", CompileSoundLoadBGM}, {"SoundLoadSE", CompileSoundLoadSE},
            {"PlayVoice", CompilePlayVoice},
        };
        for (const auto& [name, compiler] : all) {
            m_tables[0][name] = compiler;
            m_tables[1][name] = compiler;
            // rfind with position 0 can match only at the start, so this is a prefix test:
            // "CreateBack" and "SoundLoadSE" pass, "WaitVoice" does not. A new command named with
            // either prefix is allowed in ready blocks automatically.
            const bool ready = std::string(name).rfind("Create", 0) == 0 || std::string(name).rfind("SoundLoad", 0) == 0;
            // A refused command is stored as null, not left out. Its name thus stays known, and
            // Dispatch can report that it is misplaced instead of treating it as foreign.
            m_tables[2][name] = ready ? compiler : nullptr;
        }
    }

    // Contexts count from 1 and the tables from 0; the range test comes first so the index stays
    // valid. A refused name still counts as a command name.
    bool IsCommandName(int32_t commandContext, const std::string& name) const override {
        return commandContext >= 1 && commandContext <= 3 && m_tables[commandContext - 1].count(name) != 0;
    }

    // Returns 0 when the command was compiled and 1 when the context or name is not one of these,
    // leaving it to the caller. A misplaced command does neither: it ends in a fault.
    int32_t Dispatch(CCompileState& state, int32_t commandContext, const CParamList& arguments,
                     CCodeBlock& block) const override {
        static constexpr int kRefusedLines[] = {139, 158, 177};
        if (commandContext < 1 || commandContext > 3) return 1;
        const auto& table = m_tables[commandContext - 1];
        const auto found = table.find(arguments.GetName());
        if (found == table.end()) return 1;
        // Tested before the call, since calling through a null entry would crash. "LogText" in
        // context 3 is found, has no compiler and faults with 177.
        if (!found->second) Fault(kRefusedLines[commandContext - 1], arguments.GetName() + " cannot stand here");
        found->second(state, arguments, block);
        return 0;
    }

private:
    // Indexed by context minus 1. Filled in the constructor and only read afterwards, as the one
    // instance is const.
    std::map<std::string, CommandCompiler> m_tables[3];
};

// The commands are offered when the compile context is the game's own, or when the script's host
// is a game scene. A missing host makes the second cast null, so other scripts get no extension
// and the names mean nothing there.
const CCommandExtension* ResolveGameCommands(const CCompileContext& context) {
    if (dynamic_cast<const CGameCompileContext*>(&context)) return &GameCommandExtension();
    if (dynamic_cast<CGameScene*>(context.GetHost())) return &GameCommandExtension();
    return nullptr;
}

} // namespace

// Built at the first call and kept until the program ends, so the resolver can hand out its
// address freely.
const CCommandExtension& GameCommandExtension() {
    static const CGameCommandTables s_tables;
    return s_tables;
}

// Call this before compiling scripts that use these commands, because the resolver is what makes
// their names known to the compiler.
void InstallGameCommands() { SetCommandExtensionResolver(ResolveGameCommands); }

// The lines that show words: the message window, field texts and balloons.
// One routine each serves every table the keyword is in.
#include "balloon/shape/BalloonShapes.h"
#include "core/CExtendedLexer.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/EnterExitCommands.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvFieldChecks.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "script/runtime/CScriptProgram.h"

namespace {
// The unit number given with the syntax errors raised in this file; the number after it tells the
// checks apart.
constexpr int kShared = AdvUnit::kShared;

// The type is tested first, so GetString is asked only of a string value; an integer simply
// compares as false.
bool IsText(const CVariant& value, const char* text) {
    return value.GetCode() == kTypeString && value.GetString() == text;
}

// The speaker and voice of a text or balloon as the executors pair them:
// one of each when either is given, else none.
void PairSpeaker(const std::string& id, const std::string& voice, std::vector<std::string>& ids,
                 std::vector<std::string>& voices) {
    // Both lists grow together, so entry i of one belongs to entry i of the other. An id "A"
    // without a voice gives {"A"} and {""}; a voice without an id gives {""} and the voice.
    if (id.empty() && voice.empty()) return;
    ids.push_back(id);
    voices.push_back(voice);
}

// The text lines after the instruction, between segment markers.
std::string ReadTextSegment(CAdvScript& s, CExtendedLexer& lexer, CCodeBlock& page) {
    // The text is read before the markers are written. The end marker closes the segment that was
    // open and raises the number, so with segment 4 open the node added next stands in segment 5,
    // and CloseTextSegment then opens 6.
    std::string text = s.ParseMessageText(lexer);
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    return text;
}

// Ends the segment ReadTextSegment opened, so the text's node has a segment of its own.
// ParseMessageText has already stepped past the line holding "\", which is why the line is flagged
// as consumed.
void CloseTextSegment(CAdvScript& s, CCodeBlock& page) {
    s.AppendPageEndMarker(page);
    s.AppendPageStartMarker(page);
    s.SetLineConsumed();
}

// Builds one CAdvText node. Speaker, voice and position are checked before ReadTextSegment, so a
// fault in the arguments is raised while the lexer has not yet gone on to the text lines.
void TextLine(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    std::string id, voice, voiceTemplate, logName = "Default", name, style;
    CVariant x = AdvInt(0), y = AdvInt(0);
    int32_t z = 2000;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "id", &id}, {EAdvArg::kString, "voice", &voice},
                                  {EAdvArg::kString, "voice_template", &voiceTemplate},
                                  {EAdvArg::kString, "log_name", &logName}, {EAdvArg::kString, "name", &name},
                                  {EAdvArg::kValue, "x", &x}, {EAdvArg::kValue, "y", &y}, {EAdvArg::kInt, "z", &z},
                                  {EAdvArg::kString, "style", &style}});
    s.RequireKnownSpeaker(id);
    const std::string file = s.ResolveSpeakerVoice(voice, voiceTemplate, id);
    s.CheckSpeakerLogName(id, logName);
    ReadHorizontalPosition(x);
    ReadVerticalPosition(y);
    std::string text = ReadTextSegment(s, lexer, page);
    std::vector<std::string> ids, voices;
    PairSpeaker(id, file, ids, voices);
    s.Append(page, std::make_unique<CAdvText>(std::move(ids), std::move(text), std::move(voices), s.GetBasePath(),
                                              std::move(logName), std::move(name), std::move(x), std::move(y), z,
                                              std::move(style)));
    CloseTextSegment(s, page);
}

// "Auto", or else a value the integer check accepts.
void AutoOrInt(const CVariant& value, int textLine, int intLine, const char* what) {
    // A string other than "Auto" fails under textLine, and a value that is neither string nor
    // integer under intLine. So a w written as the string "12" is refused with 1022, while the
    // integer 12 passes.
    if (value.GetCode() == kTypeString) {
        if (value.GetString() != "Auto") AdvSyntaxError(kShared, textLine, std::string(what) + " must be \"Auto\" or an integer");
        return;
    }
    if (value.GetCode() != kTypeInt) AdvSyntaxError(kShared, intLine, std::string(what) + " must be \"Auto\" or an integer");
}

// Builds one CAdvBalloon node. As in TextLine, the arguments are checked in full before the text
// is read and before a marker or node is added to the page.
void BalloonLine(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    std::string id, voice, voiceTemplate, logName = "Default", name, effect = "TapSoft", rimShape = "Fade", style;
    // These are variants because each may hold a word or another kind of value. The word goes into
    // the node as it is; nothing here turns "Auto" or "Front" into a number.
    CVariant x = AdvWord("Auto"), y = AdvWord("Auto"), z = AdvWord("Front"), w = AdvWord("Auto"), h = AdvWord("Auto");
    CVariant shape = AdvWord("Auto"), tail = AdvWord("Auto");
    uint32_t rimColor = 0xFF000000, bodyColor = 0xF5FFFFFF;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "id", &id}, {EAdvArg::kString, "voice", &voice},
                                  {EAdvArg::kString, "voice_template", &voiceTemplate},
                                  {EAdvArg::kString, "log_name", &logName}, {EAdvArg::kString, "name", &name},
                                  {EAdvArg::kValue, "x", &x}, {EAdvArg::kValue, "y", &y}, {EAdvArg::kValue, "z", &z},
                                  {EAdvArg::kValue, "w", &w}, {EAdvArg::kValue, "h", &h},
                                  {EAdvArg::kValue, "shape", &shape}, {EAdvArg::kValue, "tail", &tail},
                                  {EAdvArg::kString, "effect", &effect}, {EAdvArg::kString, "rim_shape", &rimShape},
                                  {EAdvArg::kColor, "rim_color", &rimColor}, {EAdvArg::kColor, "body_color", &bodyColor},
                                  {EAdvArg::kString, "style", &style}});
    s.RequireKnownSpeaker(id);
    const std::string file = s.ResolveSpeakerVoice(voice, voiceTemplate, id);
    s.CheckSpeakerLogName(id, logName);
    std::string shapeName;
    // A shape comes as a plain name or as a command, whose name is taken. Only that name is
    // checked here; the node receives the whole variant, so a command keeps its arguments.
    if (shape.GetCode() == kTypeString) {
        shapeName = shape.GetString();
    } else if (shape.GetCode() == kTypeCommand) {
        shapeName = shape.GetCommand()->GetName();
    } else {
        AdvSyntaxError(kShared, 1010, "shape must be a shape name or a command @Shape(...)");
    }
    // "Auto" is let through before the lookup, as it stands for no entry of its own; for other
    // names a result of 0 means unknown.
    if (shapeName != "Auto" && LookupBalloonShape(shapeName) == 0)
        AdvSyntaxError(kShared, 1012, "\"" + shapeName + "\" is no balloon shape");
    // The position readers see only values other than the word "Auto", which stays in the variant
    // for the node.
    if (!IsText(x, "Auto")) ReadHorizontalPosition(x);
    if (!IsText(y, "Auto")) ReadVerticalPosition(y);
    AutoOrInt(w, 1022, 1025, "w");
    AutoOrInt(h, 1029, 1032, "h");
    if (tail.GetCode() == kTypeString) {
        if (!IsText(tail, "None") && !IsText(tail, "Auto")) AdvSyntaxError(kShared, 1037, "tail must be \"None\", \"Auto\" or an integer");
    } else if (tail.GetCode() != kTypeInt) {
        AdvSyntaxError(kShared, 1040, "tail must be \"None\", \"Auto\" or an integer");
    }
    if (z.GetCode() == kTypeString) {
        if (!IsText(z, "Front") && !IsText(z, "Back")) AdvSyntaxError(kShared, 1045, "z must be \"Front\", \"Back\" or an integer");
    } else if (z.GetCode() != kTypeInt) {
        AdvSyntaxError(kShared, 1048, "z must be \"Front\", \"Back\" or an integer");
    }
    // The result serves only as a check, since the node gets the effect's text. The rim shape
    // below differs: its parsed number is what the node gets.
    if (ReadEnterExitStyle(effect) == 0) AdvSyntaxError(kShared, 1051, "\"" + effect + "\" is no enter style");
    const int32_t rim = ParseBalloonEffect(rimShape);
    if (rim == 0) AdvSyntaxError(kShared, 1055, "rim_shape \"" + rimShape + "\" is none of None, Vivide, Fade, Shadow");
    std::string text = ReadTextSegment(s, lexer, page);
    std::vector<std::string> ids, voices;
    PairSpeaker(id, file, ids, voices);
    s.Append(page, std::make_unique<CAdvBalloon>(std::move(ids), std::move(text), std::move(voices), s.GetBasePath(),
                                                 std::move(logName), std::move(name), std::move(x), std::move(y),
                                                 std::move(z), std::move(w), std::move(h), std::move(shape), std::move(tail),
                                                 std::move(effect), rim, rimColor, bodyColor, std::move(style)));
    CloseTextSegment(s, page);
}

// A template, so that each value of the flag gives a plain function with the signature the line
// tables hold; the flag then travels on as an ordinary argument.
template <bool kInFlip>
void MessageLine(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    s.ParseMessageLine(lexer, arguments, page, kInFlip);
}
} // namespace

// Adds a face node, the message node and, unless the face is held, a node that takes the face
// away, all in one segment. The face comes first so that it precedes its text when the nodes run
// in order. Several speakers may share a line, so the checks take the whole id list.
void CAdvScript::ParseMessageLine(CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page, bool inFlip) {
    std::string id, voice, voiceTemplate, logName = "Default", face = "Default", messageName = "Default", style;
    ReadAdvArgument(arguments, {{EAdvArg::kString, "id", &id}, {EAdvArg::kString, "voice", &voice},
                                {EAdvArg::kString, "voice_template", &voiceTemplate},
                                {EAdvArg::kString, "log_name", &logName}, {EAdvArg::kString, "face", &face},
                                {EAdvArg::kString, "message_name", &messageName}, {EAdvArg::kString, "style", &style}});
    std::vector<std::string> ids = ParseSpeakerIds(id);
    std::vector<std::string> voices = ParseSpeakerVoices(voice, voiceTemplate, ids);
    CheckSpeakersLogName(ids, logName, 101);
    CheckSpeakersFace(ids, face);
    CheckSpeakersMessageName(ids, messageName);
    std::string text = ReadTextSegment(*this, lexer, page);
    // Only a single speaker is named for the face; with two ids the node gets an empty name. The
    // list's size is read here because the next statement moves the list away.
    Append(page, std::make_unique<CAdvFace>(ids.size() == 1 ? std::move(id) : std::string(), std::move(face)));
    // Each line's texts go into its node as they are, not copied.
    Append(page, std::make_unique<CAdvMessage>(std::move(ids), std::move(text), std::move(voices), m_basePath, logName,
                                               std::move(messageName), logName, std::move(style), inFlip ? 1 : 0));
    // The speaker's face stays while a choice or an action follows the line
    // (the choice takes it away once made, the action before the line after
    // it); any other line is read with the face gone, as it always was.
    if (IsChoiceOrActionNext(lexer))
        m_faceHeld = true;
    else
        Append(page, std::make_unique<CAdvFace>(std::string(), "None"));
    CloseTextSegment(*this, page);
}

// Looks ahead without consuming anything. Blank lines are passed over, and the first line with
// content decides: "@select" or "@action" gives true, while a label, a directive or another
// instruction gives false.
bool CAdvScript::IsChoiceOrActionNext(CExtendedLexer& lexer) {
    CLexerPosition saved;
    lexer.GetPosition(saved);
    bool found = false;
    while (!lexer.IsEnd()) {
        if (lexer.IsLineEnd()) {
            lexer.NextLine();
            continue;
        }
        lexer.SkipBlanks();
        std::string symbol, name;
        // The reads stop at the first failure, leaving found false. A user instruction that bears
        // one of the two names takes its place, so it does not count as a choice or action.
        if (lexer.StartsWith("@") && lexer.ReadSymbol(symbol) == 0 && lexer.ReadIdentifier(name) == 0)
            found = (name == "select" || name == "action") && m_userInstructions[static_cast<int>(EAdvTable::kInstruction)].count(name) == 0;
        break;
    }
    // The position goes back on every way out of the loop, so the caller goes on from where it
    // stood.
    lexer.SetPosition(saved);
    return found;
}

// Adds the same face node ParseMessageLine left out when it held the face. CompilePage calls this
// before each line that does not begin with "@" and at the page's end, so a held face does not
// outlast its page.
void CAdvScript::ReleaseHeldFace(CCodeBlock& page) {
    if (TakeHeldFace()) Append(page, std::make_unique<CAdvFace>(std::string(), "None"));
}

void RegisterAdvTextLines(AdvLineTable tables[3]) {
    for (int table = 0; table < 3; ++table) {
        tables[table]["text"] = TextLine;
        tables[table]["balloon"] = BalloonLine;
        tables[table]["message"] = MessageLine<false>;
    }
    // Must follow the loop, which has put the plain version into all three tables; this replaces
    // it for flip blocks alone.
    tables[static_cast<int>(EAdvTable::kFlip)]["message"] = MessageLine<true>;
}

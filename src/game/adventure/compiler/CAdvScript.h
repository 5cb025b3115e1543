#pragma once
// The compile state of one adventure script: the page loop, its markers,
// labels and pages, and every line handler of the language. One object
// serves one compile and is dropped afterwards.
#include "core/CPath.h"
#include "game/adventure/compiler/AdvCompileLinks.h"
#include "game/adventure/player/AdvCompilerLink.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CCodeBlock;
class CCodeNode;
class CDecor;
class CExtendedLexer;
class CScriptProgram;

// Source-file numbers of the compiler's units, named in every box.
namespace AdvUnit {
constexpr int kCore = 40180;
constexpr int kActionLines = 40182;
constexpr int kShared = 40183;      // shared argument parsers and flip-block lines
constexpr int kInstructions = 40184; // field nodes and top-level instructions
constexpr int kPage = 40185;        // page-level keywords, directives, field checks
} // namespace AdvUnit

// Reader codes of ReadAdvArgument: the kind a value must have exactly.
enum class EAdvArg : int32_t {
    kEnd = 1,
    kBool = 2,
    kInt = 3,
    kFloat = 4,
    kPercent = 5,
    kColor = 6,
    kString = 7,
    kCommand = 8,
    kValue = 9,
    kRefused = 10,
    kNodeName = 11,
    kPath = 12,
    kEasing = 13,
    kBlend = 14,
    kSampling = 15,
};

// One (code, name, destination) entry of ReadAdvArgument. Destinations by
// code: bool, int32_t, float, float, uint32_t, std::string, CCommand,
// CVariant, -, std::string, CPath, int32_t easing id, int32_t blend mode,
// uint8_t sampling.
struct CAdvArg {
    EAdvArg code;
    const char* name;
    void* destination;
};

// A user instruction: a function of a script file, called or run as a
// thread with the line's arguments over its defaults.
struct CAdvUserInstruction {
    CPath file;
    CCommand call;
    bool thread = false;
};

// The named-effect tables a script fills with its directives.
enum class EAdvEffectTable { kFlip = 0, kAction = 1, kSkip = 2 };

// The tables selected by "@name", "@flip-name" and "@action-name".
enum class EAdvTable { kInstruction = 0, kFlip = 1, kAction = 2 };

// parameter name -> written text -> constant value
using CAdvConstantTable = std::map<std::string, std::map<std::string, CVariant>>;

// Whether instruction arguments that are plain literals are read straight
// from the line's bytes (the default) or each through the lexer's readers,
// as every other argument is; the two read the same values.
void SetAdvPlainArgumentScan(bool on);

// Whether a voice name of names alone is joined to a voice folder of names
// alone as it stands (the default) or resolved and made relative through
// the full path checks, as every other name is; the two give the same text.
void SetAdvVoiceNameJoin(bool on);

// Whether the lines of a message text are found by searching for their CR
// LF (the default) or read by the lexer a character at a time; the two read
// the same lines.
void SetAdvTextLineScan(bool on);

// Whether a choice's cases are read first and their nodes then appended to
// the page in their final order (the default), or each case is built as a
// block of its own and the blocks moved into the page after the choice's
// head; the two give the same nodes.
void SetAdvDirectSelect(bool on);

// Whether each depth of lines refills one argument list and hands the
// texts of a line's arguments on to the next line's (the default), or every
// line reads its arguments into a list of its own; the two give the same
// arguments.
void SetAdvLineArgumentReuse(bool on);

class CAdvScript;
// A keyword's compile routine: the line's arguments, the page to append to.
using AdvLineRoutine = void (*)(CAdvScript& script, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page);
using AdvLineTable = std::map<std::string, AdvLineRoutine>;
// Each unit of line routines enters its keywords into the three tables
// ("@" lines, flip-block lines, action-block lines).
void RegisterAdvObjectLines(AdvLineTable tables[3]);
void RegisterAdvTextLines(AdvLineTable tables[3]);
void RegisterAdvPageLines(AdvLineTable tables[3]);
void RegisterAdvNodeLines(AdvLineTable tables[3]);

class CAdvScript {
public:
    // Deepest nesting of included files; a deeper include (or a file that
    // includes itself through any chain) is refused.
    static constexpr int kMaxIncludeDepth = 32;
    // Deepest nesting of embedded pages.
    static constexpr int kMaxEmbedDepth = 32;

    CAdvScript(CAdvCompileSite& site, const CAdvStoryLookup& story);
    ~CAdvScript();
    CAdvScript(const CAdvScript&) = delete;
    CAdvScript& operator=(const CAdvScript&) = delete;

    // Compiles the script (after "ZELSysGame/Script/Instruction.txt") into
    // the empty program, one method of its global class per page: "Main"
    // first, then every page of the file.
    // Every fault is a fatal box naming the file and line.
    void Compile(const CPath& path, CScriptProgram& program);

    // Whether the sound system is usable; read while compiling.
    void SetSoundAvailable(bool available) { m_soundAvailable = available; }

    // ---- page structure (used by every handler) ----
    void AppendPageStartMarker(CCodeBlock& page);
    void AppendPageEndMarker(CCodeBlock& page);
    void Append(CCodeBlock& page, std::unique_ptr<CCodeNode> node);
    void AppendLabeled(CCodeBlock& page, const std::string& path, std::unique_ptr<CCodeNode> node);
    // The next `count` segment numbers, handed out before their markers are
    // appended (a choice's cases stand after the segment that leads to them
    // but are numbered before it): answers the first; the running number
    // goes past them, as `count` end markers would have moved it.
    int32_t ReserveSegments(int32_t count);
    // The start or the end marker of a reserved segment (see ReserveSegments).
    void AppendReservedStartMarker(CCodeBlock& page, int32_t segment);
    void AppendReservedEndMarker(CCodeBlock& page, int32_t segment);
    // The message text of the following lines, joined with "<BR>".
    std::string ParseMessageText(CExtendedLexer& lexer);
    void SetLineConsumed() { m_lineConsumed = true; }

    // ---- arguments ----
    // The argument list of the line being read, one kept per depth (a block
    // or case line inside an instruction is one deeper): a list is refilled
    // line after line in the room it has, and the texts of its last line's
    // arguments, where no node shares them, take the next line's.
    class CLineArguments {
    public:
        explicit CLineArguments(CAdvScript& script);
        ~CLineArguments() {
            if (m_kept) --m_script.m_argumentDepth;
        }
        CLineArguments(const CLineArguments&) = delete;
        CLineArguments& operator=(const CLineArguments&) = delete;
        CCommand& Get() const { return *m_command; }

    private:
        CAdvScript& m_script;
        // Set when the list is the depth's kept one, else the line's own.
        bool m_kept;
        CCommand m_own;
        CCommand* m_command;
    };
    // Reads the arguments after a line's keyword into `command`, which
    // loses what it had.
    void ParseInstructionArguments(CExtendedLexer& lexer, const std::string& name, CCommand& command);
    void ReadAdvArgument(const CCommand& command, std::initializer_list<CAdvArg> entries) {
        ReadAdvArgument(command, entries.begin(), entries.size());
    }
    void ReadAdvArgument(const CCommand& command, const CAdvArg* entries, size_t count);
    CPath ReadPathArgument(CExtendedLexer& lexer);
    // A file a line names, resolved against `folder` and kept inside the
    // data folder (else the Load Error box naming it).
    std::string ResolveFile(const std::string& folder, const std::string& text, int sourceFile, int line) const;

    // ---- shared parsers ----
    std::vector<std::string> ParseSpeakerIds(const std::string& ids);
    std::vector<std::string> ParseSpeakerVoices(const std::string& voice, const std::string& voiceTemplate,
                                                const std::vector<std::string>& ids);
    void RequireKnownSpeaker(const std::string& id);
    // The voice file as its text relative to the base folder; empty for none.
    std::string ResolveSpeakerVoice(const std::string& voice, const std::string& voiceTemplate, const std::string& id);
    void CheckSpeakerLogName(const std::string& id, std::string& logName);
    void CheckSpeakersLogName(const std::vector<std::string>& ids, std::string& logName, int line);
    void CheckSpeakersFace(const std::vector<std::string>& ids, std::string& face);
    void CheckSpeakersMessageName(const std::vector<std::string>& ids, std::string& name);
    CPath ExpandVoiceTemplate(const std::string& voiceTemplate, const std::string& id);
    // The same as the resolved text, before it becomes a path.
    std::string ExpandVoiceText(const std::string& voiceTemplate, const std::string& id);
    // The same as its text relative to the base folder.
    std::string ExpandVoiceFileText(const std::string& voiceTemplate, const std::string& id);
    CCommand ParseFlipEffect(const CVariant& effect);
    CCommand ParseActionEffect(const CVariant& effect);
    void ParseMessageLine(CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page, bool inFlip);
    // A message's face stays while a choice or an action follows the line:
    // it is taken away on each branch of the choice once one is made, or
    // before the first line after the action.
    void ReleaseHeldFace(CCodeBlock& page);
    // Whether the next instruction line is @select or @action (the lexer
    // stays where it is).
    bool IsChoiceOrActionNext(CExtendedLexer& lexer);
    bool TakeHeldFace() { return std::exchange(m_faceHeld, false); }

    // ---- blocks (the flip and action instructions) ----
    int32_t ParseActionBlockLine(CExtendedLexer& lexer, CCodeBlock& page);
    void ParseFlipBlockLine(CExtendedLexer& lexer, CCodeBlock& flipPage, CCodeBlock& messagePage);

    // ---- what the line routines reach ----
    CAdvCompileSite& Site() { return m_site; }
    // The named effects of one of the three tables.
    CAdvEffectTable& Effects(EAdvEffectTable table);
    const CAdvStoryLookup& Story() const { return m_story; }
    bool IsSoundAvailable() const { return m_soundAvailable; }
    // A label a jump, a branch or a choice of `page` goes to, at `line` of
    // the file being read: once the script is compiled, a label its page
    // lacks is refused, named with that line (the step would only find out
    // when it runs).
    void NoteLabelReference(const CCodeBlock& page, const std::string& label, const char* instruction, int32_t line);
    // A scene script (and its method) or picture a page names, at `line` of
    // the file being read, handed to the site.
    void NoteReference(CAdvReference::EKind kind, const CPath& target, const std::string& method,
                       const char* instruction, int32_t line);
    // The next choice number of the script.
    int32_t TakeChoiceNumber() { return m_choiceNumber++; }
    CScriptProgram& Program() { return *m_program; }
    // A file under a typed folder, as the full text of its path.
    std::string ResolveTyped(int folder, const std::string& text, int sourceFile, int line) const;

    // ---- state the directives and tests read ----
    const CPath& GetScriptPath() const { return m_scriptPath; }
    const std::string& GetBasePath() const { return m_basePath; }
    const std::string& GetTypedFolder(int index) const { return m_typedFolders[static_cast<size_t>(index)]; }
    int32_t GetDeclaredVersion() const { return m_declaredVersion; }
    int32_t GetTotalVoiceCounter() const { return m_totalVoices; }
    const std::string& GetVoiceScene() const { return m_voiceScene; }
    // A counter of a character, 0 when none was kept.
    int32_t GetCharacterVoiceCounter(const std::string& id) const;
    void SetVoiceState(const std::string& scene, int32_t total, const std::map<std::string, int32_t>& counters);

    // The typed folders, in the order the directives name them.
    enum ETypedFolder { kBack, kChar, kSprite, kSE, kBGM, kVoice, kFace, kMessageName, kLogName, kTypedFolderCount };

private:
    struct CPageNumbers {
        int32_t segment = 0;
        int32_t label = 0;
    };

    // page loop (CAdvScript.cpp)
    void CompileScriptFile(const CPath& path, CScriptProgram& program);
    void CompileIncludeFile(const CPath& path, CCodeBlock& page);
    void CompilePage(CExtendedLexer& lexer, CCodeBlock* page, bool included);
    void ParseLabelLine(CExtendedLexer& lexer, CCodeBlock& page);
    CCodeBlock* ParsePageControlLine(CExtendedLexer& lexer, CCodeBlock& page);
    void AppendHookCall(CCodeBlock& page, const char* function);
    void CheckLabelReferences() const;
    CCodeBlock& NewPage(const std::string& name);

    // dispatch (AdvDispatch.cpp)
    void ParseInstructionLine(CExtendedLexer& lexer, CCodeBlock& page);
    void ParseDirectiveLine(CExtendedLexer& lexer, CCodeBlock& page);
    void ParseBlockLine(CExtendedLexer& lexer, EAdvTable table, CCommand& arguments, int baseLine);
    void DispatchInstruction(EAdvTable table, CExtendedLexer& lexer, CCodeBlock& page, CCommand& arguments);
    void ApplyArgumentConstants(EAdvTable table, CCommand& command) const;
    void MergeBaseArguments(EAdvTable table, CCommand& command) const;
    void ReadConstantTable(CExtendedLexer& lexer, CAdvConstantTable& table);
    void ConvertAdvArgument(const CAdvArg& entry, const CVariant& value);

    // directives (AdvDirectives.cpp)
    EAdvTable ReadTableSelector(CExtendedLexer& lexer, std::string& name, bool allowStar, int noName,
                                int noNameAfterKind, int badKind);
    std::string ReadFolderOperand(CExtendedLexer& lexer, int missingLine);
    void DirectiveInclude(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveDefineEffect(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveDefineInstruction(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveDefineSkip(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveDefineConstant(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveBaseInstruction(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveBaseDefineFile(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveBasePath(CExtendedLexer& lexer, CCodeBlock& page);
    template <int kFolder> void DirectiveTypedPath(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveScriptVersion(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveVoiceCharSet(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveVoiceCharInc(CExtendedLexer& lexer, CCodeBlock& page);
    void DirectiveVoiceScene(CExtendedLexer& lexer, CCodeBlock& page);

    // shared helpers (AdvSpeakers.cpp)
    std::string ResolveVoiceFile(const std::string& text);
    // A voice file below the voice folder; `written()` names it in the
    // cause of a voice that leads outside the data folder (only then is it
    // written: a story names a voice on almost every line).
    template <class Written>
    std::string ResolveVoicePath(const std::string& text, const Written& written);
    // The voice file as its text relative to the base folder (what
    // RelativeDataText makes of ResolveVoicePath's answer).
    template <class Written>
    std::string ResolveVoiceText(const std::string& text, const Written& written);
    // The template's fields filled in, counters stepped.
    std::string ExpandVoiceName(const std::string& voiceTemplate, const std::string& id);
    // Whether the voice folder and the base folder are names alone, so that
    // a name of names alone joined to the folder is already its resolved and
    // relative form (asked once per pair of folders).
    bool IsPlainVoiceFolder();
    bool IsPictureFile(const std::string& text) const;


    CAdvCompileSite& m_site;
    const CAdvStoryLookup& m_story;
    bool m_soundAvailable = true;

    CPath m_scriptPath;
    int32_t m_declaredVersion = -1;
    std::string m_scriptFolder;
    std::string m_basePath;
    std::string m_typedFolders[kTypedFolderCount];
    CPath m_defaultInstructionFile;
    int32_t m_pageVersion = 100;
    int32_t m_markerVersion = 100;
    CPageNumbers m_numbers;
    // Choices are numbered through the whole script, embedded pages too:
    // the choice records key on (script, number), so two pages must never
    // share a number.
    int32_t m_choiceNumber = 0;
    int32_t m_userThreads = 0;
    CPath m_currentFile;
    bool m_lineConsumed = false;
    // A message's face still stands (see ReleaseHeldFace).
    bool m_faceHeld = false;
    // The open segment's start marker: its page and index (-1 when none).
    CCodeBlock* m_openStartPage = nullptr;
    int32_t m_openStartIndex = -1;
    CScriptProgram* m_program = nullptr;
    std::string m_pageName;
    bool m_embedded = false;
    // The embedded pages being compiled, one inside the other.
    int32_t m_embedDepth = 0;
    std::string m_voiceScene;
    int32_t m_totalVoices = 0;
    std::map<std::string, int32_t> m_voiceCounters;
    // The folders IsPlainVoiceFolder last answered for, and its answer.
    std::string m_plainVoiceFolder;
    std::string m_plainVoiceBase;
    bool m_plainVoiceAnswer = false;
    bool m_plainVoiceAsked = false;
    std::map<std::string, CCommand> m_baseArguments[3];
    std::map<std::string, CAdvUserInstruction> m_userInstructions[3];
    std::map<std::string, CAdvConstantTable> m_constants[3];
    struct CLabelReference {
        const CCodeBlock* page;
        std::string pageName;
        std::string label;
        const char* instruction;
        std::string file;
        int32_t line;
    };
    std::vector<CLabelReference> m_labelReferences;
    // Files being read, outermost first: the chain an include may not close.
    std::vector<std::string> m_includeChain;
    // See CLineArguments: the lists by depth, the depth in use, and string
    // values of earlier lines kept for their blocks (a few at most).
    std::vector<std::unique_ptr<CCommand>> m_lineArguments;
    size_t m_argumentDepth = 0;
    std::vector<CVariant> m_spareTexts;
};

// The file every compile reads first.
extern const char* const kAdvInstructionFile;

/*
 * Compiles an adventure script into the pages of a CScriptProgram, each page a code block among
 * the methods of its global class. Compile resets the state, runs the instruction file into page
 * Main and then the story file; both go through CompilePage, which hands each line to a parser by
 * its first character. The parsers share the lexer, the page name and the running segment and
 * label numbers, and set their nodes between start and end markers. Label references are gathered
 * on the way and checked at the end, since a line may name a label that stands further down.
 */
#include "game/adventure/compiler/CAdvScript.h"

#include "core/CException.h"
#include "core/CExtendedLexer.h"
#include "core/CFile.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvNodes.h"
#include "script/compiler/CompileErrors.h"
#include "script/runtime/CScriptProgram.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Compiled into page Main ahead of the story, as if the story had included it.
const char* const kAdvInstructionFile = "ZELSysGame\\Script\\Instruction.txt";

namespace {
// The folder of a path's text followed by "\" ("" for a bare file name).
std::string FolderOf(const std::string& text) {
    // Slashes are made alike before the folder is cut off: "a/b/c.txt" becomes "a\b\c.txt" and
    // gives "a\b\". The closing backslash lets a file name be joined on directly.
    std::string path = text;
    SlashToBackslash(path);
    const std::string folder = GetDirectoryPart(path);
    return folder.empty() ? std::string() : folder + "\\";
}

// Lines may end in LF alone as well as CR LF; the lexer knows only the
// latter, so a lone LF gets its CR here (a copy, once per file).
void NormalizeLineEnds(std::vector<uint8_t>& text) {
    // Counted from line end to line end: a story is mostly text between them.
    size_t lone = 0;
    const uint8_t* const begin = text.data();
    const uint8_t* const end = begin + text.size();
    for (const uint8_t* at = begin; at < end; ++at) {
        at = static_cast<const uint8_t*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (!at) break;
        // The test for the first byte comes before the look at at[-1], which would otherwise read
        // in front of the buffer.
        if (at == begin || at[-1] != '\r') ++lone;
    }
    // A text with CR LF throughout is left as it is, with no copy made.
    if (lone == 0) return;
    std::vector<uint8_t> out;
    out.reserve(text.size() + lone);
    for (size_t i = 0; i < text.size(); ++i) {
        // The byte before is looked up in the input, not in the output, so a CR just added does
        // not count. "a\n\nb" has two lone LFs and grows from 4 to 6 bytes, the size reserved
        // above.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    text.swap(out);
}

// The key an include chain compares files by.
std::string FileKey(const CPath& path) { return path.GetLowerString(); }
} // namespace

CAdvScript::CAdvScript(CAdvCompileSite& site, const CAdvStoryLookup& story) : m_site(site), m_story(story) {}

// The tables belong to the compile site and not to this object, so they would outlive a compile;
// Compile therefore clears all three.
CAdvEffectTable& CAdvScript::Effects(EAdvEffectTable table) {
    switch (table) {
    case EAdvEffectTable::kAction: return m_site.GetActionEffects();
    case EAdvEffectTable::kSkip: return m_site.GetSkipEffects();
    default: return m_site.GetFlipEffects();
    }
}

CAdvScript::~CAdvScript() = default;

// Takes the object through one whole compile. The program pointer and the numbers must be set
// before NewPage and the first marker use them, and Main must exist before CompileScriptFile looks
// it up.
void CAdvScript::Compile(const CPath& path, CScriptProgram& program) {
    if (path.IsEmpty()) AdvInternalError(AdvUnit::kCore, 89, "an adventure script was asked for with no path");
    m_scriptPath = path;
    m_currentFile = path;
    m_scriptFolder = FolderOf(path.GetText());
    m_basePath = m_scriptFolder;
    // Each typed folder starts as the script's own folder, so ResolveTyped works before anything
    // sets another.
    for (std::string& folder : m_typedFolders) folder = m_scriptFolder;
    m_pageVersion = m_markerVersion = 100;
    m_declaredVersion = -1;
    m_program = &program;
    m_numbers = CPageNumbers();
    m_choiceNumber = 0;
    m_userThreads = 0;
    m_totalVoices = 0;
    m_lineConsumed = false;
    m_faceHeld = false;
    m_openStartPage = nullptr;
    m_openStartIndex = -1;
    m_embedded = false;
    m_embedDepth = 0;
    // Every compile reads the instruction file again, with its named
    // effects and skips: a node that compiles a second story (the next
    // episode of a flow) starts from empty tables.
    m_site.GetFlipEffects().clear();
    m_site.GetActionEffects().clear();
    m_site.GetSkipEffects().clear();

    program.SetSource(path);
    CCodeBlock& main = NewPage("Main");
    m_pageName = "Main";
    // Goes in as an include, so Main gets no PageBegin or PageEnd call for it; the story file adds
    // those. The include also puts the folders and current file back to the story's afterwards.
    CompileIncludeFile(CPath(kAdvInstructionFile), main);
    // References noted while the instruction file ran are dropped; the check below judges only
    // those the story and its includes make.
    m_labelReferences.clear();
    CompileScriptFile(path, program);
    CheckLabelReferences();
    for (auto& table : m_baseArguments) table.clear();
    // -1 means that no version was declared, and the program then keeps the one it has.
    if (m_declaredVersion != -1) program.SetVersion(m_declaredVersion);
}

// Puts a fresh block under the name, replacing one already there, so callers must refuse
// duplicates first. The block lives on the heap behind its pointer, so the reference stays good
// while further pages are added; the label references rely on this.
CCodeBlock& CAdvScript::NewPage(const std::string& name) {
    std::unique_ptr<CCodeBlock>& slot = NameMapAt(m_program->GlobalClass().Methods(), name);
    slot = std::make_unique<CCodeBlock>();
    return *slot;
}

namespace {
// The text of a file, LF line ends given their CR; the open code on failure.
int LoadScriptText(const CPath& path, std::vector<uint8_t>& text) {
    const int code = LoadFileToBuffer(text, path, true);
    if (code != 0) return code;
    // The buffer may carry a terminating zero: the lexer reads by length.
    while (!text.empty() && text.back() == 0) text.pop_back();
    // Runs after the zeros are trimmed, so the text handed to the lexer ends with real content and
    // its length is final.
    NormalizeLineEnds(text);
    return 0;
}
} // namespace

// Compiles the story file into the existing page Main, with the page hooks. The cause is set
// before the load error is thrown so that the error can carry it.
void CAdvScript::CompileScriptFile(const CPath& path, CScriptProgram& program) {
    std::vector<uint8_t> text;
    const int code = LoadScriptText(path, text);
    if (code != 0) {
        SetErrorCause(DescribeUnreadableFile("adventure script", path));
        ThrowLoadError(AdvUnit::kCore, 153, static_cast<uint32_t>(code), path.GetFullString());
    }
    CExtendedLexer lexer;
    lexer.SetText(reinterpret_cast<const char*>(text.data()), static_cast<int64_t>(text.size()), true);
    // The story is the first link of the chain, so an include that leads back to it is refused
    // like any other loop.
    m_includeChain.push_back(FileKey(path));
    try {
        CSourcePositionScope position(path.GetText(), lexer);
        const std::unique_ptr<CCodeBlock>* main = nullptr;
        // Main comes from Compile; its absence is a fault of the program and not of the script,
        // hence the internal error.
        auto found = program.GlobalClass().Methods().find("Main");
        if (found != program.GlobalClass().Methods().end()) main = &found->second;
        if (!main) AdvInternalError(AdvUnit::kCore, 157, "page Main is missing");
        CompilePage(lexer, main->get(), false);
    } catch (const CException&) {
        ThrowFatalError(AdvUnit::kCore, 164, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
    m_includeChain.pop_back();
}

// Compiles another file into the caller's page at the point where it is included. The file gets
// its own lexer, while folders and current file are switched for its duration and put back
// afterwards.
void CAdvScript::CompileIncludeFile(const CPath& path, CCodeBlock& page) {
    const std::string key = FileKey(path);
    // Only files still being compiled are in the chain, since each is taken off when done. A file
    // may thus be included twice in a row, but not from within itself.
    if (std::find(m_includeChain.begin(), m_includeChain.end(), key) != m_includeChain.end())
        AdvSyntaxError(AdvUnit::kPage, 40, "the file " + path.GetText() + " includes itself (through the chain of includes)");
    // The story counts as a link too, so a chain already holding kMaxIncludeDepth files takes no
    // further one. Both checks come before the file is loaded.
    if (static_cast<int>(m_includeChain.size()) >= kMaxIncludeDepth)
        AdvSyntaxError(AdvUnit::kPage, 41,
                       "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files at " + path.GetText());
    std::vector<uint8_t> text;
    const int code = LoadScriptText(path, text);
    if (code != 0) {
        SetErrorCause(DescribeUnreadableFile("included script", path));
        ThrowLoadError(AdvUnit::kCore, 181, static_cast<uint32_t>(code), path.GetFullString());
    }
    CExtendedLexer lexer;
    lexer.SetText(reinterpret_cast<const char*>(text.data()), static_cast<int64_t>(text.size()), true);
    // Saved because the included file resolves relative names against its own folder. Without the
    // restore below, the rest of the including file would look for its files in the wrong place.
    const std::string savedFolder = m_scriptFolder;
    const std::string savedBase = m_basePath;
    const CPath savedFile = m_currentFile;
    m_scriptFolder = FolderOf(path.GetText());
    m_basePath = m_scriptFolder;
    m_currentFile = path;
    m_includeChain.push_back(key);
    try {
        CSourcePositionScope position(path.GetText(), lexer);
        // The true leaves out PageBegin and PageEnd: the page belongs to the including file, which
        // makes those calls itself.
        CompilePage(lexer, &page, true);
    } catch (const CException&) {
        ThrowFatalError(AdvUnit::kCore, 201, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
    m_includeChain.pop_back();
    m_scriptFolder = savedFolder;
    m_basePath = savedBase;
    m_currentFile = savedFile;
}

// Reads lines until the text ends or :embed_page_end closes the page. It runs for the story, for
// each include and, on the same lexer, for each embedded page. The start marker comes first and
// the end marker last, so the hook calls lie inside a segment.
void CAdvScript::CompilePage(CExtendedLexer& lexer, CCodeBlock* page, bool included) {
    AppendPageStartMarker(*page);
    if (!included) AppendHookCall(*page, "PageBegin");
    // The page that lines are added to at the moment; a :page line moves it on, while the
    // parameter stays the page begun with.
    CCodeBlock* current = page;
    while (!lexer.IsEnd()) {
        if (lexer.IsLineEnd()) {
            lexer.NextLine();
            continue;
        }
        lexer.SkipBlanks();
        // Lines beginning with "@" are left out because a choice or action may still need the
        // face; for those it is not released here.
        if (!lexer.StartsWith("@")) ReleaseHeldFace(*current);
        if (lexer.StartsWith("@")) {
            ParseInstructionLine(lexer, *current);
        } else if (lexer.StartsWith("-")) {
            AdvSyntaxError(AdvUnit::kCore, 250, "a \"-\" line stands outside an @flip, @action or @select block");
        } else if (lexer.StartsWith("#")) {
            ParseDirectiveLine(lexer, *current);
        } else if (lexer.StartsWith("*")) {
            ParseLabelLine(lexer, *current);
        } else if (lexer.StartsWith(":")) {
            CCodeBlock* next = ParsePageControlLine(lexer, *current);
            // Null means that :embed_page_end was read. The loop then stops with text still left,
            // and the closing steps below finish the embedded page.
            if (!next) break;
            current = next;
        } else if (lexer.StartsWith("\\")) {
            AdvSyntaxError(AdvUnit::kCore, 262, "a \"\\\" line stands where no message text is open");
        } else {
            std::string line;
            (void)lexer.ReadLine(line);
            AdvSyntaxError(AdvUnit::kCore, 267, "text stands where no instruction takes it: \"" + line + "\"");
        }
    }
    // The closing steps go to the page reached last. The face goes before the PageEnd call, and
    // the marker after both.
    ReleaseHeldFace(*current);
    if (!included) AppendHookCall(*current, "PageEnd");
    AppendPageEndMarker(*current);
}

void CAdvScript::NoteLabelReference(const CCodeBlock& page, const std::string& label, const char* instruction,
                                    int32_t line) {
    // Page name, file and line are copied now because they change as the compile goes on. The page
    // is kept by address, so that its labels can be looked up once they are all there.
    m_labelReferences.push_back({&page, m_pageName, label, instruction, m_currentFile.GetText(), line});
}

void CAdvScript::NoteReference(CAdvReference::EKind kind, const CPath& target, const std::string& method,
                               const char* instruction, int32_t line) {
    // An empty target names no other file, so there is nothing to pass on. References to files go
    // to the site and are not checked by this class, unlike labels.
    if (target.IsEmpty()) return;
    m_site.NoteReference({kind, target, method, instruction, m_currentFile.GetText(), line});
}

// Runs after the whole story is compiled, so a jump may go to a label below it. A label is sought
// only in the page the reference was made in, and the first one missing ends the compile.
void CAdvScript::CheckLabelReferences() const {
    for (const CLabelReference& reference : m_labelReferences) {
        if (reference.page->FindLabel(reference.label) >= 0) continue;
        // The compile has left the file: the box names the line it kept.
        KeepFaultPosition({reference.file, reference.line});
        // An empty label gets its own wording, as the usual text would show a bare "*".
        std::string cause = reference.label.empty()
                                ? std::string(reference.instruction) + " names no label"
                                : std::string(reference.instruction) + " goes to the label *" + reference.label +
                                      ", which page " + reference.pageName + " lacks";
        NoteCause(cause);
        ThrowFatalError(AdvUnit::kPage, 151, 0, "Sintax Error",
                        "スクリプト解析中に不正な処理を行いました\n" + reference.file + " (" +
                            std::to_string(reference.line) + ")");
    }
}

// The hooks are functions of the support script, reached by a far call that carries only the
// function's name and no arguments.
void CAdvScript::AppendHookCall(CCodeBlock& page, const char* function) {
    Append(page, MakeFarCall(AdvSupportPath(), CCommand(function)));
}

void CAdvScript::Append(CCodeBlock& page, std::unique_ptr<CCodeNode> node) { page.AppendNode(std::move(node)); }

void CAdvScript::AppendLabeled(CCodeBlock& page, const std::string& path, std::unique_ptr<CCodeNode> node) {
    page.AppendLabeledNode(path, std::move(node));
}

void CAdvScript::AppendPageStartMarker(CCodeBlock& page) { AppendReservedStartMarker(page, m_numbers.segment); }

// The number rises after the marker is written, so a start and its end carry the same one: with 7
// open, the end marker gets 7 and the next start marker 8. At the top of the range it stays put
// instead of wrapping.
void CAdvScript::AppendPageEndMarker(CCodeBlock& page) {
    AppendReservedEndMarker(page, m_numbers.segment);
    m_numbers.segment = SaturatingIncrement(m_numbers.segment);
}

// Sets aside a run of segment numbers and returns the first. With the next number at 5, a count of
// 3 returns 5 and leaves 8; a negative count reserves nothing. The sum is made in 64 bits and
// capped, so it cannot overflow.
int32_t CAdvScript::ReserveSegments(int32_t count) {
    const int32_t first = m_numbers.segment;
    const int64_t next = static_cast<int64_t>(first) + std::max<int32_t>(count, 0);
    m_numbers.segment = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
    return first;
}

// The version is noted here so that the end marker repeats it even if the page version changes in
// between. The instruction count before the append is the index the marker itself will have.
void CAdvScript::AppendReservedStartMarker(CCodeBlock& page, int32_t segment) {
    m_markerVersion = m_pageVersion;
    m_openStartPage = &page;
    m_openStartIndex = page.GetInstructionCount();
    Append(page, MakePageStart(m_scriptPath, m_markerVersion, m_pageName, segment));
}

// Forgets the open start marker first, as no segment is open once this end is written.
void CAdvScript::AppendReservedEndMarker(CCodeBlock& page, int32_t segment) {
    m_openStartPage = nullptr;
    m_openStartIndex = -1;
    Append(page, MakePageEnd(m_scriptPath, m_markerVersion, m_pageName, segment));
}

// A name must be unique within its page only, so two pages may both have *start. The lexer moves
// to the next line only after the checks, so that a fault is reported on the label's own line.
void CAdvScript::ParseLabelLine(CExtendedLexer& lexer, CCodeBlock& page) {
    std::string text;
    if (lexer.ReadSymbol(text) != 0 || text != "*") AdvSyntaxError(AdvUnit::kCore, 793, "a label line must begin with \"*\"");
    std::string name;
    if (lexer.ReadIdentifier(name) != 0) AdvSyntaxError(AdvUnit::kCore, 798, "a label needs a name after \"*\"");
    if (page.FindLabel(name) >= 0) AdvSyntaxError(AdvUnit::kCore, 801, "the label *" + name + " is already in page " + m_pageName);
    if (!lexer.IsLineEnd()) AdvSyntaxError(AdvUnit::kCore, 804, "text follows the label *" + name);
    lexer.NextLine();
    AppendPageEndMarker(page);
    // The count is taken after the end marker and before the label node, so the label points at
    // that node. With 10 instructions in the page by then, the label gets 10 and the node is added
    // there, followed by the new segment's start marker.
    page.SetLabel(name, page.GetInstructionCount());
    m_numbers.label = SaturatingIncrement(m_numbers.label);
    Append(page, MakeLabel(m_numbers.label));
    AppendPageStartMarker(page);
}

// Returns the page that the following lines belong to: a new one for :page, the same one after an
// embedded page, or null when :embed_page_end closes the page being compiled.
CCodeBlock* CAdvScript::ParsePageControlLine(CExtendedLexer& lexer, CCodeBlock& page) {
    std::string text;
    if (lexer.ReadSymbol(text) != 0 || text != ":") AdvSyntaxError(AdvUnit::kCore, 818, "a page line must begin with \":\"");
    std::string word;
    if (lexer.ReadIdentifier(word) != 0) AdvSyntaxError(AdvUnit::kCore, 823, "\":\" must be followed by page, embed_page_begin or embed_page_end");
    auto& functions = m_program->GlobalClass().Methods();
    if (word == "page" || word == "embed_page_begin") {
        const bool embed = word == "embed_page_begin";
        std::string name;
        if (lexer.ReadString(name) != 0) AdvSyntaxError(AdvUnit::kCore, embed ? 863 : 830, ":" + word + " needs a page name in double quotes");
        // Page names are unique across the whole script, and Main is taken from the start. NewPage
        // would otherwise replace the earlier page.
        if (functions.count(name) != 0) AdvSyntaxError(AdvUnit::kCore, embed ? 865 : 832, "the page \"" + name + "\" is already in this script");
        if (!lexer.IsLineEnd()) AdvSyntaxError(AdvUnit::kCore, embed ? 868 : 835, "text follows the page name \"" + name + "\"");
        lexer.NextLine();
        if (!embed) {
            // Must come before the numbers and the name change, because the end marker is written
            // with both and has to match the start marker of the page being left.
            AppendPageEndMarker(page);
            m_numbers = CPageNumbers();
            m_pageName = name;
            CCodeBlock& next = NewPage(name);
            AppendPageStartMarker(next);
            return &next;
        }
        // An embedded page may open inside another, but the inner page's
        // end closes the embedding, so the outer page's own end is then
        // refused on its line. A run of openers nests no deeper than this.
        if (m_embedDepth >= kMaxEmbedDepth)
            AdvSyntaxError(AdvUnit::kCore, 866,
                           "embedded pages nest deeper than " + std::to_string(kMaxEmbedDepth) + " at \"" + name + "\"");
        // The outer page's segment is still open, with its start marker already written. Its end
        // marker needs the old number, name and version, so all are kept while the inner page uses
        // the same members.
        const CPageNumbers savedNumbers = m_numbers;
        const std::string savedName = m_pageName;
        CCodeBlock* const savedOpenPage = m_openStartPage;
        const int32_t savedOpenIndex = m_openStartIndex;
        const int32_t savedMarkerVersion = m_markerVersion;
        m_numbers = CPageNumbers();
        m_pageName = name;
        m_embedded = true;
        ++m_embedDepth;
        // Runs on the same lexer, so it reads on from the next line and leaves the lexer behind
        // the line that ended the embedded page.
        CompilePage(lexer, &NewPage(name), false);
        --m_embedDepth;
        // The flag is cleared by :embed_page_end alone, so if it is still set the text ran out
        // before the page was closed.
        if (m_embedded) AdvSyntaxError(AdvUnit::kCore, 898, "the embedded page \"" + name + "\" has no :embed_page_end");
        m_numbers = savedNumbers;
        m_pageName = savedName;
        m_openStartPage = savedOpenPage;
        m_openStartIndex = savedOpenIndex;
        m_markerVersion = savedMarkerVersion;
        return &page;
    }
    if (word == "embed_page_end") {
        if (!lexer.IsLineEnd()) AdvSyntaxError(AdvUnit::kCore, 913, "text follows :embed_page_end");
        // Refused on its own line, before the step to the next.
        if (!m_embedded) {
            AdvSyntaxError(AdvUnit::kCore, 917,
                           m_embedDepth > 0 ? ":embed_page_end stands outside an embedded page: embedded pages do not nest, "
                                              "and the :embed_page_end of the page opened inside this one closed it"
                                            : ":embed_page_end stands outside an embedded page");
        }
        lexer.NextLine();
        // Two signals for two readers: null makes the inner CompilePage stop its loop, and the
        // cleared flag tells the opener that the page was closed properly.
        m_embedded = false;
        return nullptr;
    }
    AdvSyntaxError(AdvUnit::kCore, 927, "\":" + word + "\" is no page line (page, embed_page_begin, embed_page_end)");
}

namespace {
// Chooses how ParseMessageText reads its lines: by searching for the line end, or through the
// lexer's ReadLine. One setting holds for all scripts.
bool g_scanTextLines = true;

// Whether `at` is where a character starts when the text is stepped a
// character at a time from `start` (a lead byte takes the next byte along,
// whatever it is). A byte that is no lead byte ends a character, so only the
// run of lead bytes right before `at` decides: they pair up from its start.
bool IsCharacterStart(const char* start, const char* at) {
    // With one lead byte before `at`, the byte at `at` is that character's second half and the
    // result is false; two lead bytes form a character of their own, so the result is true.
    // `start` must itself begin a character.
    const char* run = at;
    while (run > start && IsSjisLeadByte(run[-1])) --run;
    return (at - run) % 2 == 0;
}

// The first "//" from `p` on that starts a character, or `end`.
const char* FindLineComment(const char* p, const char* end) {
    // The search stops one byte short of the end, so slash[1] can be read. In "a/b//c" the slash
    // at 1 is followed by "b" and passed over, and the result points at 3.
    for (const char* from = p; end - from >= 2;) {
        const auto* slash = static_cast<const char*>(std::memchr(from, '/', static_cast<size_t>(end - from - 1)));
        if (!slash) break;
        if (slash[1] == '/' && IsCharacterStart(p, slash)) return slash;
        from = slash + 1;
    }
    return end;
}

// The text line from the lexer's position up to the CR LF that ends it,
// cut at its comment, found by searching for the CR rather than stepping
// through the line: what ReadLine and the comment search read, appended to
// `text`. False, with nothing consumed or appended, when no CR LF ends the
// line (the text's last line).
bool AppendTextLine(CExtendedLexer& lexer, std::string& text) {
    CLexerPosition at;
    lexer.GetPosition(at);
    const char* const start = at.position;
    const char* const end = lexer.GetTextEnd();
    for (const char* from = start; from < end;) {
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(end - from)));
        // A line end takes two bytes, so a CR in the last place cannot be one. Nothing has been
        // touched yet, and the caller can still read the line the other way.
        if (!cr || end - cr < 2) return false;
        // A CR that is a character's second byte, or stands alone, is text.
        if (cr[1] != '\n' || !IsCharacterStart(start, cr)) {
            from = cr + 1;
            continue;
        }
        // Only now is the text changed. The position then steps over the CR LF and the index goes
        // up by one, leaving the lexer at the start of the next line.
        text.append(start, FindLineComment(start, cr));
        at.position = cr + 2;
        ++at.index;
        lexer.SetPosition(at);
        return true;
    }
    return false;
}
} // namespace

void SetAdvTextLineScan(bool on) { g_scanTextLines = on; }

// Joins the lines up to the one holding "\" into a single string with "<BR>" between them. Blank
// lines and leading blanks are dropped and comments cut off: "Hi // x", an empty line and "you"
// give "Hi <BR>you".
std::string CAdvScript::ParseMessageText(CExtendedLexer& lexer) {
    std::string result;
    // Lines found by their line end go straight onto the text; the lexer's
    // way reads each into the one buffer first.
    std::string line;
    int32_t lines = 0;
    while (!lexer.IsEnd()) {
        if (lexer.IsLineEnd()) {
            lexer.NextLine();
            continue;
        }
        lexer.SkipBlanks();
        // These signs count only as the first thing on a line; further along they are ordinary
        // text. Stopping here catches a forgotten "\" before the following instructions are taken
        // for words.
        if (lexer.StartsWith("@")) AdvSyntaxError(AdvUnit::kCore, 732, "an \"@\" line stands inside a message text (end it with \"\\\")");
        if (lexer.StartsWith("-")) AdvSyntaxError(AdvUnit::kCore, 733, "a \"-\" line stands inside a message text (end it with \"\\\")");
        if (lexer.StartsWith("*")) AdvSyntaxError(AdvUnit::kCore, 734, "a label stands inside a message text (end it with \"\\\")");
        if (lexer.StartsWith("\\")) {
            std::string symbol;
            if (lexer.ReadSymbol(symbol) != 0 || symbol != "\\") AdvSyntaxError(AdvUnit::kCore, 741, "a message text must end with a line holding \"\\\"");
            if (!lexer.IsLineEnd()) AdvSyntaxError(AdvUnit::kCore, 743, "text follows the \"\\\" that ends a message text");
            lexer.NextLine();
            break;
        }
        if (g_scanTextLines) {
            // The "<BR>" is added before it is known whether the scan succeeds. If it fails, the
            // text is cut back to this length, or the fallback would add a second one.
            const size_t mark = result.size();
            if (lines > 0) result += "<BR>";
            if (AppendTextLine(lexer, result)) {
                ++lines;
                continue;
            }
            result.resize(mark);
        }
        (void)lexer.ReadLine(line);
        // Does for a line read by the lexer what FindLineComment does in the scan, so both ways
        // cut at the comment.
        const int comment = SjisFindString(line, "//");
        if (comment >= 0) line.resize(static_cast<size_t>(comment));
        if (lines > 0) result += "<BR>";
        result += line;
        ++lines;
    }
    if (lines == 0) AdvSyntaxError(AdvUnit::kCore, 783, "a message text needs at least one line before \"\\\"");
    return result;
}

std::string CAdvScript::ResolveFile(const std::string& folder, const std::string& text, int sourceFile, int line) const {
    return RequireDataPath(sourceFile, line, folder, text);
}

// Looks the name up from the folder kept for its kind; folder is an index into m_typedFolders and
// must lie within it.
std::string CAdvScript::ResolveTyped(int folder, const std::string& text, int sourceFile, int line) const {
    return ResolveFile(m_typedFolders[folder], text, sourceFile, line);
}

// Uses find so that asking does not add an entry; an id with no counter yet counts as 0.
int32_t CAdvScript::GetCharacterVoiceCounter(const std::string& id) const {
    auto found = m_voiceCounters.find(id);
    return found == m_voiceCounters.end() ? 0 : found->second;
}

// Replaces scene, total and counters together. Compile sets the total back to 0 but does not
// itself reset the other two, so a total given before Compile does not last into it.
void CAdvScript::SetVoiceState(const std::string& scene, int32_t total, const std::map<std::string, int32_t>& counters) {
    m_voiceScene = scene;
    m_totalVoices = total;
    m_voiceCounters = counters;
}

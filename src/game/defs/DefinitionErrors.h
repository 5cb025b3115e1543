#pragma once
#include <memory>
#include <string>

class CLexer;
class CSourcePositionScope;

// Source-file numbers of the definition faults: the generic reader and the
// database, the record readers (three groups), the path and condition
// helpers, the definition functions, the map's readers, the episode file
// and the campaign's other files.
constexpr int kReaderSource = 40055;
constexpr int kSkillTechItemSource = 40057;
constexpr int kBattleSource = 40058;
constexpr int kUnitSource = 40059;
constexpr int kPathSource = 40047;
constexpr int kFunctionSource = 40062;
constexpr int kMapSource = 40063;
constexpr int kEpisodeSource = 40060;  // the episode file, its items and actions
constexpr int kCampaignSource = 40061; // mission kinds to music

// The "Sintax Error" box of a definition fault, naming the definition file and
// line being read (when a reader is running). Never returns.
[[noreturn]] void DefinitionSyntaxFault(int sourceFile, int line);
// The same with its cause in words for the author (see SetErrorCause).
[[noreturn]] void DefinitionSyntaxFault(int sourceFile, int line, const std::string& cause);
// The "Internal Error" box ("内部で不正な処理を行いました"), with the same position.
[[noreturn]] void DefinitionInternalFault(int sourceFile, int line);
// The "Load Error" box of a definition file that cannot be opened; names it.
[[noreturn]] void DefinitionLoadFault(int sourceFile, int line, unsigned errorNumber, const std::string& file);
// The "Script Error" box of an exception that escaped a file's reading.
[[noreturn]] void DefinitionScriptFault(int sourceFile, int line);

// "\n" + file + " (" + line + ")" of the innermost file being read, or empty.
std::string DefinitionPositionText();

// Marks a definition file and its tokenizer as the place of later faults;
// nests with included files. The compiler's own literal and expression
// faults inside a value name the same place.
class CDefinitionPosition {
public:
    CDefinitionPosition(const std::string& file, CLexer& lexer);
    ~CDefinitionPosition();
    CDefinitionPosition(const CDefinitionPosition&) = delete;
    CDefinitionPosition& operator=(const CDefinitionPosition&) = delete;

    const std::string& GetFile() const { return m_file; }
    int GetLine() const;

private:
    std::unique_ptr<CSourcePositionScope> m_compilerScope;
    const CDefinitionPosition* m_outer;
    std::string m_file;
    CLexer* m_lexer;
};

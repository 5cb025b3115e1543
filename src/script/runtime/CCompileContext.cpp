/*
 * Compiles one script file into a program and, while that runs, answers the name questions of the
 * parser it was handed to. CompileFile resets the state of the context, then ReadSource chooses
 * between the archive text and the token file and passes the matching lexer to the installed
 * parser. Variable lookups go from the local scopes through the two current classes and the
 * program's globals to the host; script functions are looked up the same way before the host's
 * built-ins. SetDeclarationParser has to be called before the first compile, because reading a
 * source without a parser throws.
 */
#include "script/runtime/CCompileContext.h"

#include "core/ArchiveReader.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CTextLexer.h"
#include "core/CTokenStreamLexer.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/TextForm.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptProgram.h"

namespace {
constexpr int kSourceCompile = 20566;
DeclarationParser g_parser = nullptr;

std::string FolderOf(const CPath& path) { return path.GetDirectory() + "\\"; }

// Cuts at the last dot only, so "a.b.txt" gives "a.b"; a name without a dot comes back whole.
std::string FileTitle(const CPath& path) {
    const std::string name = path.GetFileName();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void RunParser(CCompileContext& context, CLexer& lexer, CScriptProgram& program) {
    if (!g_parser) ThrowRuntimeInternal(kSourceCompile, 160);
    g_parser(context, lexer, program);
}

// Restores the folders of the enclosing file, also when reading throws.
class CFolderRestore {
public:
    explicit CFolderRestore(CCompileContext& context)
        : m_context(context), m_base(context.GetBaseFolder()), m_current(context.GetCurrentFolder()) {}
    ~CFolderRestore() { m_context.SetFolders(m_base, m_current); }
    CFolderRestore(const CFolderRestore&) = delete;
    CFolderRestore& operator=(const CFolderRestore&) = delete;

private:
    CCompileContext& m_context;
    // Copies rather than references, since SetFolders overwrites the very strings the getters
    // refer to.
    std::string m_base;
    std::string m_current;
};
} // namespace

void SetDeclarationParser(DeclarationParser parser) { g_parser = parser; }

CCompileContext::CCompileContext(CVariableProvider* hostVariables, CFunctionProvider* hostFunctions,
                                 CScriptHost* host, int32_t hostKind)
    : m_hostKind(hostKind), m_host(host), m_hostVariables(hostVariables), m_hostFunctions(hostFunctions) {}

CCompileContext::~CCompileContext() {
    m_defines.clear();
    m_scopes = CLocalScopes();
}

// An empty path or a null program throws before any state changes. After that, everything a
// previous compile left in the folders, classes and scopes is replaced, so one context can compile
// several files in turn.
void CCompileContext::CompileFile(const CPath& path, CScriptProgram* program, int32_t loaderValue) {
    if (path.GetText().empty() || !program) ThrowRuntimeInternal(kSourceCompile, 71);
    // m_source keeps naming the file the compile began with, while m_currentFile follows each
    // source that ReadSource enters.
    m_source = path;
    m_currentFile = path;
    m_loaderValue = loaderValue;
    m_baseFolder = m_currentFolder = FolderOf(path);
    m_program = program;
    // Cleared because the lookups ask these classes before the program's globals; a class left
    // from an earlier compile would answer first.
    m_declaringClass = nullptr;
    m_codeClass = nullptr;
    m_blockMode = 1;
    m_version = 100;
    m_scopes = CLocalScopes();
    // Not relative, as both folders were already set from this path above.
    ReadSource(*this, path, *program, false);
    // Defines outlive the single ReadSource, so sources read within this compile share them; a
    // compile that returns leaves none to the next.
    m_defines.clear();
}

namespace {
// A script saved as UTF-8, or with LF-only lines where a comment would hide
// the lines after it, reads otherwise than its author sees it: every
// compile says so before what follows from it.
void WarnOfTextForm(const std::string& text, const CPath& path) {
    const std::string file = DescribePosition({path.GetFullString(), 0});
    int line = 0;
    if (IsUtf8Text(text, line)) {
        WarnAuthor(file + " holds UTF-8 text from line " + std::to_string(line) +
                   ": scripts are CP932 (Shift-JIS); save the file as CP932");
    }
    // Any "//" in the text counts, even one inside a string. A file with bare line feeds but no
    // "//" passes without a warning.
    if (const int bare = FindBareLineFeed(text); bare != 0 && text.find("//") != std::string::npos) {
        WarnAuthor(file + " ends its lines with LF only from line " + std::to_string(bare) +
                   ": scripts need CR LF, or a // comment hides the lines after it");
    }
}
} // namespace

void ReadSource(CCompileContext& context, const CPath& path, CScriptProgram& program, bool relative) {
    // Has to be constructed before SetFolders, because it saves the enclosing file's folders at
    // that moment.
    CFolderRestore restore(context);
    if (relative) context.SetFolders(FolderOf(path), FolderOf(path));
    // A copy by value: GetCurrentFile returns a reference to the member that the next line
    // overwrites.
    const CPath enclosingFile = context.GetCurrentFile();
    context.SetCurrentFile(path);

    // Both lexers and the file are declared at function level because the lexer pointer refers to
    // one of them until the parser has returned.
    CTextLexer textLexer;
    CTokenStreamLexer tokenLexer;
    CFile file;
    CLexer* lexer = nullptr;
    // The archive text wins over a token file. A script that exists but cannot be opened is an
    // error, not a reason to try the token file.
    if (!path.GetText().empty() && ExistsInArchive(path)) {
        const int code = file.OpenRead(path, false);
        if (code != 0) {
            SetErrorCause(DescribeUnreadableFile("script", path));
            ThrowLoadError(kSourceCompile, 137, static_cast<uint32_t>(code));
        }
        WarnOfTextForm(std::string(reinterpret_cast<const char*>(file.GetImage()), file.GetSize()), path);
        textLexer.SetText(reinterpret_cast<const char*>(file.GetImage()), file.GetSize(), true);
        lexer = &textLexer;
    } else {
        // For "scripts\main.txt" this gives "scripts\main.tkn".
        const CPath tokenPath(path.GetDirectory() + "\\" + FileTitle(path) + ".tkn");
        // Zero means found here, the reverse of the truth value that ExistsInArchive answers.
        const int found = FindArchiveEntry(tokenPath);
        if (found != 0) {
            // Where it was looked for: the script's archive, then its token file.
            SetErrorCause("the script " + DescribePosition({path.GetFullString(), 0}) +
                          " is missing: it is not in the archive " + DescribePosition({GetArchivePath(path), 0}) +
                          ", and there is no token file " + DescribePosition({tokenPath.GetFullString(), 0}));
            // Bit 30 is added to the lookup's code, so a code of 2 is reported as 0x40000002; the
            // failure of LoadTokenSet below passes its code unchanged.
            ThrowLoadError(kSourceCompile, 155, static_cast<uint32_t>(found) | (1u << 30));
        }
        const int code = LoadTokenSet(tokenLexer, tokenPath.GetText(), false);
        if (code != 0) ThrowLoadError(kSourceCompile, 151, static_cast<uint32_t>(code));
        lexer = &tokenLexer;
    }

    // Handlers are tried in order, so the one for aborts must stay first; the general one would
    // turn an abort into a second box.
    try {
        RunParser(context, *lexer, program);
    } catch (const CException_Abort&) {
        // A box has been shown already; one fault shows one box.
        context.SetCurrentFile(enclosingFile);
        throw;
    } catch (const CException&) {
        ThrowSourceScriptError();
    }
    // CFolderRestore covers only the folders, so the current file is put back by hand.
    context.SetCurrentFile(enclosingFile);
}

void ThrowSourceScriptError() {
    ThrowFatalError(kSourceCompile, 171, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
}

// Resolves a qualifier in two steps: the program's alias table gives a path, and the host's
// program table gives the program for it. Null stands for no program, an unknown alias or no host,
// and the callers treat it as name not found.
CScriptProgram* CCompileContext::ModuleProgram(const std::string& qualifier) const {
    if (!m_program) return nullptr;
    if (qualifier == kGlobalQualifier) return m_program;
    const CPath* alias = m_program->FindModuleAlias(qualifier);
    if (!alias || !m_host) return nullptr;
    return m_host->GetProgramTable().Find(*alias);
}

// A qualified name is looked up in its module's globals only; a miss there answers null and does
// not fall through to locals or the host.
CTypedVariable* CCompileContext::FindVariable(const CQualifiedName& name) {
    if (!name.qualifier.empty()) {
        CScriptProgram* program = ModuleProgram(name.qualifier);
        return program ? program->GlobalClass().Members().Find(name.name) : nullptr;
    }
    // Locals come first, so a local hides a member or global of the same name.
    if (CTypedVariable* v = m_scopes.Find(name.name)) return v;
    for (CScriptClass* scriptClass : {m_declaringClass, m_codeClass}) {
        if (!scriptClass) continue;
        if (CTypedVariable* v = scriptClass->Members().Find(name.name)) return v;
    }
    if (m_program) {
        if (CTypedVariable* v = m_program->GlobalClass().Members().Find(name.name)) return v;
    }
    return FindGlobalVariable(name);
}

// Follows the search order of FindVariable but keeps duplicates: a local that hides a global is
// listed twice. The host's variables are not included.
std::vector<std::string> CCompileContext::ListVariableNames() const {
    std::vector<std::string> names = m_scopes.ListNames();
    auto addMembers = [&names](const CScriptStruct& members) {
        for (const auto& member : members.GetMembers()) names.push_back(member.first);
    };
    for (CScriptClass* scriptClass : {m_declaringClass, m_codeClass}) {
        if (scriptClass) addMembers(scriptClass->Members());
    }
    if (m_program) addMembers(m_program->GlobalClass().Members());
    return names;
}

// A slot whose entry is 0 counts as not found. On false, entry is untouched, but index may already
// have been written by the slot search, so callers must not read it.
bool CCompileContext::FindLocalPlace(const std::string& name, uint64_t& entry, int32_t& index) const {
    const CLocalSlot* slot = m_scopes.FindSlotOf(name, index);
    if (!slot || slot->entry == 0) return false;
    entry = slot->entry;
    return true;
}

CTypedVariable* CCompileContext::FindGlobalVariable(const CQualifiedName& name) {
    return m_hostVariables ? m_hostVariables->FindGlobalVariable(name) : nullptr;
}

CScriptClass* CCompileContext::FindStructType(const std::string& className) {
    return m_program ? m_program->FindClassType(className) : nullptr;
}

// Uses the search order of FindVariable without the locals and the host, so a method of the
// declaring class hides a global function of the same name.
const CCodeBlock* CCompileContext::FindScriptFunction(const CQualifiedName& name) const {
    if (!name.qualifier.empty()) {
        CScriptProgram* program = ModuleProgram(name.qualifier);
        return program ? program->GlobalClass().FindFunction(name.name) : nullptr;
    }
    for (const CScriptClass* scriptClass : {m_declaringClass, m_codeClass}) {
        if (!scriptClass) continue;
        if (const CCodeBlock* block = scriptClass->FindFunction(name.name)) return block;
    }
    return m_program ? m_program->GlobalClass().FindFunction(name.name) : nullptr;
}

bool CCompileContext::HasFunction(const CQualifiedName& name) {
    return FindScriptFunction(name) != nullptr || HasBuiltin(name.name);
}

// A script function takes precedence over a built-in of the same name. CheckCallArgs fills the
// result from the argument types; otherwise the host decides by the plain name, without the
// qualifier.
void CCompileContext::GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                                      const std::vector<CTypeInfo>& argumentTypes) {
    if (const CCodeBlock* block = FindScriptFunction(name)) {
        block->CheckCallArgs(result, argumentTypes);
        return;
    }
    GetBuiltinType(result, name.name, argumentTypes);
}

void CCompileContext::IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) {
    IsBuiltinSideEffecting(name.name, sideEffecting);
}

void CCompileContext::CallFunction(CVariant& result, const CFunctionRef& call) {
    // Initializers are evaluated while compiling: only built-ins can run.
    CallBuiltin(result, call, nullptr);
}

void CCompileContext::CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                                 const CFunctionRef& call) {
    if (m_hostFunctions) m_hostFunctions->CallMethod(result, instance, className, call);
    else result = CVariant();
}

bool CCompileContext::HasBuiltin(const std::string& name) {
    return m_hostFunctions && m_hostFunctions->HasBuiltin(name);
}

void CCompileContext::GetBuiltinType(CTypeInfo& result, const std::string& name,
                                     const std::vector<CTypeInfo>& argumentTypes) {
    if (m_hostFunctions) m_hostFunctions->GetBuiltinType(result, name, argumentTypes);
    else result = CTypeInfo();
}

void CCompileContext::IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) {
    // Set first, so the caller gets a defined answer when there is no function provider.
    sideEffecting = false;
    if (m_hostFunctions) m_hostFunctions->IsBuiltinSideEffecting(name, sideEffecting);
}

void CCompileContext::CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) {
    if (m_hostFunctions) m_hostFunctions->CallBuiltin(result, call, rootDecor);
    else result = CVariant();
}

// The grammar of the resource class files: "#" directives, entries of named
// literal parameters, char and face blocks, and class blocks compiled with
// the game's commands.
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CTextLexer.h"
#include "core/DataPath.h"
#include "core/PathText.h"
#include "core/TokenSet.h"
#include "decor/commands/InstantCommands.h"
#include "decor/kinds/CDecorOutline.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/definitions/StoryCommandNodes.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "graphics/pixel/CBlendOp.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/defs/LiteralReader.h"
#include "script/runtime/CProgramTable.h"
#include "script/value/CBuiltinFunction.h"
#include "script/runtime/CScriptHost.h"

#include <algorithm>
#include <vector>

namespace {

// Files read inside one another at most; deeper, or a file already being
// read, is refused at the include.
constexpr size_t kMaxClassIncludeDepth = 32;

// Ties each fault to this reader's source file id. It does not return, so callers can go on to use
// a value they have just checked without an else branch.
[[noreturn]] void Fault(int line, const std::string& cause) { StorySyntaxFault(kResourceClassFile, line, cause); }

// Peeks without consuming: a caller that finds its symbol must still skip it, as ReadParams does
// with the comma.
bool NextIsSymbol(CLexer& lexer, const char* symbol) {
    std::string token;
    return lexer.PeekToken(token) == LexerCode::kSymbol && token == symbol;
}

bool IsEntryKeyword(const std::string& word) {
    return word == "image" || word == "frame" || word == "color" || word == "object";
}

// Fault lines of the top level per file kind: a stray symbol, a word that
// is no item, any other token.
struct CTopLines {
    int symbol, word, other;
};
// The row is picked by the numeric value of EParser, so the rows must stay in the order of that
// enum.
constexpr CTopLines kTopLines[] = {{308, 327, 332}, {352, 371, 376}, {393, 399, 403}, {420, 426, 430}};

// FindBlendMode reports an unknown name as 0, so a mode returned from here is nonzero.
int32_t BlendOrFault(const std::string& name, int line) {
    const int mode = FindBlendMode(name);
    if (mode == 0) Fault(line, "no blend mode \"" + name + "\"");
    return mode;
}

// The match is exact, letter for letter: "BieLinear" gives true, while "Bilinear" or "nearest"
// ends in the fault.
bool SamplingOrFault(const std::string& name, int line) {
    if (name == "Nearest") return false;
    if (name == "BieLinear") return true;
    Fault(line, "sampling is \"Nearest\" or \"BieLinear\", not \"" + name + "\"");
}

} // namespace

// The reading of one top file with the files it includes.
class CResourceFileReader {
public:
    CResourceFileReader(CResourceClassRegistry& registry, CResourceClassRegistry::EParser parser, CScriptHost* host,
                        const CPath& top)
        : m_registry(registry), m_parser(parser), m_host(host), m_top(top) {}

    // Reads one file to its end, item by item. LoadFile calls it for the top file and Include
    // calls it again for a nested one, so the chain lists the files open at this moment, outermost
    // first.
    void ReadText(const CPath& path, CLexer& lexer) {
        // Stored in lower case so that Include recognises the same file when it is written with
        // other capitals.
        m_chain.push_back(path.GetLowerString());
        while (!lexer.IsEnd()) ReadTopItem(path, lexer);
        m_chain.pop_back();
    }

private:
    // Called only for back and sprite files. Char and face files keep one map per character, which
    // ReadBlock picks itself.
    CResourceClassMap& TargetMap() {
        return m_parser == CResourceClassRegistry::EParser::kSprite ? m_registry.m_sprite : m_registry.m_back;
    }

    // Consumes the first token of an item and hands the rest to the reader for it. Directives and
    // class blocks are sorted out before the switch, so they are accepted in all four kinds of
    // file; what else may stand at the top level depends on m_parser.
    void ReadTopItem(const CPath& path, CLexer& lexer) {
        const CTopLines& lines = kTopLines[static_cast<int>(m_parser)];
        std::string token;
        const int32_t kind = lexer.NextToken(token);
        if (kind == LexerCode::kSymbol) {
            if (token != "#") Fault(lines.symbol, "\"" + token + "\" where an item is expected");
            ReadDirective(path, lexer);
            return;
        }
        if (kind != LexerCode::kIdentifier) Fault(lines.other, "an item starts with a word or \"#\"");
        if (token == "class") {
            CompileResourceClass(path, lexer);
            return;
        }
        switch (m_parser) {
        case CResourceClassRegistry::EParser::kBack:
        case CResourceClassRegistry::EParser::kSprite:
            if (!IsEntryKeyword(token)) Fault(lines.word, "no entry \"" + token + "\" (image, frame, color, object)");
            // Outside a block there is no character and no marker, so only "[ID]" is replaced in
            // picture names and oy starts from "EvenMiddle".
            ReadEntry(path, lexer, token, TargetMap(), std::string(), false);
            return;
        case CResourceClassRegistry::EParser::kChar:
            if (token != "char") Fault(lines.word, "expected char or class, not \"" + token + "\"");
            // The four numbers are the fault lines for a repeated block, a missing brace, a wrong
            // token and an unknown word, in that order.
            ReadBlock(path, lexer, "char", m_registry.m_char, 865, 870, 886, 897, "[CHAR]");
            return;
        case CResourceClassRegistry::EParser::kFace:
            if (token != "face") Fault(lines.word, "expected face or class, not \"" + token + "\"");
            ReadBlock(path, lexer, "face", m_registry.m_face, 916, 921, 937, 948, "[FACE]");
            return;
        }
    }

    void ReadDirective(const CPath& path, CLexer& lexer) {
        std::string name;
        if (lexer.ReadIdentifier(name) != LexerCode::kOk) Fault(440, "no directive name after \"#\"");
        if (name == "base_path") {
            std::string folder;
            if (lexer.ReadString(folder) != LexerCode::kOk) Fault(446, "base_path needs a quoted folder");
            // Resolved against the folder of the file being read, not against the previous base
            // path: after "a" and then "b", the second replaces the first and does not nest inside
            // it.
            m_registry.m_basePath = ResolvePath(m_registry.m_currentFolder, folder);
        } else if (name == "base_instruction") {
            std::string keyword;
            if (lexer.ReadIdentifier(keyword) != LexerCode::kOk) Fault(454, "base_instruction needs an entry name");
            // The keyword need not be an entry name. ReadBlock looks up defaults for its header
            // too, so "char" and "face" work here as well.
            CCommand params(keyword);
            ReadParams(lexer, params);
            const auto found = m_registry.m_baseInstructions.find(keyword);
            if (found == m_registry.m_baseInstructions.end()) {
                m_registry.m_baseInstructions.emplace(keyword, std::move(params));
            } else {
                // A repeated directive for one keyword is merged into the stored parameters, so
                // defaults can be built up in several steps.
                CCommand::MergeParams(found->second, params);
            }
        } else if (name == "include") {
            std::string file;
            if (lexer.ReadString(file) != LexerCode::kOk) Fault(462, "include needs a quoted file name");
            Include(path, file);
        } else {
            Fault(497, "no directive #" + name + " (base_path, base_instruction, include)");
        }
    }

    // Reads another file in place, with the same parser kind and into the same maps. The current
    // folder and base path are saved and restored around it, but base instructions are not:
    // defaults set in the included file stay in force for the rest of the top file.
    void Include(const CPath& from, const std::string& file) {
        (void)from;
        const std::string joined = ResolveDataPath(m_registry.m_currentFolder, file);
        // When the name cannot be resolved the written one is kept, so that the open below fails
        // with a name the author can recognise.
        const CPath path(joined.empty() ? file : joined);
        // Looks only at files still open. A file that has been read to its end may be included
        // again, though entries with ids already in the map then fault as duplicates.
        if (std::find(m_chain.begin(), m_chain.end(), path.GetLowerString()) != m_chain.end()) {
            Fault(462, "include of " + file + " reads a file already being read");
        }
        // The chain counts the top file too: with 32 files open, the include that would open the
        // 33rd is refused.
        if (m_chain.size() >= kMaxClassIncludeDepth) Fault(462, "includes nest deeper than 32 files");
        CFile opened;
        if (const int code = opened.OpenRead(path, true)) StoryLoadFault(kResourceClassFile, 469, code, path);
        const std::string text(reinterpret_cast<const char*>(opened.GetImage()), opened.GetSize());
        const std::string savedFolder = m_registry.m_currentFolder;
        const std::string savedBase = m_registry.m_basePath;
        m_registry.m_currentFolder = StoryFolderOf(path);
        // An included file starts from its own folder and does not inherit a base_path set by the
        // file that includes it.
        m_registry.m_basePath = m_registry.m_currentFolder;
        {
            CTextLexer lexer(text, true);
            // Lives only inside this block, so it is gone before the including file's reading goes
            // on.
            CDefinitionPosition position(path.GetText(), lexer);
            try {
                ReadText(path, lexer);
            } catch (const CException_Abort&) {
                // Handlers are tried in order, so an abort passes through unchanged and only the
                // other engine exceptions become a script fault.
                throw;
            } catch (const CException&) {
                StoryScriptFault(kResourceClassFile, 488);
            }
        }
        // Undoes any base_path of the included file, so later pictures of the including file are
        // looked up where they were before the include.
        m_registry.m_currentFolder = savedFolder;
        m_registry.m_basePath = savedBase;
    }

    // One or more name = literal pairs separated by ","; the defaults of
    // the keyword's base instruction are added for names not given.
    void ReadParams(CLexer& lexer, CCommand& command) {
        try {
            // The name is peeked at first, so a wrong token is still unread when the fault is
            // raised. The loop goes on only after a comma, and a name must follow it: "w = 1,"
            // with nothing behind it faults on the next round.
            for (;;) {
                std::string name;
                const int32_t kind = lexer.PeekToken(name);
                if (kind == LexerCode::kEnd || IsLexerError(kind)) Fault(972, "a parameter name is expected here");
                if (kind != LexerCode::kIdentifier) Fault(970, "a parameter name is expected, not \"" + name + "\"");
                lexer.SkipToken();
                if (lexer.ExpectSymbol("=") != LexerCode::kOk) Fault(987, "no \"=\" after the parameter " + name);
                CVariant value;
                ReadLiteralValue(lexer, value, false, false);
                command.AddParam(name, value);
                if (!NextIsSymbol(lexer, ",")) break;
                lexer.SkipToken();
            }
        } catch (const CException_Abort&) {
            throw;
        } catch (const CException&) {
            StoryScriptFault(kResourceClassFile, 1015);
        }
    }

    // Must run after ReadParams and before GetParams. That gives the order of precedence: the
    // value written in the entry, then the base instruction, then the initial value of the
    // variable GetParams fills. With a base of thick = 5, a frame that gives no thick gets 5
    // rather than 3.
    void ApplyBaseInstruction(CCommand& command) const {
        const auto found = m_registry.m_baseInstructions.find(command.GetName());
        if (found != m_registry.m_baseInstructions.end()) CCommand::AddMissingParams(command, found->second);
    }

    // Reads the header's parameters, takes its id as the character, then reads entries into that
    // character's own map until the block closes. Directives and class blocks are not accepted
    // between the braces. The same entry id may occur under two characters, since duplicates are
    // checked per map.
    void ReadBlock(const CPath& path, CLexer& lexer, const char* keyword, std::map<std::string, CResourceClassMap>& blocks,
                   int duplicateLine, int braceLine, int tokenLine, int wordLine, const char* marker) {
        CCommand header(keyword);
        ReadParams(lexer, header);
        ApplyBaseInstruction(header);
        std::string character;
        GetParams(header, {ParamString("id", character)});
        // Checked before blocks[character] creates the map; after that line the character would
        // always be found. One character therefore has a single block across the top file and its
        // includes.
        if (blocks.count(character)) Fault(duplicateLine, std::string("a ") + keyword + " block for \"" + character + "\" exists");
        if (lexer.ExpectSymbol("{") != LexerCode::kOk) Fault(braceLine, "no \"{\" after the block's header");
        CResourceClassMap& map = blocks[character];
        for (;;) {
            // The end of the file closes the block as well as "}" does.
            if (lexer.IsEnd()) return;
            std::string token;
            const int32_t kind = lexer.NextToken(token);
            if (kind == LexerCode::kSymbol && token == "}") return;
            if (kind != LexerCode::kIdentifier) Fault(tokenLine, "\"" + token + "\" inside a block");
            if (!IsEntryKeyword(token)) Fault(wordLine, "no entry \"" + token + "\" (image, frame, color, object)");
            ReadEntry(path, lexer, token, map, character, true, marker);
        }
    }

    // Reads the parameters once, then fills an entry of the type the keyword asks for. The checks
    // come before the insertion at the end, so an entry that faults never reaches the map.
    void ReadEntry(const CPath& path, CLexer& lexer, const std::string& keyword, CResourceClassMap& map,
                   const std::string& character, bool inBlock, const char* marker = nullptr) {
        CCommand params(keyword);
        ReadParams(lexer, params);
        ApplyBaseInstruction(params);
        // Objects leave here because they take neither blend nor anchors; ReadObject sets their
        // anchors to zero.
        if (keyword == "object") {
            ReadObject(path, params, map);
            return;
        }
        CVariant ox = MakeStringVariant("EvenCenter");
        // Entries in char and face blocks hang from the bottom by default, those of back and
        // sprite files from the middle.
        CVariant oy = MakeStringVariant(inBlock ? "Bottom" : "EvenMiddle");
        std::string id;
        std::string blend = "Normal";
        GetParams(params, {ParamString("id", id), ParamString("blend", blend), ParamValue("ox", ox), ParamValue("oy", oy)});
        std::unique_ptr<CResourceEntry> entry;
        if (keyword == "color") {
            auto color = std::make_unique<CResourceColor>();
            GetParams(params, {ParamColor("color", color->color), ParamInt("w", color->w), ParamInt("h", color->h)});
            // Needed because emplace would silently keep the old entry and drop the new one.
            if (map.count(id)) Fault(602, "the class \"" + id + "\" exists");
            if (color->w < 0) Fault(606, "w must not be negative");
            if (color->h < 0) Fault(608, "h must not be negative");
            color->blend = BlendOrFault(blend, 613);
            entry = std::move(color);
        } else {
            const bool frame = keyword == "frame";
            std::unique_ptr<CResourceImage> image;
            // A frame is an image with outline fields added, so both are filled through the image
            // pointer. The downcast further down is valid only because it is guarded by the same
            // flag.
            if (frame) image = std::make_unique<CResourceFrame>(); else image = std::make_unique<CResourceImage>();
            std::string picture, sampling = "Nearest", staticBlend = "Normal", shape = "Flicker";
            int32_t thick = 3;
            uint32_t outline = 0xFF000000u;
            // An image may carry shape, color and thick too, but they are used only for a frame.
            GetParams(params, {ParamString("image", picture), ParamString("sampling", sampling),
                               ParamColor("static_color", image->staticColor), ParamString("static_blend", staticBlend),
                               ParamString("shape", shape), ParamColor("color", outline), ParamInt("thick", thick)});
            if (map.count(id)) Fault(frame ? 754 : 666, "the class \"" + id + "\" exists");
            if (!frame) {
                // In a char block for "anna", an entry with id "smile" and image "[CHAR]_[ID].png"
                // becomes "anna_smile.png". "[ID]" is replaced first, so a character marker inside
                // the id is replaced as well. Frames keep their picture name as written.
                picture = ReplaceMarker(picture, "[ID]", id);
                if (marker) picture = ReplaceMarker(picture, marker, character);
            }
            CPath resolved;
            // A nonzero result is the load error code. The box shows the resolved path if there is
            // one, otherwise the name as written.
            if (const unsigned code = LocateDefinitionFile(m_registry.m_basePath, picture, resolved)) {
                StoryLoadFault(kResourceClassFile, frame ? 760 : 675, code,
                               resolved.IsEmpty() ? CPath(picture) : resolved);
            }
            image->picture = resolved;
            image->blend = BlendOrFault(blend, frame ? 765 : 680);
            image->bilinear = SamplingOrFault(sampling, frame ? 773 : 688);
            image->staticBlend = BlendOrFault(staticBlend, frame ? 780 : 695);
            if (frame) {
                auto& framed = static_cast<CResourceFrame&>(*image);
                framed.shape = ParseOutlineStyle(shape);
                if (framed.shape == 0) Fault(785, "no outline shape \"" + shape + "\"");
                if (thick < 0) Fault(787, "thick must not be negative");
                framed.color = outline;
                framed.thick = thick;
            }
            entry = std::move(image);
        }
        // Shared by color, image and frame: the values hold either the defaults from above or what
        // the file gave.
        ReadHorizontalAnchor(ox);
        ReadVerticalAnchor(oy);
        entry->ox = ox;
        entry->oy = oy;
        map.emplace(id, std::move(entry));
    }

    // Ties an id to a compiled class and a request command. The class must already be in the top
    // file's program, so its block has to be read before the object, either earlier in the same
    // file or in a file included earlier.
    void ReadObject(const CPath& path, const CCommand& params, CResourceClassMap& map) {
        std::string id;
        auto object = std::make_unique<CResourceObject>();
        GetParams(params, {ParamString("id", id), ParamCommand("class", object->classCommand),
                           ParamCommand("request", object->request)});
        if (map.count(id)) Fault(822, "the class \"" + id + "\" exists");
        // An included file has no program of its own: its objects, like its
        // class blocks, belong to the top file's.
        (void)path;
        CScriptProgram* program = m_registry.GetPrograms().Find(m_top);
        if (!program) Fault(827, "no program for " + m_top.GetText());
        const auto& classes = program->UnpassClasses();
        const auto found = classes.find(object->classCommand.GetName());
        // A name that is present with an empty class counts as missing.
        if (found == classes.end() || !found->second) {
            Fault(829, "no class \"" + object->classCommand.GetName() + "\" above this object");
        }
        // CreateDecor passes this path to the control along with the class command, so it must be
        // the key under which LoadFile registered the program.
        object->file = m_top;
        object->ox = MakeIntVariant(0);
        object->oy = MakeIntVariant(0);
        map.emplace(id, std::move(object));
    }

    // Compiles into the top file's program even when the block stands in an included file, which
    // lets objects in any file of the same reading find the class.
    void CompileResourceClass(const CPath& path, CLexer& lexer) {
        CScriptProgram* program = m_registry.GetPrograms().Find(m_top);
        if (!program) Fault(844, "no program for " + m_top.GetText());
        // Loading without a host is allowed: the context then gets null for both providers.
        CGameCompileContext context(m_host ? &m_host->GetVariableProvider() : nullptr,
                                    m_host ? &m_host->GetFunctionProvider() : nullptr, m_host, kStageHostKind);
        CompileClass(context, lexer, *program, path, m_registry.m_basePath);
    }

    CResourceClassRegistry& m_registry;
    CResourceClassRegistry::EParser m_parser;
    // May be null; see CompileResourceClass.
    CScriptHost* m_host;
    // Key of the program in the registry's table; it stays the same while included files are read.
    CPath m_top;
    std::vector<std::string> m_chain;
};

// Reads one top file: registers an empty program for it, resets the state that directives change,
// then lexes the text. A path can be loaded once only, since the program added here makes the next
// call fault.
void CResourceClassRegistry::LoadFile(const CPath& path, EParser parser, CScriptHost* host) {
    if (m_programs->Find(path)) {
        StoryInternalFault(kResourceClassFile, 71, "the class file " + path.GetText() + " is read twice");
    }
    auto program = std::make_unique<CScriptProgram>();
    program->SetSource(path);
    // Must come before the reading, because class blocks and objects look the program up by this
    // path.
    m_programs->Add(path, std::move(program), false);
    // Defaults do not carry over from one top file to the next.
    m_baseInstructions.clear();
    m_currentFolder = StoryFolderOf(path);
    m_basePath = m_currentFolder;
    InitDefaultTokenSet();
    InstallScriptCompiler();
    CFile file;
    if (const int code = file.OpenRead(path, true)) StoryLoadFault(kResourceClassFile, 85, code, path);
    const std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    CTextLexer lexer(text, true);
    CDefinitionPosition position(path.GetText(), lexer);
    CResourceFileReader reader(*this, parser, host, path);
    try {
        reader.ReadText(path, lexer);
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException&) {
        StoryScriptFault(kResourceClassFile, 99);
    }
}

// Rebuilds all the tables. Clear comes first because LoadFile refuses a path that still has a
// program. For the same reason the four paths must differ.
void CResourceClassRegistry::LoadAll(const CPath& back, const CPath& chars, const CPath& faces, const CPath& sprites,
                                     CScriptHost* host) {
    Clear();
    LoadFile(back, EParser::kBack, host);
    m_char.clear();
    LoadFile(chars, EParser::kChar, host);
    m_face.clear();
    LoadFile(faces, EParser::kFace, host);
    m_sprite.clear();
    LoadFile(sprites, EParser::kSprite, host);
}

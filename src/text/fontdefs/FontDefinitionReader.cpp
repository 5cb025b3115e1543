/*
 * Parses font definition text into the CFontManager table. An entry is three values (name, kind,
 * then a face or a file), optionally followed by a braced block of char entries that tie single
 * characters to packed pictures. LoadFontDefinitions clears the table and reads the file, then
 * LoadFontDefinitionText clears the manager and runs ReadEntries over the tokens. SetLoaded comes
 * last, so a text that faults part way does not reach it.
 */
#include "text/fontdefs/FontDefinitionReader.h"

#include "core/ArchiveReader.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/LiteralReader.h"
#include "graphics/text/CFontManager.h"

#include <memory>

namespace {

constexpr int kSourceFile = 10284;

[[noreturn]] void Fault(int line) {
    DefinitionSyntaxError(kSourceFile, line);
}

bool IsPacked(const CPath& path) {
    return !path.IsEmpty() && ExistsInArchive(path);
}

// The one character of a string, or -1 when it holds none or more than one.
int SingleCharacterCode(const std::string& text) {
    if (text.empty()) return -1;
    const auto lead = static_cast<unsigned char>(text[0]);
    // These lead bytes open a two-byte Shift-JIS character, and the code puts the lead in the high
    // byte: 0x82 0xA0 gives 0x82A0. A half-width kana such as 0xB1 lies outside both ranges and
    // counts as one byte.
    const bool wide = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (wide) return text.size() == 2 ? (lead << 8) | static_cast<unsigned char>(text[1]) : -1;
    return text.size() == 1 ? lead : -1;
}

void ReadCharEntry(CDefTokenSource& source, CFontDefinition& definition) {
    std::string character, picture;
    bool scale = false, tint = false, effects = false;
    int32_t descent = 0;
    ReadValueList(source, {ListString(character), ListString(picture), ListBool(scale), ListBool(tint),
                           ListBool(effects), ListInt(descent)});
    const CPath path(picture);
    // Every check runs before the entry is made, so a bad picture, a bad character or a code
    // already taken adds nothing to the definition.
    if (!IsPacked(path)) Fault(163);
    const int code = SingleCharacterCode(character);
    if (code < 0) Fault(166);
    if (definition.FindCharPicture(code)) Fault(168);
    auto entry = std::make_unique<CCharPicture>();
    entry->code = code;
    entry->picture = path;
    entry->scale = scale;
    entry->tint = tint;
    entry->effects = effects;
    entry->descent = descent;
    definition.AddCharPicture(std::move(entry));
}

void ReadBlock(CDefTokenSource& source, CFontDefinition& definition) {
    CLexer& lexer = source.Lexer();
    std::string token;
    while (true) {
        const int32_t kind = lexer.PeekToken(token);
        if (kind == LexerCode::kEnd) Fault(140); // the text ends inside the block
        if (kind == LexerCode::kIdentifier) {
            lexer.SkipToken();
            if (token != "char") Fault(125);
            ReadCharEntry(source, definition);
        } else if (kind == LexerCode::kSymbol) {
            lexer.SkipToken();
            if (token == "}") return;
            Fault(132);
        } else if (IsLexerError(kind)) {
            Fault(132);
        } else {
            lexer.SkipToken(); // numbers and strings between entries are ignored
        }
    }
}

void ReadEntries(CDefTokenSource& source) {
    CFontManager& manager = CFontManager::Get();
    CLexer& lexer = source.Lexer();
    while (!lexer.IsEnd()) {
        std::string name, kind, value;
        ReadValueList(source, {ListString(name), ListString(kind), ListString(value)});
        // Names are unique: a second definition of the same name is a fault, not a replacement.
        if (manager.Find(name)) Fault(79);
        auto definition = std::make_unique<CFontDefinition>();
        if (kind == "System") {
            definition->face = value;
        } else if (kind == "Custom") {
            const CPath file(value);
            if (!IsPacked(file)) {
                // The cause has to be set first, because Fault does not return.
                SetErrorCause(DescribeUnreadableFile("raster font", file));
                Fault(89);
            }
            definition->isCustom = true;
            definition->file = file;
        } else {
            Fault(85);
        }
        // The reference is taken before ownership moves to the manager; the object itself stays
        // where it is, so the block below can still fill it.
        CFontDefinition& stored = *definition;
        manager.Add(name, std::move(definition));
        std::string token;
        // The token is only peeked at, so anything other than an opening brace stays in place as
        // the start of the next entry.
        if (lexer.PeekToken(token) == LexerCode::kSymbol && token == "{") {
            lexer.SkipToken();
            ReadBlock(source, stored);
        }
    }
}

} // namespace

void LoadFontDefinitionText(const std::string& text) {
    CFontManager& manager = CFontManager::Get();
    manager.Clear();
    try {
        CDefTokenSource source(text);
        ReadEntries(source);
    } catch (const CException_Abort&) {
        // The fault has its box already: one box per fault.
        throw;
    } catch (const CException&) {
        ThrowFatalError(kSourceFile, 58, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
    manager.SetLoaded(true);
}

void LoadFontDefinitions(const CPath& path) {
    ClearFontDefinitions();
    CFile file;
    const int code = file.OpenRead(path, false);
    if (code != 0) {
        ReportLoadError(kSourceFile, 40, static_cast<uint32_t>(code));
        return;
    }
    // The length is passed explicitly, so the file image needs no terminating zero.
    const std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    LoadFontDefinitionText(text);
}

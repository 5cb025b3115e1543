// The five gallery files and the load that reads them.
#include "core/CException.h"
#include "core/TokenSet.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CGalleryDefinitions.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/adventure/definitions/StoryFaults.h"
#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/defs/CDefTokenSource.h"
#include "script/runtime/CScriptEnvironment.h"

namespace {

[[noreturn]] void Fault(int line, const std::string& cause) { StorySyntaxFault(kGalleryDefinitionsFile, line, cause); }

// An item may be a bare name or quoted text, so both "{" and "," end it as symbols.
bool IsItemToken(int32_t kind) {
    return kind == LexerCode::kIdentifier || kind == LexerCode::kString || kind == LexerCode::kCharacter;
}

// The condition after "{": compiled over the gallery's providers, required
// bool, run once with the collecting flag on so that the names it asks
// about become tracked.
CExpression ReadCollectingCondition(CLexer& lexer, CGalleryDefinitions& gallery) {
    CScriptEnvironment environment(gallery.functions, gallery.variables);
    CExpression condition = CompileExpression(lexer, environment, false);
    // Checked before the run below, so a condition of another type is refused without being
    // evaluated.
    RequireBoolCondition(environment, condition, std::string());
    gallery.collecting = true;
    // Turns the flag off even when the evaluation throws. Left on, it would make later evaluations
    // collect names as well.
    struct CFlagOff {
        bool& flag;
        ~CFlagOff() { flag = false; }
    } off{gallery.collecting};
    (void)EvaluateExpression(environment, condition);
    return condition;
}

void ReadPictureItem(const std::string& text, CGalleryPicture& picture, CGalleryDefinitions& gallery,
                     const std::string& base) {
    // A dot decides between the two forms: "bg01.png" is a file resolved under the base folder,
    // "bg01" is a resource class id. Either way the item becomes tracked, which is what lets a
    // later mark of it be stored.
    if (HasSingleByteDot(text)) {
        picture.kind = 1;
        picture.file = ResolveDefinitionPath(base, text);
        gallery.TrackGraphicsFile(picture.file);
        return;
    }
    // The id may be in any of the registry's maps, so the resource classes have to be loaded
    // before the galleries. With no registry at all, every id faults here.
    if (!gallery.classes || !gallery.classes->HasAnyClass(text)) Fault(378, "no resource class \"" + text + "\"");
    picture.kind = 0;
    picture.id = text;
    gallery.graphicsIds.insert(text);
}

// Splits files from ids by the dot as ReadPictureItem does, but an id is taken as written, with no
// lookup.
void ReadSoundItem(const std::string& text, CMusicGalleryEntry& entry, CGalleryDefinitions& gallery,
                   const std::string& base) {
    if (HasSingleByteDot(text)) {
        entry.soundKind = 1;
        entry.soundFile = ResolveDefinitionPath(base, text);
        gallery.TrackMusicFile(entry.soundFile);
        return;
    }
    entry.soundKind = 0;
    entry.soundId = text;
    gallery.musicIds.insert(text);
}

bool IsSingleBytePunctuation(unsigned char c) {
    // The four ranges are the printable ASCII characters other than letters, digits and the space.
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// "&" before every single-byte punctuation character, double-byte
// characters stepped over whole.
std::string EscapeTitle(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // These are the Shift-JIS lead bytes. The second byte of a pair can fall in the
        // punctuation range, as in 0x83 0x5C, and an "&" put before it would split the character.
        // A lead byte at the very end of the text has no partner and is copied alone.
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
            continue;
        }
        // For example, "A-B!" becomes "A&-B&!".
        if (IsSingleBytePunctuation(c)) out += '&';
        out += text[i];
    }
    return out;
}

// A "file:" or "text:" prefix settles the kind and is cut off; otherwise a dot makes the title a
// picture. So "logo.png" is a picture, while "text:No.1" is the text "No&.1" in spite of its dot.
void ParseMusicTitle(const std::string& logo, CMusicGalleryEntry& entry, const std::string& base) {
    std::string picture;
    if (logo.rfind("file:", 0) == 0) {
        picture = logo.substr(5);
    } else if (logo.rfind("text:", 0) == 0) {
        entry.logoKind = 0;
        entry.logoText = EscapeTitle(logo.substr(5));
        return;
    } else if (HasSingleByteDot(logo)) {
        picture = logo;
    } else {
        entry.logoKind = 0;
        // Text without the prefix is stored as written; only the "text:" form is escaped.
        entry.logoText = logo;
        return;
    }
    entry.logoKind = 1;
    entry.logoPicture = ResolveDefinitionPath(base, picture);
}

void ReadUnlockRow(CDefTokenSource& source, CGalleryDefinitions& gallery, std::vector<CUnlockGalleryEntry>& list) {
    CUnlockGalleryEntry entry;
    std::string use, condition;
    ReadValueList(source, {ListString(entry.id), ListString(use), ListString(condition)});
    // Only the exact word "true" turns the condition on; any other word, "True" included, leaves
    // it off.
    entry.useCondition = use == "true";
    // Compiled whatever `use` says, so a condition that does not compile faults even in a row that
    // does not use it.
    entry.condition = CompileDefinitionCondition(gallery.variables, gallery.functions, condition);
    list.push_back(std::move(entry));
}

} // namespace

// The second value is itself a list, read by a token source of its own: "bg01, {cond: bg02}" gives
// one plain and one conditional picture. An empty list leaves an entry with a thumbnail and no
// pictures.
void ReadGraphicsGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder) {
    std::string thumbnail, pictures;
    ReadValueList(source, {ListString(thumbnail), ListString(pictures)});
    // The entry is added before its pictures are read, and each picture is moved into it as it is
    // finished.
    gallery.graphics.emplace_back();
    gallery.graphics.back().thumbnail = ResolveDefinitionPath(baseFolder, thumbnail);
    CDefTokenSource list(pictures);
    CLexer& lexer = list.Lexer();
    while (!lexer.IsEnd()) {
        CGalleryPicture picture;
        std::string token;
        const int32_t kind = lexer.NextToken(token);
        if (IsItemToken(kind)) {
            ReadPictureItem(token, picture, gallery, baseFolder);
        } else if (kind == LexerCode::kSymbol) {
            if (token != "{") Fault(342, "a picture is a name, a quoted file or \"{\" condition \":\" picture \"}\"");
            picture.conditional = true;
            // The condition is compiled from the same lexer and has to stop at the ":" checked
            // next.
            picture.condition = ReadCollectingCondition(lexer, gallery);
            if (lexer.ExpectSymbol(":") != LexerCode::kOk) Fault(331, "no \":\" after the picture's condition");
            std::string item;
            if (!IsItemToken(lexer.NextToken(item))) Fault(354, "no picture after \":\"");
            ReadPictureItem(item, picture, gallery, baseFolder);
            if (lexer.ExpectSymbol("}") != LexerCode::kOk) Fault(338, "no \"}\" after the conditional picture");
        } else {
            Fault(354, "a picture is a name, a quoted file or a conditional picture");
        }
        gallery.graphics.back().pictures.push_back(std::move(picture));
        // The last picture needs no comma after it. One that is there is accepted too, since the
        // loop then finds the end of the list.
        if (lexer.IsEnd()) break;
        if (lexer.ExpectSymbol(",") != LexerCode::kOk) Fault(360, "no \",\" between two pictures");
    }
}

void ReadMusicGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder) {
    std::string logo, sound;
    ReadValueList(source, {ListString(logo), ListString(sound)});
    gallery.music.emplace_back();
    // The reference holds for the whole call because nothing else is added to `gallery.music`
    // meanwhile.
    CMusicGalleryEntry& entry = gallery.music.back();
    ParseMusicTitle(logo, entry, baseFolder);
    CDefTokenSource item(sound);
    CLexer& lexer = item.Lexer();
    // An empty sound text gives an entry with no sound: an empty id, not
    // conditional.
    if (lexer.IsEnd()) return;
    std::string token;
    const int32_t kind = lexer.NextToken(token);
    if (IsItemToken(kind)) {
        ReadSoundItem(token, entry, gallery, baseFolder);
    } else if (kind == LexerCode::kSymbol) {
        if (token != "{") Fault(457, "a sound is a name, a quoted file or \"{\" condition \":\" sound \"}\"");
        entry.conditional = true;
        entry.condition = ReadCollectingCondition(lexer, gallery);
        if (lexer.ExpectSymbol(":") != LexerCode::kOk) Fault(446, "no \":\" after the sound's condition");
        std::string name;
        if (!IsItemToken(lexer.NextToken(name))) Fault(469, "no sound after \":\"");
        ReadSoundItem(name, entry, gallery, baseFolder);
        if (lexer.ExpectSymbol("}") != LexerCode::kOk) Fault(453, "no \"}\" after the conditional sound");
    } else {
        Fault(469, "a sound is a name, a quoted file or a conditional sound");
    }
    // A row has exactly one sound, so a comma and a second name, which the picture list would
    // take, are a fault here.
    if (!lexer.IsEnd()) Fault(474, "text left after the sound");
}

void ReadSceneGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder) {
    (void)baseFolder;
    CSceneGalleryEntry entry;
    std::string kind, condition;
    // The values are taken in this order; the kind and the condition go through local strings
    // because they are checked and compiled below.
    ReadValueList(source, {ListPath(entry.thumbnail), ListString(kind), ListPath(entry.file), ListString(entry.title),
                           ListString(condition), ListColor(entry.color)});
    static const char* const kKinds[] = {"QZR", "AdvQZR", "AdvMsg", "Movie", "Scene"};
    for (int32_t i = 0; i < 5; ++i) {
        // The code is the position in the table plus one, so "QZR" is 1 and "Scene" is 5, and 0 is
        // left to mean that no word matched. Reordering the table changes the codes.
        if (kind == kKinds[i]) entry.kind = i + 1;
    }
    if (entry.kind == 0) Fault(569, "no scene kind \"" + kind + "\" (QZR, AdvQZR, AdvMsg, Movie, Scene)");
    entry.condition = CompileDefinitionCondition(gallery.variables, gallery.functions, condition);
    // Both colors start out the same, as the row gives only one.
    entry.color2 = entry.color;
    gallery.scenes.push_back(std::move(entry));
}

void ReadTrophyGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder) {
    (void)baseFolder;
    ReadUnlockRow(source, gallery, gallery.trophies);
}

void ReadItemMixGalleryRow(CDefTokenSource& source, CGalleryDefinitions& gallery, const std::string& baseFolder) {
    (void)baseFolder;
    ReadUnlockRow(source, gallery, gallery.itemMixes);
}

// Runs `reader` once per row until the text ends. The reader must consume its whole row, as the
// next token is taken as the start of another row or as a "#" directive.
void ReadGalleryFile(const CPath& path, GalleryRowReader reader, CGalleryDefinitions& gallery) {
    InitDefaultTokenSet();
    const std::string text = LoadStoryText(path, kPathSource, 27);
    CDefTokenSource source(text);
    const std::string folder = StoryFolderOf(path);
    std::string base = folder;
    // The base folder is held twice, in the source and in `base`, which is passed to the reader.
    // They start equal, and the directive is handed both.
    source.SetBaseFolder(base);
    CDefinitionPosition position(path.GetText(), source.Lexer());
    try {
        while (!source.Lexer().IsEnd()) {
            std::string token;
            if (source.Lexer().PeekToken(token) == LexerCode::kSymbol && token == "#") {
                source.Lexer().SkipToken();
                // `folder` stays the gallery file's own folder, so a directive does not build on
                // an earlier one.
                ReadSourceBasePathDirective(source, folder, base);
            } else {
                reader(source, gallery, base);
            }
        }
    } catch (const CException_Abort&) {
        throw;
    } catch (const CException&) {
        StoryScriptFault(kPathSource, 57);
    }
}

// Needs `registry.files` already filled, because the five paths come from it. The three pointers
// are stored, not copied from, so their objects must outlive their use through the registry and
// the gallery.
void LoadGalleryDefinitions(CFilePathRegistry& registry, const CResourceClassRegistry* classes,
                            CVariableProvider* variables, CFunctionProvider* functions) {
    registry.classes = classes;
    registry.variables = variables;
    registry.functions = functions;
    CGalleryDefinitions& gallery = registry.gallery;
    gallery.Clear();
    // Set before any file is read: the row readers check picture ids against `classes` and compile
    // conditions over `variables` and `functions`.
    gallery.classes = classes;
    gallery.variables = variables;
    gallery.functions = functions;
    gallery.adventure = &registry.adventure;
    const CFileDefinitions& files = registry.files;
    ReadGalleryFile(files.Get(CFileDefinitions::kGalleryGraphics), ReadGraphicsGalleryRow, gallery);
    ReadGalleryFile(files.Get(CFileDefinitions::kGalleryMusic), ReadMusicGalleryRow, gallery);
    ReadGalleryFile(files.Get(CFileDefinitions::kGalleryScene), ReadSceneGalleryRow, gallery);
    ReadGalleryFile(files.Get(CFileDefinitions::kGalleryTrophy), ReadTrophyGalleryRow, gallery);
    ReadGalleryFile(files.Get(CFileDefinitions::kGalleryItemMix), ReadItemMixGalleryRow, gallery);
}

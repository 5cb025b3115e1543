/*
 * Turns the picture words of the Create commands into decors that belong to nobody yet. Each
 * builder picks between a picture file and a registered class by looking for a dot in the text,
 * then gives the new decor the scene's version. The caller's place, depth and origin values are
 * rewritten by reference, so the decor alone is not the whole result: the caller must still attach
 * it and apply those values. Backgrounds, characters and sprites get this in one call, while a
 * face needs CreateFaceDecor first and then ResolveFaceLayout.
 */
#include "game/adventure/commands/DecorBuilders.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "decor/CDecor.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"
#include "game/scenes/CGameScene.h"
#include "script/value/CVariant.h"

namespace {

// The executors whose faults these are.
constexpr int kBackSetFile = 40111;
constexpr int kCharSetFile = 40121;
constexpr int kSpriteSetFile = 40171;
constexpr int kFaceFile = 40133;

// Declared as never returning, so callers may use a pointer right after the null check that leads
// here. The cause is set before the throw because ThrowFatalError is not given it.
[[noreturn]] void Internal(int sourceFile, int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The one test that separates a file from a class: "a.png" is a file, "Smile" a class. A class
// whose name holds a dot could therefore not be reached.
bool HasDot(const std::string& text) { return text.find('.') != std::string::npos; }

// Checks the type first, so a number or a colour simply does not match and GetString is called on
// strings alone.
bool IsWord(const CVariant& value, const char* word) {
    return value.GetCode() == kTypeString && value.GetString() == word;
}

bool IsNumber(const CVariant& value) {
    const int32_t code = value.GetCode();
    return code == kTypeInt || code == kTypeFloat || code == kTypePercent;
}

// A scene without a root decor falls back to the default version, so the builders work before a
// root exists.
int32_t SceneVersion(CGameScene& scene) {
    const CDecor* root = scene.GetRootDecor();
    return root ? root->GetVersion() : kDefaultDecorVersion;
}

void Prepare(CDecor& decor, CGameScene& scene, int32_t depth) {
    decor.SetPosition(0, 0);
    decor.SetDepth(depth);
    decor.SetReportDestroy(true);
    decor.SetVersion(SceneVersion(scene));
}

// The two axes resolve separately: an explicit x anchor stays while a "Default" y is still
// replaced. A null entry means a file or a colour, which has no anchors of its own. For a sprite
// made from a file, "Default", "Default" becomes "Center", "Middle".
void ResolveOrigins(CVariant& originX, CVariant& originY, const CResourceEntry* entry, const char* defaultY) {
    if (IsWord(originX, "Default")) originX = entry ? entry->ox : MakeStringVariant("Center");
    if (IsWord(originY, "Default")) originY = entry ? entry->oy : MakeStringVariant(defaultY);
}

std::unique_ptr<CDecor> PictureDecor(const std::string& file) {
    return std::make_unique<CDecorImage>(0, 0, 0, CPath(file), 1, false);
}

// A class's decor with its marks: the id, and for pictures also the file.
std::unique_ptr<CDecor> MarkedClassDecor(const CResourceEntry& entry, const std::string& id) {
    // The id is marked before the decor is made, so it counts as seen even when the class then
    // yields none and the caller faults.
    MarkGraphicsIdSeen(id);
    return entry.CreateDecor(true, GetResourceClassRegistry());
}

// Places, depths and origins shared by characters and sprites.
void ResolvePlace(CDecor* existing, CVariant& x, CVariant& y, CVariant& depth, int32_t newY, int sourceFile,
                  int depthLine) {
    // With an existing decor "Intact" stays in x and y; the Create commands replace it later with
    // that decor's own coordinates.
    if (!existing) {
        if (IsWord(x, "Intact")) x = MakeIntVariant(640);
        if (IsWord(y, "Intact")) y = MakeIntVariant(newY);
    }
    // Rewritten whether or not a decor exists. The three values are a quarter, a half and three
    // quarters of the 1280 width a colour background has.
    if (IsWord(x, "L")) x = MakeIntVariant(320);
    else if (IsWord(x, "C")) x = MakeIntVariant(640);
    else if (IsWord(x, "R")) x = MakeIntVariant(960);
    // The empty value tells the caller to keep the existing decor's depth. A float or percent
    // passes here unchanged, but the Create commands then insist on an integer.
    if (IsWord(depth, "Intact")) {
        depth = existing ? CVariant() : MakeIntVariant(1000);
    } else if (!IsNumber(depth)) {
        Internal(sourceFile, depthLine, "a depth is \"Intact\" or a number");
    }
}

} // namespace

std::unique_ptr<CDecor> CreateBackDecor(const CVariant& back, CGameScene& scene, CVariant& originX, CVariant& originY) {
    std::unique_ptr<CDecor> decor;
    // Stays null for colours and files, which is how ResolveOrigins knows to use the fixed words.
    const CResourceEntry* entry = nullptr;
    if (back.GetCode() == kTypeColor) {
        decor = std::make_unique<CDecorColor>(0, 0, 0, 1280, 720, back.GetColor(), 1);
    } else if (back.GetCode() == kTypeString) {
        const std::string& text = back.GetString();
        if (HasDot(text)) {
            MarkGraphicsFileSeen(CPath(text));
            decor = PictureDecor(text);
        } else {
            entry = GetResourceClassRegistry().FindBackClass(text);
            if (!entry) Internal(kBackSetFile, 135, "no background class \"" + text + "\"");
            decor = MarkedClassDecor(*entry, text);
        }
    } else {
        Internal(kBackSetFile, 152, "a background is a colour or a text");
    }
    // Only a class can leave the pointer null, since the colour and file branches construct their
    // decor directly.
    if (!decor) Internal(kBackSetFile, 152, "the background class makes no decor");
    Prepare(*decor, scene, 0);
    ResolveOrigins(originX, originY, entry, "Middle");
    return decor;
}

std::unique_ptr<CDecor> CreateCharDecor(const std::string& picture, CGameScene& scene, CDecor* existing,
                                        const std::string& character, CVariant& x, CVariant& y, CVariant& depth,
                                        CVariant& originX, CVariant& originY) {
    std::unique_ptr<CDecor> decor;
    const CResourceEntry* entry = nullptr;
    if (HasDot(picture)) {
        // Unlike backgrounds and sprites, a character's file is not marked as seen, and its class
        // decor is made with false for the first argument.
        decor = PictureDecor(picture);
    } else {
        entry = GetResourceClassRegistry().FindCharClass(character, picture);
        if (!entry) Internal(kCharSetFile, 176, "no class \"" + picture + "\" of the character \"" + character + "\"");
        decor = entry->CreateDecor(false, GetResourceClassRegistry());
    }
    if (!decor) Internal(kCharSetFile, 176, "the character class makes no decor");
    Prepare(*decor, scene, 1000);
    // y 720 goes with the "Bottom" origin below: a new character stands with its lower edge on the
    // bottom of a 720 high field. Change one and the other must follow. The resolved depth only
    // goes back to the caller; the decor itself keeps the 1000 from Prepare.
    ResolvePlace(existing, x, y, depth, 720, kCharSetFile, 215);
    ResolveOrigins(originX, originY, entry, "Bottom");
    return decor;
}

std::unique_ptr<CDecor> CreateSpriteDecor(const std::string& picture, CGameScene& scene, CDecor* existing,
                                          CVariant& x, CVariant& y, CVariant& depth, CVariant& originX,
                                          CVariant& originY) {
    std::unique_ptr<CDecor> decor;
    const CResourceEntry* entry = nullptr;
    if (HasDot(picture)) {
        MarkGraphicsFileSeen(CPath(picture));
        decor = PictureDecor(picture);
    } else {
        entry = GetResourceClassRegistry().FindSpriteClass(picture);
        if (!entry) Internal(kSpriteSetFile, 166, "no sprite class \"" + picture + "\"");
        decor = MarkedClassDecor(*entry, picture);
    }
    if (!decor) Internal(kSpriteSetFile, 166, "the sprite class makes no decor");
    Prepare(*decor, scene, 1000);
    // Here 360 pairs with "Middle", so a new sprite with no place given is centred vertically.
    ResolvePlace(existing, x, y, depth, 360, kSpriteSetFile, 217);
    ResolveOrigins(originX, originY, entry, "Middle");
    return decor;
}

std::unique_ptr<CDecor> CreateFaceDecor(const std::string& face, const CResourceEntry*& entry, CGameScene& scene,
                                        const std::string& character) {
    // Cleared first so that the early returns never leave the caller with an entry from before.
    entry = nullptr;
    if (face == "None") return nullptr;
    const CResourceClassRegistry& classes = GetResourceClassRegistry();
    std::unique_ptr<CDecor> decor;
    if (HasDot(face)) {
        decor = PictureDecor(face);
        if (!decor) Internal(kFaceFile, 193, "the face picture " + face + " makes no decor");
    } else if (face != "Default") {
        entry = classes.FindFaceClass(character, face);
        if (!entry) Internal(kFaceFile, 199, "no face class \"" + face + "\" of \"" + character + "\"");
        decor = entry->CreateDecor(false, classes);
    } else {
        if (character.empty()) return nullptr;
        // The shared "Default" character is used only when this one has no face classes. A
        // character that has some but lacks "Default" gets no face instead of the shared one.
        entry = classes.HasFaceClass(character) ? classes.FindFaceClass(character, "Default")
                                                : classes.FindFaceClass("Default", "Default");
        if (!entry) return nullptr;
        decor = entry->CreateDecor(false, classes);
    }
    // A class that makes no decor yields null here without a box, so callers must test the result.
    // The version is set now because ResolveFaceLayout is not given the scene.
    if (decor) decor->SetVersion(SceneVersion(scene));
    return decor;
}

void ResolveFaceLayout(CDecor& decor, CVariant& x, CDecor* existingImage, CVariant& y, CVariant& depth,
                       CVariant& originX, CVariant& originY, const CResourceEntry* entry) {
    // A depth that is not an integer leaves the decor at 0 and is not reported here;
    // CCreateCharCommand checks the value right after this call.
    decor.SetDepth(depth.GetCode() == kTypeInt ? depth.GetInt() : 0);
    decor.SetReportDestroy(true);
    if (!existingImage) {
        if (IsWord(x, "Intact")) x = MakeIntVariant(0);
        if (IsWord(y, "Intact")) y = MakeIntVariant(0);
    }
    ResolveOrigins(originX, originY, entry, "Bottom");
}

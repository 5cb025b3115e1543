/*
 * Writes the loaded story tables and resource classes as plain text, one line per item under
 * bracketed section titles. DumpStory walks the registries in a fixed order and appends to one
 * string, while the small helpers above it turn paths, colours, anchors and names into text. Both
 * registries are taken as const and only read, so they must be loaded beforehand. The order of
 * sections and fields is the format itself: changing it changes every line that a comparison of
 * two dumps would look at.
 */
#include "game/adventure/definitions/StoryDump.h"

#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/definitions/CResourceClassRegistry.h"

#include <cstdio>

namespace {

// Paths relative to the base folder, so that a dump reads the same anywhere.
std::string Rel(const CPath& path) { return path.IsEmpty() ? std::string() : path.GetRelativeString(); }
// Empty text stays empty and is never turned into a path, so an unset file shows as nothing after
// its label.
std::string Rel(const std::string& text) { return text.empty() ? text : CPath(text).GetRelativeString(); }

// Eight upper-case digits with leading zeros: 255 gives "000000FF". The buffer leaves room for the
// terminator.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Anchors may hold a string or an integer; a value of another type prints as "?" instead of
// stopping the dump.
std::string Value(const CVariant& value) {
    if (value.GetCode() == kTypeString) return value.GetString();
    if (value.GetCode() == kTypeInt) return std::to_string(value.GetInt());
    return "?";
}

// The leading word tells a picture path from literal text, which could otherwise look the same.
std::string Text(const CTextOrPicture& text) { return text.picture ? "picture " + Rel(text.value) : "text " + text.value; }

// Prints one line per entry of a map. The caller's head says which table the entry comes from and
// must end in a space, because the id follows it directly.
void DumpClasses(std::string& out, const std::string& head, const CResourceClassMap& map) {
    // Indexed by Kind(), so the names must follow the values of that enum; the empty first name
    // fills index 0.
    static const char* const kKinds[] = {"", "object", "color", "image", "frame"};
    for (const auto& [id, entry] : map) {
        out += head + id + " " + kKinds[entry->Kind()] + " ox=" + Value(entry->ox) + " oy=" + Value(entry->oy);
        // A frame is also an image, so one cast serves both. The outline's shape, colour and
        // thickness are not printed.
        if (entry->Kind() == CResourceEntry::kImage || entry->Kind() == CResourceEntry::kFrame) {
            const auto& image = static_cast<const CResourceImage&>(*entry);
            out += " picture=" + Rel(image.picture) + " blend=" + std::to_string(image.blend) +
                   (image.bilinear ? " bilinear" : "");
        } else if (entry->Kind() == CResourceEntry::kColor) {
            const auto& color = static_cast<const CResourceColor&>(*entry);
            // An example of the result is " color=000000FF 640x480".
            out += " color=" + Hex(color.color) + " " + std::to_string(color.w) + "x" + std::to_string(color.h);
        } else if (entry->Kind() == CResourceEntry::kObject) {
            out += " class=" + static_cast<const CResourceObject&>(*entry).classCommand.GetName();
        }
        out += "\n";
    }
}

} // namespace

// Builds the whole text in memory and returns it; writing it anywhere is up to the caller.
std::string DumpStory(const CFilePathRegistry& registry, const CResourceClassRegistry& classes) {
    std::string out = "[rows]\n";
    // Goes through the row numbers and not only the rows that are set, so a row without a file
    // still prints its name.
    for (int row = 0; row < CFileDefinitions::kRowCount; ++row) {
        const auto which = static_cast<CFileDefinitions::ERow>(row);
        out += std::string(CFileDefinitions::RowName(which)) + " " + Rel(registry.files.Get(which)) + "\n";
    }
    out += "[scopes]\n";
    // The first pair spells out its type so that the braces after it can be deduced. Pointers are
    // used to avoid copying the scopes.
    for (const auto& [name, scope] : {std::pair<const char*, const CScriptStruct*>{"share", &registry.scopes.share},
                                      {"play", &registry.scopes.play}, {"temp", &registry.temp}}) {
        // Only the names of the variables are listed, not their values.
        for (const auto& member : scope->GetMembers()) out += std::string(name) + " $" + member.first + "\n";
    }
    out += "[voices]\n";
    for (const std::string& id : registry.voices.allUnits) {
        const CVoiceUnitDefinition& unit = registry.voices.FindUnit(id);
        // The condition is printed only for a unit that is not visible.
        out += id + " group=" + std::to_string(unit.group) + " volume=" + std::to_string(unit.volume) + " name=" +
               unit.name + " plate=" + Rel(unit.namePlate) + " sample=" + Rel(unit.sample) +
               (unit.visible ? " visible" : " hidden " + unit.condition) + "\n";
    }
    const CAdvDefinitions& adv = registry.adventure;
    out += "[styles]\n";
    for (const auto& [id, style] : adv.styles) {
        const CTextStyle& s = style->style;
        out += id + " face=" + s.face + " size=" + std::to_string(s.size) + " color=" + Hex(s.color) +
               " shadow=" + Hex(s.shadow) + " rim=" + Hex(s.rim) + "/" + std::to_string(s.rim_thick) +
               " effect=" + std::to_string(s.effect) + " interval=" + std::to_string(s.interval) +
               " speed=" + std::to_string(s.speed) + " line_space=" + std::to_string(style->lineSpace) +
               " char_space=" + std::to_string(style->charSpace) + "\n";
    }
    // The three tables share one type, so a single loop prints them, each under its own title. A
    // new table of named paths needs only another pair here.
    for (const auto& [title, table] : {std::pair<const char*, const std::map<std::string, std::unique_ptr<CNamedPath>>*>{
                                           "[se]", &adv.se},
                                       {"[bgm]", &adv.bgm}, {"[windows]", &adv.windows}}) {
        out += std::string(title) + "\n";
        for (const auto& [id, named] : *table) out += id + " " + Rel(named->file) + "\n";
    }
    out += "[characters]\n";
    for (const auto& [id, c] : adv.characters) {
        out += id + " voice=" + c->voiceClass + " name=" + Text(c->messageName) + " log=" + Text(c->logName) +
               " styles=" + c->messageStyle + "," + c->textStyle + "," + c->balloonStyle + " shape=" +
               c->balloonShape + "\n";
    }
    out += "[episodes]\n";
    for (const auto& [id, e] : adv.episodes) {
        out += id + " data=" + Text(e->dataLogo) + " log=" + Text(e->logLogo) + "\n";
    }
    out += "[classes]\n";
    DumpClasses(out, "back ", classes.BackClasses());
    DumpClasses(out, "sprite ", classes.SpriteClasses());
    // The character goes into the head, so an entry "smile" of "anna" starts with "char anna
    // smile" and stays distinct from the same id under another character.
    for (const auto& [character, map] : classes.CharClasses()) DumpClasses(out, "char " + character + " ", map);
    for (const auto& [character, map] : classes.FaceClasses()) DumpClasses(out, "face " + character + " ", map);
    const CGalleryDefinitions& gallery = registry.gallery;
    out += "[galleries]\n";
    for (const CGraphicsGalleryEntry& entry : gallery.graphics) {
        out += "graphics " + Rel(entry.thumbnail);
        for (const CGalleryPicture& picture : entry.pictures) {
            // A "?" marks a picture with a condition. A nonzero kind means the picture is given by
            // file, zero that it is given by id.
            out += std::string(" ") + (picture.conditional ? "?" : "") + (picture.kind ? Rel(picture.file) : picture.id);
        }
        out += "\n";
    }
    for (const CMusicGalleryEntry& entry : gallery.music) {
        // The logo and the sound each have their own kind flag, so a text logo can stand beside a
        // sound file. The "?" belongs to the whole entry but is printed before the sound.
        out += "music " + (entry.logoKind ? Rel(entry.logoPicture) : entry.logoText) + " " +
               (entry.conditional ? "?" : "") + (entry.soundKind ? Rel(entry.soundFile) : entry.soundId) + "\n";
    }
    for (const CSceneGalleryEntry& entry : gallery.scenes) {
        out += "scene " + std::to_string(entry.kind) + " " + Rel(entry.file) + " " + entry.title + " " +
               Hex(entry.color) + "\n";
    }
    for (const CUnlockGalleryEntry& entry : gallery.trophies) {
        // The last word tells which of the two ways of unlocking the entry uses.
        out += "trophy " + entry.id + (entry.useCondition ? " condition\n" : " record\n");
    }
    for (const CUnlockGalleryEntry& entry : gallery.itemMixes) {
        out += "itemmix " + entry.id + (entry.useCondition ? " condition\n" : " record\n");
    }
    // Every key repeats its title on its own line, so these lines can be told apart without a
    // section heading.
    for (const auto& [title, set] : {std::pair<const char*, const std::set<std::string>*>{"tracked graphics file", &gallery.graphicsFiles},
                                     {"tracked graphics id", &gallery.graphicsIds},
                                     {"tracked music file", &gallery.musicFiles},
                                     {"tracked music id", &gallery.musicIds}}) {
        for (const std::string& key : *set) out += std::string(title) + " " + key + "\n";
    }
    return out;
}

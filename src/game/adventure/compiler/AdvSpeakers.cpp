// The parsers the line routines share: speakers and their voices, voice
// templates, name plates, faces and backlog names, and transition effects.
#include "core/BaseFolder.h"
#include "core/DataPath.h"
#include "core/ErrorCause.h"
#include "core/FileLoadError.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "graphics/wipe/WipeTable.h"

#include <cerrno>

namespace {
constexpr int kShared = AdvUnit::kShared;

// The two words accepted for a log name, message name or face when nobody speaks.
bool IsDefaultOrNone(const std::string& text) { return text == "Default" || text == "None"; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsWipe(const std::string& name) { return WipeFromName(name) != nullptr; }

// While false, ResolveVoiceText skips its short cut and sends every voice through
// ResolveVoicePath.
bool g_joinVoiceNames = true;

// Whether the text closes with a "\" that is a character of its own (not
// the trail byte of a double-byte one).
bool ClosesWithSeparator(const std::string& text) {
    // The empty text is ruled out first, since its last index would come out as -1.
    return !text.empty() && SjisFindLastChar(text, '\\') == static_cast<int>(text.size()) - 1;
}

// A cursor over a template field after its "[".
struct CFieldReader {
    // A reference, not a copy: the reader must not be used to read on once the text has been
    // changed.
    const std::string& text;
    size_t position;

    void SkipBlanks() {
        while (position < text.size() && IsBlank(text[position])) ++position;
    }
    // Returns the name at the cursor after skipping blanks, or an empty text if none starts there.
    // A digit counts only after the first character, so "a1" is one word and "1a" gives nothing.
    std::string Word() {
        SkipBlanks();
        const size_t start = position;
        while (position < text.size()) {
            const char c = text[position];
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9' && position > start))
                ++position;
            else
                break;
        }
        return text.substr(start, position - start);
    }
    // Steps past the wanted character if it comes next. Blanks before it stay skipped even when
    // the answer is false.
    bool Take(char c) {
        SkipBlanks();
        if (position < text.size() && text[position] == c) {
            ++position;
            return true;
        }
        return false;
    }
    // May return an empty text; the caller has to refuse that if it needs a number.
    std::string Digits() {
        SkipBlanks();
        const size_t start = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') ++position;
        return text.substr(start, position - start);
    }
};
} // namespace

// Splits at commas that are characters of their own and keeps the order, which ParseSpeakerVoices
// later relies on to pair voices with ids. An empty text means nobody speaks; a repeated id is not
// refused.
std::vector<std::string> CAdvScript::ParseSpeakerIds(const std::string& ids) {
    std::vector<std::string> speakers;
    if (ids.empty()) return speakers;
    speakers = SjisSplit(ids, ',');
    for (const std::string& id : speakers)
        if (!m_story.IsCharacter(id)) AdvSyntaxError(kShared, 33, "\"" + id + "\" is no character (id)");
    return speakers;
}

// `written` is a callable that describes the voice for the error text. It is called only on
// failure, so a voice that resolves costs no message building.
template <class Written>
std::string CAdvScript::ResolveVoicePath(const std::string& text, const Written& written) {
    if (text.empty()) return ResolveTyped(kVoice, text, kShared, 212);
    // A voice that leaves the data folder says which voice did, below the
    // voice folder the line resolved it against. A name that resolves is
    // its answer: one resolution serves the check and the result.
    std::string path = ResolveDataPath(m_typedFolders[kVoice], text);
    if (path.empty()) {
        // A copy, because the slashes are turned in place and the member must keep its own form
        // for later lookups.
        std::string folder = m_typedFolders[kVoice];
        BackslashToSlash(folder);
        // The cause has to be set before ThrowLoadError, which leaves the function.
        SetErrorCause(written() + " leads outside the data folder (voices are looked for below \"" + folder + "\")");
        ThrowLoadError(kShared, 214, static_cast<uint32_t>(EACCES), text);
    }
    return path;
}

void SetAdvVoiceNameJoin(bool on) { g_joinVoiceNames = on; }

// Tells whether ResolveVoiceText may join folder and name by plain concatenation. The answer is
// kept together with the folder and base it was worked out for, and is worked out again as soon as
// either text differs.
bool CAdvScript::IsPlainVoiceFolder() {
    const std::string& folder = m_typedFolders[kVoice];
    const std::string& base = GetBaseFolder();
    if (m_plainVoiceAsked && folder == m_plainVoiceFolder && base == m_plainVoiceBase) return m_plainVoiceAnswer;
    // The folder: relative, names alone, closed by its separator, so that
    // joining a plain name needs no separator and no normalizing. The base:
    // local, closed by its separator and its own normalized form, so that a
    // plain relative path needs no check against it and is its own text
    // relative to it.
    std::string normalized;
    // One failed condition is enough to send voices down the full path. A folder "voice\" can
    // pass; "voice" without the separator, "\voice\" and "c:\voice\" cannot.
    m_plainVoiceAnswer = !folder.empty() && folder.front() != '\\' && folder.find_first_of(":/") == std::string::npos &&
                         ClosesWithSeparator(folder) && IsPlainPathTail(folder, 0) && base.compare(0, 2, "\\\\") != 0 &&
                         ClosesWithSeparator(base) && NormalizePath(base, normalized) == 0 && normalized == base;
    // Both texts are stored along with the answer, as they are the key the early return compares.
    // A new condition that depends on anything else would have to join that key, or an outdated
    // answer would be returned.
    m_plainVoiceFolder = folder;
    m_plainVoiceBase = base;
    m_plainVoiceAsked = true;
    return m_plainVoiceAnswer;
}

// Gives a voice as text relative to the data folder, by the short cut where it applies and
// otherwise through ResolveVoicePath. Both ways must yield the same text for the same voice, so a
// change to one has to be matched in the other.
template <class Written>
std::string CAdvScript::ResolveVoiceText(const std::string& text, const Written& written) {
    // A name of names alone under a plain voice folder: the folder and the
    // name, "/" written as "\", is what resolving, checking and making it
    // relative would give. ":" and "/" are never trail bytes.
    if (g_joinVoiceNames && !text.empty() && text.front() != '\\' && text.front() != '/' &&
        text.find(':') == std::string::npos && IsPlainVoiceFolder()) {
        const std::string& folder = m_typedFolders[kVoice];
        std::string joined;
        joined.reserve(folder.size() + text.size());
        joined += folder;
        joined += text;
        // Turned before the check, so that the check sees the final form. With the folder
        // "voice\", the text "ann/001.ogg" becomes "voice\ann\001.ogg".
        SlashToBackslash(joined);
        // Only the part after the folder is examined, as IsPlainVoiceFolder has already vouched
        // for the rest. If it fails, the joined text is dropped and the original text is resolved
        // in full.
        if (IsPlainPathTail(joined, folder.size())) return joined;
    }
    return RelativeDataText(ResolveVoicePath(text, written));
}

std::string CAdvScript::ResolveVoiceFile(const std::string& text) {
    return ResolveVoiceText(text, [&] { return "the voice \"" + text + "\""; });
}

// Pairs each voice with the speaker at the same position, so both lists must have the same length.
// An empty voice gives an empty list whoever speaks. Both checks come before the loop, so a line
// refused by them has not advanced a voice counter.
std::vector<std::string> CAdvScript::ParseSpeakerVoices(const std::string& voice, const std::string& voiceTemplate,
                                                        const std::vector<std::string>& ids) {
    std::vector<std::string> voices;
    if (voice.empty()) return voices;
    if (ids.empty()) AdvSyntaxError(kShared, 65, "a voice is given but nobody speaks (id is empty)");
    voices = SjisSplit(voice, ',');
    if (voices.size() != ids.size())
        AdvSyntaxError(kShared, 67, std::to_string(voices.size()) + " voices are given for " + std::to_string(ids.size()) + " speakers");
    for (size_t i = 0; i < voices.size(); ++i) {
        // Stays in the list as the word "None", which keeps the later voices lined up with their
        // speakers.
        if (voices[i] == "None") continue;
        if (voices[i] == "Auto")
            voices[i] = ExpandVoiceFileText(voiceTemplate, ids[i]);
        else
            voices[i] = ResolveVoiceFile(voices[i]);
    }
    return voices;
}

// An empty id passes, as it stands for no speaker.
void CAdvScript::RequireKnownSpeaker(const std::string& id) {
    if (!id.empty() && !m_story.IsCharacter(id)) AdvSyntaxError(kShared, 205, "\"" + id + "\" is no character (id)");
}

// Counterpart of ParseSpeakerVoices for a single voice that is not split at commas. An empty voice
// gives an empty text with or without a speaker, while a named voice needs an id.
std::string CAdvScript::ResolveSpeakerVoice(const std::string& voice, const std::string& voiceTemplate, const std::string& id) {
    if (voice == "Auto") return ExpandVoiceFileText(voiceTemplate, id);
    if (voice.empty()) return std::string();
    if (id.empty()) AdvSyntaxError(kShared, 325, "the voice \"" + voice + "\" is given but nobody speaks (id is empty)");
    return ResolveVoiceFile(voice);
}

// Changes logName in place: a file name becomes its resolved path, anything else stays as written.
// `line` is the number the errors carry, so that each caller can report its own. Without a speaker
// even an empty log name is refused.
void CAdvScript::CheckSpeakersLogName(const std::vector<std::string>& ids, std::string& logName, int line) {
    if (ids.empty() && !IsDefaultOrNone(logName))
        AdvSyntaxError(kShared, line, "log_name \"" + logName + "\" needs a speaker (only Default or None without one)");
    if (NamesFile(logName)) logName = ResolveTyped(kLogName, logName, kShared, line);
}

// Turns an empty id into an empty list, so that the rule for a line without a speaker applies here
// too.
void CAdvScript::CheckSpeakerLogName(const std::string& id, std::string& logName) {
    std::vector<std::string> ids;
    if (!id.empty()) ids.push_back(id);
    CheckSpeakersLogName(ids, logName, 336);
}

// Same rule as CheckSpeakersLogName, but resolved as a message name: only a name holding "." is
// replaced, and a class name is passed on unchecked.
void CAdvScript::CheckSpeakersMessageName(const std::vector<std::string>& ids, std::string& name) {
    if (ids.empty() && !IsDefaultOrNone(name))
        AdvSyntaxError(kShared, 176, "message_name \"" + name + "\" needs a speaker (only Default or None without one)");
    if (NamesFile(name)) name = ResolveTyped(kMessageName, name, kShared, 176);
}

// Accepts a picture file, Default or None, or a face class, tested in that order. A picture may
// serve several speakers, but a class is looked up under one character and so needs exactly one.
void CAdvScript::CheckSpeakersFace(const std::vector<std::string>& ids, std::string& face) {
    if (ids.empty() && !IsDefaultOrNone(face))
        AdvSyntaxError(kShared, 131, "face \"" + face + "\" needs a speaker (only Default or None without one)");
    if (NamesFile(face)) {
        face = ResolveTyped(kFace, face, kShared, 131);
        return;
    }
    if (IsDefaultOrNone(face)) return;
    if (ids.size() >= 2) AdvSyntaxError(kShared, 145, "the face class \"" + face + "\" needs exactly one speaker");
    // ids[0] exists here: an empty list with a face other than Default or None was refused at the
    // top.
    if (!m_story.IsFaceClass(ids[0], face))
        AdvSyntaxError(kShared, 158, "\"" + face + "\" is no face class of the character " + ids[0]);
}

CPath CAdvScript::ExpandVoiceTemplate(const std::string& voiceTemplate, const std::string& id) {
    return CPath(ExpandVoiceText(voiceTemplate, id));
}

// Gives the path as ResolveVoicePath returns it, whereas ExpandVoiceFileText gives it relative to
// the data folder. Either call counts one more voice, so expand a template once per voice and keep
// the result.
std::string CAdvScript::ExpandVoiceText(const std::string& voiceTemplate, const std::string& id) {
    const std::string work = ExpandVoiceName(voiceTemplate, id);
    return ResolveVoicePath(work, [&] {
        return "the voice template \"" + voiceTemplate + "\" names \"" + work + "\" for " + id + ", which";
    });
}

std::string CAdvScript::ExpandVoiceFileText(const std::string& voiceTemplate, const std::string& id) {
    const std::string work = ExpandVoiceName(voiceTemplate, id);
    return ResolveVoiceText(work, [&] {
        return "the voice template \"" + voiceTemplate + "\" names \"" + work + "\" for " + id + ", which";
    });
}

// Counts the voice, then replaces the bracketed fields from left to right. For the third voice of
// "ann" and the seventh in total, "[id]_[char(3)]_[total(4)]" becomes "ann_003_0007". Both
// counters advance even if the template shows neither.
std::string CAdvScript::ExpandVoiceName(const std::string& voiceTemplate, const std::string& id) {
    // Tested before counting, so a missing template uses up no number.
    if (voiceTemplate.empty()) AdvSyntaxError(kShared, 212, "voice \"Auto\" needs a voice_template");
    // emplace adds the id with count 1 only if it is new; otherwise it leaves the entry alone and
    // hands it back to be incremented.
    auto [entry, added] = m_voiceCounters.emplace(id, 1);
    if (!added) entry->second = SaturatingIncrement(entry->second);
    const int32_t characterCounter = entry->second;
    m_totalVoices = SaturatingIncrement(m_totalVoices);

    std::string work = voiceTemplate;
    int search = 0;
    for (;;) {
        // The search goes by whole characters because the byte of "[" can also be the trail byte
        // of a double-byte one.
        const int open = SjisFindCharFrom(work, '[', search);
        if (open == kSjisNotFound) break;
        CFieldReader reader{work, static_cast<size_t>(open) + 1};
        const std::string field = reader.Word();
        std::string inserted;
        if (field == "id" || field == "scene") {
            const bool id = field == "id";
            if (!reader.Take(']')) AdvSyntaxError(kShared, id ? 246 : 255, "the template field [" + field + "] is not closed by \"]\"");
            inserted = id ? entry->first : m_voiceScene;
        } else if (field == "char" || field == "total") {
            const bool character = field == "char";
            // Written only for a fault: nearly every message line has a field.
            const auto where = [&] { return "the template field [" + field + "(width)]"; };
            if (!reader.Take('(')) AdvSyntaxError(kShared, character ? 265 : 288, where() + " needs \"(\"");
            const std::string digits = reader.Digits();
            // The width is bounded so that a written field can never grow a
            // name without limit; no voice file needs more than 16 digits.
            if (digits.empty() || ParseCount(digits) > kMaxTemplateWidth)
                AdvSyntaxError(kShared, character ? 268 : 291,
                               where() + " needs a width of 0 to " + std::to_string(kMaxTemplateWidth) + " digits");
            if (!reader.Take(')')) AdvSyntaxError(kShared, character ? 270 : 293, where() + " needs \")\"");
            if (!reader.Take(']')) AdvSyntaxError(kShared, character ? 272 : 295, where() + " is not closed by \"]\"");
            inserted = FormatPadded(character ? characterCounter : m_totalVoices, ParseCount(digits));
        } else {
            AdvSyntaxError(kShared, 309, "[" + field + "] is no template field (id, scene, char(n), total(n))");
        }
        // The reader now stands just past "]", so the whole field goes. In "v[id]" the field opens
        // at 1 and the reader is at 5: four bytes give way to "ann", leaving "vann".
        work.replace(static_cast<size_t>(open), reader.position - static_cast<size_t>(open), inserted);
        // Continues behind the inserted text, so a "[" that came in with an id or scene is not
        // taken for a field.
        search = open + static_cast<int>(inserted.size());
    }
    return work;
}

// Turns a text or command into the command for a flip effect. Defined effects are looked up first
// and therefore win over a built-in name such as Fade, a wipe or Universal.
CCommand CAdvScript::ParseFlipEffect(const CVariant& effect) {
    const CAdvEffectTable& flips = m_site.GetFlipEffects();
    if (effect.GetCode() == kTypeString) {
        const std::string& name = effect.GetString();
        if (flips.count(name) != 0) return CCommand(name);
        if (NamesFile(name)) {
            // A picture name alone is short for Universal with that picture as mask and a fade of
            // 8.
            CCommand universal("Universal");
            universal.AddStringParam("mask", ResolveFile(m_basePath, name, kShared, 377));
            universal.AddIntParam("fade", 8);
            return universal;
        }
        if (name == "Fade" || IsWipe(name)) return CCommand(name);
        AdvSyntaxError(kShared, 377, "\"" + name + "\" is no flip effect (Fade, a wipe, a mask picture or a defined effect)");
    }
    if (effect.GetCode() == kTypeCommand) {
        const CCommand& given = *effect.GetCommand();
        const std::string& name = given.GetName();
        if (flips.count(name) != 0) return given;
        if (name == "Universal") {
            std::string mask;
            // A command that leaves out fade gets 0, not the 8 of the picture form.
            int32_t fade = 0;
            // Parameters may come in either order, and a repeated one overwrites the earlier
            // value. A known name with the wrong type is refused like an unknown name.
            for (int32_t i = 0; i < given.GetParamCount(); ++i) {
                const CCommandParam* param = given.GetParamAt(i);
                const CVariant& value = *param->GetValue();
                if (param->GetName() == "mask" && value.GetCode() == kTypeString) {
                    mask = value.GetString();
                } else if (param->GetName() == "fade" && value.GetCode() == kTypeInt) {
                    fade = value.GetInt();
                } else {
                    AdvSyntaxError(kShared, 437, "Universal takes mask (a text) and fade (an integer), not " + param->GetName());
                }
            }
            if (mask.empty()) AdvInternalError(kShared, 421, "Universal needs a mask picture");
            if (fade < 0) AdvInternalError(kShared, 423, "Universal's fade must not be negative");
            // Built anew instead of returning `given`, so that the mask is the resolved path and
            // both parameters are present in a fixed order.
            CCommand universal("Universal");
            universal.AddStringParam("mask", ResolveFile(m_basePath, mask, kShared, 421));
            universal.AddIntParam("fade", fade);
            return universal;
        }
        // Only the name is carried over, unlike a defined effect, which is returned with its
        // parameters.
        if (name == "Fade" || IsWipe(name)) return CCommand(name);
        AdvSyntaxError(kShared, 437, "@" + name + " is no flip effect (Fade, a wipe, Universal or a defined effect)");
    }
    // No return follows: like the other error branches, this relies on AdvSyntaxError not
    // returning.
    AdvSyntaxError(kShared, 442, "a flip effect is given as a text or a command");
}

// Follows the lookup order of ParseFlipEffect, with Fade as the only built-in effect. A defined
// action effect is accepted even if it shares its name with a wipe or Universal.
CCommand CAdvScript::ParseActionEffect(const CVariant& effect) {
    const CAdvEffectTable& actions = m_site.GetActionEffects();
    if (effect.GetCode() == kTypeString) {
        const std::string& name = effect.GetString();
        if (actions.count(name) != 0 || name == "Fade") return CCommand(name);
        // From here on the text is refused in any case; the tests only pick the message that fits
        // the mistake.
        if (NamesFile(name)) AdvSyntaxError(kShared, 459, "an action effect cannot be a picture (\"" + name + "\")");
        if (IsWipe(name)) AdvSyntaxError(kShared, 467, "the wipe \"" + name + "\" is a flip effect, not an action effect");
        AdvSyntaxError(kShared, 471, "\"" + name + "\" is no action effect (Fade or a defined action effect)");
    }
    if (effect.GetCode() == kTypeCommand) {
        const CCommand& given = *effect.GetCommand();
        const std::string& name = given.GetName();
        // Returned whole, so the parameters of a defined effect are kept; the text form above
        // yields the name alone.
        if (actions.count(name) != 0) return given;
        if (name == "Universal") AdvSyntaxError(kShared, 505, "Universal is a flip effect, not an action effect");
        if (name == "Fade") return CCommand(name);
        if (IsWipe(name)) AdvSyntaxError(kShared, 513, "the wipe @" + name + " is a flip effect, not an action effect");
        AdvSyntaxError(kShared, 517, "@" + name + " is no action effect (Fade or a defined action effect)");
    }
    AdvSyntaxError(kShared, 522, "an action effect is given as a text or a command");
}

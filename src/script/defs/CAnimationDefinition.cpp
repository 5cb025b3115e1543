/*
 * Turns the text of an animation script into the images and actions of a CAnimationDefinition.
 * Load reads the file and hands its text and folder to LoadText, which runs a one-pass reader over
 * a token source. The reader takes image and action declarations until a token that is not an
 * identifier appears, and then treats the rest as plain picture lines forming the action "Main".
 * Action items refer to images by name, so an image must be in the map before an item uses it.
 */
#include "script/defs/CAnimationDefinition.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CLexer.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "script/value/CVariant.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/LiteralReader.h"

#include <cstdio>

namespace {

[[noreturn]] void Fault(int line) { DefinitionSyntaxError(kAnimationReaderFile, line); }

// Lines of the checks that keep a damaged file from spending unbounded
// memory: counts and ranges beyond kMaxItems, and serial patterns that are
// not one integer conversion.
constexpr int kBlankCountLine = 205;
constexpr int kWaitCountLine = 213;
constexpr int kSerialRangeLine = 262;
constexpr int kSerialPatternLine = 266;
constexpr int kMainBlankCountLine = 505;
constexpr int kMainWaitCountLine = 510;

// The option lines of the two image item kinds.
struct CFlipLines {
    int equals, flipH, flipV, unknown, noWord;
};
constexpr CFlipLines kImageFlipLines{221, 225, 230, 234, 239};
constexpr CFlipLines kSerialFlipLines{281, 285, 290, 294, 299};

// Leaves the token unread, so a caller that gets true must skip it itself.
bool PeekSymbol(CLexer& lexer, const char* symbol) {
    std::string text;
    return lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
}

class CAnimationReader {
public:
    CAnimationReader(CAnimationDefinition& definition, CDefTokenSource& source, int32_t version)
        : m_definition(definition), m_source(source), m_lexer(source.Lexer()), m_version(version) {}

    // Picture lines run to the end of the text, so declarations may come before them but not
    // after. A text already at its end leaves both maps empty.
    void ReadAll() {
        while (!m_lexer.IsEnd()) {
            std::string word;
            if (m_lexer.PeekToken(word) != LexerCode::kIdentifier) {
                ReadImplicitMain();
                return;
            }
            m_lexer.SkipToken();
            if (word == "image") ReadImageDeclaration();
            else if (word == "action") ReadAction();
            else Fault(56);
        }
    }

private:
    void ReadImageDeclaration() {
        std::string name;
        auto image = std::make_unique<CAnimationImage>();
        ReadValueList(m_source, {ListString(name), ListPath(image->path), ListInt(image->originX),
                                 ListInt(image->originY)});
        // Emplace would silently keep the earlier image of that name, so duplicates are refused
        // first.
        if (m_definition.images.count(name)) Fault(94);
        m_definition.images.emplace(name, std::move(image));
    }

    void ReadAction() {
        std::string name;
        if (m_lexer.NextToken(name) != LexerCode::kIdentifier) Fault(107);
        if (m_definition.actions.count(name)) Fault(111);
        // Built apart from the definition and added after the closing brace, so a fault inside the
        // block leaves no partial action in the map.
        auto action = std::make_unique<CAnimationAction>();
        // Options may come in any order, and a repeated one overrides the earlier value. The
        // interval and fps options write the same field, so the later of the two wins.
        while (PeekSymbol(m_lexer, ",")) {
            m_lexer.SkipToken();
            std::string option;
            if (m_lexer.NextToken(option) != LexerCode::kIdentifier) Fault(162);
            if (m_lexer.ExpectSymbol("=") != 0) Fault(130);
            CVariant value;
            ReadLiteralValue(m_lexer, value, false, false);
            if (option == "interval") {
                // An interval below 1 ms would divide the clock by zero or
                // play backwards.
                if (!value.IsInt() || value.GetInt() < 1) Fault(135);
                action->interval = value.GetInt();
            } else if (option == "fps") {
                if (!value.IsInt() || value.GetInt() < 1) Fault(142);
                // Scripts below version 500 get whole milliseconds: 60 fps gives 16 there and
                // about 16.67 from 500 on.
                action->interval = m_version >= 500 ? 1000.0 / value.GetInt() : static_cast<double>(1000 / value.GetInt());
            } else if (option == "repeat") {
                if (value.GetCode() != kTypeBool) Fault(153);
                action->repeat = value.GetBool();
            } else {
                Fault(157);
            }
        }
        if (m_lexer.ExpectSymbol("{") != 0) Fault(169);
        for (;;) {
            std::string word;
            const int32_t code = m_lexer.PeekToken(word);
            if (code == LexerCode::kEnd) Fault(174);
            if (code == LexerCode::kSymbol && word == "}") {
                m_lexer.SkipToken();
                break;
            }
            if (code != LexerCode::kIdentifier) Fault(194);
            m_lexer.SkipToken();
            if (word == "image") ReadImageItem(*action);
            else if (word == "image_serial") ReadSerialItem(*action);
            else if (word == "blank") AppendBlanks(*action, ReadCount(), kBlankCountLine);
            else if (word == "wait") AppendCopies(*action, ReadCount(), kWaitCountLine);
            else Fault(190);
        }
        m_definition.actions.emplace(name, std::move(action));
    }

    int32_t ReadCount() {
        int32_t count = 0;
        ReadValueList(m_source, {ListInt(count)});
        return count;
    }

    // Reads the options that may follow an image item. Without a comma nothing is consumed and the
    // caller's values stay. The lines argument lets both item kinds share this parser while each
    // reports its own fault numbers.
    void ReadFlips(bool& flipH, bool& flipV, const CFlipLines& lines) {
        while (PeekSymbol(m_lexer, ",")) {
            m_lexer.SkipToken();
            std::string option;
            if (m_lexer.NextToken(option) != LexerCode::kIdentifier) Fault(lines.noWord);
            if (m_lexer.ExpectSymbol("=") != 0) Fault(lines.equals);
            CVariant value;
            ReadLiteralValue(m_lexer, value, false, false);
            if (option == "flip_h") {
                if (value.GetCode() != kTypeBool) Fault(lines.flipH);
                flipH = value.GetBool();
            } else if (option == "flip_v") {
                if (value.GetCode() != kTypeBool) Fault(lines.flipV);
                flipV = value.GetBool();
            } else {
                Fault(lines.unknown);
            }
        }
    }

    void ReadImageItem(CAnimationAction& action) {
        std::string name;
        ReadValueList(m_source, {ListString(name)});
        bool flipH = false, flipV = false;
        ReadFlips(flipH, flipV, kImageFlipLines);
        if (!m_definition.images.count(name)) Fault(245);
        CheckRoom(action, 1, kBlankCountLine);
        action.items.push_back(std::make_unique<CAnimationImageItem>(name, flipH, flipV));
    }

    // Adds one item for each number from first up to but not including end. The pattern
    // "f%03d.png" with 1 and 4 gives f001.png, f002.png and f003.png, stored under those names
    // with "@" in front.
    void ReadSerialItem(CAnimationAction& action) {
        std::string pattern;
        int32_t first = 0, end = 0;
        ReadValueList(m_source, {ListString(pattern), ListInt(first), ListInt(end)});
        bool flipH = false, flipV = false;
        ReadFlips(flipH, flipV, kSerialFlipLines);
        std::string probe;
        // Tried once before the range is looked at, so a bad pattern faults even when the range is
        // empty. Success depends on the pattern and not on the number, which is why the loop below
        // ignores the result.
        if (!FormatSerialName(pattern, first, probe)) Fault(kSerialPatternLine);
        if (first >= end) return;
        // Widened before subtracting, as the difference may not fit 32 bits: -2000000000 to
        // 2000000000 is 4000000000 items.
        const int64_t count = static_cast<int64_t>(end) - first;
        CheckRoom(action, count, kSerialRangeLine);
        for (int64_t i = first; i < end; ++i) {
            std::string file;
            FormatSerialName(pattern, static_cast<int32_t>(i), file);
            const std::string name = "@" + file;
            // A file that an earlier serial item has named keeps its one image, and the new item
            // refers to it by name.
            if (!m_definition.images.count(name)) {
                auto image = std::make_unique<CAnimationImage>();
                image->path = CPath(ResolvePath(m_source.GetBaseFolder(), file));
                m_definition.images.emplace(name, std::move(image));
            }
            action.items.push_back(std::make_unique<CAnimationImageItem>(name, flipH, flipV));
        }
    }

    void CheckRoom(const CAnimationAction& action, int64_t count, int line) const {
        // The limit covers the whole action, so many small items add up against it. Callers check
        // before appending, which stops a huge count before anything is allocated for it.
        if (count > CAnimationDefinition::kMaxItems - static_cast<int64_t>(action.items.size())) Fault(line);
    }

    void AppendBlanks(CAnimationAction& action, int32_t count, int line) {
        if (count <= 0) return;
        CheckRoom(action, count, line);
        for (int32_t i = 0; i < count; ++i) action.items.push_back(std::make_unique<CAnimationBlankItem>());
    }

    // N copies of the last item; blanks when there is none yet.
    void AppendCopies(CAnimationAction& action, int32_t count, int line) {
        if (count <= 0) return;
        if (action.items.empty()) {
            AppendBlanks(action, count, line);
            return;
        }
        CheckRoom(action, count, line);
        // The clone is complete before the vector grows, so reallocation cannot disturb its
        // source. A wait of 3 after one picture leaves four equal items.
        for (int32_t i = 0; i < count; ++i) action.items.push_back(action.items.back()->Clone());
    }

    // Lines of pictures up to the end of the text, played at 33 ms and repeated.
    void ReadImplicitMain() {
        // An action declared as "Main" earlier in the text would clash with the one built here.
        if (m_definition.actions.count("Main")) Fault(401);
        auto action = std::make_unique<CAnimationAction>();
        action->repeat = true;
        action->interval = 33.0;
        while (!m_lexer.IsEnd()) {
            if (PeekSymbol(m_lexer, "#")) {
                m_lexer.SkipToken();
                std::string word;
                if (m_lexer.NextToken(word) != LexerCode::kIdentifier) Fault(472);
                if (word == "Blank") AppendBlanks(*action, ReadCount(), kMainBlankCountLine);
                else if (word == "Interval") AppendCopies(*action, ReadCount(), kMainWaitCountLine);
                else Fault(520);
                continue;
            }
            auto image = std::make_unique<CAnimationImage>();
            ReadValueList(m_source, {ListPath(image->path), ListInt(image->originX), ListInt(image->originY)});
            char name[32];
            // Numbered by the images already present, declared ones included: after two
            // declarations the first picture line becomes "@0002". The map grows with each line,
            // so these names cannot repeat among themselves, but a declared name can match one.
            std::snprintf(name, sizeof(name), "@%04d", static_cast<int>(m_definition.images.size()));
            if (m_definition.images.count(name)) Fault(450);
            CheckRoom(*action, 1, kMainBlankCountLine);
            m_definition.images.emplace(name, std::move(image));
            action->items.push_back(std::make_unique<CAnimationImageItem>(name, false, false));
        }
        m_definition.actions.emplace("Main", std::move(action));
    }

    CAnimationDefinition& m_definition;
    CDefTokenSource& m_source;
    // Belongs to m_source, so tokens taken here and lists read through the source advance through
    // the same text.
    CLexer& m_lexer;
    int32_t m_version;
};

} // namespace

// Expands the pattern by hand, so text from a script never serves as a printf format. It takes
// exactly one %d, optionally with a width of up to two digits and a leading 0 for zero padding;
// "%%" stands for a percent sign. A pattern without a conversion, or with a second one, returns
// false, and name may then hold a partial result.
bool FormatSerialName(const std::string& pattern, int32_t number, std::string& name) {
    name.clear();
    bool converted = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            name += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
            continue;
        }
        if (converted) return false;
        size_t j = i + 1;
        const bool zeros = j < pattern.size() && pattern[j] == '0';
        if (zeros) ++j;
        int width = 0, digits = 0;
        // Takes up to three digits so that the check below can refuse the third, which holds the
        // width to 99.
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && digits < 3) {
            width = width * 10 + (pattern[j] - '0');
            ++j;
            ++digits;
        }
        if (digits > 2 || j >= pattern.size() || pattern[j] != 'd') return false;
        std::string text = std::to_string(number);
        if (static_cast<size_t>(width) > text.size()) {
            const size_t pad = static_cast<size_t>(width) - text.size();
            // Zeros go after the sign and spaces before it: -5 becomes "-005" with %04d and "  -5"
            // with %4d.
            if (zeros) text.insert(number < 0 ? 1 : 0, pad, '0');
            else text.insert(0, pad, ' ');
        }
        name += text;
        converted = true;
        // Rests on the "d"; the loop's own step then moves past it.
        i = j;
    }
    return converted;
}

void CAnimationDefinition::Load(const CPath& path, int32_t version) {
    images.clear();
    actions.clear();
    CFile file;
    const int code = file.OpenRead(path, true);
    if (code != 0) ThrowLoadError(kAnimationReaderFile, 34, static_cast<uint32_t>(code));
    // Built with the explicit size, so a zero byte in the file does not cut the text short.
    const std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    // The script's own folder becomes the base against which serial file names are resolved.
    LoadText(text, GetDirectoryPart(path.GetText()), version);
}

// Replaces whatever was loaded before. Images and actions finished before a fault remain in the
// maps until the next load clears them.
void CAnimationDefinition::LoadText(const std::string& text, const std::string& folder, int32_t version) {
    images.clear();
    actions.clear();
    try {
        CDefTokenSource source(text);
        source.SetBaseFolder(folder);
        CAnimationReader reader(*this, source, version);
        reader.ReadAll();
    } catch (const CException_Abort&) {
        // The fault has its box already: one box per fault.
        throw;
    } catch (const CException&) {
        ThrowFatalError(kAnimationReaderFile, 68, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
}

// Returns null for an unknown name. The definition keeps ownership, and the next load destroys the
// image.
const CAnimationImage* CAnimationDefinition::FindImage(const std::string& name) const {
    auto found = images.find(name);
    return found == images.end() ? nullptr : found->second.get();
}

const CAnimationAction* CAnimationDefinition::FindAction(const std::string& name) const {
    auto found = actions.find(name);
    return found == actions.end() ? nullptr : found->second.get();
}

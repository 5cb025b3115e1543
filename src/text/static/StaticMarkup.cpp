// The markup of StaticText entries: a smaller tag set than the message
// text's, no timing, and every tag closed at the end of its entry.
#include "core/ErrorBox.h"
#include "core/TokenSet.h"
#include "text/decor/MarkupReader.h"
#include "text/static/CDecorStaticText.h"
#include "text/static/StaticLayout.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {
// The "Sintax Error" lines of the StaticText decor's markup.
CMarkupLines MakeStaticMarkupLines() {
    CMarkupLines lines;
    lines.source = kSourceStaticMarkup;
    lines.string = 124, lines.path = 131, lines.color = 138, lines.integer = 145, lines.boolean = 166;
    lines.face = 446, lines.styleEmpty = 452, lines.styleUnknown = 455, lines.fontAttribute = 458;
    lines.slashName = 576, lines.tagName = 583, lines.tagEnd = 592, lines.attributeName = 611, lines.equals = 602;
    lines.rubyOpen = 271, lines.rubySlash = 222, lines.rubyNoKanji = 313, lines.rubyEmptyAlone = 315;
    lines.rubyEmptyBase = 393, lines.rubyEmptyReading = 395;
    lines.unknownTag = 527;
    lines.fontEnd = 469, lines.ruby = 486, lines.rubyEnd = 498, lines.picture = 515;
    return lines;
}
const CMarkupLines kStaticMarkupLines = MakeStaticMarkupLines();

// One entry's markup read into its elements. No timing: only the font part
// of a style counts, and no tag reaches into the next entry.
class CStaticMarkupReader final : public CMarkupReader {
public:
    // The base class is built before this class's own members, so m_current, m_savedStyles and
    // m_openTags are not yet constructed when they are handed over. The base constructor may bind
    // them but must not read or change them.
    CStaticMarkupReader(CDecorStaticText& decor, CStaticTextEntry& entry, const CMarkupRules& rules)
        : CMarkupReader(kStaticMarkupLines, rules, entry.markup, m_current, m_savedStyles, m_openTags,
                        decor.GetVersion()),
          m_decor(decor), m_entry(entry) {}

    // The starting font has to be in m_current before Run, because the tags work on that state.
    // Closing down to depth 0 comes after Run, so tags still open at the end of the markup get
    // their closing elements within this entry.
    void Read(const CFontStyle& start) {
        // This copies the style, so tags that change the font leave the decor's own entry in its
        // style table as it was.
        m_current.Font() = start;
        Run();
        CloseTags(0);
    }

private:
    void Append(std::unique_ptr<CStaticElement> element) { m_entry.elements.push_back(std::move(element)); }
    void AddStyle() override { Append(std::make_unique<CStaticStyleElement>(m_style.Font())); }
    void AddCharacter(std::string character) override {
        Append(std::make_unique<CStaticCharElement>(std::move(character)));
    }
    void AddPicture(const CPath& path) override { Append(std::make_unique<CStaticPictureElement>(path)); }
    void AddRubyBegin(const std::string& reading) override { Append(NewRuby(reading)); }
    // Puts the group's start in front of elements already read. With three elements and `at` 1,
    // the new one takes index 1 and the old 1 and 2 become 2 and 3. `at` may equal ElementCount(),
    // which appends, but must not exceed it.
    void InsertRubyBegin(const std::string& reading, size_t at) override {
        CStaticElementList& elements = m_entry.elements;
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(at), NewRuby(reading));
    }
    void AddRubyEnd() override { Append(std::make_unique<CStaticRubyEndElement>()); }
    size_t ElementCount() const override { return m_entry.elements.size(); }
    // Null means the element is not a character, such as a picture or line break. The index must
    // be below ElementCount(). The string lives in the heap element, so later insertions into the
    // list do not move it.
    const std::string* CharacterAt(size_t index) const override {
        const CStaticElement& element = *m_entry.elements[index];
        return element.Kind() == EStaticElement::Character
                   ? &static_cast<const CStaticCharElement&>(element).character
                   : nullptr;
    }
    bool ExecuteOwnTag(const std::string& name, const Attributes& attributes) override {
        (void)attributes;
        if (name != "BR") return false;
        // Attributes written on a line break are of no consequence.
        Append(std::make_unique<CStaticLineBreakElement>());
        return true;
    }

    std::unique_ptr<CStaticRubyBeginElement> NewRuby(const std::string& reading) {
        char name[24];
        // The number comes from the decor rather than the entry, and the name later becomes the
        // child's key in MakeRubyChildren. Three digits are a minimum: 7 gives RUBY007, 1000 gives
        // RUBY1000, and the longest int still fits the buffer.
        std::snprintf(name, sizeof name, "RUBY%03d", m_decor.NextRubyNumber());
        return std::make_unique<CStaticRubyBeginElement>(reading, name);
    }

    CDecorStaticText& m_decor;
    CStaticTextEntry& m_entry;
    // A new reader is made for each entry, so these start out fresh every time.
    CTextStyle m_current;
    std::deque<CTextStyle> m_savedStyles;
    std::deque<int32_t> m_openTags;
};

} // namespace

void ReadStaticMarkup(CDecorStaticText& decor, CStaticTextEntry& entry) {
    const auto style = decor.styles.find(entry.styleKey);
    if (style == decor.styles.end())
        ThrowFatalError(kSourceStaticMarkup, 35, 0, "Internal Error", "内部で不正な処理を行いました");
    // Tags are read with the default symbols ("=", ">", "/").
    InitDefaultTokenSet();
    CMarkupRules rules;
    rules.rubyShorthandFrom = 600;
    rules.tagComments = true;
    rules.baseFolder = decor.baseFolder;
    rules.host = decor.GetHost();
    rules.scriptPath = decor.scriptPath;
    CStaticMarkupReader reader(decor, entry, rules);
    reader.Read(style->second);
}

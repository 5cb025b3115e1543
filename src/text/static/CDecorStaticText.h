#pragma once
#include "core/CMessageDispatcher.h"
#include "core/CPath.h"
#include "decor/CDecorDrawable.h"
#include "text/static/StaticEntries.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CImage;

// Source numbers of the StaticText decor's faults: the decor, its markup,
// its layout and its ruby children.
enum : int {
    kSourceStaticText = 20095,
    kSourceStaticMarkup = 20097,
    kSourceStaticLayout = 20098,
    kSourceStaticRuby = 20099,
};

// The settings of a StaticText decor: what CreateStaticText and the scenes
// that build pages set, and what a clone copies.
struct CStaticTextSettings {
    std::string text;
    CPath scriptPath;
    std::string baseFolder;
    int32_t width = 0;
    int32_t height = 0;
    bool horizontal = true;
    int32_t lineAlignH = 1;
    int32_t lineAlignV = 1;
    int32_t charAlignH = 4;
    int32_t charAlignV = 4;
    bool fixedExtent = true;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
    int32_t charSpace = 0;
    std::map<int32_t, CFontStyle> styles;
    bool rubyChildren = true;
    int32_t rubySize = 8;
    int32_t rubyOffset = 0;
    std::string rubyFace = "G";
    bool rubyBreak = false;
    int32_t indentHead = 0;
    int32_t indentNext = 0;
    int32_t indentAll = 0;
    int32_t indentHeadExtra = 0;
    int32_t indentNextExtra = 0;
    std::set<std::string> indentAuto;
    const std::set<std::string>* sharedIndentAuto = nullptr;
    int32_t forbidHeadMode = 1;
    int32_t breakSearch = 1;
    int32_t forbidHeadMax = 1;
    std::set<std::string> forbidHead;
    const std::set<std::string>* sharedForbidHead = nullptr;
    int32_t forbidTailMax = 1;
    std::set<std::string> forbidTail;
    const std::set<std::string>* sharedForbidTail = nullptr;
    int32_t forbidHangMax = 1;
    std::set<std::string> forbidHang;
    const std::set<std::string>* sharedForbidHang = nullptr;
    bool focusEvents = false;
    // The backlog's narrow left column: entries placed left of x 200 and
    // wider than 140 pixels are drawn squeezed to 140, and hit and focus
    // tests follow the squeezed shape. Script decors keep full width.
    bool squeezeLeftColumn = false;
};

// Marked-up text shown all at once, as a page of separately laid-out
// entries (texts and pictures) at their own anchors: script logs and the
// backlog. Entries are laid out once, on demand, and filed under every
// 1024-pixel band their rectangle spans, so that drawing, preparing and the
// hit and focus tests only look at the entries near the part they need.
// An entry may carry a number that the decor reports to its host as the
// order "OnStaticText_FocusText" while the cursor rests on it.
class CDecorStaticText : public CDecorDrawable, public CStaticTextSettings {
public:
    CDecorStaticText(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height);
    // Copies the settings and `text`; entries, bounds and counters start empty.
    CDecorStaticText(const CDecorStaticText& other);
    ~CDecorStaticText() override;

    // ---- Decor table ----------------------------------------------------
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorStaticText(*this); }
    void PrepareDraw(const CDrawState& state) override;
    bool ApplyCommand(const CCodeNode& command) override { return CDecorDrawable::ApplyCommand(command); }
    void Resume() override;
    int32_t GetClassId() const override { return kClassStaticText; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetDrawRect(CIntRect& rect) const override;
    bool IsDrawable(const CDrawState& state) const override;
    bool IsOpaque(const CDrawState& state) const override {
        (void)state;
        return false;
    }
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    CFlipSetting* GetFlipSetting() override { return nullptr; }
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void StepActions(uint32_t milliseconds) override;
    void AccumulateDrawnRect(const CDrawState& state, const CIntRect* clip) override;
    void SetBlendMode(int32_t mode) { m_blendMode = mode; }
    void SetSmooth(bool smooth) { m_smooth = smooth; }

    // ---- Pages built by scenes ----------------------------------------------
    // Each answers the new entry's id. With `preMeasured` the rectangle is
    // taken as given and the entry is laid out when first drawn, tested or
    // prepared; otherwise at once.
    uint32_t AddTextEntry(int32_t x, int32_t y, const std::string& markup, const CIntRect* preMeasured,
                          int32_t styleKey, int32_t data, int32_t wrapWidth, int32_t wrapHeight);
    uint32_t AddTextEntry(const CStaticTextEntryParams& params, const CIntRect* preMeasured);
    uint32_t AddImageEntry(int32_t x, int32_t y, const CPath& path, const CIntRect* preMeasured);
    uint32_t AddImageEntry(const CStaticImageEntryParams& params, const CIntRect* preMeasured);
    // The rectangle a text would take, laid out on a temporary decor.
    static CIntRect MeasureText(const CStaticMeasureRequest& request);
    // The rectangle of a picture entry; a picture that cannot be loaded is
    // reported (not fatal) and measures 0 × 0.
    static CIntRect MeasureImage(int32_t x, int32_t y, const CPath& path);
    static CIntRect MeasureImage(const CStaticImageEntryParams& params);
    // All zero for an unknown id; a text entry's ruby children are united in.
    CIntRect GetEntryRect(uint32_t id);
    void BuildEntry(uint32_t id);
    // Lays out and fetches the glyphs of the entries drawing would visit
    // inside `clip` (destination pixels under the decor's global transform).
    void PrepareVisible(const CIntRect& clip);
    // Raises "OnStaticText_FocusText" for the text entry under the cursor;
    // answers whether one was found.
    bool TestFocusText(bool checkWindow);

    // ---- Views for the layout, tests and neighbours -------------------------------
    const CIntRect& GetBounds() const { return m_bounds; }
    // The bytes the styled glyph pictures (rims, shadows and the like) hold;
    // at most kMaxStyledGlyphBytes once drawing returns.
    static constexpr size_t kMaxStyledGlyphBytes = size_t{16} << 20;
    size_t GetStyledGlyphBytes() const { return m_styledGlyphBytes; }
    const std::map<int32_t, std::vector<CStaticEntry*>>& GetBands() const { return m_bands; }
    CStaticEntry* FindEntry(uint32_t id) const;
    size_t GetEntryCount() const { return m_entries.size(); }
    int32_t NextRubyNumber() { return m_rubyCounter++; }
    // Whether a character belongs to a class: own set or shared set.
    static bool InClass(const std::set<std::string>& own, const std::set<std::string>* shared, const std::string& c);
    // The band of a local y (floor of y / 1024).
    static int32_t BandOf(int32_t y);

    // Builds an entry now when it is not built (text: read, lay out, align,
    // place, ruby children; picture: load). Public for the measuring decor.
    void BuildNow(CStaticEntry& entry);

private:
    class CListener : public CWindowListener {
    public:
        explicit CListener(CDecorStaticText& owner) : m_owner(owner) {}
        int32_t OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CDecorStaticText& m_owner;
    };

    // Builds the entry unless it comes measured, then files it.
    uint32_t AddEntry(std::unique_ptr<CStaticEntry> entry, const CIntRect* preMeasured);
    uint32_t FileEntry(std::unique_ptr<CStaticEntry> entry);
    // Files the entry under each band its rectangle spans.
    void FileInBands(CStaticEntry& entry);
    void UnfileFromBands(CStaticEntry& entry);
    void BuildText(CStaticTextEntry& entry);
    void BuildImage(CStaticImageEntry& entry);
    // Fills `found` with the entries filed under the bands first..last, once
    // each, in the order they were added.
    void EntriesInBands(int32_t firstBand, int32_t lastBand, std::vector<CStaticEntry*>& found) const;
    // Fills `entries` with those drawing would visit for a destination clip
    // under `paint`.
    void VisibleEntries(const CDrawState& paint, const CIntRect* clip, std::vector<CStaticEntry*>& entries) const;
    // Horizontal scale of an entry's drawing (1 unless squeezed).
    double SqueezeOf(const CStaticEntry& entry) const;
    // The rectangle an entry covers as drawn (the squeezed one when squeezed).
    CIntRect DrawnRectOf(const CStaticEntry& entry) const;
    // The first entry whose drawn rectangle holds the local point, among text
    // entries only when `textOnly`.
    CStaticEntry* EntryAt(int32_t x, int32_t y, bool textOnly) const;
    void DrawTextEntry(CImage& target, CStaticTextEntry& entry, const CDrawState& paint, const CIntRect& clip,
                       int32_t composition);
    bool HitTextEntry(CStaticTextEntry& entry, double x, double y, int32_t mode, double opacity);
    const CFontStyle& StyleOf(int32_t key, int line) const;
    // The picture of one character in a style: the shared glyph cache for
    // plain styles, the decor's own cell pictures for rims, shadows and
    // the like.
    const CImage* GlyphPicture(const std::string& character, const CFontStyle& style);
    void ReleaseEntries();

    CIntRect m_bounds;
    CIntRect m_drawBounds;
    int32_t m_rubyCounter = 0;
    std::map<int32_t, std::vector<CStaticEntry*>> m_bands;
    std::vector<CStaticEntry*> m_tallEntries; // spanning too many bands to file
    std::map<uint32_t, std::unique_ptr<CStaticEntry>> m_entries;
    uint32_t m_nextId = 0;
    bool m_focusRetest = false;
    CListener m_listener{*this};
    bool m_listening = false;
    // Cell pictures of styled characters, by character and style. Bounded
    // like the shared glyph cache: beyond kMaxStyledGlyphBytes the pictures
    // used longest ago are dropped and drawn again when next needed.
    struct CStyledGlyph {
        std::unique_ptr<CImage> picture;
        uint64_t lastUse = 0;
        size_t bytes = 0;
    };
    std::map<std::string, CStyledGlyph> m_styledGlyphs;
    // Kept between draws so that a redraw finds its entries and styled
    // glyphs without a trip to the heap.
    std::vector<CStaticEntry*> m_visibleEntries;
    std::string m_glyphKey;
    size_t m_styledGlyphBytes = 0;
    uint64_t m_styledGlyphClock = 0;
};

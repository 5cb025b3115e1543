// The StaticText decor: entries, bands, size, activation and release.
#include "text/static/CDecorStaticText.h"

#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "script/value/CBuiltinFunction.h"
#include "script/runtime/CScriptHost.h"
#include "text/static/StaticLayout.h"

#include <algorithm>
#include <cmath>

namespace {
// Never returns, which is why the default case of OriginOffset needs no value.
[[noreturn]] void InternalError(int source, int line) {
    ThrowFatalError(source, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The origin offset along one axis: none 0, an int as given, a percent of
// the rectangle's extent from its near edge (truncated toward zero).
int32_t OriginOffset(const CVariant& origin, int32_t nearEdge, int32_t extent, int line) {
    switch (origin.GetCode()) {
    case kTypeEmpty: return 0;
    case kTypeInt: return origin.GetInt();
    case kTypePercent: {
        // The near edge counts too: with an edge of -10, an extent of 101 and 50 percent, -10 +
        // 50.5 = 40.5 truncates to 40. Clamping before the cast keeps a huge percentage from
        // overflowing the integer.
        const double v = std::trunc(nearEdge + extent * origin.GetFloat() * 0.01);
        return static_cast<int32_t>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    }
    default: InternalError(kSourceStaticText, line);
    }
}

// A template because the text, image and measure records each carry the same four anchor and
// origin fields; one body keeps them placed alike.
template <class Record>
void TakeAnchor(CStaticEntry& entry, const Record& record) {
    entry.anchorX = record.anchorX;
    entry.anchorY = record.anchorY;
    entry.originX = record.originX;
    entry.originY = record.originY;
}

CIntRect Moved(const CIntRect& rect, int32_t dx, int32_t dy) {
    return CIntRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}
// Places a laid-out entry: the position is the anchor minus the origin
// offset taken from the rectangle as laid out, and the rectangle moves there.
void PlaceStaticEntry(CStaticEntry& entry, const CIntRect& laidOut) {
    // With an anchor of 400, a layout from 0 to 300 and an origin of 50 percent, the offset is
    // 150, the position 250 and the final rectangle 250 to 550. The last argument differs per
    // axis, so a fault tells which origin had the wrong type.
    const int32_t ox = OriginOffset(entry.originX, laidOut.left, laidOut.right - laidOut.left, 1176);
    const int32_t oy = OriginOffset(entry.originY, laidOut.top, laidOut.bottom - laidOut.top, 1185);
    entry.positionX = entry.anchorX - ox;
    entry.positionY = entry.anchorY - oy;
    entry.rect = Moved(laidOut, entry.positionX, entry.positionY);
}
} // namespace

// ---- Entry records -----------------------------------------------------------------

CStaticTextEntryParams::CStaticTextEntryParams() : originX(MakeIntVariant(0)), originY(MakeIntVariant(0)) {}
// An integer origin of 0 makes the position equal the anchor unless the caller sets another
// origin.
CStaticImageEntryParams::CStaticImageEntryParams() : originX(MakeIntVariant(0)), originY(MakeIntVariant(0)) {}
CStaticMeasureRequest::CStaticMeasureRequest() : originX(MakeIntVariant(0)), originY(MakeIntVariant(0)) {}

// Gives back the cache reference that Acquire took; without it the cache would count the picture
// as still in use.
CStaticPictureElement::~CStaticPictureElement() {
    if (m_picture) GetImageCache().ReleaseImage(m_picture);
}

CImage* CStaticPictureElement::Acquire() {
    // The attempt is remembered, not just the result, so a picture that failed to load is not
    // looked up again on each call.
    if (!m_tried) {
        m_tried = true;
        if (!path.IsEmpty()) m_picture = GetImageCache().Acquire(path, nullptr, true, 1000);
    }
    return m_picture;
}

// Pairs with the Acquire in BuildImage; an entry that was never built holds no picture.
CStaticImageEntry::~CStaticImageEntry() {
    if (picture) GetImageCache().ReleaseImage(picture);
}

// ---- Construction --------------------------------------------------------------------

CDecorStaticText::CDecorStaticText(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height)
    : CDecorDrawable(x, y, depth, 1, false) {
    this->width = width;
    this->height = height;
    styles[0] = CFontStyle();
}

// Members not named here take their default initialisers, so the copy owns no entries, is not yet
// listening, and its m_listener refers to the copy rather than to the source.
CDecorStaticText::CDecorStaticText(const CDecorStaticText& other)
    : CDecorDrawable(other), CStaticTextSettings(other) {
    // The measuring amounts belong to one temporary decor only.
    indentHeadExtra = 0;
    indentNextExtra = 0;
}

CDecorStaticText::~CDecorStaticText() {
    // The host holds a pointer to m_listener, a member of this object, so it must be removed
    // before the decor goes. After Destroy the flag is already false and nothing is removed twice.
    if (m_listening && m_host) m_host->RemoveListener(&m_listener);
    ReleaseEntries();
}

void CDecorStaticText::Activate() {
    m_rubyCounter = 0;
    m_focusRetest = false;
    ActivateDecor();
    // No measured rectangle is passed, so the text is read and laid out right here, wrapped to the
    // decor's own size and in style 0.
    if (!text.empty()) AddTextEntry(0, 0, text, nullptr, 0, 0, width, height);
    // The flag keeps a repeated activation from registering the same listener twice.
    if (m_host && !m_listening) {
        m_host->AddListener(&m_listener, 0);
        m_listening = true;
    }
}

void CDecorStaticText::Destroy() {
    if (m_host && m_listening) {
        m_host->RemoveListener(&m_listener);
        m_listening = false;
    }
    DestroyDecor();
}

void CDecorStaticText::ReleaseEntries() {
    // The band and tall lists hold plain pointers to entries owned by m_entries, so they are
    // emptied before the owners are.
    m_bands.clear();
    m_tallEntries.clear();
    m_entries.clear();
    m_nextId = 0;
    m_styledGlyphs.clear();
    m_styledGlyphBytes = 0;
}

void CDecorStaticText::Release() {
    ReleaseEntries();
    StopColorAction();
    CDecorDrawable::Release();
}

void CDecorStaticText::Resume() {
    // The page may lie under a different cursor position after a pause, so the focus test is
    // requested again.
    m_focusRetest = true;
    CDecorDrawable::Resume();
}

// ---- Size --------------------------------------------------------------------------------

void CDecorStaticText::GetSize(int32_t& w, int32_t& h) const {
    // This is the far edge measured from the local origin, not the extent of the contents, and
    // never less than the set size: a width of 640 with contents ending at 700 answers 700.
    w = std::max(m_bounds.right, width);
    h = std::max(m_bounds.bottom, height);
}

// Uses the rectangles as drawn, with squeezed entries narrowed, whereas GetSize goes by the
// unsqueezed ones.
void CDecorStaticText::GetDrawRect(CIntRect& rect) const { rect = m_drawBounds; }

// ---- Entries ------------------------------------------------------------------------------

int32_t CDecorStaticText::BandOf(int32_t y) {
    // Floor division: a band is 1024 pixels on both sides of 0.
    return y >= 0 ? y / 1024 : -((-static_cast<int64_t>(y) + 1023) / 1024);
}

// The decor's own set and the shared one add up; neither replaces the other, and a null shared set
// simply adds nothing.
bool CDecorStaticText::InClass(const std::set<std::string>& own, const std::set<std::string>* shared,
                               const std::string& c) {
    return own.count(c) != 0 || (shared && shared->count(c) != 0);
}

CStaticEntry* CDecorStaticText::FindEntry(uint32_t id) const {
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.get();
}

namespace {
// An entry taller than this many bands is kept on one list of its own, so a
// huge rectangle cannot make a band list for every 1024 pixels it spans.
constexpr int64_t kMostBandsFiled = 64;

// A new entry has the highest id and lands at the end, while an entry filed again returns to its
// old place: id 4 goes between 1 and 7.
void InsertById(std::vector<CStaticEntry*>& list, CStaticEntry& entry) {
    // Kept in the order of adding, so the first added wins overlaps.
    const auto at = std::upper_bound(list.begin(), list.end(), entry.id,
                                     [](uint32_t id, const CStaticEntry* e) { return id < e->id; });
    list.insert(at, &entry);
}
} // namespace

void CDecorStaticText::FileInBands(CStaticEntry& entry) {
    const CIntRect& r = entry.rect;
    const int32_t first = BandOf(r.top);
    // An empty rectangle still has a place: the band of its top.
    const int32_t last = r.bottom > r.top ? BandOf(r.bottom - 1) : first;
    // From top 0, a bottom of 65536 ends in band 63 and is still filed band by band; a bottom of
    // 65537 reaches band 64 and goes to the tall list. The subtraction is widened to 64 bits
    // before the comparison.
    if (static_cast<int64_t>(last) - first >= kMostBandsFiled) {
        InsertById(m_tallEntries, entry);
        return;
    }
    for (int32_t band = first; band <= last; ++band) InsertById(m_bands[band], entry);
}

// Searches every band instead of working them out from the rectangle, because BuildNow calls this
// after entry.rect has already changed. Bands left empty are dropped, so the map holds only bands
// with entries.
void CDecorStaticText::UnfileFromBands(CStaticEntry& entry) {
    std::erase(m_tallEntries, &entry);
    for (auto it = m_bands.begin(); it != m_bands.end();) {
        std::erase(it->second, &entry);
        it = it->second.empty() ? m_bands.erase(it) : std::next(it);
    }
}

uint32_t CDecorStaticText::FileEntry(std::unique_ptr<CStaticEntry> entry) {
    const uint32_t id = m_nextId++;
    // The id must be set before FileInBands, which sorts by it.
    entry->id = id;
    CStaticEntry& filed = *entry;
    m_entries[id] = std::move(entry);
    // The bounds only grow here; they cover every rectangle filed so far.
    m_bounds = UnionRect(m_bounds, filed.rect);
    m_drawBounds = UnionRect(m_drawBounds, DrawnRectOf(filed));
    FileInBands(filed);
    m_dirty = true;
    m_focusRetest = true;
    return id;
}

uint32_t CDecorStaticText::AddTextEntry(int32_t x, int32_t y, const std::string& markup, const CIntRect* preMeasured,
                                        int32_t styleKey, int32_t data, int32_t wrapWidth, int32_t wrapHeight) {
    CStaticTextEntryParams params;
    params.anchorX = x;
    params.anchorY = y;
    params.markup = markup;
    params.styleKey = styleKey;
    params.data = data;
    params.wrapWidth = wrapWidth;
    params.wrapHeight = wrapHeight;
    return AddTextEntry(params, preMeasured);
}

uint32_t CDecorStaticText::AddTextEntry(const CStaticTextEntryParams& params, const CIntRect* preMeasured) {
    auto entry = std::make_unique<CStaticTextEntry>();
    // The parameters are copied into the entry, so the caller's record may go away even when the
    // layout is put off.
    TakeAnchor(*entry, params);
    entry->markup = params.markup;
    entry->wrapWidth = params.wrapWidth;
    entry->wrapHeight = params.wrapHeight;
    entry->styleKey = params.styleKey;
    entry->data = params.data;
    return AddEntry(std::move(entry), preMeasured);
}

uint32_t CDecorStaticText::AddImageEntry(int32_t x, int32_t y, const CPath& path, const CIntRect* preMeasured) {
    CStaticImageEntryParams params;
    params.anchorX = x;
    params.anchorY = y;
    params.path = path;
    return AddImageEntry(params, preMeasured);
}

uint32_t CDecorStaticText::AddImageEntry(const CStaticImageEntryParams& params, const CIntRect* preMeasured) {
    auto entry = std::make_unique<CStaticImageEntry>();
    TakeAnchor(*entry, params);
    entry->path = params.path;
    return AddEntry(std::move(entry), preMeasured);
}

// A measured entry is filed under the given rectangle and left unbuilt, which lets a long page be
// added without laying out each text. An unmeasured one is built first, so it is filed once, at
// its true place.
uint32_t CDecorStaticText::AddEntry(std::unique_ptr<CStaticEntry> entry, const CIntRect* preMeasured) {
    if (preMeasured) {
        // Until the layout runs the anchor stands for the position.
        entry->rect = *preMeasured;
        entry->positionX = entry->anchorX;
        entry->positionY = entry->anchorY;
    } else {
        BuildNow(*entry);
    }
    return FileEntry(std::move(entry));
}

void CDecorStaticText::BuildImage(CStaticImageEntry& entry) {
    // The mark is set even when loading fails, so a missing picture is not tried again; the entry
    // then keeps an empty rectangle at its position.
    entry.built = true;
    if (!entry.path.IsEmpty()) entry.picture = GetImageCache().Acquire(entry.path, nullptr, true, 1000);
    int32_t w = 0, h = 0;
    if (entry.picture && entry.picture->HasPixels()) entry.picture->GetSize(w, h);
    PlaceStaticEntry(entry, CIntRect{0, 0, w, h});
}

void CDecorStaticText::BuildText(CStaticTextEntry& entry) {
    // Marked before the work starts, so a nested BuildNow on this entry returns at once.
    entry.built = true;
    if (!entry.markup.empty()) ReadStaticMarkup(*this, entry);
    const CIntRect flow = LayoutStaticEntry(*this, entry);
    // The steps depend on each other: reading fills the elements, the layout gives them boxes, and
    // alignment works from the flow rectangle. Only then are the boxes united, so the entry's
    // rectangle follows the aligned items rather than the flow.
    AlignStaticEntry(*this, entry, flow);
    CIntRect laidOut;
    for (const auto& element : entry.elements) {
        if (IsStaticItem(*element)) laidOut = UnionRect(laidOut, static_cast<const CStaticItemElement&>(*element).box);
    }
    PlaceStaticEntry(entry, laidOut);
    // Comes last, when the entry's position and rectangle are settled.
    if (rubyChildren) MakeRubyChildren(*this, entry);
}

void CDecorStaticText::BuildNow(CStaticEntry& entry) {
    if (entry.built) return;
    const CIntRect before = entry.rect;
    if (entry.Kind() == 1) {
        BuildText(static_cast<CStaticTextEntry&>(entry));
    } else {
        BuildImage(static_cast<CStaticImageEntry&>(entry));
    }
    // A measured rectangle that turns out different is filed again, so the
    // bands and bounds keep holding the entry where it really is.
    if (!(before == entry.rect) && m_entries.count(entry.id) && m_entries.at(entry.id).get() == &entry) {
        UnfileFromBands(entry);
        FileInBands(entry);
        m_bounds = UnionRect(m_bounds, entry.rect);
        m_drawBounds = UnionRect(m_drawBounds, DrawnRectOf(entry));
        m_dirty = true;
    }
}

void CDecorStaticText::BuildEntry(uint32_t id) {
    if (CStaticEntry* entry = FindEntry(id)) BuildNow(*entry);
}

// Does not build the entry: one that is measured but not yet laid out has no elements, so it
// answers the given rectangle without any ruby.
CIntRect CDecorStaticText::GetEntryRect(uint32_t id) {
    CStaticEntry* entry = FindEntry(id);
    if (!entry) return CIntRect();
    CIntRect rect = entry->rect;
    if (entry->Kind() == 1) {
        for (const auto& element : static_cast<CStaticTextEntry&>(*entry).elements) {
            if (element->Kind() != EStaticElement::RubyBegin) continue;
            const auto& ruby = static_cast<const CStaticRubyBeginElement&>(*element);
            // A ruby child that can no longer be found by name is passed over.
            if (CDecor* child = FindChild(ruby.childName)) {
                CIntRect childRect;
                child->UnionBounds(childRect);
                rect = UnionRect(rect, childRect);
            }
        }
    }
    return rect;
}

CIntRect CDecorStaticText::MeasureImage(int32_t x, int32_t y, const CPath& path) {
    CStaticImageEntryParams params;
    params.anchorX = x;
    params.anchorY = y;
    params.path = path;
    return MeasureImage(params);
}

CIntRect CDecorStaticText::MeasureImage(const CStaticImageEntryParams& params) {
    CStaticImageEntry entry;
    TakeAnchor(entry, params);
    int32_t w = 0, h = 0;
    // The cache reference is held only while the size is read. An empty path takes the same
    // reporting branch as a failed load, unlike in BuildImage, which stays silent.
    CImage* picture = params.path.IsEmpty() ? nullptr : GetImageCache().Acquire(params.path, nullptr, true, 1000);
    if (picture) {
        if (picture->HasPixels()) picture->GetSize(w, h);
        GetImageCache().ReleaseImage(picture);
    } else {
        ReportLoadError(kSourceStaticText, 1143, 0);
    }
    PlaceStaticEntry(entry, CIntRect{0, 0, w, h});
    return entry.rect;
}

CIntRect CDecorStaticText::MeasureText(const CStaticMeasureRequest& request) {
    // The markup reader and the layout take their settings from a decor, so a throwaway one
    // carries those of the request. It is never activated, so it registers no listener, and its
    // zero size does not matter because the wrap size comes from the entry.
    CDecorStaticText decor(0, 0, 0, 0, 0);
    decor.SetVersion(request.version);
    decor.rubyChildren = false;
    decor.fixedExtent = true;
    // The request's style is stored under a key that the entry names below, leaving style 0 as the
    // constructor set it.
    decor.styles[999] = request.style;
    decor.rubySize = request.rubySize;
    decor.rubyOffset = request.rubyOffset;
    decor.rubyBreak = request.rubyBreak;
    decor.indentNext = request.indentNext;
    decor.indentNextExtra = request.indentNextExtra;
    decor.forbidHeadMode = request.forbidHeadMode;
    decor.forbidHeadMax = request.forbidHeadMax;
    decor.forbidTailMax = request.forbidTailMax;
    decor.forbidHangMax = request.forbidHangMax;
    // The shared sets are borrowed, not copied; they need to live only until this call returns.
    if (request.sharedIndentAuto) decor.sharedIndentAuto = request.sharedIndentAuto;
    if (request.sharedForbidHead) decor.sharedForbidHead = request.sharedForbidHead;
    if (request.sharedForbidTail) decor.sharedForbidTail = request.sharedForbidTail;
    if (request.sharedForbidHang) decor.sharedForbidHang = request.sharedForbidHang;
    CStaticTextEntry entry;
    TakeAnchor(entry, request);
    entry.wrapWidth = request.wrapWidth;
    entry.wrapHeight = request.wrapHeight;
    entry.markup = request.markup;
    entry.styleKey = 999;
    // Only the reading and the flow: the lines are not aligned and no ruby
    // child is made.
    if (!entry.markup.empty()) ReadStaticMarkup(decor, entry);
    const CIntRect flow = LayoutStaticEntry(decor, entry);
    // Places the flow rectangle, while BuildText places the united item boxes. The two can differ,
    // and BuildNow then files the entry again.
    PlaceStaticEntry(entry, flow);
    return entry.rect;
}

// ---- Bands -----------------------------------------------------------------------------------

double CDecorStaticText::SqueezeOf(const CStaticEntry& entry) const {
    const int32_t w = entry.rect.right - entry.rect.left;
    // Position, not the rectangle's left edge, decides whether an entry belongs to the column. A
    // width of 280 gives a scale of 0.5; exactly 140 stays at 1.
    if (!squeezeLeftColumn || entry.positionX >= 200 || w <= 140) return 1.0;
    return 140.0 / w;
}

CIntRect CDecorStaticText::DrawnRectOf(const CStaticEntry& entry) const {
    const double s = SqueezeOf(entry);
    if (s == 1.0) return entry.rect;
    // The squeeze scales about the entry's position.
    const double px = entry.positionX;
    CIntRect r = entry.rect;
    // Rounded outward so that partly covered pixels are included. At position 100, a rectangle
    // from 100 to 380 is drawn from 100 to 240. Top and bottom stay as they are, so the bands
    // filed from the unsqueezed rectangle hold for the drawn one too.
    r.left = static_cast<int32_t>(std::floor(px + (entry.rect.left - px) * s));
    r.right = static_cast<int32_t>(std::ceil(px + (entry.rect.right - px) * s));
    return r;
}

void CDecorStaticText::EntriesInBands(int32_t firstBand, int32_t lastBand, std::vector<CStaticEntry*>& found) const {
    found.clear();
    // The map is sparse, so the walk visits only bands that exist, however wide the range is.
    for (auto it = m_bands.lower_bound(firstBand); it != m_bands.end() && it->first <= lastBand; ++it)
        found.insert(found.end(), it->second.begin(), it->second.end());
    for (CStaticEntry* entry : m_tallEntries) {
        // Tall entries are in no band, so their own span is compared with the requested range. The
        // result is accurate only to whole bands; callers needing exact overlap must still test
        // the rectangles.
        const int32_t top = BandOf(entry->rect.top);
        const int32_t bottom = BandOf(entry->rect.bottom - 1);
        if (top <= lastBand && bottom >= firstBand) found.push_back(entry);
    }
    // An entry spanning bands is filed in each: visit it once, in the order
    // of adding, so overlaps paint as they were added.
    std::sort(found.begin(), found.end(), [](const CStaticEntry* a, const CStaticEntry* b) { return a->id < b->id; });
    // Ids are unique, so after sorting the repeats of one entry stand side by side, as std::unique
    // requires.
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

CStaticEntry* CDecorStaticText::EntryAt(int32_t x, int32_t y, bool textOnly) const {
    auto holds = [&](const CStaticEntry* entry) {
        if (textOnly && entry->Kind() != 1) return false;
        const CIntRect r = DrawnRectOf(*entry);
        // Right and bottom are exclusive, so of two entries that share an edge only one holds a
        // point on it.
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    };
    CStaticEntry* best = nullptr;
    const auto band = m_bands.find(BandOf(y));
    if (band != m_bands.end()) {
        // The list is sorted by id, so the first match is the earliest added entry of this band.
        const auto it = std::find_if(band->second.begin(), band->second.end(), holds);
        if (it != band->second.end()) best = *it;
    }
    for (CStaticEntry* entry : m_tallEntries) {
        // The tall list is sorted as well: once its ids pass the band's match, no later tall entry
        // can have been added earlier.
        if (best && entry->id > best->id) break;
        if (holds(entry)) {
            best = entry;
            break;
        }
    }
    return best;
}

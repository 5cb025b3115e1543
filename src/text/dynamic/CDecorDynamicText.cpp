// The DynamicText decor: creation, life, appending and clearing, commands
// and the queries of the Edit control and the message window.
#include "text/dynamic/CDecorDynamicText.h"

#include "core/CMatrix3.h"
#include "core/CSystemConfig.h"
#include "script/runtime/CCodeNode.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CCommand.h"
#include "text/decor/TextHost.h"
#include "text/dynamic/DynamicTyping.h"

#include <algorithm>

using namespace DynamicTokens;

CDecorDynamicText::CDecorDynamicText(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height)
    : CTypingTextDecor(x, y, depth), width(width), height(height) {
    baseStyle.face = "M";
    baseStyle.size = 24;
    baseStyle.color = 0xFF000000;
    baseStyle.frame_mode = 2;
    baseStyle.frame_color = 0;
    baseStyle.frame_thick = 8;
    baseStyle.frame_blend = 1;
    baseStyle.effect = 1;
    baseStyle.interval = 100;
    baseStyle.speed = 100;
}

// Copies the settings and m_scriptPath but not the running state: tokens, lines, clock and waiting
// words start at their defaults, and Clear later builds the copy's text from baseText. A new
// setting has to be added to this list by hand, or copies lose it silently.
CDecorDynamicText::CDecorDynamicText(const CDecorDynamicText& other)
    : CTypingTextDecor(other), CDynamicTextTarget(), baseText(other.baseText), baseFolder(other.baseFolder),
      deferImages(other.deferImages), notifyHost(other.notifyHost), width(other.width), height(other.height),
      horizontal(other.horizontal), lineAlignH(other.lineAlignH), lineAlignV(other.lineAlignV),
      charAlignH(other.charAlignH), charAlignV(other.charAlignV), wrap(other.wrap), alignToBox(other.alignToBox),
      lineSpace(other.lineSpace), lineMin(other.lineMin), charSpace(other.charSpace), sizeMode(other.sizeMode),
      originX(other.originX), originY(other.originY), indentHead(other.indentHead), indentNext(other.indentNext),
      indentAll(other.indentAll), indentAuto(other.indentAuto), forbidHead(other.forbidHead),
      forbidTail(other.forbidTail), forbidHang(other.forbidHang), forbidHeadMode(other.forbidHeadMode),
      breakSearch(other.breakSearch), forbidHeadMax(other.forbidHeadMax), forbidTailMax(other.forbidTailMax),
      forbidHangMax(other.forbidHangMax), replacements(other.replacements), baseStyle(other.baseStyle),
      baseSize(other.baseSize), baseSpeed(other.baseSpeed), baseInterval(other.baseInterval),
      glyphQuality(other.glyphQuality), rubySize(other.rubySize), rubyOffset(other.rubyOffset),
      rubyFace(other.rubyFace), rubyBreak(other.rubyBreak), rubyEffect(other.rubyEffect),
      rubyTiming(other.rubyTiming), initialWait(other.initialWait), shortWait(other.shortWait),
      longWait(other.longWait), intervalScale(other.intervalScale), m_scriptPath(other.m_scriptPath) {}

CDecorDynamicText::~CDecorDynamicText() = default;

void CDecorDynamicText::SetBaseStyle(const CTextStyle& style) {
    // Waiting words are laid out first so that the change does not reach them. Only the font and
    // effect parts are replaced, and m_currentStyle is not touched here; Clear copies the base
    // into it.
    LayOutPending();
    baseStyle.Font() = style.Font();
    baseStyle.Effect() = style.Effect();
    m_timeWalk = CTimeWalk();
}

// ---- Life ----------------------------------------------------------------------------------

void CDecorDynamicText::LoadResources() {
    m_loaded = true;
    Clear();
}

void CDecorDynamicText::Activate() {
    LayOutPending();
    m_typingState = 1;
    m_rubyCount = 0;
    // Loading goes through Clear and so lays out baseText; a decor activated again keeps the text
    // it holds.
    if (!m_loaded) LoadResources();
    JoinTextHook();
    ActivateDecor();
}

void CDecorDynamicText::Destroy() {
    LayOutPending();
    LeaveTextHook(notifyHost);
    DestroyDecor();
}

void CDecorDynamicText::Release() {
    // Uses up the waiting words before the lists are emptied, so none are left to be laid out into
    // a released text.
    LayOutPending();
    m_timeWalk = CTimeWalk();
    m_tokens.clear();
    m_tokens.shrink_to_fit();
    m_lines.clear();
    m_savedStyles.clear();
    m_openTags.clear();
    StopColorAction();
    CTypingTextDecor::Release();
}

// ---- Appending -----------------------------------------------------------------------------

int64_t CDecorDynamicText::CharacterBytes(const CTextStyle& style) {
    // Counts a character as a token plus a square of its size at 4 bytes a pixel: size 24 adds
    // 2304. The clamp to 0 to 32768 keeps a negative or huge size from upsetting the sum.
    const int64_t size = std::clamp<int64_t>(style.size, 0, 1 << 15);
    return kTokenBytes + size * size * 4;
}

// Reads the text into tokens, lays them out behind what is already there and sets a begin and an
// end token around them. m_laidOutTokens and m_laidOutLines mark the end of the previous append
// while the steps in between use them, so they may move on only near the end.
void CDecorDynamicText::AppendMarkup(const std::string& markup, const std::string& recordId) {
    WakeTree();
    LayOutPending();
    if (markup.empty() || m_spentBytes >= kMaxTextBytes) return;
    const size_t tokensBefore = m_tokens.size();
    CScriptHost* host = GetHost();
    const std::string text = ReplaceText(markup);
    StartTypingIfEntered();
    m_imagesReady = false;
    m_tokens.push_back(std::make_unique<AppendBeginToken>());
    // Text appended after the typing caught up starts now, not at once.
    const int32_t late = m_typingClock - GetTypingPosition();
    if (late > 0) m_tokens.push_back(std::make_unique<WaitToken>(late));

    // Lines keep their place across the box unless the alignment moves them.
    const bool keepLines = horizontal ? (lineAlignV == 1 || lineAlignV == 2) : (lineAlignH == 1 || lineAlignH == 4);
    const bool full = !keepLines;
    // New words may join the last line, so the settled items are taken back to its first token;
    // where the lines may move, they are taken back to 0.
    const int32_t relayout = (!full && !m_lines.empty()) ? m_lines.back().firstToken : 0;
    m_lastSettled = std::min(m_lastSettled, relayout - 1);
    DirtyWalk();
    // DirtyWalk may have moved the index on, so it is pulled back a second time.
    m_lastSettled = std::min(m_lastSettled, relayout - 1);

    m_markupText += text;
    const int32_t itemsBefore = m_itemCount;
    const size_t readBefore = m_tokens.size();
    Tokenize(text);
    const size_t read = m_tokens.size() - readBefore;
    if (glyphQuality == kUnchosenQuality) glyphQuality = GetSystemConfig().settings.IsAntiText ? 3 : 1;
    const int32_t endTime = GetEndTime();
    const int32_t lag = endTime - GetTypingPosition();
    if (!recordId.empty()) {
        CTextRecordOptions options;
        options.writeLineBreaks = options.keepBlanks = options.applyBracket = true;
        if (host) host->GetTextRecordOptions(options);
        auto record = std::make_unique<TextRecordToken>();
        record->offset = lag;
        record->recordId = recordId;
        // Runs before the record token is added and starts at the end of the previous append, so
        // it writes the words of this append alone.
        WriteMarkup(m_laidOutTokens, static_cast<int32_t>(m_tokens.size()), record->markup, options);
        // Has to be compared before m_lastRecordId changes below. An append without an id empties
        // it, so a record after that doesn't count as a repeat.
        record->sameAsPrevious = recordId == m_lastRecordId;
        m_tokens.push_back(std::move(record));
    }
    const auto count = static_cast<int32_t>(m_tokens.size());
    LoadItems(m_laidOutTokens, count);
    FlowTokens(m_laidOutTokens, count);

    auto end = std::make_unique<AppendEndToken>();
    end->offset = lag;
    double x = 0, y = 0;
    // Alignment has not run yet, so `true` asks for the boxes as the flow left them.
    GetEndPosition(x, y, true);
    end->mark.x = end->mark.laidX = static_cast<int32_t>(x);
    end->mark.y = end->mark.laidY = static_cast<int32_t>(y);
    end->added = m_itemCount - itemsBefore;
    m_tokens.push_back(std::move(end));
    // endToken is exclusive, so it must grow to take in the end token just added.
    if (!m_lines.empty()) m_lines.back().endToken = static_cast<int32_t>(m_tokens.size());

    const int32_t firstAligned = full ? 0 : m_laidOutLines;
    AlignFrom(firstAligned);
    // An append that stayed on the last line adds no line: with 3 lines before and after,
    // firstAligned is 3 and is capped to index 2.
    PlaceRubyChildren(full || m_lines.empty() ? 0 : m_lines[std::min<int32_t>(firstAligned, static_cast<int32_t>(m_lines.size()) - 1)].firstToken);
    ComputeLocalRect(full);
    m_laidOutTokens = static_cast<int32_t>(m_tokens.size());
    m_laidOutLines = static_cast<int32_t>(m_lines.size());
    m_endTime = endTime;
    m_lastRecordId = recordId;
    // The markup's tokens paid as they were read; these are the append's own.
    const auto own = static_cast<int64_t>(m_tokens.size() - tokensBefore - read);
    // With 10 tokens before, then a begin, a wait, 5 read, a record and an end, the size is 19 and
    // `own` is 19 - 10 - 5 = 4.
    m_spentBytes += own * kTokenBytes + static_cast<int64_t>(text.size());
    if (!deferImages) PrepareAllPictures();
    m_dirty = true;
    Update(0);
}

void CDecorDynamicText::Clear() {
    WakeTree();
    // Words left to lay out go unlaid: nothing looked at them.
    m_pending.reset();
    m_pendingSteps = 0;
    m_dirty = true;
    m_markupText.clear();
    m_spentBytes = 0;
    m_objectCount = m_clickWaitCount = m_laidOutTokens = m_laidOutLines = m_endTime = 0;
    m_extentRight = m_extentBottom = m_itemCount = 0;
    // Tags open at the time of the clear lose their effect, since the style returns to the base.
    m_currentStyle = baseStyle;
    RestartFlow();
    m_inkBounds = CIntRect();
    m_localRect = CIntRect();
    m_typingState = 1;
    m_typingClock = 0;
    m_nextCount = 0;
    m_waitingAt = m_lastPrepared = m_lastFired = m_lastSettled = -1;
    m_imagesReady = false;
    m_lastRecordId.clear();
    m_rubyCount = 0;
    m_tokens.clear();
    m_lines.clear();
    m_savedStyles.clear();
    m_openTags.clear();
    // A text without children has no objects or ruby to drop: replaying a
    // story clears the message text once a line, and a wildcard walk each
    // time cost more than the rest of the clear.
    if (!GetChildren().empty()) {
        DestroyByPath("OBJECT*");
        DestroyByPath("RUBY*");
    }
    if (initialWait != 0) m_tokens.push_back(std::make_unique<WaitToken>(std::max(0, initialWait)));
    m_timeWalk = CTimeWalk();
    ComputeLocalRect(true);
    // Comes last, on a text that is fully reset. With an empty baseText the call returns early and
    // the typing state stays 1, which AppendTypedOutLater needs to hold words back.
    AppendMarkup(baseText, std::string());
}

void CDecorDynamicText::StartTypingIfEntered() {
    // In states 2 and 3 typing has begun already, so the speed factor is kept and a later change
    // by the host waits for the next start.
    if (!m_entered || m_typingState == 2 || m_typingState == 3) return;
    CScriptHost* host = GetHost();
    m_timeFactor = static_cast<float>((host ? host->GetTextSpeedFactor() : 1.0) * intervalScale);
    m_typingState = 2;
}

// Holds plain words back until something needs their layout, which saves the work if a Clear comes
// first. Words that can't wait go through m_pending too, so both kinds are laid out by the same
// steps.
void CDecorDynamicText::AppendTypedOutLater(const std::string& markup) {
    WakeTree();
    LayOutPending();
    // Only words that lay out the same whenever they are laid out wait: on
    // a text just cleared, markup that opens no tag, ruby or escape, so it
    // makes no children, plays no sound and cannot fail.
    constexpr const char* kMarks = "<(&";
    bool plain = !markup.empty() && m_spentBytes < kMaxTextBytes && m_typingState == 1 &&
                 markup.find_first_of(kMarks) == std::string::npos;
    // A replacement can bring in a mark that the words themselves lack, such as a tag put in for a
    // plain letter, so each result is tested too.
    for (const auto& [from, to] : replacements) plain = plain && to.find_first_of(kMarks) == std::string::npos;
    m_pending = markup;
    m_pendingSteps = 0;
    if (!plain) {
        LayOutPendingNow();
        return;
    }
    // The typing speed is the host's now, as the append would have taken it.
    StartTypingIfEntered();
}

// m_pending must hold words. It is emptied before AppendMarkup, which calls LayOutPending itself
// and would otherwise meet the same words again.
void CDecorDynamicText::LayOutPendingNow() {
    const std::string markup = std::move(*m_pending);
    const int64_t steps = m_pendingSteps;
    m_pending.reset();
    m_pendingSteps = 0;
    const bool deferred = deferImages;
    // Set for this one append so that it does not prepare the pictures; the decor's own choice
    // returns afterwards.
    deferImages = true;
    AppendMarkup(markup, std::string());
    deferImages = deferred;
    TypeOut();
    // The typed-out text's clock ran on through the steps it waited.
    m_typingClock = static_cast<int32_t>(std::min<int64_t>(m_typingClock + steps, INT32_MAX));
}

// ---- Commands -------------------------------------------------------------------------------

void CDecorDynamicText::Command(const CCommand& command) {
    WakeTree();
    LayOutPending();
    const std::string& name = command.GetName();
    if (name == "Erase") {
        SetTypingState(1);
    } else if (name == "Typing") {
        SetTypingState(2);
    } else if (name == "TypeOut") {
        TypeOut();
    } else if (name == "Next") {
        Next();
    } else if (name == "SetReplace") {
        const CCommandParam* from = command.FindParam("old");
        const CCommandParam* to = command.FindParam("new");
        // Both must be strings, or the command does nothing. Giving the same `old` again
        // overwrites its entry, and text appended earlier keeps its characters.
        if (from && to && from->GetValue()->GetCode() == kTypeString && to->GetValue()->GetCode() == kTypeString)
            replacements[from->GetValue()->GetString()] = to->GetValue()->GetString();
    }
}

bool CDecorDynamicText::ApplyCommand(const CCodeNode& command) {
    LayOutPending();
    if (command.Kind() == ENodeKind::kDecorText) return command.ExecuteOnDecor(*this);
    return CDecorDrawable::ApplyCommand(command);
}

// ---- Drawing state --------------------------------------------------------------------------

void CDecorDynamicText::GetSize(int32_t& w, int32_t& h) const {
    LayOutPending();
    w = m_localRect.right - m_localRect.left;
    h = m_localRect.bottom - m_localRect.top;
}

bool CDecorDynamicText::IsDrawable(const CDrawState& state) const {
    LayOutPending();
    if (!m_visible || m_typingState < 2) return false;
    return ComposeLocal(state).IsVisible();
}

void CDecorDynamicText::GetLocalTransform(CDrawState& state) const {
    LayOutPending();
    CDecorDrawable::GetLocalTransform(state);
    if (CScriptHost* host = GetHost()) {
        if (const CTextHook* hook = host->GetTextHook()) state.opacity *= hook->opacity;
    }
}

void CDecorDynamicText::GetLocalTransformWithOrigin(CDrawState& state) const {
    LayOutPending();
    CDecorDrawable::GetLocalTransformWithOrigin(state);
    if (CScriptHost* host = GetHost()) {
        if (const CTextHook* hook = host->GetTextHook()) state.opacity *= hook->opacity;
    }
}

// ---- Queries ----------------------------------------------------------------------------------

int32_t CDecorDynamicText::GetItemBox(int32_t index, CIntRect& box) const {
    LayOutPending();
    // A failed lookup leaves `box` as it was.
    if (index < 0 || index >= static_cast<int32_t>(m_tokens.size()) || !IsDynamicItem(m_tokens[index]->Kind()))
        return -1;
    box = static_cast<const CDynamicTextItem&>(*m_tokens[index]).flow.finalBox;
    return 0;
}

int32_t CDecorDynamicText::LastItemBefore(int32_t index) const {
    LayOutPending();
    // `index` itself is left out, and one beyond the end is capped, so passing the token count
    // finds the last item.
    for (int32_t i = std::min<int32_t>(index, static_cast<int32_t>(m_tokens.size())) - 1; i >= 0; --i) {
        if (IsDynamicItem(m_tokens[i]->Kind())) return i;
    }
    return -1;
}

// Answers -1 when no line holds the token; endToken itself is outside its line. Waiting words are
// not laid out here, so callers do that first.
int32_t CDecorDynamicText::LineOfToken(int32_t index) const {
    for (size_t n = 0; n < m_lines.size(); ++n) {
        if (index >= m_lines[n].firstToken && index < m_lines[n].endToken) return static_cast<int32_t>(n);
    }
    return -1;
}

// A caret is an item and a side of it. {7, true} first goes to {7, false}, then to {6, false} if
// token 6 is an item on that line. From the front of a line it goes behind the last item of the
// line above; if there is no such line, or it has no items, the caret stays.
void CDecorDynamicText::CaretBack(CTextCaret& caret) const {
    LayOutPending();
    const int32_t line = std::max(0, LineOfToken(caret.index));
    if (m_lines.empty()) return;
    const CFlowLine& here = m_lines[line];
    for (int32_t i = std::min(caret.after ? caret.index : caret.index - 1, here.endToken - 1); i >= here.firstToken; --i) {
        if (i < static_cast<int32_t>(m_tokens.size()) && IsDynamicItem(m_tokens[i]->Kind())) {
            caret = CTextCaret{i, false};
            return;
        }
    }
    for (int32_t n = line - 1; n >= 0; --n) {
        for (int32_t i = m_lines[n].endToken - 1; i >= m_lines[n].firstToken; --i) {
            if (IsDynamicItem(m_tokens[i]->Kind())) {
                caret = CTextCaret{i, true};
                return;
            }
        }
        return;
    }
}

// The counterpart of CaretBack. On a line with items 3 and 4 it goes {3, false}, {4, false}, {4,
// true}, then to the front of the next line's first item. It stays where there is no next line or
// that line has no items.
void CDecorDynamicText::CaretForward(CTextCaret& caret) const {
    LayOutPending();
    if (m_lines.empty()) return;
    const int32_t line = std::max(0, LineOfToken(caret.index));
    if (!caret.after) {
        const CFlowLine& here = m_lines[line];
        for (int32_t i = caret.index + 1; i < here.endToken; ++i) {
            if (IsDynamicItem(m_tokens[i]->Kind())) {
                caret.index = i;
                return;
            }
        }
        caret.after = true;
        return;
    }
    if (line + 1 >= static_cast<int32_t>(m_lines.size())) return;
    const CFlowLine& next = m_lines[line + 1];
    for (int32_t i = next.firstToken; i < next.endToken; ++i) {
        if (IsDynamicItem(m_tokens[i]->Kind())) {
            caret = CTextCaret{i, false};
            return;
        }
    }
}

int32_t CDecorDynamicText::LineAt(const CDrawState& state, double x, double y) const {
    LayOutPending();
    if (!m_visible || m_hitMode == kHitNone) return -1;
    const CDrawState paint = ComposeLocal(state);
    double px = x, py = y;
    InverseMapPoint(paint, paint.translateOnly, px, py);
    for (size_t n = 0; n < m_lines.size(); ++n) {
        const CFlowLine& line = m_lines[n];
        CRealRect area;
        if (horizontal) {
            // The area is at least as wide as the box, so a point beside a short line still finds
            // it: a line of 80 in a box of 300 is tested as 300.
            area = CRealRect{static_cast<double>(line.startX), static_cast<double>(line.startY),
                             static_cast<double>(line.startX) + std::max(line.width, width),
                             static_cast<double>(line.startY) + line.height};
        } else {
            // Columns stand mirrored in the box.
            const double right = static_cast<double>(width) - line.startX;
            // startX counts from the right edge: in a box of 400, a column at 30 that is 24 wide
            // covers 346 to 370.
            area = CRealRect{right - line.width, static_cast<double>(line.startY), right,
                             static_cast<double>(line.startY) + std::max(line.height, height)};
        }
        if (RectContainsPoint(area, px, py)) return static_cast<int32_t>(n);
    }
    return -1;
}

// Searches back from the last line for the last item, passing lines without one, and gives 0, 0 if
// there is none. The point is the middle of the item's trailing edge: in horizontal text, a box
// from top 10 to bottom 34 gives y 22.
void CDecorDynamicText::GetEndPosition(double& x, double& y, bool beforeAlign) const {
    LayOutPending();
    x = y = 0;
    for (size_t n = m_lines.size(); n-- > 0;) {
        const CFlowLine& line = m_lines[n];
        for (int32_t i = std::min<int32_t>(line.endToken, static_cast<int32_t>(m_tokens.size())) - 1;
             i >= line.firstToken; --i) {
            if (!IsDynamicItem(m_tokens[i]->Kind())) continue;
            const CFlowItem& item = static_cast<const CDynamicTextItem&>(*m_tokens[i]).flow;
            const CIntRect& b = beforeAlign ? item.lineBox : item.finalBox;
            if (horizontal) {
                x = b.right;
                y = b.top + (b.bottom - b.top) / 2;
            } else {
                x = b.right - (b.right - b.left) / 2;
                y = b.bottom;
            }
            return;
        }
    }
}

// Vertical text sets its lines side by side, so a column's width takes the place of the height.
// lineMin is the floor, and the whole answer for a text without lines.
int32_t CDecorDynamicText::GetFirstLineHeight() const {
    LayOutPending();
    if (m_lines.empty()) return lineMin;
    return std::max(lineMin, horizontal ? m_lines[0].height : m_lines[0].width);
}

#pragma once
#include "core/CPath.h"
#include "decor/steps/TextCommands.h"
#include "graphics/text/CTextStyle.h"
#include "text/decor/CTypingTextDecor.h"
#include "text/decor/TextSoundOutput.h"
#include "text/dynamic/DynamicTokens.h"
#include "text/flow/CFlowEngine.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CTextSoundOutput;
struct CTextRecordOptions;

// Source numbers of the DynamicText decor's faults: the decor, its markup,
// its flow, its ruby children and its line alignment.
enum : int {
    kSourceDynamicText = 20040,
    kSourceDynamicMarkup = 20042,
    kSourceDynamicFlow = 20043,
    kSourceDynamicRuby = 20044,
    kSourceDynamicAlign = 20045,
};

// Makes the decor of an OBJECT tag from the creating script and the tag's
// command value; the widget library installs the real one. Answers null
// when it makes none.
using CDynamicObjectFactory = std::function<CDecor*(const CPath& scriptPath, const CVariant& command)>;
void SetDynamicTextObjectFactory(CDynamicObjectFactory factory);

// Grows the coverage of `source` by one pixel behind `dest` in `colour`:
// full strength on the four sides, 0.7 on the corners.
void DilateGlyphOnePixel(uint32_t colour, CImage& dest, const CIntRect& rect, const CImage& source);
// The frame pictures of a glyph or picture of the given cell: a Vivid frame
// holds the glyph and its hard outline, a Fade frame only its soft glow
// (never above alpha 192); the second frame surrounds the first.
void RenderGlyphFrames(const CImage& glyph, int32_t cellWidth, int32_t cellHeight,
                       DynamicTokens::CGlyphFrame (&frames)[2], bool bleed);

// Registers the CreateDynamicText reader with the compiler. Called once
// before scripts compile.
void InstallDynamicTextCreateCommand();

// A caret between items: before the token at `index`, or just after it when
// `after` is set.
struct CTextCaret {
    int32_t index = 0;
    bool after = false;
};

// Marked-up text that grows append by append: each append is tokenized with
// the tags still open from the appends before, flowed on from the open line
// (Japanese line breaking with ruby groups kept whole), aligned, and typed
// out glyph by glyph with per-glyph motions, click waits continued by
// "Next", typing sounds and notices to the host. Serves message windows,
// the Edit control's text and the ruby readings of its own text.
class CDecorDynamicText : public CTypingTextDecor, public CDynamicTextTarget {
public:
    enum : int32_t { kUnchosenQuality = 4 };
    enum : int32_t { kSizeBox = 1, kSizeCellsAndBox = 2, kSizeCells = 3 };

    CDecorDynamicText(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height);
    // Copies the configuration; the copy starts without text, typing state 0.
    CDecorDynamicText(const CDecorDynamicText& other);
    ~CDecorDynamicText() override;

    // ---- Decor table ----------------------------------------------------
    void LoadResources() override;
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorDynamicText(*this); }
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override;
    bool ApplyCommand(const CCodeNode& command) override;
    int32_t GetClassId() const override { return kClassDynamicText; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override { rect = LaidOut().m_localRect; }
    bool IsDrawable(const CDrawState& state) const override;
    bool IsActing(int32_t channel) const override;
    bool IsActionStarted(int32_t channel) const override;
    uint32_t GetRestActionTime(int32_t channel) const override;
    bool HitTestSelf(double x, double y, const CDrawState& state, bool force) override;
    void GetLocalTransform(CDrawState& state) const override;
    void GetLocalTransformWithOrigin(CDrawState& state) const override;
    void OnEnterBegin(uint32_t milliseconds) override;
    void DrawSelf(CImage& target, const CDrawState& state, const CIntRect& clip, int32_t composition) override;
    void StepActions(uint32_t milliseconds) override;
    // Before typing, with its text all out or erased, and with no action,
    // the text has nothing to do from frame to frame but run its clock on
    // (typed out): it rests, and catches the clock up as it wakes.
    bool IsAtRest() const override;
    bool IsFramePassIdleWhileResting() const override;
    bool KeepsTimeAtRest() const override { return m_typingState == 4; }
    void CatchUpRestTime(uint64_t milliseconds) override;

    // ---- Text ---------------------------------------------------------------
    // Appends markup (nothing for an empty one); a non-empty record id makes
    // a text record for the host's backlog.
    void AppendMarkup(const std::string& markup, const std::string& recordId) override;
    // As AppendMarkup (glyph pictures left to the first draw) then TypeOut,
    // but plain words (no tag, ruby or escape: nothing that makes children,
    // plays a sound or can fail) on a text that was just cleared are laid
    // out only when something first looks at the text: every public call
    // does, and Clear drops them unlaid. A story replayed after a load sets
    // thousands of lines that the next one replaces unseen.
    void AppendTypedOutLater(const std::string& markup);
    bool HasPendingText() const { return m_pending.has_value(); }
    // Lays out words left by AppendTypedOutLater, if any.
    void LayOutPending() const {
        if (m_pending) const_cast<CDecorDynamicText*>(this)->LayOutPendingNow();
    }
    // The text with its words laid out, for the views.
    const CDecorDynamicText& LaidOut() const {
        LayOutPending();
        return *this;
    }
    void ClearText() override { Clear(); }
    void Clear();
    void AppendLineBreak() { AppendMarkup("<BR>", std::string()); }
    void SetBaseText(const std::string& markup) {
        LayOutPending();
        baseText = markup;
    }
    void SetBaseStyle(const CTextStyle& style);
    void SetReplacement(const std::string& from, const std::string& to) {
        LayOutPending();
        replacements[from] = to;
    }
    // Markup of tokens first..end-1 (all of them): characters, pictures,
    // rubies and objects; with the line-break flag "<BR>" for breaks, with
    // the space flag blanks kept.
    void WriteMarkup(int32_t first, int32_t end, std::string& out, const CTextRecordOptions& options) const;
    void WriteAllMarkup(std::string& out, const CTextRecordOptions& options) const;

    // ---- Typing ---------------------------------------------------------------
    void SetTypingState(int32_t state);
    int32_t GetTypingState() const { return LaidOut().m_typingState; }
    void CompleteTyping();
    // The typing clock at the first pending click wait.
    int32_t GetTypingPosition() const;
    // When every motion up to the first pending click wait is over.
    int32_t GetEndTime() const;
    void Next();
    void TypeOut();
    int32_t GetTypingClock() const {
        // A resting text's clock catches up first.
        const_cast<CDecorDynamicText*>(this)->WakeTree();
        return LaidOut().m_typingClock;
    }
    void SetTypingClock(int32_t clock) {
        WakeTree();
        LayOutPending();
        m_typingClock = clock;
    }

    // ---- Queries of the Edit control and the message window ------------------
    // The final box of an item token: 0, or -1 for another kind or index.
    int32_t GetItemBox(int32_t index, CIntRect& box) const;
    // The nearest item before `index` (limited to the token count), or -1.
    int32_t LastItemBefore(int32_t index) const;
    void CaretBack(CTextCaret& caret) const;
    void CaretForward(CTextCaret& caret) const;
    int32_t GetLineCount() const { return static_cast<int32_t>(LaidOut().m_lines.size()); }
    // The line whose rectangle holds the point (mapped back through `state`
    // composed with the decor's own), or -1.
    int32_t LineAt(const CDrawState& state, double x, double y) const;
    // Just after the last item: from its final box, or (`beforeAlign`) its
    // line box.
    void GetEndPosition(double& x, double& y, bool beforeAlign = false) const;
    int32_t GetFirstLineHeight() const;
    // The character or picture under the point, with the point's place in
    // its cell as fractions; -1 when none.
    int32_t HitTestItem(double x, double y, const CDrawState& state, bool precise, double& fx, double& fy);

    // ---- Configuration (the create reader, the Edit control and the message
    // window fill it) -------------------------------------------------------------
    std::string baseText;
    std::string baseFolder;
    bool deferImages = false;
    bool notifyHost = true;
    int32_t width;
    int32_t height;
    bool horizontal = true;
    int32_t lineAlignH = 1, lineAlignV = 1, charAlignH = 4, charAlignV = 4;
    bool wrap = true;
    bool alignToBox = true;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
    int32_t charSpace = 0;
    int32_t sizeMode = kSizeCellsAndBox;
    int32_t originX = 0, originY = 0;
    int32_t indentHead = 0, indentNext = 0, indentAll = 0;
    std::set<std::string> indentAuto, forbidHead, forbidTail, forbidHang;
    int32_t forbidHeadMode = 1;
    int32_t breakSearch = 1;
    int32_t forbidHeadMax = 1, forbidTailMax = 1, forbidHangMax = 1;
    std::map<std::string, std::string> replacements;
    CTextStyle baseStyle;
    int32_t baseSize = 16, baseSpeed = 200, baseInterval = 100;
    int32_t glyphQuality = kUnchosenQuality;
    int32_t rubySize = 8, rubyOffset = 0;
    std::string rubyFace = "G";
    bool rubyBreak = false, rubyEffect = true;
    int32_t rubyTiming = 1;
    int32_t initialWait = 0;
    int32_t shortWait = 100, longWait = 500;
    double intervalScale = 1.0;

    void SetScriptPath(const CPath& path) { m_scriptPath = path; }
    const CPath& GetScriptPath() const { return m_scriptPath; }

    // ---- Read-only views for tests and neighbours -------------------------------
    const CDynamicTokenList& GetTokens() const { return LaidOut().m_tokens; }
    const std::vector<CFlowLine>& GetLines() const { return LaidOut().m_lines; }
    const std::string& GetMarkupText() const { return LaidOut().m_markupText; }
    const CTextStyle& GetCurrentStyle() const { return LaidOut().m_currentStyle; }
    const std::deque<int32_t>& GetOpenTags() const { return LaidOut().m_openTags; }
    int32_t GetItemCount() const { return LaidOut().m_itemCount; }
    const CIntRect& GetInkBounds() const { return LaidOut().m_inkBounds; }
    float GetTimeFactor() const { return LaidOut().m_timeFactor; }
    int32_t GetStoredEndTime() const { return LaidOut().m_endTime; }
    int32_t GetNextCount() const { return LaidOut().m_nextCount; }
    int32_t GetWaitingAt() const { return LaidOut().m_waitingAt; }
    void GetContentRect(CIntRect& rect) const override;
    // Renders every glyph picture not yet rendered.
    void PrepareAllPictures();

protected:
    bool IsTypingOnScreen() const override {
        const int32_t state = LaidOut().m_typingState;
        return state == 2 || state == 3;
    }

private:
    friend class CDynamicMarkupReader;
    friend class CDynamicFlowSource;

    void LayOutPendingNow();
    // An entered text starts typing what is appended, at the host's speed.
    void StartTypingIfEntered();
    // Markup.
    void Tokenize(const std::string& markup);
    std::string ReplaceText(const std::string& markup) const;
    // Layout.
    void LoadItems(int32_t first, int32_t end);
    CFlowSettings MakeFlowSettings() const;
    void FlowTokens(int32_t first, int32_t end);
    void AlignFrom(int32_t firstLine);
    // Places the readings of the ruby groups from the one open at `first` on.
    void PlaceRubyChildren(int32_t first);
    void UpdateRubyChild(DynamicTokens::RubyBeginToken& token, const CTextStyle& style, const CIntRect& first,
                         const CIntRect& last, const CIntRect& all, int64_t intervalSum);
    // Ink bounds and local rectangle; unless `full`, only the last line is
    // taken again (the lines before it keep their place).
    void ComputeLocalRect(bool full);
    // The timing walk up to the first pending click wait, kept between calls:
    // the list only grows at its end, and only that wait can become passed.
    void AdvanceTimeWalk() const;
    void RestartFlow();
    // Pictures.
    void PrepareReachedPictures();
    void RenderItemPicture(DynamicTokens::CDynamicTextItem& item, const CTextStyle& style, bool isChar);
    // The item's draw state (translation to `box`, then its motion) composed
    // onto `state`; answers the motion's remaining time.
    int32_t ItemDrawState(const CIntRect& box, const CTextStyle& style, int64_t elapsed, const CDrawState& state,
                          CDrawState& out) const;
    void DirtyWalk();
    // Typing.
    template <class Visit>
    bool WalkTyping(Visit visit) const;
    void StepTyping(uint32_t milliseconds);
    void FireTypingEvents();
    void PlayTypingSound(const CPath& path, bool typingSound);
    void StartRubyChild(const DynamicTokens::RubyBeginToken& token, int64_t budget);
    CTextSoundOutput* SoundOutput();
    int32_t LineOfToken(int32_t index) const;

    // What the tokens, their glyph pictures and the markup kept may take, as
    // estimated when they are added. A decor that is full adds no more
    // characters and takes no further appends until it is cleared: a
    // megabyte of text would otherwise keep a gigabyte of tokens and
    // pictures, and every frame would walk them all.
    static constexpr int64_t kMaxTextBytes = int64_t{48} << 20;
    static constexpr int64_t kTokenBytes = 512;
    // The estimate for one character in `style`: its token and a square
    // glyph picture of the style's size.
    static int64_t CharacterBytes(const CTextStyle& style);

    CPath m_scriptPath;
    std::string m_markupText;
    int64_t m_spentBytes = 0;
    CDynamicTokenList m_tokens;
    std::vector<CFlowLine> m_lines;
    int32_t m_itemCount = 0;
    int32_t m_endTime = 0;
    int32_t m_extentRight = 0, m_extentBottom = 0;
    CTextStyle m_currentStyle;
    std::deque<CTextStyle> m_savedStyles;
    std::deque<int32_t> m_openTags;
    CIntRect m_localRect;
    CIntRect m_inkBounds;
    CFlowState m_flow;
    int32_t m_rubyCount = 0, m_objectCount = 0, m_clickWaitCount = 0;
    int32_t m_laidOutTokens = 0, m_laidOutLines = 0;
    int32_t m_typingState = 0;
    int32_t m_typingClock = 0;
    float m_timeFactor = 1.0f;
    bool m_loaded = false;
    bool m_imagesReady = false;
    int32_t m_lastPrepared = -1, m_lastSettled = -1, m_lastFired = -1;
    int32_t m_nextCount = 0;
    int32_t m_waitingAt = -1;
    std::string m_lastRecordId;
    struct CTimeWalk {
        int32_t index = 0; // tokens walked
        int64_t position = 0;
        int64_t reach = 0;
        const CTextStyle* style = nullptr;
        float factor = -1.0f;
    };
    mutable CTimeWalk m_timeWalk;
    CIntRect m_fixedCells, m_fixedInk; // of the lines before m_fixedLines
    int32_t m_fixedLines = 0;
    // Words left by AppendTypedOutLater, and the milliseconds stepped since
    // (a typed-out text's clock runs on).
    std::optional<std::string> m_pending;
    int64_t m_pendingSteps = 0;
    std::optional<CSoundManagerTextOutput> m_seOutput; // SE handle 0 when the host has no text sound output
};

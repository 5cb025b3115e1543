#pragma once
#include "core/CPath.h"
#include "graphics/image/CImage.h"
#include "graphics/text/CTextStyle.h"
#include "text/decor/CTypingTextDecor.h"
#include "text/decor/TextTokens.h"

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CDecorTransition;
struct CTextRecordOptions;

// Source numbers of the Text decor's faults: the decor, its markup and its
// layout (line layout and ruby children).
enum : int {
    kSourceTextDecor = 20109,
    kSourceTextMarkup = 20110,
    kSourceTextLayout = 20112,
    kSourceTextRuby = 20113,
};

// One laid-out line: where it began, its extent (along: the pen advance;
// across: its thickness) and the tokens it holds.
struct CTextLine {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t lengthX = 0;
    int32_t lengthY = 0;
    int32_t firstToken = 0;
    int32_t endToken = 0; // exclusive
    int32_t maxAscent = 0;
    int32_t maxDescent = 0;
    int32_t items = 0;
    CIntRect glyphBox;
};

// A piece of marked-up text that types itself out glyph by glyph: parsed
// once into tokens, laid out into lines, rendered into one private picture
// (the text image) and drawn either glyph by glyph with each glyph's typing
// motion, or whole. Serves CreateText, the words of balloons and the ruby
// readings of text decors ("RUBY000" children).
class CDecorText : public CTypingTextDecor {
public:
    enum class EState : int32_t { Erased = 1, Typing = 2, Shown = 3, Transition = 4 };
    enum ELineAlign : int32_t { kAlignDefault = 1, kAlignStart = 2, kAlignCenter = 3, kAlignEnd = 4, kAlignJustFit = 5 };
    enum ECharAlign : int32_t { kCharStart = 1, kCharCenter = 2, kCharEnd = 3, kCharBaseLine = 4 };

    CDecorText(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, std::string text);
    // Copies every setting and the text, none of the parsed or run-time state.
    CDecorText(const CDecorText& other);
    ~CDecorText() override;

    // ---- Decor table ----------------------------------------------------
    void LoadResources() override;
    void Activate() override;
    void Destroy() override;
    void Release() override;
    CDecor* Clone() const override { return new CDecorText(*this); }
    void PrepareDraw(const CDrawState& state) override;
    void Command(const CCommand& command) override;
    bool ApplyCommand(const CCodeNode& command) override;
    int32_t GetClassId() const override { return kClassText; }
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetLocalRect(CIntRect& rect) const override;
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
    // Typed out or erased, with no transition or action: the state's clock
    // runs on but nothing reads it, so the text has no per-frame work.
    bool IsAtRest() const override;
    void SetBlendMode(int32_t mode) { m_blendMode = mode; }
    void SetSmooth(bool smooth) { m_smooth = smooth; }

    // ---- Operations for other parts ---------------------------------------
    void SetState(EState state);
    EState GetState() const { return m_state; }
    // The string command "TypeOut" as an operation.
    void TypeOut();
    int32_t ComputeTotalTime() const;
    // The markup of the parsed text for the backlog.
    std::string WriteMarkup(const CTextRecordOptions& options) const;
    // Where a wait mark follows the text: the last glyph or picture.
    void TailPosition(int32_t& x, int32_t& y) const;
    void CopyBaseStyle(const CTextStyle& style);
    void SetLogAndVoice(std::vector<std::string> logIds, std::vector<std::string> voiceFiles, int32_t logBracket,
                        bool voiceRepeat, float volume, float pan, float frequency);
    void SetScriptPath(const CPath& path) { m_scriptPath = path; }
    // The content rectangle: what the state draws, in decor coordinates.
    void GetContentRect(CIntRect& rect) const override;

    // Parse and layout steps, public for the layout tables of the tests.
    void Parse();
    void Layout();
    bool AllMotionsDone() const;
    void RenderAll();
    void RenderReached();
    // Glyphs and pictures the typing clock has reached.
    int32_t GetReachedCount() const;

    // ---- Settings (the create reader and the balloon fill them) -----------
    std::string text;
    std::string baseFolder;
    bool notifyHost = true;
    int32_t width;
    int32_t height;
    bool horizontal = true;
    int32_t lineAlignH = kAlignDefault;
    int32_t lineAlignV = kAlignDefault;
    int32_t charAlignH = kCharBaseLine;
    int32_t charAlignV = kCharBaseLine;
    bool fixedWrap = true;
    bool alignToBox = true;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
    int32_t charSpace = 0;
    int32_t indentHead = 0;
    int32_t indentNext = 0;
    int32_t indentAll = 0;
    std::set<std::string> indentAuto;
    int32_t forbidHeadMax = 1;
    std::set<std::string> forbidHead;
    CTextStyle baseStyle;
    int32_t baseSize = 16;
    int32_t baseSpeed = 200;
    int32_t baseInterval = 100;
    int32_t glyphQuality = 4;
    int32_t rubySize = 8;
    int32_t rubyOffset = 0;
    std::string rubyFace = "G";
    bool rubyBreak = false;
    bool rubyEffect = true;
    int32_t rubyTiming = 1;
    int32_t initialWait = 0;
    int32_t shortWait = 100;
    int32_t longWait = 500;
    double intervalScale = 1.0;
    std::vector<std::string> logIds;
    std::vector<std::string> voiceFiles;
    bool voiceRepeat = false;
    float voiceVolume = 1.0f;
    float voicePan = 0.0f;
    float voiceFrequency = 1.0f;
    int32_t logBracket = 1;

    // ---- Read-only views for tests and neighbours ----------------------------
    const CTextTokenList& GetTokens() const { return m_tokens; }
    const std::vector<CTextLine>& GetLines() const { return m_lines; }
    const CIntRect& GetLayoutRect() const { return m_layoutRect; }
    const CImage& GetTextImage() const { return m_textImage; }
    int32_t GetGlyphCount() const { return m_glyphCount; }
    int32_t GetTotalTime() const { return m_totalTime; }
    int32_t GetStateTime() const { return m_stateTime; }
    float GetTimeFactor() const { return m_timeFactor; }
    bool IsLaidOut() const { return m_laidOut; }
    const CPath& GetScriptPath() const { return m_scriptPath; }

protected:
    bool IsTypingOnScreen() const override { return m_state == EState::Typing; }

private:
    friend class CTextMarkupParser;
    friend class CTextLayouter;
    friend class CTextRubyBuilder;

    // The typing walk: calls `visit(index, token, style, budget)` for every
    // token reached at the typing clock `clock`; answers whether the walk
    // passed the last token.
    template <class Visit>
    bool WalkTyping(int32_t clock, Visit visit) const;
    int32_t ItemCost(const CTextStyle& style) const;
    void TypedOutNotice();
    void CatchUp();
    void TypingStep(uint32_t milliseconds);
    void TypingTriggers();
    void SettlePass();
    void StartRubyChild(const CRubyBeginToken& token, int32_t budget);
    void PlaySoundToken(const CPath& path, bool typingSound);
    // The item's draw state: translation to its box, its motion, then `state`.
    // Answers the motion's remaining time.
    int32_t ItemDrawState(const CTextItemToken& item, const CTextStyle& style, int32_t elapsed,
                          const CDrawState& state, CDrawState& out) const;
    void RenderItem(const CTextToken& token, const CTextStyle& style);
    bool HitItemPixel(const CIntRect& box, double x, double y, double opacity) const;
    void ClearParsed();
    void EndTransition();
    void SendToRuby(const char* command);

    CPath m_scriptPath;
    std::deque<CTextStyle> m_styleStack;
    std::deque<int32_t> m_tagStack;
    int32_t m_glyphCount = 0;
    CTextTokenList m_tokens;
    std::vector<CTextLine> m_lines;
    int32_t m_totalTime = -1;
    CImage m_textImage;
    int32_t m_extentRight = 0;
    int32_t m_extentBottom = 0;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    CIntRect m_layoutRect;
    int32_t m_imageLeft = 0;
    int32_t m_imageTop = 0;
    bool m_rendered = false;
    int32_t m_renderedUpTo = -1;
    int32_t m_lastTriggered = -1;
    EState m_state = EState::Typing;
    int32_t m_stateTime = 0;
    bool m_laidOut = false;
    float m_timeFactor = 1.0f;
    int32_t m_lastSettled = -1;
    std::unique_ptr<CDecorTransition> m_transition;
};

/*
 * Runs the backlog screen: it fills one tall text decor with the entries of the current play,
 * scrolls it in steps of one line and replays voices. Start builds the column first, derives the
 * number of scroll steps from its height, and only then scrolls to the newest entry. Buttons,
 * keys, wheel and slider all end in ScrollTo, which owns the current line and the state of the
 * paging buttons. Voice buttons are made on demand, when a text reports focus, through the map
 * from entry index to text item. Entry indices refer to the live backlog of the user data, so they
 * are checked against it at each use.
 */
#include "game/scenes/gallery/ScreenBehind.h"
#include "game/scenes/gallery/CBackLogScene.h"

#include "core/EngineMessages.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorImage.h"
#include "engine/CStageManager.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CConfigScene.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "game/scenes/VoicePlayback.h"
#include "game/scenes/gallery/BackLogLayout.h"
#include "game/scenes/gallery/GalleryEntries.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "text/static/CDecorStaticText.h"
#include "widget/CDecorButton.h"
#include "widget/CDecorSlider.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

using namespace backlog_layout;

constexpr const char* kBackLogScript = "ZELSysMain\\Script\\BackLog.txt";
constexpr const char* kTextPath = "Log/Node/Text";
constexpr const char* kSliderPath = "Control/Slider";
constexpr int32_t kWheelNotch = 120;
constexpr uint32_t kScrollMs = 100;

// The cause is stored before the throw so that it is already in place when the error is raised.
[[noreturn]] void BackLogFault(int line, const std::string& cause) {
    SetErrorCause(cause);
    ThrowFatalError(kBackLogSceneFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

int32_t AddSat(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// The result points into the user data and is not owned; it is null when there is no game data or
// no user data yet.
CBackLog* CurrentBackLog() {
    CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    return user ? &user->current.backlog : nullptr;
}

// With no user data the effects count as switched on.
bool IsSystemEffectOn() {
    const CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    return !user || user->config.IsSystemEffect;
}

bool IsLayoutEmpty(const CBackLogLayout& layout) { return ToRect(layout).IsEmpty(); }

// Voices and text are not compared: two messages with the same ids and name count as one speaker
// continuing, even when only one of them is voiced.
bool SameMessage(const CBackLogEntry& a, const CBackLogEntry& b) {
    return a.kind == kBackLogMessage && b.kind == kBackLogMessage && a.ids == b.ids && a.name == b.name;
}

// An entry that was added without the column's measures (or whose bounds
// were lost) is measured now at its place, so it still takes its room.
CBackLogEntry Measured(const CBackLogEntry& entry, bool continued, int32_t top) {
    // Works on a copy, so the entry in the backlog keeps its empty layout and is measured again
    // the next time the column is built.
    CBackLogEntry measured = entry;
    CBackLogLayoutMeasure measure;
    int32_t height = 0;
    switch (entry.kind) {
    case kBackLogTitle:
        // An episode the story no longer defines is measured as a plain separator, which avoids
        // asking for the logo of an undefined episode.
        height = CurrentStory().adventure.HasEpisode(entry.text) ? measure.MeasureTitle(entry.text, measured.layout)
                                                                          : measure.MeasureBorder(measured.layout);
        break;
    case kBackLogBorder: height = measure.MeasureBorder(measured.layout); break;
    case kBackLogText: height = measure.MeasureText(entry.text, continued, measured.layout); break;
    default:
        height = measure.MeasureMessage(entry.name, entry.voices, entry.ids, entry.text, continued, measured.layout,
                                        measured.textLayout);
        break;
    }
    for (CBackLogLayout* layout : {&measured.layout, &measured.textLayout}) {
        (*layout)[1] = AddSat((*layout)[1], top);
        (*layout)[3] = AddSat((*layout)[3], top);
    }
    // The measured height is relative and becomes the absolute end of the entry in the column: top
    // 300 and height 44 give 344.
    measured.height = AddSat(top, height);
    return measured;
}

CBackLogEntry Shifted(const CBackLogEntry& entry, int32_t delta) {
    if (delta == 0) return entry;
    CBackLogEntry shifted = entry;
    for (CBackLogLayout* layout : {&shifted.layout, &shifted.textLayout}) {
        // An empty rectangle stays untouched, so it can still be recognised as missing after the
        // move.
        if (ToRect(*layout).IsEmpty()) continue;
        (*layout)[1] = AddSat((*layout)[1], delta);
        (*layout)[3] = AddSat((*layout)[3], delta);
    }
    shifted.height = AddSat(shifted.height, delta);
    return shifted;
}

} // namespace

CBackLogScene::CBackLogScene(std::unique_ptr<CImage> capture)
    : CGameScene(CPath(kBackLogScript), CCommand("Main")), m_capture(std::move(capture)) {}

CBackLogScene::~CBackLogScene() { m_textItems.clear(); }

// Allocation does not throw here, so the result is null when there is no memory for the new scene.
CStageBase* CBackLogScene::Clone() const { return new (std::nothrow) CBackLogScene(CopyPicture(m_capture.get())); }

// Rounds up, so the last partly hidden line can still be reached: a column of 1000 in a view of
// 600 hides 400 pixels, which is 14.3 lines of 28 and gives 15 steps. A column that fits gives 0.
int32_t CBackLogScene::LineCountFor(int32_t column, int32_t view) {
    if (column <= view) return 0;
    const int64_t lines = (int64_t{column} - view + (kLineHeight - 1)) / kLineHeight;
    return static_cast<int32_t>(std::min<int64_t>(lines, INT32_MAX));
}

// A cosine curve that starts and ends slowly: 0 gives 0, 0.25 about 0.15, 0.5 gives 0.5 and 1
// gives 1.
double CBackLogScene::ScrollEase(double t) { return 0.5 - std::cos(std::numbers::pi * t) / 2.0; }

// The order matters. The column height must be known before the number of lines, and the number of
// lines before the first scroll, because ScrollTo clamps to it.
void CBackLogScene::Start() {
    // The captured picture is handed over here, so m_capture must not be relied on after this
    // call.
    AttachScreenBehind(*this, "OldVision", std::move(m_capture), 1000);
    m_currentLine = 0;
    m_edgeSteps = 0;
    int32_t viewWidth = 0, viewHeight = 0;
    // Without a "Log" decor both sizes stay 0, and the scroll range is then computed for a view of
    // no height.
    if (CDecor* log = GetRoot().FindByPath("Log")) log->GetSize(viewWidth, viewHeight);
    const CBackLog* backlog = CurrentBackLog();
    BuildText(backlog, viewWidth);
    SetUpScroll(viewHeight, backlog && !backlog->entries.empty());
    // Opens at the end of the column, where the latest entries stand, without an animation.
    ScrollTo(m_lineCount, true);
    SetStartMode(kStarting);
    ChangeModeByName(kBrowsing, "Enter");
    if (CDecorStaticText* text = FindText()) text->PrepareVisible(CIntRect{0, 0, 1280, 720});
    if (IsSceneTraceOn()) {
        const CDecorStaticText* text = FindText();
        TraceScene(FormatString("BackLog column %d lines %d items %d voices %d", m_columnHeight, m_lineCount,
                                text ? static_cast<int>(text->GetEntryCount()) : 0,
                                static_cast<int>(m_textItems.size())));
    }
}

// The class id is checked before the cast, so a decor of another kind at this path counts as
// missing and gives null.
CDecorStaticText* CBackLogScene::FindText() {
    CDecor* decor = GetRoot().FindByPath(kTextPath);
    return decor && decor->GetClassId() == kClassStaticText ? static_cast<CDecorStaticText*>(decor) : nullptr;
}

CDecorSlider* CBackLogScene::FindSlider() {
    CDecor* decor = GetRoot().FindByPath(kSliderPath);
    return decor && decor->GetClassId() == kClassSlider ? static_cast<CDecorSlider*>(decor) : nullptr;
}

void CBackLogScene::Send(const std::string& path, const char* command) {
    const CCommand order(command);
    TraceDecorCommand(*this, path, order);
    GetRoot().SendCommandByPath(path, order);
}

// Gives back a plain pointer to a new, empty column; the caller has to take it over, as BuildText
// does by attaching it to the decor tree.
CDecorStaticText* MakeBackLogText() {
    auto* text = new CDecorStaticText(0, 0, 0, kColumnWidth, 0);
    text->SetVersion(604);
    text->styles = GetBackLogStyles();
    text->focusEvents = true;
    text->squeezeLeftColumn = true;
    return text;
}

// Walks the entries once with two running positions: `top` is the end of the column as built,
// `storedTop` the end as recorded. If the first entry has no layout and a stored height of 0 but
// measures 44, a second one stored with the end 40 moves down by 44 and ends at 84. `messageItems`
// receives the text item of each message under its entry index. The result is the full height
// including the tail, so an empty or null backlog gives 110.
int32_t FillBackLogColumn(CDecorStaticText* text, const CBackLog* backlog, std::map<int32_t, uint32_t>& messageItems) {
    // The separator pictures are measured once at the origin and only moved for each use, which
    // saves looking up and measuring the files for every entry.
    const CIntRect borderScene = MeasureBackLogPicture(0, 0, CPath(kBorderScenePicture), false);
    const CIntRect borderEpisode = MeasureBackLogPicture(0, 0, CPath(kBorderEpisodePicture), false);
    const bool hasBorderScene = IsBackLogPicture(CPath(kBorderScenePicture));
    const bool hasBorderEpisode = IsBackLogPicture(CPath(kBorderEpisodePicture));
    const auto placed = [](const CIntRect& size, int32_t x, int32_t y) {
        return CIntRect{AddSat(size.left, x), AddSat(size.top, y), AddSat(size.right, x), AddSat(size.bottom, y)};
    };
    int32_t top = 0;
    int32_t storedTop = 0;
    const CBackLogEntry* previous = nullptr;
    const size_t count = backlog ? backlog->entries.size() : 0;
    for (size_t i = 0; i < count; ++i) {
        const CBackLogEntry& stored = backlog->entries[i];
        const auto index = static_cast<int32_t>(i);
        // A hidden border is passed over before `previous` and both positions are updated, so the
        // messages around it can still count as continued.
        if (stored.kind == kBackLogHiddenBorder) continue;
        if (stored.kind < kBackLogTitle || stored.kind > kBackLogHiddenBorder) {
            BackLogFault(648, FormatString("backlog entry %d has the kind %d", index, stored.kind));
        }
        // Titles, borders and plain texts continue an entry of the same kind; messages must also
        // have the same speaker.
        const bool continued = previous && previous->kind == stored.kind &&
                               (stored.kind != kBackLogMessage || SameMessage(*previous, stored));
        // An entry measured now takes room its followers' stored places did
        // not leave: they move down by what the column has grown beyond them.
        const CBackLogEntry entry = IsLayoutEmpty(stored.layout) ? Measured(stored, continued, top)
                                                                 : Shifted(stored, AddSat(top, -storedTop));
        storedTop = stored.height;
        const CIntRect bounds = ToRect(entry.layout);
        // Without usable bounds the text decor is given none, rather than an empty rectangle.
        const CIntRect* clip = bounds.IsEmpty() ? nullptr : &bounds;
        switch (entry.kind) {
        case kBackLogTitle: {
            const CIntRect border = placed(borderEpisode, kBorderX, AddSat(top, kBorderTop));
            if (hasBorderEpisode) text->AddImageEntry(kBorderX, AddSat(top, kBorderTop), CPath(kBorderEpisodePicture), &border);
            const CAdvDefinitions& adventure = CurrentStory().adventure;
            // Leaves only the switch: the frame added above stays, and the entry still moves the
            // column on.
            if (!adventure.HasEpisode(entry.text)) break;
            const CTextOrPicture& logo = adventure.FindEpisode(entry.text).logLogo;
            if (logo.value.empty()) break;
            const int32_t y = AddSat(top, kTitleTop);
            if (logo.picture) {
                if (!IsBackLogPicture(CPath(logo.value))) break;
                CStaticImageEntryParams params;
                params.anchorX = kTitleX;
                params.anchorY = y;
                params.originX = params.originY = MakePercentVariant(50.0);
                params.path = CPath(logo.value);
                text->AddImageEntry(params, clip);
            } else {
                CStaticTextEntryParams params;
                params.anchorX = kTitleX;
                params.anchorY = y;
                params.originX = params.originY = MakePercentVariant(50.0);
                params.markup = logo.value;
                params.styleKey = kStylePlate;
                // Data of -1 marks an item that belongs to no entry; ExecuteSystemOrder ignores
                // the focus notice of such an item.
                params.data = -1;
                params.wrapWidth = kTextWidth;
                text->AddTextEntry(params, clip);
            }
            break;
        }
        case kBackLogBorder: {
            const CIntRect border = placed(borderScene, kBorderX, AddSat(top, kBorderTop));
            if (hasBorderScene) text->AddImageEntry(kBorderX, AddSat(top, kBorderTop), CPath(kBorderScenePicture), &border);
            break;
        }
        case kBackLogText:
            text->AddTextEntry(kTextX, AddSat(top, continued ? kSameGap : kNewGap), entry.text, clip, kStylePlate,
                               index, kTextWidth, 0);
            break;
        default: {
            // An empty name is a fault because a message without a plate is written as "None".
            if (entry.name.empty()) BackLogFault(1051, FormatString("backlog message %d has no name", index));
            const int32_t y = AddSat(top, continued ? kSameGap : kNewGap);
            const CIntRect textBounds = ToRect(entry.textLayout);
            // The message's item carries its entry index as data, which is how a focus notice
            // finds its way back to the entry. The text's own bounds are preferred, since those of
            // the whole entry may include the plate.
            const uint32_t item =
                text->AddTextEntry(kTextX, y, entry.text, textBounds.IsEmpty() ? clip : &textBounds,
                                   HasVoiceFile(entry.voices) ? kStyleVoiced : kStyleMessage, index, kTextWidth, 0);
            messageItems[index] = item;
            // A continued message shows no plate, just as MeasureMessage leaves the plate out of
            // its bounds.
            if (continued) break;
            const CBackLogPlate plate = ResolveBackLogPlate(entry.name, entry.ids);
            if (plate.kind == CBackLogPlate::kPicture && IsBackLogPicture(plate.picture)) {
                text->AddImageEntry(kPlateX, y, plate.picture, clip);
            } else if (plate.kind == CBackLogPlate::kText) {
                text->AddTextEntry(kPlateX, y, plate.text, clip, kStylePlate, -1, kTextWidth, 0);
            }
            break;
        }
        }
        // `height` is an absolute end position, not a size, so it replaces `top` instead of being
        // added to it.
        top = entry.height;
        previous = &stored;
    }
    return AddSat(top, kColumnTail);
}

void CBackLogScene::BuildText(const CBackLog* backlog, int32_t viewWidth) {
    (void)viewWidth;
    // The item numbers belong to one text decor, so the old ones must go before a new decor is
    // filled.
    m_textItems.clear();
    CDecorStaticText* text = MakeBackLogText();
    AttachToRoot(kTextPath, text);
    m_columnHeight = FillBackLogColumn(text, backlog, m_textItems);
}

// Needs m_columnHeight from BuildText. Besides the range it settles whether the screen scrolls at
// all, which ScrollTo later relies on.
void CBackLogScene::SetUpScroll(int32_t viewHeight, bool hasEntries) {
    // An empty backlog never scrolls, even if the tail alone is taller than the view.
    m_lineCount = hasEntries ? LineCountFor(m_columnHeight, viewHeight) : 0;
    m_scrollable = m_lineCount > 0;
    // The range is set only when the slider also has its "Head" child.
    if (CDecorSlider* slider = FindSlider(); slider && GetRoot().FindByPath(std::string(kSliderPath) + "/Head")) {
        CDecorSlider::CRange range;
        range.min = 0;
        range.max = m_lineCount;
        range.init = m_lineCount;
        range.pitch = 1;
        // A page keeps two lines of overlap: a view of 600 holds 21 full lines and moves by 19. A
        // very low view still moves by 1.
        range.page = std::max(viewHeight / kLineHeight - 2, 1);
        range.length = m_scrollable ? 420 : 0;
        range.snap = 0;
        slider->SetRange(range);
    }
    // These controls are switched off once here, because ScrollTo leaves the buttons alone when
    // there is nothing to scroll.
    if (!m_scrollable) {
        for (const char* path : {"Control/Next", "Control/Before", "Control/PageNext", "Control/PageBefore", kSliderPath}) {
            Send(path, "Disable");
        }
    }
}

void CBackLogScene::ScrollTo(int32_t line, bool instant) {
    line = std::clamp(line, 0, m_lineCount);
    if (CDecor* node = GetRoot().FindByPath("Log/Node")) {
        const int64_t y = int64_t{kViewTop} - int64_t{kLineHeight} * line;
        // The movement is animated only when the caller allows it and the system effects are on;
        // otherwise a duration of 0 is used.
        const bool eased = !instant && IsSystemEffectOn();
        node->ApplyCommand(CMoveCommand(eased ? kScrollMs : 0, MakeIntVariant(0),
                                        MakeIntVariant(static_cast<int32_t>(std::max<int64_t>(y, INT32_MIN))), false,
                                        false, 1, false, eased ? &CBackLogScene::ScrollEase : nullptr));
    }
    if (line != m_currentLine) TraceScene(FormatString("BackLog line %d of %d", line, m_lineCount));
    // This is the target line, recorded at once, so input arriving during the animation already
    // counts from the new place.
    m_currentLine = line;
    if (!m_scrollable) return;
    const bool atTop = line == 0, atEnd = line == m_lineCount;
    Send("Control/Before", atTop ? "Disable" : "Enable");
    Send("Control/PageBefore", atTop ? "Disable" : "Enable");
    Send("Control/Next", atEnd ? "Disable" : "Enable");
    Send("Control/PageNext", atEnd ? "Disable" : "Enable");
}

// Needed after a scroll that did not come from the slider, such as Home and End: wheel steps are
// counted from the slider's value and would otherwise start at the old place.
void CBackLogScene::SyncSlider() {
    if (CDecorSlider* slider = FindSlider()) slider->SetValueAndNotify(m_currentLine);
}

void CBackLogScene::EnterMode(int32_t mode) { LeaveScreenOnMode(*this, mode); }

void CBackLogScene::ResetState() {
    // The items refer to the text decor of the state being reset, so they are forgotten before the
    // base class resets.
    m_textItems.clear();
    CGameScene::ResetState();
}

void CBackLogScene::UpdateFrame(uint32_t elapsedMs) {
    // Scrolling away from the last line starts the count of steps past the end afresh.
    if (m_currentLine < m_lineCount) m_edgeSteps = 0;
    // Holding the speed-up runs the scene's time 32 times as fast, so 16 ms become 512. The test
    // before multiplying keeps a very long frame from wrapping to a short one.
    if (IsSpeedUpHeld()) elapsedMs = elapsedMs > UINT32_MAX / 32 ? UINT32_MAX : elapsedMs * 32;
    CGameScene::UpdateFrame(elapsedMs);
}

// Handles the orders of this screen and passes every other one to the base class, which must stay
// last.
void CBackLogScene::ExecuteSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    if (name == "Exit") {
        // When the order is deferred, the mode must not change in this call.
        if (DeferDuringUpdate(order)) return;
        TraceRequest(*this, order);
        ChangeModeByName(kLeave, "Exit");
        return;
    }
    if (name == "Update") {
        TraceRequest(*this, order);
        // The slider is the source of the position here: its value is read back and the column
        // follows it, animated when effects are on.
        if (CDecorSlider* slider = FindSlider()) ScrollTo(slider->GetValue(), false);
        return;
    }
    if (name == "OnStaticText_FocusText") {
        const CCommandParam* data = order.FindParam("data");
        const CVariant* value = data ? data->GetValue() : nullptr;
        // A missing value or one that is not an integer counts as -1, the mark of items without an
        // entry.
        const int32_t index = value && value->GetCode() == kTypeInt ? value->GetInt() : -1;
        if (index != -1) ShowVoiceButton(index);
        return;
    }
    if (name == "PlayVoice") {
        TraceRequest(*this, order);
        const CCommandParam* number = order.FindParam("number");
        const CVariant* value = number ? number->GetValue() : nullptr;
        // Unlike a focus notice, a play order without a valid number is not ignored: -1 reaches
        // PlayVoice and raises its fault.
        PlayVoice(value && value->GetCode() == kTypeInt ? value->GetInt() : -1);
        return;
    }
    CGameScene::ExecuteSystemOrder(order);
}

// Called for each focus notice, so it has to be cheap to repeat. Entries that cannot be replayed
// and buttons that already exist end it quietly, while an index outside the backlog is a fault.
void CBackLogScene::ShowVoiceButton(int32_t index) {
    const CBackLog* backlog = CurrentBackLog();
    if (!backlog || index < 0 || static_cast<size_t>(index) >= backlog->entries.size()) {
        BackLogFault(222, FormatString("no backlog entry %d for a voice button", index));
    }
    const CBackLogEntry& entry = backlog->entries[static_cast<size_t>(index)];
    if (entry.kind != kBackLogMessage || !HasPlayableVoice(entry.ids, entry.voices)) return;
    // The path is unique to the entry, for example "Log/Node/Voice0007" for index 7, and its
    // presence shows that the button has been made. Under "Log/Node" the button scrolls along with
    // the text.
    const std::string path = FormatString("Log/Node/Voice%04d", index);
    if (GetRoot().FindByPath(path)) return;
    CDecorStaticText* text = FindText();
    if (!text) BackLogFault(236, "the backlog has no text decor");
    const auto item = m_textItems.find(index);
    if (item == m_textItems.end()) BackLogFault(239, FormatString("backlog entry %d has no text item", index));
    // The entry is built before its rectangle is asked for, since the text may not have been laid
    // out yet.
    text->BuildEntry(item->second);
    const CIntRect rect = text->GetEntryRect(item->second);
    const CIntRect bounds = ToRect(entry.textLayout).IsEmpty() ? rect : ToRect(entry.textLayout);
    CCommand button("CVoiceButton");
    button.AddIntParam("number", index);
    // The bound values place the text inside the button, relative to the button's corner: a text
    // at (244, 318) in bounds starting at (240, 316) gives 4 and 2.
    button.AddIntParam("bound_x", rect.left - bounds.left);
    button.AddIntParam("bound_y", rect.top - bounds.top);
    button.AddIntParam("bound_w", rect.right - rect.left);
    button.AddIntParam("bound_h", rect.bottom - rect.top);
    button.AddIntParam("w", bounds.right - bounds.left);
    button.AddIntParam("h", bounds.bottom - bounds.top);
    auto* decor = new CDecorButton(100, GetPath(), button, false, 0, 500, 100);
    decor->SetPosition(bounds.left, bounds.top);
    AttachToRoot(path, decor);
    TraceScene(FormatString("BackLog voice button %d at %d,%d", index, bounds.left, bounds.top));
}

// Replays through the shared voice code without an adventure control, so the skip state and voice
// mode of the play have no say here.
void CBackLogScene::PlayVoice(int32_t index) {
    const CBackLog* backlog = CurrentBackLog();
    if (!backlog || index < 0 || static_cast<size_t>(index) >= backlog->entries.size()) {
        BackLogFault(280, FormatString("no backlog entry %d to play", index));
    }
    const CBackLogEntry& entry = backlog->entries[static_cast<size_t>(index)];
    // A voice button is made for messages only, so an order naming another kind of entry is
    // treated as a fault.
    if (entry.kind != kBackLogMessage) BackLogFault(283, FormatString("backlog entry %d is not a message", index));
    (void)StartVoicePlayback(GetSoundManager(), nullptr, entry.ids, entry.voices);
}

// Steps past the end are counted, and with a limit of 0 the first one already presses Exit.
void CBackLogScene::PressExitAtEnd() {
    ++m_edgeSteps;
    if (m_edgeSteps > 0) Send("Exit", "ButtonDown");
}

// Returns 1 for input it has used and 0 for input left to others. The base class goes first, and
// outside the browsing mode nothing is handled, so keys pressed while the screen opens or closes
// have no effect here.
int32_t CBackLogScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    if (GetCurrentMode() != kBrowsing) return 0;
    // Taken before the input acts, so the key press that reaches the last line only scrolls, and
    // the next one leaves the screen.
    const bool atEnd = m_currentLine == m_lineCount;
    switch (message) {
    case WM_RBUTTONDOWN: Send("Exit", "ButtonDown"); return 1;
    case WM_MOUSEWHEEL: {
        // The wheel distance is the signed upper half of wParam: -240 gives -2 notches. A movement
        // smaller than one notch gives 0 and is used up without scrolling.
        const int32_t notches = static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch;
        if (atEnd && notches < 0) {
            PressExitAtEnd();
            return 1;
        }
        if (CDecorSlider* slider = FindSlider(); slider && notches != 0) {
            slider->SetValueAndNotify(slider->GetValue() - notches);
        }
        return 1;
    }
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: {
        const auto key = static_cast<int32_t>(wParam);
        // The leave keys are tested before the switch, so a key that is both would leave the
        // screen instead of scrolling.
        if (IsLeaveKey(key, ELeaveKeys::kVoiceMenu)) {
            Send("Exit", "ButtonDown");
            return 1;
        }
        switch (key) {
        case kVkPageUp:
            Send("Control/PageBefore", "ButtonDown");
            SyncSlider();
            return 1;
        case kVkPageDown:
            Send(atEnd ? "Exit" : "Control/PageNext", "ButtonDown");
            return 1;
        case kVkEnd:
            if (atEnd) {
                Send("Exit", "ButtonDown");
            } else {
                // End and Home move the column directly instead of pressing a button, so they have
                // no matching release below.
                ScrollTo(m_lineCount, true);
                SyncSlider();
            }
            return 1;
        case kVkHome:
            ScrollTo(0, true);
            SyncSlider();
            return 1;
        // Left and right are used up without any effect, so they do not travel on to other
        // handlers.
        case kVkLeft:
        case kVkRight: return 1;
        case kVkUp: Send("Control/Before", "ButtonDown"); return 1;
        case kVkDown:
            if (atEnd) PressExitAtEnd();
            else Send("Control/Next", "ButtonDown");
            return 1;
        default: return 0;
        }
    }
    // The paging and line keys press a button when they go down, and this releases the same button
    // when they come up. Without it the button would not receive the end of the press.
    case WM_KEY_RELEASED: {
        static const struct {
            int32_t key;
            const char* path;
        } kReleases[] = {{kVkPageUp, "Control/PageBefore"},
                         {kVkPageDown, "Control/PageNext"},
                         {kVkUp, "Control/Before"},
                         {kVkDown, "Control/Next"}};
        for (const auto& entry : kReleases) {
            if (static_cast<int32_t>(wParam) != entry.key) continue;
            Send(entry.path, "ButtonUp");
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

// Offers the confirm keys a way out of the screen, under the same conditions as HandleInput: the
// base class first, and only while browsing.
int32_t CBackLogScene::HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInputLate(message, wParam, lParam)) return taken;
    if (GetCurrentMode() != kBrowsing) return 0;
    if (message != WM_KEY_PRESSED && message != WM_KEY_REPEATED) return 0;
    const auto key = static_cast<int32_t>(wParam);
    if (key != kVkEnter && key != kVkShift && key != kVkSpace) return 0;
    // A control holding the keyboard focus keeps the key for itself.
    if (!GetFocusKeyDispatcher() || !GetFocusKeyDispatcher()->GetFocused()) Send("Exit", "ButtonDown");
    // The key counts as used in either case, whether Exit was pressed or a focused control kept
    // it.
    return 1;
}

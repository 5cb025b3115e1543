#pragma once
#include "core/CPath.h"
#include "core/Rect.h"
#include "game/campaign/CBackLog.h"
#include "graphics/text/CTextStyle.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Source-file number of the backlog's own faults.
constexpr int kBackLogSceneFile = 40230;

// The column every backlog shows: entries stacked from the top, message and
// plain text at x 240 in 460 pixels, name plates at x 88, separator pictures
// at x 65 and episode titles centred on x 388. The same rules measure an
// entry when the play adds it and place it when the backlog scene shows it,
// so the stored bounds and the shown column agree.
namespace backlog_layout {
constexpr int32_t kTextX = 240, kTextWidth = 460, kColumnWidth = 700, kPlateX = 88, kBorderX = 65, kTitleX = 388;
constexpr int32_t kBorderTop = 32, kTitleTop = 53, kBorderGap = 16, kSameGap = 8, kNewGap = 16;
constexpr int32_t kLineHeight = 28, kColumnTail = 110, kViewTop = 30;
// Text style numbers: plates, plain lines and titles; unused; message text
// without and with a voice.
constexpr int32_t kStylePlate = 102, kStyleLarge = 100, kStyleMessage = 103, kStyleVoiced = 113;
} // namespace backlog_layout

constexpr const char* kBorderScenePicture = "ZELSysMain\\BackLog\\BorderScene.png";
constexpr const char* kBorderEpisodePicture = "ZELSysMain\\BackLog\\BorderEpisode.png";

// The four text styles of the column, by number.
const std::map<int32_t, CFontStyle>& GetBackLogStyles();

// What stands left of a message: nothing, a text or a picture.
struct CBackLogPlate {
    enum EKind { kNone, kText, kPicture } kind = kNone;
    std::string text;
    CPath picture;
};
// The plate of a message that does not continue its speaker's previous
// one: none for "None"; for "Default" the one speaker's log name (the
// player's name for "主人公"; none for no speaker, several speakers or an
// undefined one); any other name is a picture only when it ends in a
// picture extension and names a file of the data folders, else a text.
CBackLogPlate ResolveBackLogPlate(const std::string& name, const std::vector<std::string>& ids);
// The player's name as markup: control bytes dropped, "&" before each
// single-byte punctuation character.
std::string PlayerNameMarkup(const std::string& name);

// The rectangle a text of the column takes at (x, y) in `style`.
CIntRect MeasureBackLogText(int32_t x, int32_t y, const std::string& markup, int32_t style, bool centred);
// Whether a picture file is in the data folders (or their archives).
bool IsBackLogPicture(const CPath& path);
// The rectangle of a picture at (x, y) (0 × 0 when it is missing);
// centred on the point when asked.
CIntRect MeasureBackLogPicture(int32_t x, int32_t y, const CPath& path, bool centred);

// The measures the play's backlog takes its entries with: the layout above
// relative to the end of the previous entry.
class CBackLogLayoutMeasure : public CBackLogMeasure {
public:
    int32_t MeasureMessage(const std::string& name, const std::vector<std::string>& voices,
                           const std::vector<std::string>& ids, const std::string& text, bool continued,
                           CBackLogLayout& layout, CBackLogLayout& textLayout) override;
    int32_t MeasureTitle(const std::string& episode, CBackLogLayout& layout) override;
    int32_t MeasureText(const std::string& text, bool continued, CBackLogLayout& layout) override;
    int32_t MeasureBorder(CBackLogLayout& layout) override;
    std::string FindEpisodeLogLogo(const std::string& episode) override;
};

// Whether a message's voice list has a file to play (not "" nor "None").
bool HasVoiceFile(const std::vector<std::string>& voices);
CIntRect ToRect(const CBackLogLayout& layout);
CBackLogLayout ToLayout(const CIntRect& rect);

#pragma once
#include <cstdint>
#include <string>

class CLexer;
class CPath;

// The named balloon shapes, ids 1 to 92. The table is built once, on first
// use; calling BuildBalloonShapeTable again does nothing.
constexpr int32_t kBalloonShapeCount = 92;
void BuildBalloonShapeTable();
// The id of a shape name (compared case-sensitively), 0 for an unknown one.
int32_t LookupBalloonShape(const std::string& name);
// The name of an id, "" outside 1..92.
const char* BalloonShapeName(int32_t id);

// How the body encloses the words: 1 the text box itself, 2 a rectangle
// 16 pixels larger on every side, 3 the ellipse through the text box's
// corners, 4 that ellipse around a box 32 pixels larger, 5 around one 12
// larger. Older balloons (version 100) enclose a few spiky shapes like an
// ellipse. 0 for an id outside 1..92.
int32_t BalloonPaddingClass(int32_t shapeId, int32_t version);

// The drawn shapes (ids 86 to 92) paint a radial body and strokes instead of
// filling their outline.
inline bool IsDrawnBalloonShape(int32_t shapeId) { return shapeId >= 86 && shapeId <= 92; }

// "rim_shape" words: "None" 1, "Vivide" 2, "Fade" 3, "Shadow" 4; "text_enter"
// words: "Before" 1, "After" 2, "None" 3. Whole words, case-sensitive; any
// other word gives 0.
int32_t ParseBalloonEffect(const std::string& word);
int32_t ParseBalloonTextEnter(const std::string& word);

// Extra room around the words per shape, from "System/BalloonPadding.def".
struct CBalloonPadding {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The entry of a shape id, or null when the table has none.
const CBalloonPadding* FindBalloonPadding(int32_t shapeId);
void ClearBalloonPadding();

// Source-file number of the padding file's faults.
constexpr int32_t kBalloonPaddingFile = 20011;

// Empties the table and reads the file. A file that cannot be opened is a
// load error the user may pass over (the table stays empty); a syntax fault
// shows its own "Sintax Error" box, then the "Script Error" box of the load.
void LoadBalloonPadding(const CPath& path);
// "System\BalloonPadding.def" when the data holds it; else the table is
// emptied.
void LoadBalloonPaddingFile();
// The same for text already in memory; `file` names it in the boxes.
void LoadBalloonPaddingText(const std::string& text, const std::string& file = "System\\BalloonPadding.def");
// The largest padding an entry may give on a side, either way (pixels).
constexpr int32_t kMaxBalloonPadding = 4096;
// The entries: "patterns", left, right, top, bottom ... up to the end.
void ParseBalloonPadding(CLexer& lexer);

// Where a balloon's picture and words go for a text box of tw × th pixels.
struct CBalloonFitRequest {
    int32_t shapeId = 0;
    int32_t version = 604;
    int32_t margin = 18;
    bool widthAuto = false, heightAuto = false;
    int32_t width = 0, height = 0;           // requested when not automatic
    CBalloonPadding own;                     // the balloon's own padding
};
struct CBalloonFit {
    int32_t width = 0, height = 0; // picture pixels
    int32_t textX = 0, textY = 0;  // the text's place in the picture
};
// The body encloses the text by the shape's padding class, keeps the margin
// and 8 pixels more on every side, adds the padding file's entry and the own
// padding; a requested size centres the text without wrapping it. A shape id
// outside 1..92 is an internal fault (fatal box). Sums saturate.
CBalloonFit FitBalloonToText(const CBalloonFitRequest& request, int32_t tw, int32_t th);

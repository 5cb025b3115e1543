#pragma once
// The steps that turn one text entry into laid-out elements. Internal to
// the StaticText decor; public for its tests.
class CDecorStaticText;
class CStaticTextEntry;
struct CIntRect;

// Reads the entry's markup into its elements; markup errors are fatal.
void ReadStaticMarkup(CDecorStaticText& decor, CStaticTextEntry& entry);
// Places the elements into lines inside the entry's wrap extents; answers
// the union of the line boxes.
CIntRect LayoutStaticEntry(CDecorStaticText& decor, CStaticTextEntry& entry);
// Aligns the lines of a laid-out entry (`flowRect` from the layout).
void AlignStaticEntry(CDecorStaticText& decor, CStaticTextEntry& entry, const CIntRect& flowRect);
// One Text decor child per ruby group of a built entry.
void MakeRubyChildren(CDecorStaticText& decor, CStaticTextEntry& entry);

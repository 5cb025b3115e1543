/*
 * Grows a caller's rectangle by another's mapped bounds; an empty one leaves it unchanged.
 */
#include "decor/kinds/KindHelpers.h"

void UniteMappedRect(CIntRect& drawn, CIntRect rect, const CDrawState& local) {
    if (rect.IsEmpty()) return;
    MapRectBounds(rect, local, local.translateOnly);
    drawn = UnionRect(drawn, rect);
}

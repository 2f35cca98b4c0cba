/*
 * Sets the help window on the roomier side of its owner, left on a tie, then clamps it to the work
 * area.
 */
#include "HelpPlacement.h"

#include <algorithm>

QRect HelpPlacement::beside(const QRect& available, const QRect& owner, const QSize& wanted)
{
    const int leftRoom = owner.left() - available.left() - Gap;
    const int rightRoom = available.right() - owner.right() - Gap;
    const bool left = leftRoom >= rightRoom;
    const int room = std::max(leftRoom, rightRoom);
    const int width = std::min({wanted.width(), std::max(room, NarrowestWidth), available.width()});
    const int height = std::min(wanted.height(), available.height());

    int x = left ? owner.left() - Gap - width : owner.right() + 1 + Gap;
    // When NarrowestWidth exceeds the room, this shifts the help back on screen, over the owner.
    // The bounds stay ordered because width never exceeds available's.
    x = std::clamp(x, available.left(), available.right() + 1 - width);
    // Level with the owner's middle, as far as the screen lets it.
    const int y = std::clamp(owner.center().y() - height / 2, available.top(),
                             available.bottom() + 1 - height);
    return {x, y, width, height};
}

#pragma once
// The collapse of the profile header as its content scrolls up: the avatar
// shrinks to 80 %, the bio and location fade and rise by 30, the button rows
// move up by the bio's height plus 10, and the bio block is clipped from
// below. Everything follows one progress p: 0 at the top, 1 once the content
// has moved by the bio's height (a bio of 0 counts as 1, so one pixel of
// scrolling collapses it).

#include <QObject>
#include <algorithm>

namespace zupo {

struct HeaderCollapse
{
    Q_GADGET
    Q_PROPERTY(double Progress MEMBER Progress)
    Q_PROPERTY(double AvatarScale MEMBER AvatarScale)
    Q_PROPERTY(double TextOpacity MEMBER TextOpacity)
    Q_PROPERTY(double TextOffsetY MEMBER TextOffsetY)
    Q_PROPERTY(double RowsOffsetY MEMBER RowsOffsetY)
    Q_PROPERTY(double ClipBottomInset MEMBER ClipBottomInset)
public:
    double Progress = 0;
    double AvatarScale = 1;
    double TextOpacity = 1;
    double TextOffsetY = 0;
    double RowsOffsetY = 0;
    double ClipBottomInset = 0;

    static double Lerp(double a, double b, double t) { return a + (b - a) * t; }

    // scrollY: how far the content has moved up; bioHeight: the bio block's height.
    static HeaderCollapse Compute(double scrollY, double bioHeight)
    {
        HeaderCollapse c;
        c.Progress = std::clamp(scrollY / std::max(bioHeight, 1.0), 0.0, 1.0);
        c.AvatarScale = Lerp(1, 0.8, c.Progress);
        c.TextOpacity = Lerp(1, 0, c.Progress);
        c.TextOffsetY = Lerp(0, -30, c.Progress);
        c.RowsOffsetY = Lerp(0, -1.0 * bioHeight - 10, c.Progress);
        c.ClipBottomInset = Lerp(0, bioHeight + 10, c.Progress);
        return c;
    }
};

} // namespace zupo

Q_DECLARE_METATYPE(zupo::HeaderCollapse)

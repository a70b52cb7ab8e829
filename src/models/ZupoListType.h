#pragma once
// The kinds of post list; the number is what navigation parameters carry.

#include <QObject>
#include <QString>

namespace zupo {

class ZupoListTypes
{
    Q_GADGET
public:
    enum ZupoListType : int {
        None = 0,
        PostTimeline = 1,
        Channel = 2,
        HomeTimeline = 3,
        PopularNow = 4,
        TrendingPeople = 5,
        Tag = 6,
        ChannelFeatured = 7,
        ChannelRecent = 8,
        SimilarZupos = 9,
        Search = 10,
        SearchFeatured = 11,
        SearchRecent = 12,
        TimelinePath = 13,
        LoggedOut = 14,
        LikeTimeline = 15,
        SingleZupo = 16,
    };
    Q_ENUM(ZupoListType)
};

using ZupoListType = ZupoListTypes::ZupoListType;

// What one page request of a list carries; which members a list type uses is
// the list control's table.
struct TimelineQuery
{
    ZupoListType Source = ZupoListTypes::None;
    int Page = 1;
    int Count = 80;
    QString Anchor;
    QString UserId;
    QString Sort;
    bool HideRezupos = false;
    QString SearchTag;
    QString ChannelId;
    QString ZupoId;
    QString SearchText;
    QString TimelinePath;
    QString GeographicCode;

    bool operator==(const TimelineQuery &) const = default;
};

} // namespace zupo

// The count and label texts of a user: counts in their short form, labels
// singular for 1 and for negative counts, plural for 0 and above 1.
#include "models/ZupoUserModel.h"

#include "models/ModelTexts.h"

#include <QLocale>

namespace zupo {

namespace {
// Both arguments are resource keys, read as Latin-1, not texts to show; ModelTexts::Get looks up
// the chosen one.
QString Label(qint64 count, const char *singular, const char *plural)
{
    // The test reads left to right as (count is 1 or below 0), so -3 picks the singular key and 0
    // the plural one.
    return ModelTexts::Get(QString::fromLatin1(count == 1 || count < 0 ? singular : plural));
}
} // namespace

QString ZupoUserModel::RichFollowingCount() const { return ModelTexts::ShortCount(FollowingCount()); }
QString ZupoUserModel::RichFollowersCount() const { return ModelTexts::ShortCount(FollowerCount()); }
QString ZupoUserModel::RichPostCount() const { return ModelTexts::ShortCount(PostCount()); }
QString ZupoUserModel::RichLikesCount() const { return ModelTexts::ShortCount(LikeCount()); }
// Loops are written out in full, not shortened, with the digit grouping of the default locale:
// 1234567 reads 1,234,567 in US English.
QString ZupoUserModel::RichLoopsCount() const { return QLocale().toString(LoopCount()); }
QString ZupoUserModel::RichLoopsText() const { return Label(LoopCount(), "FeedCellTextLoop", "FeedCellTextLoops"); }
QString ZupoUserModel::RichPostText() const { return Label(PostCount(), "Post", "ExploreSearchPosts"); }
QString ZupoUserModel::RichLikesText() const { return Label(LikeCount(), "AccessibilityFeedLikeLabel", "LikesTitle"); }
QString ZupoUserModel::RichFollowersText() const { return Label(FollowerCount(), "FollowerTitle", "FollowersTitle"); }
// This label has a single form, so it bypasses Label and ignores the count.
QString ZupoUserModel::RichFollowingText() const { return ModelTexts::Get(QStringLiteral("FollowingTitle")); }
QString ZupoUserModel::RichLoopsAndCountText() const { return RichLoopsCount() + QLatin1Char(' ') + RichLoopsText(); }
QString ZupoUserModel::PostCountText() const { return RichPostCount() + QLatin1Char(' ') + RichPostText(); }
QString ZupoUserModel::LikesCountText() const { return RichLikesCount() + QLatin1Char(' ') + RichLikesText(); }

QString ZupoUserModel::FormattedLoopCount() const
{
    // Only exactly 1 takes the first key here; negative counts take the other one, unlike in
    // Label. The raw count picks the format, the short form fills it.
    const QString format =
        ModelTexts::Get(LoopCount() == 1 ? QStringLiteral("profile_loops_one") : QStringLiteral("profile_loops_other"));
    return ModelTexts::Format(format, ModelTexts::ShortCount(LoopCount()));
}

} // namespace zupo

#include "feed/FeedServices.h"

#include <QHash>
#include <QLocale>
#include <QLoggingCategory>

namespace zupo {

namespace {

// Texts the feed shows; the string tables take over once they hold them.
const QHash<QString, QString> &FallbackTexts()
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("FeedCellTextLoop"), QStringLiteral("loop")},
        {QStringLiteral("FeedCellTextLoops"), QStringLiteral("loops")},
        {QStringLiteral("FeedRepostLabel"), QStringLiteral("Reposted by {0}")},
        {QStringLiteral("PeopleAlsoWatched"), QStringLiteral("People also watched")},
        {QStringLiteral("NoResponseFromServerError"), QStringLiteral("No response from the server. Check your connection.")},
        {QStringLiteral("failed_to_load_posts"), QStringLiteral("Failed to load posts.")},
    };
    return texts;
}

void WireDefaults(FeedServices &s)
{
    s = FeedServices();
    s.GetBool = [](const QString &, bool d) { return d; };
    s.SetBool = [](const QString &, bool) {};
    s.Text = [](const QString &key) { return FallbackTexts().value(key, key); };
    s.IsZupoHost = [](const QUrl &) { return false; };
    s.LogEvent = [](const QString &, const QVariantMap &) {};
    s.ToZupoCount = [](qint64 count) { return QLocale::system().toString(count); };
    s.ToZupoTime = [](const QDateTime &time) {
        return time.isValid() ? QLocale::system().toString(time.toLocalTime().date(), QLocale::ShortFormat) : QString();
    };
    s.CaptionSegments = [](const QString &body, const QVariant &) {
        return QList<FeedServices::CaptionSegment>{{body, QString()}};
    };
}

} // namespace

FeedServices &FeedServices::Current()
{
    static FeedServices services = [] {
        FeedServices s;
        WireDefaults(s);
        return s;
    }();
    return services;
}

void FeedServices::Reset() { WireDefaults(Current()); }

QString FeedServices::SessionUserId() const
{
    if (!Session) return QString();
    const auto s = Session();
    return s ? s->UserId : QString();
}

QString FeedServices::Tr(const QString &key) const
{
    return Text ? Text(key) : FallbackTexts().value(key, key);
}

} // namespace zupo

/*
 * Builds the event objects that report user actions. The ClientEvent constructor that takes an
 * event type snapshots app state, device data, client id and time; the derived constructors then
 * add navigation, items or HTTP details. Ids arrive as text and pass through ParseEventId on their
 * way into the numeric fields. App state and client version come from replaceable source functions
 * shared by the whole process under one lock, with the application settings as fallback.
 * Sub-objects are created as Qt children of the event or of its details, so deleting the event
 * frees the whole tree.
 */
#include "web/ClientEvents.h"

#include "core/EntityText.h"

#include "settings/ApplicationSettings.h"
#include "web/NavigationSectionObserver.h"
#include "platform/system/DeviceProbes.h"
#include "web/ApiResult.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMutex>

Q_LOGGING_CATEGORY(lcClientEvents, "zupo.clientevents")

namespace zupo {

namespace {

// Guards the two source functions below, which may be replaced on one thread while another builds
// an event. It does not cover the data those functions read.
QMutex g_sourcesLock;
std::function<AppState::Values()> g_appStateSource;
std::function<QString()> g_clientVersionSource;

QString ClientVersion()
{
    // The source is copied under the lock and called after its release. QMutex is not recursive by
    // default, so a source that itself replaced a source would deadlock if it were called with the
    // lock held.
    std::function<QString()> source;
    {
        QMutexLocker lock(&g_sourcesLock);
        source = g_clientVersionSource;
    }
    if (source) return source();
    return ApplicationSettings::Current().ClientVersion();
}

PostOrRepostDetails *Details(const QString &postId, const QString &repostId, const QString &postAuthorId,
                             const QString &repostAuthorId, bool liked, bool reposted, QObject *parent)
{
    auto *d = new PostOrRepostDetails(parent);
    d->PostId = ParseEventId(postId);
    d->RepostId = ParseEventId(repostId);
    d->PostAuthorId = ParseEventId(postAuthorId);
    d->RepostAuthorId = ParseEventId(repostAuthorId);
    d->Liked = liked;
    d->Reposted = reposted;
    return d;
}

} // namespace

// Turns a decimal id into a number and reports failure as 0, which makes a bad id look the same as
// the id "0". Examples: "42" gives 42, "007" gives 7, and "-5", " 5" and "12a" give 0.
qint64 ParseEventId(const QString &text)
{
    if (text.isEmpty()) return 0;
    // toLongLong would accept a sign and surrounding spaces, so the digits are checked first. The
    // comparison admits ASCII digits only, not those of other scripts.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return 0;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Digits alone can still overflow: "9223372036854775808" is one above the qint64 maximum, so
    // ok is false and the result is 0.
    return ok ? v : 0;
}

// ---- AppState

void AppState::SetSource(std::function<Values()> source)
{
    QMutexLocker lock(&g_sourcesLock);
    g_appStateSource = std::move(source);
}

// Creates a new object on each call. With a null parent the caller owns it.
AppState *AppState::GetDefault(QObject *parent)
{
    auto *s = new AppState(parent);
    std::function<Values()> source;
    {
        QMutexLocker lock(&g_sourcesLock);
        source = g_appStateSource;
    }
    // An empty source means the settings store, so SetSource with an empty function restores the
    // default.
    if (!source) {
        source = [] {
            ApplicationSettings &settings = ApplicationSettings::Current();
            Values v;
            v.ContactsEnabled = settings.IsAddressBookEnabled();
            v.FacebookConnected = settings.IsFacebookEnabled();
            v.KwazoConnected = settings.IsKwazoEnabled();
            v.UserId = settings.UserId();
            v.VideoCacheSize = settings.ZupoCacheSize();
            return v;
        };
    }
    try {
        // Fetched as one set before any field is written, so an exception from the source cannot
        // leave a mix of read and unread values.
        const Values v = source();
        s->ContactsEnabled = v.ContactsEnabled;
        s->FacebookConnected = v.FacebookConnected;
        s->KwazoConnected = v.KwazoConnected;
        s->UserId = ParseEventId(v.UserId);
        s->VideoCacheSize = v.VideoCacheSize;
    } catch (const std::exception &e) {
        qCWarning(lcClientEvents) << "app state for a client event unreadable:" << e.what();
        // Logging and resetting instead of rethrowing lets the event be built even when its state
        // cannot be read.
        s->ContactsEnabled = s->FacebookConnected = s->KwazoConnected = false;
        s->UserId = s->VideoCacheSize = 0;
    }
    return s;
}

// ---- DeviceInfo and DeviceData

const DeviceInfo &DeviceInfo::Current()
{
    // A function-local static is initialised once even when several threads arrive together. If
    // the probe throws, the initialisation does not count as done and the next call tries again.
    static const DeviceInfo info = [] {
        const platform::DeviceIdentity id = platform::DeviceProbes::Current().Identity();
        DeviceInfo d;
        d.SystemFamily = id.SystemFamily;
        d.SystemVersion = id.SystemVersion;
        d.SystemArchitecture = id.Architecture;
        d.ApplicationName = QCoreApplication::applicationName();
        d.ApplicationVersion = platform::DeviceProbes::FourPartVersion(QStringLiteral(ZUPO_VERSION));
        d.DeviceManufacturer = id.Manufacturer;
        d.DeviceModel = id.ProductName;
        d.DeviceName = id.Sku;
        d.OperatingSystem = id.OperatingSystem;
        return d;
    }();
    return info;
}

DeviceData *DeviceData::GetDefault(QObject *parent)
{
    // Created outside the try so that there is always an object to return. The order of the reads
    // below matters: when one throws, the fields set before it are kept and the later ones stay at
    // their defaults.
    auto *d = new DeviceData(parent);
    try {
        const DeviceInfo &info = DeviceInfo::Current();
        d->OS = info.OperatingSystem;
        d->OSVersion = info.SystemVersion;
        d->Manufacturer = info.DeviceManufacturer;
        d->DeviceName = info.DeviceName;
        d->DeviceModel = info.DeviceModel;

        const platform::IDeviceProbes &probes = platform::DeviceProbes::Current();
        if (const auto battery = probes.Battery()) {
            // The capacity must be present and above zero before it is used as a divisor. Without
            // a usable one, BatteryLevel stays 0.
            if (battery->FullChargeCapacity && *battery->FullChargeCapacity > 0)
                d->BatteryLevel = battery->RemainingCapacity.value_or(0) / *battery->FullChargeCapacity;
        }
        const QString zone = probes.TimeZoneId();
        // An empty zone is not assigned, which leaves TimeZone a null string.
        if (!zone.isEmpty()) d->TimeZone = zone;

        // Only Wi-Fi and mobile broadband are told apart; wired counts as unreachable.
        switch (probes.Connection()) {
        case platform::ConnectionKind::Wlan: d->InternetAccessType = ClientEventEnums::WIFI; break;
        case platform::ConnectionKind::Wwan: d->InternetAccessType = ClientEventEnums::MOBILE; break;
        default: d->InternetAccessType = ClientEventEnums::UNREACHABLE; break;
        }
        d->LanguageCodes = AcceptLanguage::Tags(probes.PreferredLanguages());
        // Nothing in the app stores an operator code, so this is normally absent.
        if (d->InternetAccessType == ClientEventEnums::MOBILE) {
            const ApplicationSettings &settings = ApplicationSettings::Current();
            const QString mcc = settings.MCC();
            if (!mcc.isEmpty()) {
                auto *radio = new MobileRadioDetails(d);
                radio->OperatorCode = settings.MNC();
                radio->OperatorIsoCountryCode = mcc;
                const QString name = probes.MobileOperatorName();
                if (!name.isEmpty()) radio->OperatorName = name;
                // Attached last: if the operator name probe throws, RadioDetails is still null and
                // the half-filled record is just an unused child of d, freed with it.
                d->RadioDetails = radio;
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcClientEvents) << "device data incomplete:" << e.what();
    }
    return d;
}

// ---- navigation

AppNavigation::AppNavigation(QObject *parent) : QObject(parent)
{
    // The section is fixed at construction, so a navigation object has to be created while the
    // user is still in the section to be reported.
    Section = NavigationSectionObserver::Shared().CurrentSection();
}

// ---- items

PostItem::PostItem(QObject *parent) : EventItem(parent)
{
    ItemType = ClientEventEnums::POST;
    // The type needs its namespace here because the member of the same name hides it inside the
    // class.
    Position = new zupo::Position(this);
}

PostItem::PostItem(const QString &postId, const QString &repostId, const QString &postAuthorId,
                   const QString &repostAuthorId, bool liked, bool reposted, QObject *parent)
    : PostItem(parent)
{
    // The delegated constructor has already set the item type and Position, so only the post
    // details remain.
    PostOrRepost = Details(postId, repostId, postAuthorId, repostAuthorId, liked, reposted, this);
}

RepostItem::RepostItem(QObject *parent) : PostItem(parent) { ItemType = ClientEventEnums::REPOST; }

RepostItem::RepostItem(const QString &postId, const QString &repostId, const QString &postAuthorId,
                       const QString &repostAuthorId, bool liked, bool reposted, QObject *parent)
    : PostItem(postId, repostId, postAuthorId, repostAuthorId, liked, reposted, parent)
{
    // Must come after the base constructor, which has set POST.
    ItemType = ClientEventEnums::REPOST;
}

CommentItem::CommentItem(QObject *parent) : EventItem(parent)
{
    ItemType = ClientEventEnums::COMMENT;
    Position = new zupo::Position(this);
}

CommentItem::CommentItem(const QString &authorId, const QString &commentId, QObject *parent) : CommentItem(parent)
{
    Comment = new CommentDetails(this);
    Comment->CommentId = ParseEventId(commentId);
    Comment->AuthorId = ParseEventId(authorId);
}

UserItem::UserItem(QObject *parent) : EventItem(parent) { ItemType = ClientEventEnums::USER; }

// ---- details and events

EventDetails::EventDetails(QObject *parent) : QObject(parent)
{
    // Seconds with the milliseconds as fraction: 1700000000123 ms becomes 1700000000.123.
    Timestamp = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void ClientEvent::SetClientVersionSource(std::function<QString()> source)
{
    QMutexLocker lock(&g_sourcesLock);
    g_clientVersionSource = std::move(source);
}

ClientEvent::ClientEvent(QObject *parent) : QObject(parent) {}

// Does the work common to all the concrete events. Navigation stays null here; events that belong
// to a view set it themselves.
ClientEvent::ClientEvent(const QString &eventType, QObject *parent) : QObject(parent)
{
    AppState = AppState::GetDefault(this);
    DeviceData = DeviceData::GetDefault(this);
    ClientId = QStringLiteral("windows/") + ClientVersion();
    EventType = eventType;
    EventDetails = new zupo::EventDetails(this);
}

AppNavigation *ClientEvent::NewNavigation(const QString &view)
{
    auto *n = new AppNavigation(this);
    n->View = view;
    return n;
}

SessionStartedEvent::SessionStartedEvent() : ClientEvent(EventTypes::SessionStarted) {}
SessionEndedEvent::SessionEndedEvent() : ClientEvent(EventTypes::SessionEnded) {}

ViewImpressionEvent::ViewImpressionEvent(const QString &view) : ClientEvent(EventTypes::ViewImpression)
{
    Navigation = NewNavigation(view);
}

namespace {
// Fills the parts that like, rezupo and play events share; Item chooses how the post is labelled.
// The caller makes nav because NewNavigation is protected and out of reach for a free function. e
// must come from the event type constructor, since EventDetails is dereferenced unchecked.
template <typename Item>
void FillPostEvent(ClientEvent *e, AppNavigation *nav, const PostEventSource &post)
{
    nav->TimelineApiUrl = post.TimelineApiUrl;
    e->Navigation = nav;
    const QString repostId = post.RepostId;
    // The repost author is taken only when a repost user exists, and that same flag becomes
    // Reposted. A repost with id "9" and no user is therefore sent with repost id 9, author 0 and
    // Reposted false.
    const QString repostAuthor = post.HasRepostUser ? post.RepostUserId : QString();
    e->EventDetails->Items = QList<EventItem *>{ new Item(post.PostId, repostId, post.UserId, repostAuthor, post.Liked,
                                                          post.HasRepostUser, e->EventDetails) };
}
} // namespace

LikeEvent::LikeEvent(const PostEventSource &post, const QString &view) : ClientEvent(EventTypes::Like)
{
    FillPostEvent<PostItem>(this, NewNavigation(view), post);
}

RezupoEvent::RezupoEvent(const PostEventSource &post, const QString &view) : ClientEvent(EventTypes::Rezupo)
{
    FillPostEvent<RepostItem>(this, NewNavigation(view), post);
}

PostPlayedEvent::PostPlayedEvent(const PostEventSource &post, const QString &view)
    : ClientEvent(EventTypes::PostPlayed)
{
    FillPostEvent<PostItem>(this, NewNavigation(view), post);
}

CommentEvent::CommentEvent(const QString &commentId, const QString &authorId, const QString &view)
    : ClientEvent(EventTypes::Comment)
{
    Navigation = NewNavigation(view);
    // The item takes the author first and the comment second, the reverse of this constructor.
    // Both are strings, so a swap would compile unnoticed.
    EventDetails->Items = QList<EventItem *>{ new CommentItem(authorId, commentId, EventDetails) };
}

DownloadOutcome DownloadOutcome::From(const ApiResult<> &result)
{
    // Without a reply, the outcome keeps an empty status, and VideoDownloadedEvent uses that to
    // leave out the HTTP details.
    DownloadOutcome o;
    if (result.HttpResponse) {
        o.HttpStatus = result.HttpResponse->StatusCode;
        // Video downloads are GETs of the session-authorised stream.
        o.Method = QStringLiteral("GET");
        o.Url = result.HttpResponse->RequestUri.toString();
    }
    return o;
}

VideoDownloadedEvent::VideoDownloadedEvent(const DownloadOutcome &outcome, const QString &view)
    : ClientEvent(EventTypes::VideoDownloaded)
{
    Navigation = NewNavigation(view);
    if (outcome.HttpStatus) {
        // Parented to the details object so that it is freed with the event. ApiError keeps its
        // default of 0.
        auto *h = new zupo::HttpRequestDetails(EventDetails);
        h->HttpStatus = *outcome.HttpStatus;
        if (!outcome.Method.isEmpty()) h->Method = outcome.Method;
        if (!outcome.Url.isEmpty()) h->Url = outcome.Url;
        EventDetails->HttpRequestDetails = h;
    }
}

} // namespace zupo

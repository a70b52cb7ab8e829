/*
 * Declares the object tree that is serialised for each user action, and the small value types that
 * feed it. A ClientEvent holds app state, device data, navigation and details; the details hold
 * items or HTTP request data. The class info entries beside the properties give the JSON key of
 * each one and mark the enumerations written as text. The concrete events add constructors but no
 * properties. PostEventSource and DownloadOutcome copy what an event needs out of a view model or
 * a web result, so an event keeps no pointer to either. Finished events are gathered in a
 * SkrivoLog.
 */
#pragma once
// Client events: what the user does, with the state of the app and the
// device, as the "/jot" batch carries them. Keys are snake_case, enumerations
// travel as text, and absent values are left out of the JSON.

#include "core/json/Serialization.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace zupo {

// Declared without a default argument because ApiResult.h supplies it and C++ allows it to be
// given only once. That is why this header writes ApiResult<void> in full, and why including
// ApiResult.h after it still compiles.
template <typename T>
class ApiResult;

// Holds the enumerations in one class so that moc can record their names. The enumerator spelling
// is part of the wire format for properties marked as text, so renaming one changes the JSON.
class ClientEventEnums
{
    // Gives the class a meta-object without making it a QObject; Q_ENUM needs one to register
    // with.
    Q_GADGET
public:
    // Where in the app an event happened; the wire text is the key name.
    enum Section { None = 0, home = 1, explore = 2, activity = 3, my_profile = 4, zm = 5, capture = 6, logged_out = 7 };
    Q_ENUM(Section)
    enum ItemType { USER = 1, POST = 2, REPOST = 3, COMMENT = 4, ACTIVITY = 5, VENUE = 6, TAG = 7, SUGGESTION = 8,
                    CHANNEL = 9, AUDIO_TRACK = 10 };
    Q_ENUM(ItemType)
    enum InternetAccessType { UNREACHABLE = 0, MOBILE = 1, WIFI = 2, HARDLINE = 3 };
    Q_ENUM(InternetAccessType)
};

// The members under their C++ names (Section::Home ...); the wire texts are the
// enumerators of ClientEventEnums, which moc turns into text.
namespace Section {
using Type = ClientEventEnums::Section;
// Constants rather than a second enumeration, so Section::Home and ClientEventEnums::home are the
// same value of the same type and need no conversion.
inline constexpr Type None = ClientEventEnums::None;
inline constexpr Type Home = ClientEventEnums::home;
inline constexpr Type Explore = ClientEventEnums::explore;
inline constexpr Type Activity = ClientEventEnums::activity;
inline constexpr Type MyProfile = ClientEventEnums::my_profile;
inline constexpr Type ZM = ClientEventEnums::zm;
inline constexpr Type Capture = ClientEventEnums::capture;
inline constexpr Type LoggedOut = ClientEventEnums::logged_out;
} // namespace Section
using ItemType = ClientEventEnums::ItemType;
using InternetAccessType = ClientEventEnums::InternetAccessType;

namespace EventTypes {
// These texts go unchanged into ClientEvent::EventType and so into the JSON. Being inline, each is
// a single object shared by all the sources that include this header.
inline const QString SessionStarted = QStringLiteral("session_started");
inline const QString SessionEnded = QStringLiteral("session_ended");
inline const QString ViewImpression = QStringLiteral("view_impression");
inline const QString Like = QStringLiteral("like");
inline const QString Rezupo = QStringLiteral("rezupo");
inline const QString Comment = QStringLiteral("comment");
inline const QString PostPlayed = QStringLiteral("post_played");
inline const QString VideoDownloaded = QStringLiteral("video_downloaded");
} // namespace EventTypes

namespace Views {
// Values for the view argument of the event constructors, which store it as given in
// AppNavigation::View. The argument is a plain string, so a text outside this list is accepted
// too.
inline const QString Timeline = QStringLiteral("timeline");
inline const QString Profile = QStringLiteral("profile");
inline const QString Search = QStringLiteral("search");
inline const QString FindFriends = QStringLiteral("find_friends");
inline const QString Import = QStringLiteral("import");
inline const QString Details = QStringLiteral("details");
inline const QString Share = QStringLiteral("share");
inline const QString SignupEmail1 = QStringLiteral("signup_email_1");
inline const QString SignupKwazo = QStringLiteral("signup_kwazo");
} // namespace Views

// A snapshot of the app's connections, user and cache size. Nothing updates it after GetDefault
// has filled it, so each event carries the state at the time it was built.
class AppState : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:ContactsEnabled", "ab_connected")
    Q_CLASSINFO("json:FacebookConnected", "fb_connected")
    Q_CLASSINFO("json:KwazoConnected", "kw_connected")
    Q_CLASSINFO("json:UserId", "logged_in_user_id")
    Q_CLASSINFO("json:VideoCacheSize", "video_cache_size")
    Q_PROPERTY(bool ContactsEnabled MEMBER ContactsEnabled)
    Q_PROPERTY(bool FacebookConnected MEMBER FacebookConnected)
    Q_PROPERTY(bool KwazoConnected MEMBER KwazoConnected)
    Q_PROPERTY(qint64 UserId MEMBER UserId)
    Q_PROPERTY(qint64 VideoCacheSize MEMBER VideoCacheSize)
public:
    // Leaves all fields at their defaults; the settings are read only by GetDefault. Being
    // invokable, it can also be called through the meta-object.
    Q_INVOKABLE explicit AppState(QObject *parent = nullptr) : QObject(parent) {}
    bool ContactsEnabled = false;
    bool FacebookConnected = false;
    bool KwazoConnected = false;
    // 0 when the stored id is empty, holds anything but digits or does not fit.
    qint64 UserId = 0;
    qint64 VideoCacheSize = 0;

    // Filled from the settings; every field at its default when a read fails.
    static AppState *GetDefault(QObject *parent = nullptr);

    // Where the values come from; the settings store unless a test replaces it.
    struct Values
    {
        // Plain values, so a source need not create a QObject. UserId is still text here and is
        // turned into a number by GetDefault.
        bool ContactsEnabled = false, FacebookConnected = false, KwazoConnected = false;
        QString UserId;
        qint64 VideoCacheSize = 0;
    };
    // Replaces the source for the whole process, and events built later use it. The function runs
    // on whichever thread builds the event, without the lock held, so it must guard its own data.
    static void SetSource(std::function<Values()> source);
};

// Filled by DeviceData::GetDefault only on a mobile connection with a non-empty MCC setting.
// OperatorName stays null when the probe returns no name.
class MobileRadioDetails : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:OperatorCode", "mobile_network_operator_code")
    Q_CLASSINFO("json:OperatorIsoCountryCode", "mobile_network_operator_iso_country_code")
    Q_CLASSINFO("json:OperatorName", "mobile_network_operator_name")
    Q_PROPERTY(QString OperatorCode MEMBER OperatorCode)
    Q_PROPERTY(QString OperatorIsoCountryCode MEMBER OperatorIsoCountryCode)
    Q_PROPERTY(QString OperatorName MEMBER OperatorName)
public:
    Q_INVOKABLE explicit MobileRadioDetails(QObject *parent = nullptr) : QObject(parent) {}
    QString OperatorCode, OperatorIsoCountryCode, OperatorName;
};

// Nine texts about the device and the package, computed once per process.
struct DeviceInfo
{
    // DeviceName is filled from the SKU and DeviceModel from the product name, and both go on to
    // DeviceData in that sense.
    QString SystemFamily, SystemVersion, SystemArchitecture, ApplicationName, ApplicationVersion,
        DeviceManufacturer, DeviceModel, DeviceName, OperatingSystem;
    // The reference is to a static object, so it stays valid after the call and callers need not
    // copy it. Later changes to the device identity are not seen.
    static const DeviceInfo &Current();
};

// The device part of an event. The identity texts come from the cached DeviceInfo, while battery,
// connection, languages and time zone are probed again for each event because they can change
// while the app runs.
class DeviceData : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:OS", "os")
    Q_CLASSINFO("json:OSVersion", "os_version")
    Q_CLASSINFO("json:Manufacturer", "manufacturer")
    Q_CLASSINFO("json:DeviceName", "device_name")
    Q_CLASSINFO("json:DeviceModel", "device_model")
    Q_CLASSINFO("json:BatteryLevel", "battery_level")
    Q_CLASSINFO("json:Brightness", "brightness")
    Q_CLASSINFO("json:InternetAccessType", "internet_access_type")
    Q_CLASSINFO("jsonenum:InternetAccessType", "text")
    Q_CLASSINFO("json:LanguageCodes", "language_codes")
    Q_CLASSINFO("json:RadioDetails", "radio_details")
    Q_CLASSINFO("json:TimeZone", "timezone")
    Q_PROPERTY(QString OS MEMBER OS)
    Q_PROPERTY(QString OSVersion MEMBER OSVersion)
    Q_PROPERTY(QString Manufacturer MEMBER Manufacturer)
    Q_PROPERTY(QString DeviceName MEMBER DeviceName)
    Q_PROPERTY(QString DeviceModel MEMBER DeviceModel)
    Q_PROPERTY(double BatteryLevel MEMBER BatteryLevel)
    Q_PROPERTY(std::optional<double> Brightness MEMBER Brightness)
    Q_PROPERTY(zupo::ClientEventEnums::InternetAccessType InternetAccessType MEMBER InternetAccessType)
    Q_PROPERTY(QStringList LanguageCodes MEMBER LanguageCodes)
    Q_PROPERTY(zupo::MobileRadioDetails *RadioDetails MEMBER RadioDetails)
    Q_PROPERTY(QString TimeZone MEMBER TimeZone)
public:
    // Probes nothing; the values come from GetDefault.
    Q_INVOKABLE explicit DeviceData(QObject *parent = nullptr) : QObject(parent) {}
    QString OS, OSVersion, Manufacturer, DeviceName, DeviceModel;
    // 0 also stands for no battery or no usable capacity reading, so it does not prove an empty
    // battery.
    double BatteryLevel = 0;
    std::optional<double> Brightness; // never filled
    // The type is qualified because the member has the same name; the short name would change its
    // meaning inside the class. The default also remains when a probe throws before the connection
    // is read.
    ClientEventEnums::InternetAccessType InternetAccessType = ClientEventEnums::UNREACHABLE;
    QStringList LanguageCodes;
    // A child of this object, freed with it. Null unless the connection is mobile and an MCC is
    // stored.
    MobileRadioDetails *RadioDetails = nullptr;
    QString TimeZone;

    // A freshly probed record; what could be read when a probe fails.
    static DeviceData *GetDefault(QObject *parent = nullptr);
};

// Where in the app an event happened. The constructor fills the section, NewNavigation the view,
// and FillPostEvent the timeline address; the event constructors leave the other fields at their
// defaults.
class AppNavigation : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Section", "section")
    Q_CLASSINFO("jsonenum:Section", "text")
    Q_CLASSINFO("json:View", "view")
    Q_CLASSINFO("json:Subview", "subview")
    Q_CLASSINFO("json:CaptureSourceSection", "capture_source_section")
    Q_CLASSINFO("json:TimelineApiUrl", "timeline_api_url")
    Q_CLASSINFO("json:SearchQuery", "search_query")
    Q_CLASSINFO("json:NewSearchView", "new_search_view")
    Q_PROPERTY(zupo::ClientEventEnums::Section Section MEMBER Section)
    Q_PROPERTY(QString View MEMBER View)
    Q_PROPERTY(QString Subview MEMBER Subview)
    Q_PROPERTY(QString CaptureSourceSection MEMBER CaptureSourceSection)
    Q_PROPERTY(QString TimelineApiUrl MEMBER TimelineApiUrl)
    Q_PROPERTY(QString SearchQuery MEMBER SearchQuery)
    Q_PROPERTY(bool NewSearchView MEMBER NewSearchView)
public:
    // Reads the current section of the shared section observer.
    Q_INVOKABLE explicit AppNavigation(QObject *parent = nullptr);
    // This default is overwritten by the constructor with the observer's section. The full type
    // name is needed because Section alone is a namespace in zupo.
    ClientEventEnums::Section Section = ClientEventEnums::None;
    QString View, Subview, CaptureSourceSection, TimelineApiUrl, SearchQuery;
    bool NewSearchView = false;
};

// The place of an item. Both PostItem and CommentItem create one for themselves, with the offset
// left at 0.
class Position : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Offset", "offset")
    Q_PROPERTY(int Offset MEMBER Offset)
public:
    Q_INVOKABLE explicit Position(QObject *parent = nullptr) : QObject(parent) {}
    int Offset = 0;
};

// Identifies a post and, where there is one, the repost through which it was shown. Both authors
// are kept, so the original poster and the reposter can be told apart.
class PostOrRepostDetails : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:PostId", "post_id")
    Q_CLASSINFO("json:RepostId", "repost_id")
    Q_CLASSINFO("json:PostAuthorId", "post_author_id")
    Q_CLASSINFO("json:RepostAuthorId", "repost_author_id")
    Q_CLASSINFO("json:Liked", "liked")
    Q_CLASSINFO("json:Reposted", "reposted")
    Q_PROPERTY(qint64 PostId MEMBER PostId)
    Q_PROPERTY(qint64 RepostId MEMBER RepostId)
    Q_PROPERTY(qint64 PostAuthorId MEMBER PostAuthorId)
    Q_PROPERTY(qint64 RepostAuthorId MEMBER RepostAuthorId)
    Q_PROPERTY(bool Liked MEMBER Liked)
    Q_PROPERTY(bool Reposted MEMBER Reposted)
public:
    Q_INVOKABLE explicit PostOrRepostDetails(QObject *parent = nullptr) : QObject(parent) {}
    // 0 means none: an empty or malformed id text also ends up as 0.
    qint64 PostId = 0, RepostId = 0, PostAuthorId = 0, RepostAuthorId = 0;
    // In the post events, Reposted says that the shown post has a repost user.
    bool Liked = false, Reposted = false;
};

// Names a comment by its id and its author; the id of the post it belongs to is not part of the
// record.
class CommentDetails : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:CommentId", "comment_id")
    Q_CLASSINFO("json:AuthorId", "author_id")
    Q_PROPERTY(qint64 CommentId MEMBER CommentId)
    Q_PROPERTY(qint64 AuthorId MEMBER AuthorId)
public:
    Q_INVOKABLE explicit CommentDetails(QObject *parent = nullptr) : QObject(parent) {}
    qint64 CommentId = 0, AuthorId = 0;
};

// Base of the things an event is about. Lists hold pointers to this type, and ItemType tells a
// reader of the JSON which kind of item it has.
class EventItem : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:ItemType", "item_type")
    Q_CLASSINFO("jsonenum:ItemType", "text")
    Q_PROPERTY(zupo::ClientEventEnums::ItemType ItemType MEMBER ItemType)
public:
    Q_INVOKABLE explicit EventItem(QObject *parent = nullptr) : QObject(parent) {}
    // USER unless a derived constructor sets another kind, so a new item class must assign its
    // own.
    ClientEventEnums::ItemType ItemType = ClientEventEnums::USER;
};

// A post as the subject of an event, used directly by like and play events and as the base of
// RepostItem.
class PostItem : public EventItem
{
    Q_OBJECT
    Q_CLASSINFO("json:Position", "position")
    Q_CLASSINFO("json:PostOrRepost", "post_or_repost")
    Q_PROPERTY(zupo::Position *Position MEMBER Position)
    Q_PROPERTY(zupo::PostOrRepostDetails *PostOrRepost MEMBER PostOrRepost)
public:
    Q_INVOKABLE explicit PostItem(QObject *parent = nullptr);
    // The first four arguments are all strings, so the compiler will not catch a wrong order:
    // post, repost, post author, repost author.
    PostItem(const QString &postId, const QString &repostId, const QString &postAuthorId,
             const QString &repostAuthorId, bool liked, bool reposted, QObject *parent = nullptr);
    zupo::Position *Position = nullptr;
    // Null after the constructor that takes only a parent; the one with ids creates it as a child
    // of this item.
    PostOrRepostDetails *PostOrRepost = nullptr;
};

// Carries the same data as PostItem and differs only in its item type, so both produce the same
// keys.
class RepostItem : public PostItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit RepostItem(QObject *parent = nullptr);
    RepostItem(const QString &postId, const QString &repostId, const QString &postAuthorId,
               const QString &repostAuthorId, bool liked, bool reposted, QObject *parent = nullptr);
};

// A comment as the subject of an event. It derives from EventItem and not from PostItem, so it
// carries no post details.
class CommentItem : public EventItem
{
    Q_OBJECT
    Q_CLASSINFO("json:Position", "position")
    Q_CLASSINFO("json:Comment", "comment")
    Q_PROPERTY(zupo::Position *Position MEMBER Position)
    Q_PROPERTY(zupo::CommentDetails *Comment MEMBER Comment)
public:
    Q_INVOKABLE explicit CommentItem(QObject *parent = nullptr);
    // The author comes before the comment here, while CommentEvent takes them the other way round.
    CommentItem(const QString &authorId, const QString &commentId, QObject *parent = nullptr);
    zupo::Position *Position = nullptr;
    // Null after the constructor that takes only a parent.
    CommentDetails *Comment = nullptr;
};

// Adds no data of its own; only the item type is set.
class UserItem : public EventItem
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit UserItem(QObject *parent = nullptr);
};

// The HTTP side of an event. VideoDownloadedEvent creates it only when a reply arrived, so its
// absence tells a failed connection from a failed status.
class HttpRequestDetails : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Method", "method")
    Q_CLASSINFO("json:Url", "url")
    Q_CLASSINFO("json:HttpStatus", "http_status")
    Q_CLASSINFO("json:ApiError", "api_error")
    Q_PROPERTY(QString Method MEMBER Method)
    Q_PROPERTY(QString Url MEMBER Url)
    Q_PROPERTY(qint64 HttpStatus MEMBER HttpStatus)
    Q_PROPERTY(int ApiError MEMBER ApiError)
public:
    Q_INVOKABLE explicit HttpRequestDetails(QObject *parent = nullptr) : QObject(parent) {}
    QString Method, Url;
    qint64 HttpStatus = 0;
    int ApiError = 0;
};

// The time and the subject of an event. The clock is read in the constructor, so the stamp is when
// the event was built, not when it was sent.
class EventDetails : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Timestamp", "timestamp")
    Q_CLASSINFO("json:Items", "items")
    Q_CLASSINFO("jsonomitempty:Items", "true")
    Q_CLASSINFO("json:HttpRequestDetails", "http_request_details")
    Q_PROPERTY(double Timestamp MEMBER Timestamp)
    Q_PROPERTY(QList<zupo::EventItem *> Items MEMBER Items)
    Q_PROPERTY(zupo::HttpRequestDetails *HttpRequestDetails MEMBER HttpRequestDetails)
public:
    // Takes the time stamp.
    Q_INVOKABLE explicit EventDetails(QObject *parent = nullptr);
    double Timestamp = 0;
    // Left out of the JSON when empty.
    QList<EventItem *> Items;
    // Null means no HTTP details. The type is qualified because the member shares its name.
    zupo::HttpRequestDetails *HttpRequestDetails = nullptr;
};

// One reported action. The pointers below refer to children of the event, or are null, so they
// must not be deleted separately or used after the event is gone.
class ClientEvent : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:AppState", "app_state")
    Q_CLASSINFO("json:DeviceData", "device_data")
    Q_CLASSINFO("json:Navigation", "navigation")
    Q_CLASSINFO("json:ClientId", "client_id")
    Q_CLASSINFO("json:EventType", "event_type")
    Q_CLASSINFO("json:EventDetails", "event_details")
    Q_PROPERTY(zupo::AppState *AppState MEMBER AppState)
    Q_PROPERTY(zupo::DeviceData *DeviceData MEMBER DeviceData)
    Q_PROPERTY(zupo::AppNavigation *Navigation MEMBER Navigation)
    Q_PROPERTY(QString ClientId MEMBER ClientId)
    Q_PROPERTY(QString EventType MEMBER EventType)
    Q_PROPERTY(zupo::EventDetails *EventDetails MEMBER EventDetails)
public:
    // Creates an empty event: all pointers are null and nothing is probed. Code that fills in
    // details must use the other constructor.
    Q_INVOKABLE explicit ClientEvent(QObject *parent = nullptr);
    explicit ClientEvent(const QString &eventType, QObject *parent = nullptr);
    zupo::AppState *AppState = nullptr;
    zupo::DeviceData *DeviceData = nullptr;
    // Stays null for the session events, which belong to no view.
    AppNavigation *Navigation = nullptr;
    QString ClientId;
    QString EventType;
    zupo::EventDetails *EventDetails = nullptr;

    // The package version the client id carries ("windows/1.0.0.0").
    static void SetClientVersionSource(std::function<QString()> source);

protected:
    // Returns a navigation object owned by this event but does not store it; the caller must
    // assign it to Navigation.
    AppNavigation *NewNavigation(const QString &view);
};

// What the post events read of a post as shown.
struct PostEventSource
{
    // Texts as the model holds them; they become numbers only when the event item is built.
    QString PostId, UserId, RepostId, RepostUserId;
    // Kept apart from RepostUserId because a user may be present with an empty id.
    bool HasRepostUser = false;
    bool Liked = false;
    QString TimelineApiUrl;

    // From a post view model: its Model (a typed ZupoModel, or a plain object
    // read through its properties) and its TimelineApiUrl.
    template <typename ViewModel>
    static PostEventSource From(const ViewModel &post)
    {
        PostEventSource s;
        // Accepts view models that expose the address as a method as well as those with a plain
        // field; the choice is made at compile time.
        if constexpr (requires { post.TimelineApiUrl(); }) s.TimelineApiUrl = post.TimelineApiUrl();
        else s.TimelineApiUrl = post.TimelineApiUrl;
        const auto *m = post.Model();
        // Without a model the address is still reported, and the ids stay empty and so become 0 in
        // the event.
        if (!m) return s;
        // True only when the declared type is exactly QObject. A model class derived from QObject
        // takes the typed branch below, where a missing accessor is a compile error.
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<decltype(m)>>, QObject>) {
            // Properties are found by name at run time. A missing or renamed one gives an invalid
            // QVariant, which reads as an empty string or false without any error, so these names
            // must match the model's properties.
            s.PostId = m->property("PostId").toString();
            s.UserId = m->property("UserId").toString();
            s.Liked = m->property("Liked").toBool();
            // Null when the property is missing or holds no object, which leaves the repost fields
            // empty.
            if (const QObject *r = m->property("Repost").template value<QObject *>()) {
                s.RepostId = r->property("RepostId").toString();
                if (const QObject *u = r->property("User").template value<QObject *>()) {
                    s.HasRepostUser = true;
                    s.RepostUserId = u->property("UserId").toString();
                }
            }
        } else {
            s.PostId = m->PostId();
            s.UserId = m->UserId();
            s.Liked = m->Liked();
            if (const auto *r = m->Repost()) {
                s.RepostId = r->RepostId();
                // A repost without a user keeps its id but leaves HasRepostUser false, as in the
                // branch above.
                if (const auto *u = r->User()) {
                    s.HasRepostUser = true;
                    s.RepostUserId = u->UserId();
                }
            }
        }
        return s;
    }
};

// Like the other concrete events, it has no Q_OBJECT, so its meta-object is that of ClientEvent
// and it has the same properties. It is also created without a parent, so its creator must delete
// it or give it one.
class SessionStartedEvent : public ClientEvent
{
public:
    SessionStartedEvent();
};
class SessionEndedEvent : public ClientEvent
{
public:
    SessionEndedEvent();
};
class ViewImpressionEvent : public ClientEvent
{
public:
    explicit ViewImpressionEvent(const QString &view);
};
class LikeEvent : public ClientEvent
{
public:
    LikeEvent(const PostEventSource &post, const QString &view);
};
// Describes the post with a RepostItem, where LikeEvent and PostPlayedEvent use a PostItem.
class RezupoEvent : public ClientEvent
{
public:
    RezupoEvent(const PostEventSource &post, const QString &view);
};
class PostPlayedEvent : public ClientEvent
{
public:
    PostPlayedEvent(const PostEventSource &post, const QString &view);
};
class CommentEvent : public ClientEvent
{
public:
    CommentEvent(const QString &commentId, const QString &authorId, const QString &view);
};
// The HTTP side of a download: no status when no reply arrived.
struct DownloadOutcome
{
    // Any status received counts, including errors such as 404; empty means that no reply came.
    std::optional<int> HttpStatus;
    // Url is the address that finally answered, after redirects. Both texts are empty when there
    // is no status.
    QString Method, Url;
    // From the result of the download (no reply: no HTTP details).
    static DownloadOutcome From(const ApiResult<void> &result);
};
// Reports failed downloads as well as successful ones. It carries no items, so the items key is
// left out and the video shows only through the address.
class VideoDownloadedEvent : public ClientEvent
{
public:
    VideoDownloadedEvent(const DownloadOutcome &outcome, const QString &view);
};

// The batch posted to "/jot".
class SkrivoLog : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("json:Events", "events")
    Q_PROPERTY(QList<zupo::ClientEvent *> Events MEMBER Events)
public:
    Q_INVOKABLE explicit SkrivoLog(QObject *parent = nullptr) : QObject(parent) {}
    // Deleting the batch leaves the events alive, and they must stay alive until it has been
    // serialised.
    QList<ClientEvent *> Events; // not owned
};

ZUPO_JSON_LIST(EventItem)
ZUPO_JSON_LIST(ClientEvent)

// Decimal ids as the events carry them: no sign, spaces or separators; 0 otherwise.
qint64 ParseEventId(const QString &text);

} // namespace zupo

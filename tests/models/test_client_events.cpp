// The JSON of each client event as the "/jot" batch carries it, with the
// device and app state from replaced probes, and the probes' fallbacks.

#include "settings/ApplicationSettings.h"
#include "core/json/Serialization.h"
#include "feed/ZupoViewModel.h"
#include "models/ZupoModel.h"
#include "models/ZupoUserModel.h"
#include "web/ClientEvents.h"
#include "web/NavigationSectionObserver.h"
#include "platform/system/DeviceProbes.h"
#include "support/TempAppData.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace zupo;

namespace {

// Builds client events, serializes them and compares the parsed JSON with the expected fields.
// Before a test function or data row runs, init installs fresh fake probes, an app state source, a
// client version and a session answer, then shows the home page through _frame so that events with
// navigation report a section. A test changes _probes or the sources first and builds the event
// afterwards, because events read that state through shared statics and not through arguments.
// cleanup takes the probes and the app state source out again. The other fakes give the post
// events plain values to read.
struct FakeProbes : platform::IDeviceProbes
{
    // Unset stands for a device without a battery, for which probeFallbacks expects a
    // battery_level of 0. The first number of a report is the full charge and the second the
    // remaining one, so {200, 50} goes out as 50 / 200 = 0.25.
    std::optional<platform::BatteryReport> battery;
    platform::ConnectionKind connection = platform::ConnectionKind::Wlan;
    QStringList languages{ "de-DE", "en-GB" };
    QString zone = QStringLiteral("Europe/Berlin");
    std::optional<platform::BatteryReport> Battery() const override { return battery; }
    platform::ConnectionKind Connection() const override { return connection; }
    QString MobileOperatorName() const override { return {}; }
    platform::DeviceIdentity Identity() const override
    {
        return { "ACME", "Roadrunner 14", "RR14", "debian", "Desktop", "6.1.0.13", "x86_64" };
    }
    QStringList PreferredLanguages() const override { return languages; }
    QString TimeZoneId() const override { return zone; }
};

// Goes through the serialized text and parses it again, so the tests see the field names and value
// types that are really written. Text that does not parse gives an empty object, which then fails
// the key and value comparisons instead of crashing.
QJsonObject Json(const QObject *record)
{
    return QJsonDocument::fromJson(Serialization::Serialize(record).toUtf8()).object();
}

// A post view model as the feed shows it, just what the post events read.
struct FakeUser { QString id; QString UserId() const { return id; } };
struct FakeRepost
{
    QString id;
    FakeUser *user = nullptr;
    QString RepostId() const { return id; }
    const FakeUser *User() const { return user; }
};
// Ids are strings here, as in the models, while the events write them as JSON numbers. A null
// repost means a plain post, for which the events write 0 for both repost ids and false for
// reposted.
struct FakePost
{
    QString postId, userId;
    bool liked = false;
    FakeRepost *repost = nullptr;
    QString PostId() const { return postId; }
    QString UserId() const { return userId; }
    bool Liked() const { return liked; }
    const FakeRepost *Repost() const { return repost; }
};
// Offers TimelineApiUrl as a method, while ZupoViewModel has it as a member that can be assigned.
// PostEventSource::From has to accept both forms; postEvents covers this one and
// likeOfTheFeedsPostViewModel the other.
struct FakePostViewModel
{
    FakePost *model;
    QString url;
    const FakePost *Model() const { return model; }
    QString TimelineApiUrl() const { return url; }
};

// Lets a test navigate without real pages: Show only emits the signal with a page type name. The
// back stack is empty, so the section can come from nothing but the page just shown.
class Frame : public SectionFrame
{
public:
    QStringList BackStackPageTypeNames() const override { return {}; }
    void Show(const QString &page) { emit Navigated(page); }
};

} // namespace

class TestClientEvents : public QObject
{
    Q_OBJECT
    std::shared_ptr<FakeProbes> _probes;
    Frame _frame;

private slots:
    // QtTest calls this before every test function and every data row, so changes a test makes to
    // _probes or the sources do not reach the next one.
    void init()
    {
        _probes = std::make_shared<FakeProbes>();
        platform::DeviceProbes::SetCurrent(_probes);
        AppState::SetSource([] {
            // Fields not set here keep their defaults. The Facebook flag is one of them, which is
            // why appStateAndDeviceData expects fb_connected to be false beside two true flags.
            AppState::Values v;
            v.ContactsEnabled = true;
            v.KwazoConnected = true;
            v.UserId = QStringLiteral("1234567890123456789");
            v.VideoCacheSize = 4096;
            return v;
        });
        ClientEvent::SetClientVersionSource([] { return QStringLiteral("1.2.3.4"); });
        NavigationSectionObserver::Shared().SetHasSession([] { return true; });
        // Has to come before Show: a signal emitted while nobody is connected is lost, and the
        // section would then not follow from the home page.
        NavigationSectionObserver::Shared().SubscribeToNavigation(&_frame);
        _frame.Show(QStringLiteral("Zupo.Views.HomeTimelinePage"));
    }
    void cleanup()
    {
        platform::DeviceProbes::SetCurrent(nullptr);
        AppState::SetSource(nullptr);
    }

    // The sorted key list is compared as a whole, so a navigation key, even an empty one, would
    // fail the test. The same holds for anything beside timestamp in event_details.
    void sessionEventHasNoNavigationAndOnlyATimestamp()
    {
        SessionStartedEvent e;
        const QJsonObject j = Json(&e);
        QCOMPARE(j.keys(), (QStringList{ "app_state", "client_id", "device_data", "event_details", "event_type" }));
        QCOMPARE(j["event_type"].toString(), QString("session_started"));
        QCOMPARE(j["client_id"].toString(), QString("windows/1.2.3.4"));
        QCOMPARE(j["event_details"].toObject().keys(), QStringList{ "timestamp" });
        // The timestamp is in seconds with a fraction, so the millisecond clock is divided by
        // 1000.0 and not by an integer. The five seconds leave room for a slow machine between
        // building the event and reading the clock here.
        const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        QVERIFY(qAbs(j["event_details"]["timestamp"].toDouble() - now) < 5);
        // The temporary unique_ptr lives until the end of the full expression, so the raw pointer
        // stays valid while Json runs.
        QCOMPARE(Json(std::make_unique<SessionEndedEvent>().get())["event_type"].toString(), QString("session_ended"));
    }

    void appStateAndDeviceData()
    {
        _probes->battery = platform::BatteryReport{ 200.0, 50.0 };
        ViewImpressionEvent e(Views::Search);
        const QJsonObject j = Json(&e);
        // Objects are compared by content, so the order of keys does not matter. ContactsEnabled
        // goes out as ab_connected and KwazoConnected as kw_connected, and the user id turns from
        // a string into a number.
        QCOMPARE(j["app_state"].toObject(),
                 QJsonDocument::fromJson("{\"ab_connected\":true,\"fb_connected\":false,\"kw_connected\":true,\"logged_in_user_id\":1234567890123456789,\"video_cache_size\":4096}").object());
        // 19-digit ids stay exact on the wire
        QVERIFY(Serialization::Serialize(&e).contains("\"logged_in_user_id\":1234567890123456789"));
        const QJsonObject d = j["device_data"].toObject();
        // radio_details is absent because the fake connection is Wlan, and brightness is absent as
        // well. A new device field has to be added to this list in sorted place, as keys() returns
        // sorted names.
        QCOMPARE(d.keys(), (QStringList{ "battery_level", "device_model", "device_name", "internet_access_type",
                                         "language_codes", "manufacturer", "os", "os_version", "timezone" }));
        QCOMPARE(d["battery_level"].toDouble(), 0.25);
        QCOMPARE(d["internet_access_type"].toString(), QString("WIFI"));
        QCOMPARE(d["manufacturer"].toString(), QString("ACME"));
        QCOMPARE(d["device_model"].toString(), QString("Roadrunner 14"));
        QCOMPARE(d["device_name"].toString(), QString("RR14"));
        QCOMPARE(d["os_version"].toString(), QString("6.1.0.13"));
        QCOMPARE(d["language_codes"].toArray(), (QJsonArray{ "de-DE", "en-GB" }));
        QCOMPARE(d["timezone"].toString(), QString("Europe/Berlin"));
        // The two names have different origins: section is home because init showed the home page,
        // while view is search because the event was built with Views::Search.
        QCOMPARE(j["navigation"].toObject(),
                 QJsonDocument::fromJson("{\"section\":\"home\",\"view\":\"search\",\"new_search_view\":false}").object());
    }

    // The "C" and "POSIX" locales name no language: they go out as English.
    void languageCodes_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("real tags") << QStringList{"de-DE", "en-GB"} << QStringList{"de-DE", "en-GB"};
        QTest::newRow("C") << QStringList{"C"} << QStringList{"en"};
        QTest::newRow("POSIX") << QStringList{"POSIX"} << QStringList{"en"};
        // The fallback works per entry and keeps the position: fr-FR stays first and only C.UTF-8,
        // matched despite its encoding suffix, becomes en.
        QTest::newRow("C.UTF-8 after a real one") << QStringList{"fr-FR", "C.UTF-8"} << QStringList{"fr-FR", "en"};
    }
    void languageCodes()
    {
        QFETCH(QStringList, languages);
        QFETCH(QStringList, sent);
        // Works after init because DeviceProbes was given a pointer to this same object. The list
        // is set before the event is built, so the test does not depend on when the event reads
        // it.
        _probes->languages = languages;
        ViewImpressionEvent e(Views::Search);
        QCOMPARE(Json(&e)["device_data"].toObject()["language_codes"].toArray(), QJsonArray::fromStringList(sent));
    }

    void probeFallbacks_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("hasBattery");
        QTest::addColumn<double>("full");
        QTest::addColumn<QString>("access");
        QTest::addColumn<double>("level");
        // A wired connection counts as Other and is reported with the same UNREACHABLE as no
        // connection at all. The full value in this row is unused, since hasBattery is false.
        QTest::newRow("wired desktop, no battery") << int(platform::ConnectionKind::Other) << false << 0.0
                                                   << "UNREACHABLE" << 0.0;
        QTest::newRow("no connection") << int(platform::ConnectionKind::None) << true << 100.0 << "UNREACHABLE" << 0.5;
        QTest::newRow("mobile broadband") << int(platform::ConnectionKind::Wwan) << true << 100.0 << "MOBILE" << 0.5;
        // A full charge of 0 must be caught before dividing: 50 / 0 would be infinity, which JSON
        // cannot write as a number. The expected level is 0.
        QTest::newRow("battery reporting no full charge") << int(platform::ConnectionKind::Wlan) << true << 0.0
                                                          << "WIFI" << 0.0;
    }
    void probeFallbacks()
    {
        QFETCH(int, connection);
        QFETCH(bool, hasBattery);
        QFETCH(double, full);
        QFETCH(QString, access);
        QFETCH(double, level);
        _probes->connection = platform::ConnectionKind(connection);
        if (hasBattery) _probes->battery = platform::BatteryReport{ full, 50.0 };
        // An empty zone id has to drop the timezone key altogether instead of sending an empty
        // string, as checked below.
        _probes->zone.clear();
        std::unique_ptr<DeviceData> d(DeviceData::GetDefault());
        const QJsonObject j = Json(d.get());
        QCOMPARE(j["internet_access_type"].toString(), access);
        QCOMPARE(j["battery_level"].toDouble(), level);
        QVERIFY(!j.contains("timezone"));
        QVERIFY(!j.contains("radio_details"));
        QVERIFY(!j.contains("brightness"));
        // Searches the raw text, since a missing value should leave its key out and not appear as
        // null at any depth.
        QVERIFY(!Serialization::Serialize(d.get()).contains("null"));
    }

    // Both conditions are needed: a Wwan connection and a non-empty stored MCC. The MNC is 01 in
    // each row, so the second row shows that an MNC alone is not enough.
    void radioDetailsOnlyForMobileWithAStoredOperator_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("mcc");
        QTest::addColumn<bool>("present");
        QTest::newRow("mobile with MCC") << int(platform::ConnectionKind::Wwan) << "262" << true;
        QTest::newRow("mobile without MCC") << int(platform::ConnectionKind::Wwan) << "" << false;
        QTest::newRow("Wi-Fi with MCC") << int(platform::ConnectionKind::Wlan) << "262" << false;
    }
    void radioDetailsOnlyForMobileWithAStoredOperator()
    {
        QFETCH(int, connection);
        QFETCH(QString, mcc);
        QFETCH(bool, present);
        _probes->connection = platform::ConnectionKind(connection);
        ApplicationSettings::Current().SetMCC(mcc);
        ApplicationSettings::Current().SetMNC("01");
        std::unique_ptr<DeviceData> d(DeviceData::GetDefault());
        const QJsonObject j = Json(d.get());
        // The settings outlive this test, so the MCC is emptied before the first QCOMPARE. A
        // failing QCOMPARE returns from the function at once and would otherwise leave 262 behind
        // for later tests.
        ApplicationSettings::Current().SetMCC(QString());
        QCOMPARE(j.contains("radio_details"), present);
        if (present)
            QCOMPARE(j["radio_details"].toObject(),
                     QJsonDocument::fromJson("{\"mobile_network_operator_code\":\"01\",\"mobile_network_operator_iso_country_code\":\"262\"}").object());
    }

    // Repeats the like of a re-posted post with the real model classes, so a difference between
    // their accessors and the fakes used in postEvents comes to light. The post belongs to 77 and
    // the re-post 555 to 88, and both pairs must arrive unmixed.
    void likeOfTheFeedsPostViewModel()
    {
        auto *model = new ZupoModel;
        model->SetPostId("901");
        model->SetUserId("77");
        model->SetLiked(true);
        auto *repost = new RepostModel(model);
        repost->SetRepostId("555");
        auto *reposter = new ZupoUserModel(repost);
        reposter->SetUserId("88");
        repost->SetUser(reposter);
        model->SetRepost(repost);
        ZupoViewModel vm(model, QString());
        vm.TimelineApiUrl = "https://api.example/timelines/graph";
        LikeEvent e(PostEventSource::From(vm), Views::Timeline);
        const QJsonObject item = Json(&e)["event_details"].toObject()["items"].toArray().at(0).toObject();
        QCOMPARE(item["post_or_repost"].toObject(),
                 QJsonDocument::fromJson("{\"post_id\":901,\"repost_id\":555,\"post_author_id\":77,\"repost_author_id\":88,\"liked\":true,\"reposted\":true}").object());
        QCOMPARE(Json(&e)["navigation"].toObject()["timeline_api_url"].toString(), QString("https://api.example/timelines/graph"));
    }

    void signedOutState()
    {
        AppState::SetSource([] { return AppState::Values{}; });
        NavigationSectionObserver::Shared().SetHasSession([] { return false; });
        // init already showed this page with a session present. It is shown again after the
        // session answer changed, so that the section is worked out anew and becomes logged_out
        // although the page is the same.
        _frame.Show(QStringLiteral("Zupo.Views.HomeTimelinePage"));
        ViewImpressionEvent e(Views::Timeline);
        const QJsonObject j = Json(&e);
        // Default values carry no user id, and that is written as the number 0, not left out.
        QCOMPARE(j["app_state"]["logged_in_user_id"].toInteger(), 0);
        QCOMPARE(j["app_state"]["kw_connected"].toBool(), false);
        QCOMPARE(j["app_state"]["fb_connected"].toBool(), false);
        QCOMPARE(j["navigation"]["section"].toString(), QString("logged_out"));
    }

    void postEvents_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shownAsRepost");
        QTest::addColumn<QString>("expectedDetails");
        QTest::newRow("like of a plain post")
            << "like" << false
            << "{\"item_type\":\"POST\",\"position\":{\"offset\":0},\"post_or_repost\":{\"post_id\":901,\"repost_id\":0,\"post_author_id\":77,\"repost_author_id\":0,\"liked\":true,\"reposted\":false}}";
        QTest::newRow("like of a post shown as a re-post")
            << "like" << true
            << "{\"item_type\":\"POST\",\"position\":{\"offset\":0},\"post_or_repost\":{\"post_id\":901,\"repost_id\":555,\"post_author_id\":77,\"repost_author_id\":88,\"liked\":true,\"reposted\":true}}";
        // item_type names the action, while reposted describes how the post was shown. Re-posting
        // a plain post therefore gives REPOST together with reposted false and a repost_id of 0.
        QTest::newRow("re-post")
            << "rezupo" << false
            << "{\"item_type\":\"REPOST\",\"position\":{\"offset\":0},\"post_or_repost\":{\"post_id\":901,\"repost_id\":0,\"post_author_id\":77,\"repost_author_id\":0,\"liked\":true,\"reposted\":false}}";
        QTest::newRow("play")
            << "post_played" << true
            << "{\"item_type\":\"POST\",\"position\":{\"offset\":0},\"post_or_repost\":{\"post_id\":901,\"repost_id\":555,\"post_author_id\":77,\"repost_author_id\":88,\"liked\":true,\"reposted\":true}}";
    }
    void postEvents()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shownAsRepost);
        QFETCH(QString, expectedDetails);
        // The fakes point at one another, so they are declared before source and the event and are
        // destroyed after them.
        FakeUser reposter{ "88" };
        FakeRepost repost{ "555", &reposter };
        FakePost post{ "901", "77", true, shownAsRepost ? &repost : nullptr };
        FakePostViewModel vm{ &post, "https://api.example/timelines/graph" };
        const PostEventSource source = PostEventSource::From(vm);
        std::unique_ptr<ClientEvent> e;
        if (kind == "like") e = std::make_unique<LikeEvent>(source, Views::Timeline);
        else if (kind == "rezupo") e = std::make_unique<RezupoEvent>(source, Views::Timeline);
        else e = std::make_unique<PostPlayedEvent>(source, Views::Profile);
        const QJsonObject j = Json(e.get());
        QCOMPARE(j["event_type"].toString(), kind);
        QCOMPARE(j["navigation"]["timeline_api_url"].toString(), QString("https://api.example/timelines/graph"));
        // Holds for the play event too, which is built with Views::Profile: the view passed in
        // does not change the section taken from the page shown in init.
        QCOMPARE(j["navigation"]["section"].toString(), QString("home"));
        const QJsonArray items = j["event_details"]["items"].toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toObject(), QJsonDocument::fromJson(expectedDetails.toUtf8()).object());
    }

    void commentEvent_data()
    {
        QTest::addColumn<QString>("commentId");
        QTest::addColumn<QString>("authorId");
        QTest::addColumn<qint64>("expectedComment");
        QTest::addColumn<qint64>("expectedAuthor");
        QTest::newRow("decimal ids") << "1234567890123456789" << "42" << Q_INT64_C(1234567890123456789) << Q_INT64_C(42);
        // An id counts only if it consists of digits. A usual number parser would accept -5 and
        // skip the leading space of 42, but here both become 0.
        QTest::newRow("sign and spaces give 0") << "-5" << " 42" << Q_INT64_C(0) << Q_INT64_C(0);
        QTest::newRow("separators and text give 0") << "1,000" << "abc" << Q_INT64_C(0) << Q_INT64_C(0);
        // Twenty nines exceed the largest signed 64-bit value, 9223372036854775807, and give 0
        // instead of a wrapped or clamped number. An empty author id gives 0 as well.
        QTest::newRow("too large gives 0") << "99999999999999999999" << "" << Q_INT64_C(0) << Q_INT64_C(0);
    }
    void commentEvent()
    {
        QFETCH(QString, commentId);
        QFETCH(QString, authorId);
        QFETCH(qint64, expectedComment);
        QFETCH(qint64, expectedAuthor);
        CommentEvent e(commentId, authorId, Views::Timeline);
        const QJsonObject j = Json(&e);
        QCOMPARE(j["event_type"].toString(), QString("comment"));
        const QJsonObject item = j["event_details"]["items"].toArray().at(0).toObject();
        QCOMPARE(item["item_type"].toString(), QString("COMMENT"));
        QCOMPARE(item["position"]["offset"].toInt(), 0);
        QCOMPARE(item["comment"]["comment_id"].toInteger(), expectedComment);
        QCOMPARE(item["comment"]["author_id"].toInteger(), expectedAuthor);
    }

    void downloadEvent()
    {
        VideoDownloadedEvent withReply(DownloadOutcome{ 206, "GET", "https://media.example/v/1.mp4" }, Views::Timeline);
        const QJsonObject j = Json(&withReply);
        QCOMPARE(j["event_type"].toString(), QString("video_downloaded"));
        QCOMPARE(j["event_details"]["http_request_details"].toObject(),
                 QJsonDocument::fromJson("{\"method\":\"GET\",\"url\":\"https://media.example/v/1.mp4\",\"http_status\":206,\"api_error\":0}").object());
        QVERIFY(!j["event_details"].toObject().contains("items"));

        // A default outcome means that no reply arrived. The whole http_request_details object is
        // then left out, so timestamp remains as the single key.
        VideoDownloadedEvent noReply(DownloadOutcome{}, Views::Timeline);
        QCOMPARE(Json(&noReply)["event_details"].toObject().keys(), QStringList{ "timestamp" });
    }

    void batchCarriesEventsInOrder()
    {
        SessionStartedEvent a;
        CommentEvent b("1", "2", Views::Timeline);
        SkrivoLog log;
        // The log gets plain pointers to a and b, which are declared before it and so outlive it.
        log.Events = { &a, &b };
        const QJsonObject j = Json(&log);
        QCOMPARE(j.keys(), QStringList{ "events" });
        QCOMPARE(j["events"][0]["event_type"].toString(), QString("session_started"));
        QCOMPARE(j["events"][1]["event_type"].toString(), QString("comment"));
        // The session event has no navigation, so a batch that wrote absent parts as null would
        // show it here.
        QVERIFY(!Serialization::Serialize(&log).contains("null"));
    }
};

ZUPO_TEST_MAIN(TestClientEvents)
#include "test_client_events.moc"

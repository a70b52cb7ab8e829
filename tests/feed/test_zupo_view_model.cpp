// The post view model: authenticated addresses, counts and labels, music
// line, edit window, button states, and the cache download.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <QCoroTask>
#include <QCoroTimer>

#include "feed/FeedServices.h"
#include "feed/ZupoMediaSource.h"
#include "feed/ZupoViewModel.h"
#include "core/json/Serialization.h"
#include "models/ZupoModel.h"
#include "support/FakeWebSettings.h"
#include "support/TempAppData.h"
#include "support/feed/FakeRecords.h"

using namespace zupo;
using test::MakePost;

// The session is an optional that the Session service reads at each call, so a test signs in
// simply by filling it after init has run.
class TestZupoViewModel : public QObject
{
    Q_OBJECT
    std::optional<FeedSession> _session;

    // The default key contains a space on purpose: the address tests can then tell whether it is
    // percent-encoded.
    void SignIn(const QString &userId = "42", const QString &key = "s3cr3t key")
    {
        _session = FeedSession{userId, key};
    }

private slots:
    void init()
    {
        // Services are reset before the Session stub goes in. Tests that need more stubs assign
        // them to this same shared object, so they have to do it after init.
        FeedServices::Reset();
        _session.reset();
        auto &s = FeedServices::Current();
        s.Session = [this] { return _session; };
        // Zupo's host in these tests; any other host is somebody else's.
        test::FakeWebSettings::Install({QUrl("http://127.0.0.1:1")});
        AppState::SetSource([] { return AppState::Values{}; });
    }

    void cleanup()
    {
        // The web settings and the state source are global, so both are taken out again after each
        // test function or data row.
        WebSettings::Set(nullptr);
        AppState::SetSource(nullptr);
    }

    void videoAddress_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // The separator depends on whether the address already has a query, and the space in the
        // key must come out as %20.
        QTest::newRow("private, no query: ?") << true << true << "http://127.0.0.1:1/v/1.mp4"
                                              << "http://127.0.0.1:1/v/1.mp4?zupo-session-id=s3cr3t%20key";
        QTest::newRow("private, query: &") << true << true << "http://127.0.0.1:1/v/1.mp4?a=1"
                                           << "http://127.0.0.1:1/v/1.mp4?a=1&zupo-session-id=s3cr3t%20key";
        QTest::newRow("public") << true << false << "http://127.0.0.1:1/v/1.mp4" << "http://127.0.0.1:1/v/1.mp4";
        QTest::newRow("signed out") << false << true << "http://127.0.0.1:1/v/1.mp4" << "http://127.0.0.1:1/v/1.mp4";
        QTest::newRow("another host never gets the key") << true << true << "http://cdn.example/v/1.mp4"
                                                         << "http://cdn.example/v/1.mp4";
    }
    void videoAddress()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, isPrivate);
        QFETCH(QString, url);
        // Signing in comes before the view model is built, so the session is in place whenever the
        // addresses are worked out.
        if (signedIn) SignIn();
        // The same address serves as normal and low quality, so one expected value covers both as
        // well as the media source.
        ZupoViewModel vm(MakePost("1", {{"Private", isPrivate}, {"VideoUrl", url}, {"VideoLowUrl", url}}), QString());
        QTEST(vm.VideoUrlAuth(), "expected");
        QTEST(*vm.VideoLowUrlAuth(), "expected");
        // The default text form of a QUrl shows %20 as a plain space, so the fully encoded form is
        // needed to match the expected value.
        QTEST(vm.MediaSource()->UrlSource.toString(QUrl::FullyEncoded), "expected");
    }

    // A post as the server sends it, through the real record.
    void decodedRecord()
    {
        SignIn();
        // The id is a 19-digit number on the wire: written as text here so it stays exact.
        const QByteArray json = QByteArray("{\"postId\": 1234567890123456789, \"userId\": 7, \"username\": \"maker\", ")
            + "\"private\": 1, \"videoUrl\": \"http://127.0.0.1:1/v/9.mp4\", \"description\": \"hi\", "
            + "\"likes\": {\"count\": 12}, \"loops\": {\"count\": 1, \"velocity\": 0.5}, "
            + "\"created\": \"2026-03-01T10:00:00.000000\"}";
        // The flag "private" is the number 1 in this JSON. The session id check below depends on
        // it being read as true, since a public post keeps its plain address.
        auto record = Serialization::Deserialize<ZupoModel>(json);
        QVERIFY(record);
        // The record's pointer is released here, so the test no longer owns it.
        ZupoViewModel vm(record.release(), QString());
        // A double holds whole numbers exactly only up to 2^53, about 9.0e15. An id that passed
        // through one would end in 768 instead of 789.
        QCOMPARE(vm.PostId(), QStringLiteral("1234567890123456789"));
        QCOMPARE(vm.LikeStatText(), QStringLiteral("12"));
        QCOMPARE(vm.CommentStatText(), QStringLiteral("0")); // no comments record
        // The label carries its own leading space, and only the count 1 drops the plural "s".
        QCOMPARE(vm.LoopLabelText(), QStringLiteral(" loop"));
        QVERIFY(vm.VideoUrlAuth().endsWith(QStringLiteral("?zupo-session-id=s3cr3t%20key")));
        QVERIFY(vm.CreatedText().size() > 0);
    }

    void countsAndLabels()
    {
        ZupoViewModel one(MakePost("1", {{"Loops", QVariantMap{{"Count", qint64(1)}}}}), QString());
        QCOMPARE(one.LoopLabelText(), QStringLiteral(" loop"));
        ZupoViewModel zero(MakePost("2", {{"Loops", QVariantMap{{"Count", qint64(0)}}}}), QString());
        QCOMPARE(zero.LoopLabelText(), QStringLiteral(" loops"));
        QCOMPARE(zero.LoopText(), QStringLiteral("0"));
        // A zero count is read again until a value sticks.
        zero.Model()->Loops()->SetCount(12345);
        // The text was already read as "0" above, so this fails if that zero was kept. It also
        // checks the thousands separator.
        QCOMPARE(zero.LoopText(), QStringLiteral("12,345"));
        // No likes are given for this post, so the 5 is the count that MakePost fills in by
        // default.
        QCOMPARE(one.LikeStatText(), QStringLiteral("5"));
    }

    // A record without its count records shows zeros instead of failing.
    void missingCountsShowZero()
    {
        // Built with MakeRecord and nothing but an id, because MakePost would add default counts
        // and a video address.
        ZupoViewModel vm(test::MakeRecord<ZupoModel>({{"PostId", "9"}}), QString());
        QCOMPARE(vm.LikeStatText(), QStringLiteral("0"));
        QCOMPARE(vm.CommentStatText(), QStringLiteral("0"));
        QCOMPARE(vm.RezupoStatText(), QStringLiteral("0"));
        QCOMPARE(vm.LoopText(), QStringLiteral("0"));
        QCOMPARE(vm.LoopLabelText(), QStringLiteral(" loops"));
        QVERIFY(!vm.HasMusic());
        QVERIFY(vm.VideoUri().isEmpty());
    }

    void music_data()
    {
        QTest::addColumn<QVariant>("tracks");
        QTest::addColumn<QString>("display");
        // Builds a list of one entry with the nesting the model expects: the names sit in a
        // "Track" map inside the entry.
        const auto track = [](const QString &t, const QString &a, const QString &album) {
            return QVariantList{QVariantMap{{"Track", QVariantMap{{"TrackName", t}, {"ArtistName", a}, {"AlbumArtist", album}}}}};
        };
        // The artist is a single space, not an empty string, so the fallback to the album artist
        // has to treat whitespace as blank.
        QTest::newRow("blank artist uses album artist") << QVariant(track("Song", " ", "Band")) << "Song - Band";
        QTest::newRow("nothing") << QVariant(track("", "", "")) << "";
        // With only one of the two names present, the " - " separator must not appear.
        QTest::newRow("artist only") << QVariant(track("", "Solo", "")) << "Solo";
        QTest::newRow("no tracks") << QVariant() << "";
        QTest::newRow("entry without track") << QVariant(QVariantList{QVariantMap{}}) << "";
    }
    void music()
    {
        QFETCH(QVariant, tracks);
        QVariantMap extra;
        // An invalid variant leaves the key out altogether, which tests a post without a track
        // list as distinct from a list whose entry is empty.
        if (tracks.isValid()) extra.insert("AudioTracks", tracks);
        ZupoViewModel vm(MakePost("1", extra), QString());
        QTEST(vm.MusicDisplayString(), "display");
    }

    void editWindow()
    {
        const QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        // The clock is frozen because the two posts below differ by one second, and a running
        // clock could cross the limit between them.
        FeedServices::Current().UtcNow = [now] { return now; };
        // The limit is inclusive: an age of 20 * 60 = 1200 seconds is still editable, 1201 is not.
        ZupoViewModel exactly(MakePost("1", {{"Created", now.addSecs(-20 * 60)}}), QString());
        QVERIFY(exactly.IsEditable());
        ZupoViewModel later(MakePost("2", {{"Created", now.addSecs(-20 * 60 - 1)}}), QString());
        QVERIFY(!later.IsEditable());
    }

    void ownPostAndButtonStates()
    {
        // Has to match the author MakePost gives a post by default, since the first post below
        // names no UserId and is meant to be the user's own.
        SignIn("900");
        // A repost id of "0" means not reposted, so the button is off; "55" on the second post
        // turns it on.
        ZupoViewModel own(MakePost("1", {{"MyRepostId", "0"}}), QString());
        QVERIFY(own.IsFollowing());
        QVERIFY(!own.RezupoEnabled());
        QCOMPARE(own.RezupoButtonState(), ZupoToggleButtonStates::Off);
        QCOMPARE(own.LikeButtonState(), ZupoToggleButtonStates::Off);
        ZupoViewModel other(MakePost("2", {{"UserId", "7"}, {"MyRepostId", "55"}, {"Liked", true}}), QString());
        QVERIFY(!other.IsFollowing());
        QVERIFY(other.RezupoEnabled());
        QCOMPARE(other.RezupoButtonState(), ZupoToggleButtonStates::On);
        QCOMPARE(other.LikeButtonState(), ZupoToggleButtonStates::On);
        other.SetIsPlaying(true);
        // Looping is switched on while the post plays, so that the stop on the next line has
        // something to clear.
        other.SetLoopZupo(true);
        other.SetIsPlaying(false); // stopping clears looping
        QVERIFY(!other.LoopZupo());
    }

    void captionIsEscaped()
    {
        ZupoViewModel vm(MakePost("1", {{"Description", "<b>x</b> & y"}}), QString());
        // (the entity helper puts a zero-width space before each space, for wrapping)
        const QString html = vm.RichBodyWide().first().toString().remove(QChar(0x200B));
        // The first check proves the markup characters were escaped and the text kept, the second
        // that no raw tag was left beside it.
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; y")));
        QVERIFY(!html.contains(QStringLiteral("<b>")));
    }

    // One download at a time, none after a success; the event never carries the key.
    void downloadOnceIntoTheCache()
    {
        // Signed in, and the post below is private, so its address does carry the key. Without
        // that, the last check would pass for nothing.
        SignIn();
        auto &s = FeedServices::Current();
        int downloads = 0;
        QStringList events;
        QString lastEvent;
        // Reports nothing in the cache, so the first call has to download.
        s.GetZupoCacheFilepath = [](QString) -> QCoro::Task<std::optional<QUrl>> { co_return std::nullopt; };
        // The stubs capture locals by reference, so every started download must finish before the
        // test returns. The 5 ms wait keeps the first one open while the second is requested.
        s.DownloadVideo = [&](QString) -> QCoro::Task<FeedServices::Download> {
            ++downloads;
            QTimer t;
            t.setSingleShot(true);
            t.start(5);
            co_await t;
            co_return FeedServices::Download{true, 200, nullptr, {}};
        };
        // No file is written: the stub only makes a path from the post id, which is what the
        // address checks below compare with.
        s.SetZupoCacheFile = [](QString id, QIODevice *) -> QCoro::Task<QUrl> {
            co_return QUrl::fromLocalFile(QStringLiteral("/tmp/zupoCache/") + id);
        };
        // The handler owns the event it receives, so the text is taken before the delete.
        s.LogEvent = [&](ClientEvent *e) {
            events << e->EventType;
            lastEvent = Serialization::Serialize(e);
            delete e;
        };
        ZupoViewModel vm(MakePost("1", {{"Private", true}}), QString());
        // The task starts running at once and stops at the stub's timer. It is held, not awaited,
        // so that the next call meets a download in progress.
        auto first = vm.DownloadZupo("timeline");
        QCoro::waitFor(vm.DownloadZupo("timeline")); // still running: nothing
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(vm.DownloadZupo("timeline")); // done: nothing
        QCOMPARE(downloads, 1);
        QVERIFY(vm.IsDownloaded);
        QCOMPARE(vm.VideoUri(), QUrl::fromLocalFile("/tmp/zupoCache/1"));
        QCOMPARE(vm.MediaSource()->UrlSource, QUrl::fromLocalFile("/tmp/zupoCache/1"));
        // Comparing the whole list also proves that the two ignored calls logged nothing.
        QCOMPARE(events, QStringList{"video_downloaded"});
        // The argument of DownloadZupo is expected as the view in the event's navigation record.
        QCOMPARE(QJsonDocument::fromJson(lastEvent.toUtf8()).object()["navigation"].toObject()["view"].toString(),
                 QStringLiteral("timeline"));
        QVERIFY(!lastEvent.contains("s3cr3t"));
    }

    void failedDownloadFallsBackToTheAddress()
    {
        auto &s = FeedServices::Current();
        // A default-constructed result stands for a failed download, and the cache stub returns an
        // empty address, so no local file is available from either.
        s.DownloadVideo = [](QString) -> QCoro::Task<FeedServices::Download> { co_return FeedServices::Download{}; };
        s.SetZupoCacheFile = [](QString, QIODevice *) -> QCoro::Task<QUrl> { co_return QUrl(); };
        ZupoViewModel vm(MakePost("1"), QString());
        QCoro::waitFor(vm.DownloadZupo("timeline"));
        QVERIFY(!vm.IsDownloaded);
        // The post is neither private nor read by a signed-in user, so the address is compared
        // without a session id.
        QCOMPARE(vm.MediaSource()->UrlSource, QUrl("http://127.0.0.1:1/v/1.mp4"));
    }

    void cachedOnlyWhenTheFileExists()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath("1");
        QFile f(present);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Closed before the lookups, so the file is complete on disk when its existence is
        // checked.
        f.close();
        int lookups = 0;
        QString answer = dir.filePath("missing");
        // Captures the answer by reference, so the test can change the next reply without
        // replacing the stub.
        FeedServices::Current().GetZupoCacheFilepath = [&](QString) -> QCoro::Task<std::optional<QUrl>> {
            ++lookups;
            co_return std::optional<QUrl>(QUrl::fromLocalFile(answer));
        };
        ZupoViewModel vm(MakePost("1"), QString());
        // The first lookup does return a path, but no such file exists, so the path alone must not
        // count as cached.
        QVERIFY(!QCoro::waitFor(vm.IsCached()));
        answer = present;
        QVERIFY(QCoro::waitFor(vm.IsCached()));
        QVERIFY(QCoro::waitFor(vm.IsCached()));
        QCOMPARE(lookups, 2); // the last answer came from the known local file
        QFile::remove(present);
        // The path is still known from before, yet the result must turn false, so the file's
        // existence has to be checked on each call.
        QVERIFY(!QCoro::waitFor(vm.IsCached()));
    }
};

ZUPO_TEST_MAIN(TestZupoViewModel)
#include "test_zupo_view_model.moc"

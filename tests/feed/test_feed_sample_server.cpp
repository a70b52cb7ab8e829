// The feed against the sample server (real HTTP through the app's feed
// wiring, the real media cache; the players are fakes): the grid pages in as
// it is scrolled to its end and reloads when pulled down past its top; a video
// the cache cannot store plays from its address and is cached next time.
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QQmlComponent>
#include <QtTest>

#include "core/FolderHelper.h"
#include "feed/ZupoViewModel.h"
#include "support/Await.h"

#include "feed/FeedWiring.h"
#include "feed/ZupoListControl.h"
#include "feed/ZupoMediaSource.h"
#include "support/EndToEnd.h"
#include "support/MediaFixtures.h"
#include "support/FakeMediaPlayer.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/feed/FakeRecords.h"
#include "support/feed/HomeView.h"

using namespace zupo;

class TestFeedSampleServer : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    ZupoMediaSource::LoopBuilder _loopBuilder; // the app's, set aside while the grid is under test
    decltype(FeedServices::DownloadVideo) _download;

    // The signed-out timeline's page requests so far ("GET /timelines/lists/…").
    QStringList PageRequests() const
    {
        QStringList out;
        for (const QString &line : test::LogLines(_log))
            if (line.startsWith(QStringLiteral("GET /timelines/lists/"))) out << line;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = test::StartSampleServer(_log, {QStringLiteral("--posts"), QStringLiteral("200")});
        QVERIFY(_server);
        InitializeFeed();
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        _loopBuilder = ZupoMediaSource::DefaultLoopBuilder();
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
        // No video downloads but where a test asks for them.
        _download = FeedServices::Current().DownloadVideo;
        FeedServices::Current().DownloadVideo = nullptr;
    }

    void gridPagesAndPullsToRefresh()
    {
        test::HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        QVERIFY(home.Load(20000));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_COMPARE(PageRequests().size(), 1);
        QVERIFY2(PageRequests().first().contains(QStringLiteral("page=1")), qPrintable(PageRequests().first()));
        const int firstPage = list->ZupoList()->Count();
        QVERIFY(firstPage > 40);

        QQuickItem *gridButton = test::FindItem(home.Item(), QStringLiteral("ShowGridButton"));
        QVERIFY(gridButton);
        QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(gridButton));
        QTRY_VERIFY(!list->IsListMode());
        auto *grid = home.Item()->findChild<QQuickItem *>(QStringLiteral("ZupoThumbnailsGridView"));
        QVERIFY(grid && grid->isVisible());

        // To the end of the grid: its last tiles ask for the next page.
        QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        QTRY_VERIFY_WITH_TIMEOUT(list->ZupoList()->Count() > firstPage, 20000);
        QVERIFY2(PageRequests().size() >= 2 && PageRequests()[1].contains(QStringLiteral("page=2")),
                 qPrintable(PageRequests().join(QLatin1Char('\n'))));

        // Back at the top, a pull reloads the list from its first page.
        QMetaObject::invokeMethod(grid, "positionViewAtBeginning");
        QTest::qWait(100);
        const int before = int(PageRequests().size());
        home.PullDown(grid, 300);
        QTRY_VERIFY_WITH_TIMEOUT(PageRequests().size() > before, 20000);
        QVERIFY2(PageRequests()[before].contains(QStringLiteral("page=1")), qPrintable(PageRequests()[before]));
        QVERIFY(!list->IsListMode()); // the grid stays a grid
    }

    // The author's avatar shows in the post and in the grid; a picture that
    // does not load gives way to the service's default avatar.
    void avatarsShowInThePostAndTheGrid()
    {
        test::HomeView home;
        QVERIFY2(home.Show(), qPrintable(home.Error()));
        QVERIFY(home.Load(20000));
        ZupoListControl *list = home.page.ZupoList();
        ZupoViewModel *post = list->ActiveZupo();
        QVERIFY(post && !post->AvatarUrl().isEmpty());
        QQuickItem *avatar = nullptr;
        QTRY_VERIFY((avatar = home.Shown(QStringLiteral("AvatarImage"))) != nullptr);
        QTRY_COMPARE(avatar->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(avatar->property("source").toUrl(), QUrl(post->AvatarUrl()));

        QQuickItem *tile = home.ShowGrid();
        QVERIFY(tile);
        QVERIFY(!list->IsListMode());
        QQuickItem *tileAvatar = test::FindItem(tile, QStringLiteral("AvatarImage"));
        QVERIFY(tileAvatar);
        QTRY_COMPARE(tileAvatar->property("status").toInt(), 1);
        auto *tilePost = qobject_cast<ZupoViewModel *>(tile->property("item").value<QObject *>());
        QVERIFY(tilePost);
        QCOMPARE(tileAvatar->property("source").toUrl(), QUrl(tilePost->AvatarUrl()));

        // An avatar the server does not have.
        ZupoViewModel missing(test::MakeRecord<ZupoModel>({{"PostId", "1"}, {"AvatarUrl", _server->BaseUrl() + "/media/avatars/avatar-99.jpg"}}),
                              QString());
        QQmlComponent component(&home.engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/PostAvatar.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("bitmap"), QVariant::fromValue<QObject *>(missing.AvatarBitmapSourceObject())}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setParentItem(home.window.contentItem());
        QQuickItem *image = test::FindItem(item, QStringLiteral("AvatarImage"));
        QVERIFY(image);
        QTRY_COMPARE(image->property("status").toInt(), 1);
        QCOMPARE(image->property("source").toUrl(), QUrl(_server->BaseUrl() + QStringLiteral("/avatars/default.jpg")));
        QTRY_COMPARE(item->opacity(), 1.0);
    }

    // Built loops are kept for going back and forth, a few of them: each
    // loop's copy count goes with its loop, so neither piles up.
    void builtLoopsAndTheirCountsAreTrimmedTogether()
    {
        QVERIFY(_loopBuilder);
        QTemporaryDir clips;
        test::ClipSpec spec;
        spec.Width = 64;
        spec.Height = 64;
        spec.Seconds = 0.6;
        spec.FrameRate = 10;
        for (int i = 0; i < 11; ++i) {
            spec.ToneHz = 300 + 20 * i; // eleven different clips
            const QString clip = clips.filePath(QStringLiteral("clip-%1.mp4").arg(i));
            QVERIFY(test::MakeClip(clip, spec));
            ZupoMediaSource::DefaultLoopBuilder() = _loopBuilder;
            ZupoMediaSource source(QUrl::fromLocalFile(clip), false, QUrl());
            test::FakeMediaPlayer player;
            test::Await(source.Refresh(&player));
            ZupoMediaSource::DefaultLoopBuilder() = nullptr;
            QVERIFY2(player.Source().toLocalFile().contains(QStringLiteral("/zupoLoops/")), qPrintable(player.Source().toString()));
        }
        QDir loops(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/zupoLoops"));
        const QStringList built = loops.entryList({QStringLiteral("*.mp4")}, QDir::Files);
        const QStringList counts = loops.entryList({QStringLiteral("*.mp4.copies")}, QDir::Files);
        QVERIFY2(built.size() <= 8, qPrintable(built.join(QLatin1Char(' '))));
        QCOMPARE(counts.size(), built.size());
        for (const QString &count : counts) QVERIFY2(built.contains(QFileInfo(count).completeBaseName()), qPrintable(count));
    }

    void failedCacheWriteIsRetried()
    {
        FeedServices &services = FeedServices::Current();
        services.DownloadVideo = _download;
        struct Restore
        {
            ~Restore() { FeedServices::Current().DownloadVideo = nullptr; }
        } restore;
        TimelineQuery q;
        q.Source = ZupoListTypes::LoggedOut;
        q.Page = 1;
        q.Count = 5;
        q.GeographicCode = services.GeographicCode();
        TimelineFetch page = test::Await(services.FetchTimeline(q));
        QVERIFY(!page.HasError && !page.Records.isEmpty());
        auto post = std::make_unique<ZupoViewModel>(page.Records.takeFirst(), QString());
        qDeleteAll(page.Records);

        // Where the post's video would be stored stands a folder: the write fails.
        const QString target = QDir(FolderHelper::GetCachedZuposFolder()).filePath(post->PostId());
        QVERIFY(QDir().mkpath(target));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not cached")));
        test::Await(post->DownloadZupo(QStringLiteral("timeline")));
        QVERIFY(!post->IsDownloaded);
        QCOMPARE(post->VideoUri().scheme(), QStringLiteral("http")); // it plays from its address
        QCOMPARE(post->MediaSource()->UrlSource, post->VideoUri());

        // The next attempt (the post's item prepared again) stores it.
        QVERIFY(QDir(target).removeRecursively());
        test::Await(post->DownloadZupo(QStringLiteral("timeline")));
        QVERIFY(post->IsDownloaded);
        QVERIFY(post->VideoUri().isLocalFile());
        QVERIFY(QFileInfo(post->VideoUri().toLocalFile()).size() > 1000);
        QCOMPARE(test::Await(services.GetZupoCacheFilepath(post->PostId())), std::optional<QUrl>(post->VideoUri()));
    }
};

ZUPO_TEST_MAIN(TestFeedSampleServer)
#include "test_feed_sample_server.moc"

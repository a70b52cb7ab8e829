// The real player on a clip made in the test: it opens, reports its length,
// plays, raises the markers it passes, ends, and reports a broken file; its
// picture in a QML video output that comes and goes while it plays. On a
// display, so the outputs draw with the ordinary scene graph (and their sinks
// get its graphics context, as in the app's window).
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include "platform/media/Media.h"
#include "platform/media/MediaPlayer.h"
#include "support/BackendWarnings.h"
#include "support/MediaFixtures.h"
#include "support/OnDisplay.h"
#include "support/TempAppData.h"

using platform::media::MediaElementState;
using platform::media::MediaPlayer;
using platform::media::TimelineMarker;

namespace {
// Released, in the backend's streaming threads, for each buffer handed to a
// video sink's renderer (the backend's own debug log says so).
struct RendererBuffers
{
    QSemaphore Semaphore;
    static inline RendererBuffers *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;

    RendererBuffers()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&RendererBuffers::OnMessage);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.gstvideorenderer.debug=true"));
    }
    ~RendererBuffers()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    static void OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "qt.multimedia.gstvideorenderer") == 0) {
            if (text.startsWith(QLatin1String("QGstVideoRenderer::render")) && s_current) s_current->Semaphore.release();
            return;
        }
        if (s_previous) s_previous(type, context, text);
    }
};
} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;

private slots:
    void playsAndRaisesMarkers()
    {
        zupo::test::ClipSpec spec;
        spec.Width = 64;
        spec.Height = 64;
        spec.Seconds = 1.0;
        const QString path = _dir.filePath("clip.mp4");
        QVERIFY(zupo::test::MakeClip(path, spec));
        MediaPlayer player;
        player.SetIsMuted(true);
        QSignalSpy opened(&player, &MediaPlayer::MediaOpened);
        QSignalSpy ended(&player, &MediaPlayer::MediaEnded);
        QSignalSpy markers(&player, &MediaPlayer::MarkerReached);
        QSignalSpy failed(&player, &MediaPlayer::MediaFailed);
        player.SetSource(QUrl::fromLocalFile(path));
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1 || failed.count() > 0, 10000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(qAbs(player.NaturalDuration() - 1000) < 100);
        player.SetMarkers({{"early", 200}, {"late", 800}});
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(player.CurrentState(), MediaElementState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 15000);
        QCOMPARE(markers.count(), 2);
        QCOMPARE(markers[0][0].value<TimelineMarker>().Text, QStringLiteral("early"));
        QCOMPARE(markers[1][0].value<TimelineMarker>().Text, QStringLiteral("late"));
    }

    // The preview of a trimmed window: positions and length are the window's,
    // it starts by itself, and without looping it ends at the window's end.
    void playsATrimmedPart()
    {
        zupo::test::ClipSpec spec;
        spec.Width = 64;
        spec.Height = 64;
        spec.Seconds = 2.0;
        const QString path = _dir.filePath("part.mp4");
        QVERIFY(zupo::test::MakeClip(path, spec));
        MediaPlayer player;
        player.SetIsMuted(true);
        player.SetAutoPlay(true);
        QSignalSpy ended(&player, &MediaPlayer::MediaEnded);
        QSignalSpy positions(&player, &MediaPlayer::PositionChanged);
        player.SetPlaybackSource({QUrl::fromLocalFile(path), 500, 1200});
        QTRY_COMPARE_WITH_TIMEOUT(player.CurrentState(), MediaElementState::Playing, 10000);
        QCOMPARE(player.NaturalDuration(), 700);
        player.SetMarkers({{"inside", 600}});
        QSignalSpy markers(&player, &MediaPlayer::MarkerReached);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 15000);
        QCOMPARE(markers.count(), 1);
        QCOMPARE(player.CurrentState(), MediaElementState::Stopped);
        for (const auto &args : positions) QVERIFY(args[0].toLongLong() <= 700);
        QVERIFY(qAbs(player.Position() - 700) < 150);

        // looping: the end starts it over instead of ending it
        player.SetIsLooping(true);
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() > 400, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.Position() < 300, 10000);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(player.CurrentState(), MediaElementState::Playing);
    }

    // A built loop opens in the real player with the length of all its copies.
    void opensABuiltLoop()
    {
        zupo::test::ClipSpec spec;
        spec.Width = 64;
        spec.Height = 64;
        spec.Seconds = 1.1;
        const QString path = _dir.filePath("short.mp4");
        QVERIFY(zupo::test::MakeClip(path, spec));
        platform::media::LoopRequest request;
        request.Source = path;
        request.Target = _dir.filePath("short-loop.mp4");
        request.Copies = 4;
        const auto loop = platform::media::BuildLoop(request);
        QVERIFY2(loop.Ok(), qPrintable(loop.Error().Message));
        MediaPlayer player;
        player.SetIsMuted(true);
        QSignalSpy opened(&player, &MediaPlayer::MediaOpened);
        QSignalSpy failed(&player, &MediaPlayer::MediaFailed);
        player.SetSource(QUrl::fromLocalFile(loop.Value().Path));
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1 || failed.count() > 0, 10000);
        QCOMPARE(failed.count(), 0);
        QVERIFY2(qAbs(player.NaturalDuration() - 4000) < 60, qPrintable(QString::number(player.NaturalDuration())));
    }

    // A view showing the player goes (as a page's view does when the frame
    // moves on) while the clip plays: the backend lets go of the output before
    // the item is destroyed, and a player destroyed before its view leaves
    // nothing behind that the view's end touches.
    void outputsComeAndGoWhilePlaying_data()
    {
        QTest::addColumn<bool>("playerFirst");
        QTest::newRow("view goes first") << false;
        QTest::newRow("player goes first") << true;
    }
    void outputsComeAndGoWhilePlaying()
    {
        QFETCH(bool, playerFirst);
        zupo::test::ClipSpec spec;
        spec.Width = 320;
        spec.Height = 240;
        spec.Seconds = 3.0;
        const QString path = _dir.filePath("shown.mp4");
        if (!QFile::exists(path)) QVERIFY(zupo::test::MakeClip(path, spec));

        QQuickWindow window;
        window.resize(320, 240);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtMultimedia\n"
                          "Loader { property var player: null\n"
                          "  sourceComponent: VideoOutput { objectName: \"output\"\n"
                          "    Component.onCompleted: player.SetVideoOutput(this) } }",
                          QUrl(QStringLiteral("qrc:/test/Output.qml")));
        auto *player = new MediaPlayer;
        player->SetIsMuted(true);
        player->SetIsLooping(true);
        std::unique_ptr<QQuickItem> loader(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"player", QVariant::fromValue<QObject *>(player)}})));
        QVERIFY2(loader, qPrintable(component.errorString()));
        loader->setParentItem(window.contentItem());
        loader->setSize(QSizeF(320, 240));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy unloaded(player, &MediaPlayer::Unloaded);
        // The feed hides what lies under the output while the player says it
        // shows a picture: once either has changed, the two agree.
        int disagreements = 0;
        const auto agree = [&] {
            QVideoSink *fed = player ? player->FedSink() : nullptr;
            if (player && player->IsShowingFrame() != (fed && fed->videoFrame().isValid())) ++disagreements;
        };
        connect(player, &MediaPlayer::IsShowingFrameChanged, this, agree, Qt::QueuedConnection);
        player->SetSource(QUrl::fromLocalFile(path));
        player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(player->CurrentState(), MediaElementState::Playing, 10000);

        for (int round = 0; round < 6; ++round) {
            QQuickItem *output = loader->findChild<QQuickItem *>(QStringLiteral("output"));
            QVERIFY(output);
            auto *shown = qvariant_cast<QVideoSink *>(output->property("videoSink"));
            QVERIFY(shown);
            QCOMPARE(player->FedSink(), shown);
            const QMetaObject::Connection watch = connect(shown, &QVideoSink::videoFrameChanged, this, agree, Qt::QueuedConnection);
            // the clip's frames reach the item (a later one than the one it started with)
            const QVideoFrame first = shown->videoFrame();
            QTRY_VERIFY_WITH_TIMEOUT(shown->videoFrame().isValid() && shown->videoFrame() != first, 10000);
            QVERIFY(player->IsShowingFrame());
            disconnect(watch);
            if (playerFirst && round == 5) break;
            QPointer<QQuickItem> alive(output);
            loader->setProperty("active", false);
            // Not yet destroyed (a Loader deletes later), yet no longer fed.
            QVERIFY(alive);
            QCOMPARE(player->FedSink(), nullptr);
            QVERIFY(!player->IsShowingFrame()); // nothing shows it now: what lies under shows
            QTRY_VERIFY(!alive);
            QCOMPARE(unloaded.count(), round + 1);
            loader->setProperty("active", true);
        }
        QCOMPARE(disagreements, 0);
        if (playerFirst) {
            delete player;
            player = nullptr;
            QTest::qWait(100);
            loader.reset();
        } else {
            loader.reset();
            QTest::qWait(100);
            delete player;
            player = nullptr;
        }
        QTest::qWait(100);
    }

    // The feed's way with its one player: each switch lets go of one post's
    // output, shows the next post's and sets its clip, often while the last clip
    // still opens; at the end the player goes while a clip opens. No pipeline
    // is taken down on the GUI thread while its sink waits for that thread, no
    // sink goes before its pipeline is down, and the backend of the player that
    // went is gone once its clip has opened.
    void switchingWhileOpeningKeepsPipelinesInOrder()
    {
        QStringList clips;
        for (int i = 0; i < 2; ++i) {
            zupo::test::ClipSpec spec;
            spec.Width = 320;
            spec.Height = 240;
            spec.Seconds = 1.0;
            clips << _dir.filePath(QStringLiteral("switch%1.mp4").arg(i));
            if (!QFile::exists(clips.last())) QVERIFY(zupo::test::MakeClip(clips.last(), spec));
        }
        zupo::test::BackendWarnings warnings;
        QQuickWindow window;
        window.resize(320, 240);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtMultimedia\n"
                          "Item { id: root; property var player: null; property int shown: 0\n"
                          "  Component { id: post; VideoOutput { objectName: \"output\"; anchors.fill: parent\n"
                          "    Component.onCompleted: root.player.SetVideoOutput(this) } }\n"
                          "  Loader { width: 160; height: 240; active: root.shown === 0; sourceComponent: post }\n"
                          "  Loader { x: 160; width: 160; height: 240; active: root.shown === 1; sourceComponent: post } }",
                          QUrl(QStringLiteral("qrc:/test/Posts.qml")));
        auto *player = new MediaPlayer;
        player->SetIsMuted(true);
        player->SetIsLooping(true);
        player->SetAutoPlay(true);
        std::unique_ptr<QQuickItem> posts(qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{"player", QVariant::fromValue<QObject *>(player)}})));
        QVERIFY2(posts, qPrintable(component.errorString()));
        posts->setParentItem(window.contentItem());
        posts->setSize(QSizeF(320, 240));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto shownSink = [&]() -> QVideoSink * {
            for (QQuickItem *output : posts->findChildren<QQuickItem *>(QStringLiteral("output")))
                if (output->parentItem() && output->parentItem()->property("active").toBool())
                    return qvariant_cast<QVideoSink *>(output->property("videoSink"));
            return nullptr;
        };
        for (int round = 0; round < 16; ++round) {
            posts->setProperty("shown", round % 2);
            player->SetSource(QUrl::fromLocalFile(clips[round % 2]));
            QCOMPARE(player->FedSink(), shownSink());
            // every fourth clip plays before the next switch; the others are left while they open
            if (round % 4 == 3) QTRY_COMPARE_WITH_TIMEOUT(player->CurrentState(), MediaElementState::Playing, 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(player->CurrentState(), MediaElementState::Playing, 10000);
        QVideoSink *shown = shownSink();
        QVERIFY(shown);
        QTRY_VERIFY_WITH_TIMEOUT(shown->videoFrame().isValid(), 10000);
        // the outputs let go of are destroyed (their sinks with them)
        QTRY_COMPARE_WITH_TIMEOUT(posts->findChildren<QQuickItem *>(QStringLiteral("output")).size(), 1, 10000);

        player->SetSource(QUrl::fromLocalFile(clips[0]));
        delete player;
        const auto backends = [] { return qApp->findChildren<QMediaPlayer *>(Qt::FindDirectChildrenOnly).size(); };
        QTRY_COMPARE_WITH_TIMEOUT(backends(), 0, 10000);
        posts.reset();
        QCOMPARE(warnings.BlockedSurfaces(), 0);
        QCOMPARE(warnings.GStreamerCriticals(), 0);
    }

    // A clip opens while the GUI thread is busy for longer than the backend
    // waits for a video surface to start (a page built on a loaded machine):
    // its first buffer still reaches the sink's renderer, and it plays once
    // the GUI thread is back.
    void opensWhileTheGuiThreadIsBusy()
    {
        zupo::test::ClipSpec spec;
        spec.Width = 160;
        spec.Height = 120;
        spec.Seconds = 1.0;
        const QString path = _dir.filePath("busy.mp4");
        QVERIFY(zupo::test::MakeClip(path, spec));
        zupo::test::BackendWarnings warnings;
        RendererBuffers rendered; // only once the surface has started
        MediaPlayer player;
        player.SetIsMuted(true);
        player.SetAutoPlay(true);
        player.SetSource(QUrl::fromLocalFile(path));
        // the GUI thread does nothing else until then
        QVERIFY(rendered.Semaphore.tryAcquire(1, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(player.CurrentState(), MediaElementState::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player.Backend()->videoSink()->videoFrame().isValid(), 10000);
        QCOMPARE(warnings.BlockedSurfaces(), 0);
    }

    void brokenFileFails()
    {
        const QString path = _dir.filePath("broken.mp4");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        MediaPlayer player;
        QSignalSpy failed(&player, &MediaPlayer::MediaFailed);
        player.SetSource(QUrl::fromLocalFile(path));
        player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() > 0, 10000);
        QVERIFY(player.CurrentState() != MediaElementState::Playing);
    }
};

ZUPO_TEST_MAIN(TestMediaPlayer)
#include "test_media_player.moc"

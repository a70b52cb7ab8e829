// The app as it starts (its real start, AppHost, in this process with an
// offscreen window) against the sample server, signed out, with posts set to
// play by themselves: once the end-of-service notice is closed, the keys move
// through the feed and pause it without anyone giving the list the focus
// first; after Tab, Space still pauses and plays the post, not a button. The
// feed moves on by itself at the end of a post that is not looping, so the
// mouse rests on it (the post under it loops) while the keys drive it.
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/AppHost.h"
#include "platform/media/MediaPlayer.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"

using namespace zupo;

class TestFeedKeysAtLaunch : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SampleServerProcess> _server;

private slots:
    void initTestCase()
    {
        _server = test::StartSampleServer({}, {QStringLiteral("--posts"), QStringLiteral("20")});
        QVERIFY(_server);
        ApplicationSettings::Current().SetValue(QStringLiteral("AutoPlayZupos"), true);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void keysDriveTheFeedFromLaunch()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QQuickWindow *window = nullptr;
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = test::FindShown(QStringLiteral("ZupoMainList"), &window)) != nullptr, 20000);
        QObject *control = list->parentItem()->property("control").value<QObject *>();
        QVERIFY(control);
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), 0, 20000);

        // The notice: keys go to it, not to the feed behind it; Escape closes it.
        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = test::FindItem(window->contentItem(), QStringLiteral("DialogContent")))
                                     && notice->isVisible(), 20000);
        // Meanwhile the feed behind the notice moves on at the end of each
        // post that is not looping, as it should; a key the feed took would
        // move it at once, inside the key's own handling.
        window->requestActivate();
        const int behindTheNotice = control->property("ActiveIndex").toInt();
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(control->property("ActiveIndex").toInt(), behindTheNotice);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!notice->isVisible());

        // The mouse rests on the list, so the post under it loops and the list
        // moves only by the keys from here on, however slow the machine.
        const QPoint overTheList = list->mapToScene(QPointF(list->width() / 2, list->height() / 3)).toPoint();
        QTest::mouseMove(window, overTheList);
        const auto activeLoops = [&] {
            auto *active = control->property("ActiveZupo").value<QObject *>();
            return active && active->property("LoopZupo").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(activeLoops(), 20000);
        const int start = control->property("ActiveIndex").toInt();
        const int next = start + 1 < list->property("count").toInt() ? start + 1 : 0;
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), next, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(activeLoops(), 20000);
        if (next == 0) QTest::keyClick(window, Qt::Key_Down); // (wrapped) back to where it was is Down again
        else QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), next == 0 ? 1 : start, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(activeLoops(), 20000);
        const int shown = control->property("ActiveIndex").toInt();

        // Held weakly: a post the list dropped (a refresh, another page) reads as gone, not as a crash.
        QPointer<QObject> post = control->property("ActiveZupo").value<QObject *>();
        QVERIFY(post);
        QObject *player = control->property("Player").value<QObject *>();
        QVERIFY(player);
        const auto state = [&] { return platform::media::MediaElementState(player->property("CurrentState").toInt()); };
        QTRY_VERIFY_WITH_TIMEOUT(post->property("IsPlaying").toBool(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(state(), platform::media::MediaElementState::Playing, 20000);
        // Space pauses and plays the post...
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(state(), platform::media::MediaElementState::Paused);
        QVERIFY(!post->property("IsPlaying").toBool());
        QVERIFY(!control->property("AutoPlay").toBool());
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(state(), platform::media::MediaElementState::Playing);
        QVERIFY(post->property("IsPlaying").toBool());
        QVERIFY(control->property("AutoPlay").toBool());

        // ...also after Tab has walked into the post's buttons: no post item
        // keeps the focus, so Space is the list's.
        // The button Tab reached (the navigation pane's logo, which refreshes
        // the home feed) must not act on that Space as well.
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        for (QQuickItem *at = focused; at; at = at->parentItem())
            QVERIFY2(at->objectName() != QLatin1String("PreviousZupoButton") && at->objectName() != QLatin1String("NextZupoButton"),
                     qPrintable(focused->objectName()));
        const QMetaProperty ring = control->metaObject()->property(control->metaObject()->indexOfProperty("ShowLoadingIndicator"));
        QVERIFY(ring.hasNotifySignal());
        QSignalSpy refreshed(control, ring.notifySignal());
        const QPointer<QQuickItem> shownList(list);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(state(), platform::media::MediaElementState::Paused);
        QCOMPARE(refreshed.count(), 0);
        QVERIFY(shownList);
        QVERIFY(post);
        QVERIFY(!post->property("IsPlaying").toBool());
        QCOMPARE(control->property("ActiveIndex").toInt(), shown);
    }
};

ZUPO_TEST_MAIN(TestFeedKeysAtLaunch)
#include "test_feed_keys_at_launch.moc"

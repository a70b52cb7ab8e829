// The app as it starts (its real start, AppHost, in this process with an
// offscreen window) against the sample server, signed out, with posts set to
// play by themselves: once the end-of-service notice is closed, the keys move
// through the feed and pause it without anyone giving the list the focus
// first; after Tab, Space still pauses and plays the post, not a button.
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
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
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_Down);
        QTest::qWait(200);
        QCOMPARE(control->property("ActiveIndex").toInt(), 0);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!notice->isVisible());

        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), 1, 10000);
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), 0, 10000);

        QObject *post = control->property("ActiveZupo").value<QObject *>();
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
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focused = window->activeFocusItem();
        for (QQuickItem *at = focused; at; at = at->parentItem())
            QVERIFY2(at->objectName() != QLatin1String("PreviousZupoButton") && at->objectName() != QLatin1String("NextZupoButton"),
                     qPrintable(focused->objectName()));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(state(), platform::media::MediaElementState::Paused);
        QVERIFY(!post->property("IsPlaying").toBool());
        QCOMPARE(control->property("ActiveIndex").toInt(), 0);
    }
};

ZUPO_TEST_MAIN(TestFeedKeysAtLaunch)
#include "test_feed_keys_at_launch.moc"

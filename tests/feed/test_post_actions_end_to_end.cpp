// The whole app (its real start) in this process with an offscreen window,
// signed in against the sample server and started by the popular list's
// link: the channel list and the popular timeline asked for, the explore tabs
// shown; a post played by a tap and liked by a double tap (it goes on
// playing), its like taken back and given again by its button, re-posted and
// commented; then the client-event batch, all read from the server's request
// log.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

#include <QCoroTask>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "web/SkrivoService.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/Dialogs.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;
using test::FindShown;
using test::LogLines;

class TestPostActionsEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        QVERIFY(_world.StartSignedIn(QStringLiteral("ann@example.com")));
        _log = _world.RequestLog;
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The end-of-service notice, if the launch shows it, is closed as a user would.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }
    void cleanupTestCase() { platform::ui::DialogHost::SetTestResponder(nullptr); }

    // Opened by the popular list's link, the app asks for the channel list and
    // the popular timeline and shows the explore tabs. There a double tap
    // likes the active post; its button takes the like back and gives it
    // again; the re-post button re-posts; a comment is posted. The
    // client-event batch then holds the like, re-post and comment events.
    void popularLinkPostActionsAndTheEventBatch()
    {
        const int before = int(LogLines(_log).size());
        AppHost host({QStringLiteral("zupo://popular-now")});
        QVERIFY(test::WaitForLine(_log, "GET /timelines/popular?page=1&size=80", before) >= 0);
        QVERIFY(test::FindLine(LogLines(_log), "GET /channels/featured?all=1", before) >= 0);
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ExploreTabsListView"), &window, true) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(test::FindItems(window->contentItem(), [](QQuickItem *i) {
                                     return i->objectName() == "ExploreTab" && i->isVisible();
                                 }).size() > 2, 20000);
        window->requestActivate();
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = FindShown(QStringLiteral("ZupoMainList"), &window, true)) != nullptr, 20000);
        QObject *control = list->parentItem()->property("control").value<QObject *>();
        QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), 0, 20000);
        // Someone else's post (one's own cannot be re-posted) not yet liked or re-posted.
        auto active = [&] { return control->property("ActiveZupo").value<QObject *>(); };
        auto fits = [&] {
            return active()->property("RezupoEnabled").toBool() && active()->property("LikeButtonState").toInt() == 0
                && active()->property("RezupoButtonState").toInt() == 0;
        };
        for (int i = 0; i < 10 && !fits(); ++i) {
            const int index = control->property("ActiveIndex").toInt();
            QTest::keyClick(window, Qt::Key_Down);
            QTRY_COMPARE_WITH_TIMEOUT(control->property("ActiveIndex").toInt(), index + 1, 10000);
        }
        QVERIFY(fits());
        const QString postId = active()->property("PostId").toString();
        const QString likes = "/posts/" + postId + "/likes";
        // the active delegate's parts (the one whose post is the active one)
        auto part = [&](const QString &name) -> QQuickItem * {
            for (QQuickItem *i : test::FindItems(window->contentItem(), [&](QQuickItem *i) { return i->objectName() == name && i->isVisible(); })) {
                for (QQuickItem *p = i; p; p = p->parentItem())
                    if (p->property("isActive").toBool()) return i;
            }
            return nullptr;
        };
        QQuickItem *wrapper = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((wrapper = part("ZupoWrapper")) != nullptr, 10000);
        const QPoint centre = wrapper->mapToScene(QPointF(wrapper->width() / 2, wrapper->height() / 2)).toPoint();
        // Auto-play is off at first: one tap plays the post; the double tap then likes it and leaves it playing.
        QVERIFY(!control->property("AutoPlay").toBool());
        QObject *player = control->property("Player").value<QObject *>();
        QTRY_COMPARE_WITH_TIMEOUT(player->property("CurrentState").toInt(), int(platform::media::MediaElementState::Paused), 20000);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(active()->property("IsPlaying").toBool(), 10000);
        QTest::mouseDClick(window, Qt::LeftButton, {}, centre);
        const int liked = test::WaitForLine(_log, "POST " + likes, before);
        QVERIFY2(liked >= 0, qPrintable(LogLines(_log).join('\n')));
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() * 2); // a tap that would toggle has fired by now
        QVERIFY(active()->property("IsPlaying").toBool());
        QVERIFY(control->property("AutoPlay").toBool());

        QQuickItem *like = part("LikeButton");
        QVERIFY(like);
        test::Click(window, like);
        const int unliked = test::WaitForLine(_log, "DELETE " + likes, liked);
        QVERIFY2(unliked >= 0, qPrintable(LogLines(_log).join('\n')));
        test::Click(window, like);
        QVERIFY2(test::WaitForLine(_log, "POST " + likes, unliked) >= 0, qPrintable(LogLines(_log).join('\n')));

        QQuickItem *rezupo = part("RezupoButton");
        QVERIFY(rezupo);
        test::Click(window, rezupo);
        QVERIFY2(test::WaitForLine(_log, "POST /posts/" + postId + "/repost", unliked) >= 0, qPrintable(LogLines(_log).join('\n')));

        test::Click(window, part("CommentsButton"));
        QTRY_VERIFY(control->property("IsCommentsActivated").toBool());
        QQuickItem *box = nullptr;
        QTRY_VERIFY((box = test::FindItem(window->contentItem(), QStringLiteral("TextInputBoxWide"), true))
                    || (box = test::FindItem(window->contentItem(), QStringLiteral("TextInputBoxNarrow"), true)));
        QTRY_VERIFY(box->hasActiveFocus());
        // docs/timeline-page.png: ZUPO_TIMELINE_SCREENSHOT=path, run under Xvfb (offscreen shows no video).
        if (const QString shot = qEnvironmentVariable("ZUPO_TIMELINE_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(3000);
            QVERIFY(window->grabWindow().save(shot));
        }
        QSignalSpy posted(control, SIGNAL(commentPosted(bool)));
        for (QChar c : QString("Nice")) QTest::keyClick(window, c.toLatin1());
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(test::WaitForLine(_log, "POST /posts/" + postId + "/comments", unliked) >= 0);
        // The comment's event is queued once its reply is in, after the server logged it.
        QTRY_COMPARE_WITH_TIMEOUT(posted.size(), 1, 20000);
        QVERIFY(posted.first().first().toBool());

        // The batch goes out on the service's timer; the test does not wait for it.
        const int sent = int(LogLines(_log).size());
        QTRY_VERIFY_WITH_TIMEOUT(App::SkrivoService().QueuedCount() >= 3, 10000);
        QCoro::waitFor(App::SkrivoService().Flush());
        const QStringList batches = test::LinesFrom(_log, sent, "POST /jot ");
        QVERIFY2(!batches.isEmpty(), qPrintable(LogLines(_log).join('\n')));
        QStringList kinds;
        for (const QString &line : batches) {
            const QString body = line.mid(QStringLiteral("POST /jot ").size()).section(QStringLiteral(" [session="), 0, 0);
            for (const auto &value : QJsonDocument::fromJson(body.toUtf8())["events"].toArray()) {
                const QJsonObject e = value.toObject();
                const QString type = e.value("event_type").toString();
                const QJsonObject item = e.value("event_details").toObject().value("items").toArray().at(0).toObject();
                const QString post = item.value("post_or_repost").toObject().value("post_id").toVariant().toString();
                if (type == "comment" || post == postId) kinds << type;
            }
        }
        // one like event per tap, whatever it did
        QCOMPARE(kinds.count("like"), 3);
        QCOMPARE(kinds.count("rezupo"), 1);
        QCOMPARE(kinds.count("comment"), 1);
    }
};

ZUPO_TEST_MAIN(TestPostActionsEndToEnd)
#include "test_post_actions_end_to_end.moc"

// The whole app (its real start, AppHost) in this process with an offscreen
// window against the sample server, signed in as a sample user, read from
// the server's request log: the home feed's promoted card opens the popular
// list by its link, which asks for the channel list and the timeline; a
// channel tab asks for its timeline and closes the comments opened on the
// tab left; back returns to the popular tab, then to
// home without a request; the card's dismiss button tells the server. A tag in a post's caption opens its timeline; the
// grid and a tile are undone by two backs that stay on the page, and the
// third back shows home, again without a request.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "core/PageTypes.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/SampleSignIn.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

using test::FindItem;
using test::FindItems;
using test::FindLine;
using test::LogLines;

class TestTimelineEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    platform::security::MemoryVault _vault;
    QQuickWindow *_window = nullptr;

    int Lines() const { return int(LogLines(_log).size()); }
    QString LogText() const { return LogLines(_log).join(QLatin1Char('\n')); }
    // Waits for a request starting with `start` logged at or after `from`.
    bool Sent(const QString &start, int from, int ms = 20000)
    {
        return test::WaitFor([&] { return FindLine(LogLines(_log), start, from) >= 0; }, ms);
    }
    // Requests of the timelines and the channel list logged at or after `from`.
    QStringList TimelineRequests(int from) const
    {
        QStringList out;
        const QStringList lines = LogLines(_log);
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith("GET /timelines/") || lines[i].startsWith("GET /channels/")) out << lines[i];
        return out;
    }
    QString Shown() const
    {
        platform::ui::Frame *root = App::RootFrame();
        return root && root->Content() ? root->Content()->TypeName() : QString();
    }
    QQuickItem *Visible(const QString &name) const
    {
        const auto found = FindItems(_window->contentItem(), [&](QQuickItem *i) {
            if (i->objectName() != name) return false;
            for (QQuickItem *p = i; p; p = p->parentItem())
                if (!p->isVisible()) return false;
            const QPointF c = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
            return c.x() >= 0 && c.y() >= 0 && c.x() < _window->width() && c.y() < _window->height();
        });
        return found.value(0);
    }
    void Click(QQuickItem *item, QPointF at = QPointF(-1, -1))
    {
        if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
        QTest::mouseClick(_window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }
    void Back()
    {
        QTest::keyPress(_window, Qt::Key_Backspace);
        QTest::keyRelease(_window, Qt::Key_Backspace);
    }
    QObject *ShownList() const
    {
        QQuickItem *list = Visible(QStringLiteral("ZupoMainList"));
        if (!list) list = Visible(QStringLiteral("ZupoThumbnailsGridView"));
        return list ? list->parentItem()->property("control").value<QObject *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = std::make_unique<test::SampleServerProcess>(
            QStringList{QStringLiteral("--request-log"), _log});
        QVERIFY2(_server->Start(), qPrintable(_server->ErrorString()));
        qputenv("ZUPO_API_URL", _server->BaseUrl().toUtf8());
        qputenv("ZUPO_MEDIA_URL", _server->BaseUrl().toUtf8());
        QVERIFY(test::StartSignedIn(_server->BaseUrl(), QStringLiteral("ann@example.com"), _vault));
        // Nothing plays by itself: a post left playing moves on after one
        // play, and on a slow machine the steps below outlast a 2 s clip.
        ApplicationSettings::Current().SetValue(QStringLiteral("AutoPlayZupos"), false);
        // A user past the first hints sees the promoted card.
        ApplicationSettings::Current().SetValue(QStringLiteral("IsNewUser"), false);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    void cardTabsCaptionTagAndBack()
    {
        const int start = Lines();
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QVERIFY2(Sent(QStringLiteral("GET /timelines/graph?size=80"), start), qPrintable(LogText()));
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = test::FindShown(QStringLiteral("ZupoMainList"), &_window)) != nullptr, 20000);
        _window->requestActivate();
        // The end-of-service notice takes the keys while it is open: close it.
        if (QQuickItem *notice = FindItem(_window->contentItem(), QStringLiteral("DialogContent"))) {
            QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 20000);
            QTest::keyClick(_window, Qt::Key_Escape);
            QTRY_VERIFY(!notice->isVisible());
        }
        QObject *home = ShownList();
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(home->property("ActiveIndex").toInt(), 0, 20000);

        // The card's watch button follows its link to the popular list.
        QQuickItem *watch = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((watch = Visible(QStringLiteral("WatchInjectionButton"))) != nullptr, 20000);
        int from = Lines();
        Click(watch);
        QVERIFY2(Sent(QStringLiteral("GET /timelines/popular?page=1&size=80"), from), qPrintable(LogText()));
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::ZupoTimelinePage));
        QCOMPARE(TimelineRequests(from),
                 (QStringList{"GET /channels/featured?all=1", "GET /timelines/popular?page=1&size=80"}));

        // The playing post's comments, opened; then a channel tab: its
        // timeline, in place, with the comments of the tab left closed.
        QObject *popular = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((popular = ShownList()) != nullptr && popular != home
                                     && popular->property("ActiveIndex").toInt() == 0, 20000);
        QQuickItem *comments = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((comments = Visible(QStringLiteral("CommentsButton"))) != nullptr, 20000);
        QTest::qWait(300);
        Click(comments);
        QTRY_VERIFY_WITH_TIMEOUT(popular->property("IsCommentsActivated").toBool(), 10000);
        QList<QQuickItem *> tabs;
        QTRY_VERIFY_WITH_TIMEOUT((tabs = FindItems(_window->contentItem(), [](QQuickItem *i) {
                                      return i->objectName() == "ExploreTab" && i->isVisible();
                                  })).size() > 2, 20000);
        from = Lines();
        Click(tabs[2]);
        QVERIFY2(Sent(QStringLiteral("GET /timelines/channels/"), from), qPrintable(LogText()));
        QVERIFY2(TimelineRequests(from).first().endsWith("/popular?page=1&size=80"), qPrintable(LogText()));
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::ZupoTimelinePage));
        QTRY_VERIFY_WITH_TIMEOUT(popular->property("ActiveIndex").toInt() == 0 && !popular->property("IsLoading").toBool(),
                                 20000);
        QVERIFY(!popular->property("IsCommentsActivated").toBool());
        QVERIFY(!Visible(QStringLiteral("NarrowCommentListView")) && !Visible(QStringLiteral("WideCommentListView")));

        // Back: the popular tab again, then home, restored without a request.
        QTest::qWait(300);
        from = Lines();
        Back();
        QVERIFY2(Sent(QStringLiteral("GET /timelines/popular?page=1&size=80"), from), qPrintable(LogText()));
        QTest::qWait(300);
        from = Lines();
        Back();
        QTRY_COMPARE_WITH_TIMEOUT(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage), 10000);
        QTRY_VERIFY_WITH_TIMEOUT((home = ShownList()) != nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(home->property("ActiveIndex").toInt(), 0, 20000);
        QCOMPARE(TimelineRequests(from), QStringList{});

        // The card is back over the first post; its dismiss button closes it for good.
        QQuickItem *dismiss = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dismiss = Visible(QStringLiteral("DismissInjectionButton"))) != nullptr, 10000);
        from = Lines();
        Click(dismiss);
        QVERIFY2(Sent(QStringLiteral("POST /feedback"), from), qPrintable(LogText()));
        QTRY_VERIFY(!Visible(QStringLiteral("TimelineInjectionCard")));

        // A tag of the playing post's caption, clicked where its link is.
        QQuickItem *caption = nullptr;
        QPointF at;
        QString link;
        QTRY_VERIFY_WITH_TIMEOUT((caption = Visible(QStringLiteral("CaptionSection"))) != nullptr
                                     && caption->opacity() > 0.9, 20000);
        for (qreal y = 2; y < caption->height() && link.isEmpty(); y += 3)
            for (qreal x = 2; x < caption->width() && link.isEmpty(); x += 3) {
                QString found;
                QMetaObject::invokeMethod(caption, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (found.startsWith("zupo://tag/")) {
                    link = found;
                    at = QPointF(x, y);
                }
            }
        QVERIFY2(!link.isEmpty(), qPrintable(caption->property("text").toString()));
        const QString tag = link.mid(QStringLiteral("zupo://tag/").size());
        from = Lines();
        Click(caption, at);
        QVERIFY2(Sent(QStringLiteral("GET /timelines/tags/%1?page=1&size=80").arg(tag), from), qPrintable(LogText()));
        QTRY_COMPARE(Shown(), QString::fromLatin1(PageTypes::ZupoTimelinePage));
        QObject *tagList = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tagList = ShownList()) != nullptr && tagList != home
                                     && tagList->property("ActiveIndex").toInt() == 0, 20000);

        // The grid, then a tile; two backs undo them on the page.
        QTest::qWait(300);
        from = Lines();
        Click(Visible(QStringLiteral("ShowGridButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!tagList->property("IsListMode").toBool(), 10000);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tile = Visible(QStringLiteral("ZupoGridItem"))) != nullptr, 10000);
        Click(tile);
        QTRY_VERIFY_WITH_TIMEOUT(tagList->property("IsListMode").toBool(), 10000);
        QTest::qWait(300);
        Back();
        QTRY_VERIFY_WITH_TIMEOUT(!tagList->property("IsListMode").toBool(), 10000);
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::ZupoTimelinePage));
        QTest::qWait(300);
        Back();
        QTRY_VERIFY_WITH_TIMEOUT(tagList->property("IsListMode").toBool(), 10000);
        QCOMPARE(Shown(), QString::fromLatin1(PageTypes::ZupoTimelinePage));
        QCOMPARE(TimelineRequests(from), QStringList{});
        QTest::qWait(300);
        Back();
        QTRY_COMPARE_WITH_TIMEOUT(Shown(), QString::fromLatin1(PageTypes::HomeTimelinePage), 10000);
        QTest::qWait(500);
        QCOMPARE(TimelineRequests(from), QStringList{});
    }
};

ZUPO_TEST_MAIN(TestTimelineEndToEnd)
#include "test_timeline_end_to_end.moc"

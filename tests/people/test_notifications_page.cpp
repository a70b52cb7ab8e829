// The activity page against a stub server: how pages of activity are
// grouped under their headers with the follow requests on top, the popup and
// page errors and the retry, the bus handlers, the pane's routing on wide and
// narrow windows, the fade, and the saved state; and its view loads and runs.
#include <QBuffer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QtTest>

#include "core/EventAggregator.h"
#include "core/ResourceHelper.h"
#include "feed/ZupoListControl.h"
#include "people/InteractionModelVM.h"
#include "people/NotificationsPage.h"
#include "models/ZupoUserModel.h"
#include "people/ProfileControl.h"
#include "people/ZupoUserListControl.h"
#include "support/Await.h"
#include "support/EndToEnd.h"
#include "support/FakeMediaPlayer.h"
#include "support/TempAppData.h"
#include "support/people/PeopleFixture.h"
#include "support/people/ProfileWorld.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// An activity record: kind text, kind id, new or not, id.
QJsonObject Activity(const QString &type, int typeId, bool isNew, const QString &id, const QString &link = QString())
{
    // One id serves as both activity and notification id, and each record is about user 7, "bob",
    // unless the test overwrites the fields afterwards. isNew goes out as 1 or 0 and decides which
    // header the row lands under.
    QJsonObject o{{"type", type}, {"notificationTypeId", typeId}, {"isNew", isNew ? 1 : 0}, {"activityId", id},
                  {"notificationId", id}, {"body", "bob " + type}, {"userId", 7},
                  {"user", UserJson(7, "bob")}, {"created", "2026-12-26T10:00:00.000000"}};
    // The key is left out altogether when there is no link, rather than sent as an empty string.
    if (!link.isEmpty()) o["link"] = link;
    return o;
}
// Builds one page of the activity answer. A null anchor and an absent next page are written as
// JSON null, which marks the last page.
QJsonObject Page(const QJsonArray &records, const QString &anchor, std::optional<int> next)
{
    return QJsonObject{{"records", records}, {"anchor", anchor.isNull() ? QJsonValue() : QJsonValue(anchor)},
                       {"nextPage", next ? QJsonValue(*next) : QJsonValue()}};
}
// The colour of user n's avatar (a plain picture served at /avatars/a<n>; the
// fixture answers pictures ending in .png itself, all grey).
QColor AvatarColour(int n) { return QColor::fromHsv((n * 47) % 360, 220, 230); }
// Draws the picture for a path such as /avatars/a3. The folder name itself starts with "/a", so
// the last "/a" is searched for, and the number starts two characters after it: here 3.
StubReply AvatarPng(const QByteArray &path)
{
    const int n = path.mid(path.lastIndexOf("/a") + 2).toInt();
    QImage picture(16, 16, QImage::Format_RGB32);
    // Hues are 47 degrees apart: users 1 to 7 get 47, 94, 141 and so on up to 329, so no two of
    // them share a colour.
    picture.fill(AvatarColour(n));
    StubReply reply;
    QBuffer buffer(&reply.Body);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    reply.ContentType = "image/png";
    return reply;
}
// The visible avatars of the list whose centre does not show their row's
// user's colour, or that are not named for that user, as "row: got ..."
// (empty when all are right).
QString WrongAvatars(QQuickWindow &window, QQuickItem *list)
{
    // The window is grabbed once and every avatar is compared with that one picture, so the result
    // describes a single moment.
    const QImage shown = window.grabWindow();
    QStringList wrong;
    int seen = 0;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
        // A hidden item hides its children too, so the whole branch can be skipped. This leaves
        // out rows that the list keeps but does not show.
        if (!i->isVisible()) return;
        if (i->objectName() == QLatin1String("AvatarContainer")) {
            const QPointF centre = i->mapToItem(list, QPointF(i->width() / 2, i->height() / 2));
            // Rows whose centre lies outside the list, or within 4 pixels of its top or bottom
            // edge, have no dependable pixel to sample.
            if (centre.y() < 4 || centre.y() > list->height() - 4) return;
            // If the container has no activity row, the address is empty and the number becomes 0.
            // Such an avatar is reported under the id "?" instead of crashing the walk.
            auto *vm = qobject_cast<InteractionModelVM *>(i->property("row").value<QObject *>());
            const QString url = vm ? vm->Model()->AvatarUrl() : QString();
            const int n = url.mid(url.lastIndexOf(QLatin1String("/a")) + 2).toInt();
            const QPoint at = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
            // The grabbed image is measured in device pixels, so the position is multiplied by the
            // ratio; without that, a wrong pixel would be read on a scaled display.
            const QColor got = shown.pixelColor(at * shown.devicePixelRatio()), want = AvatarColour(n);
            ++seen;
            // Up to 24 steps of difference per channel are let through, to allow for small changes
            // of colour in drawing.
            if (std::abs(got.red() - want.red()) > 24 || std::abs(got.green() - want.green()) > 24
                || std::abs(got.blue() - want.blue()) > 24)
                wrong << QStringLiteral("%1: %2 not %3").arg(vm ? vm->Model()->ActivityId() : QStringLiteral("?"), got.name(), want.name());
            // The spoken name is checked next to the colour, because a reused row could show the
            // right picture and still be announced as someone else. A missing accessible object
            // counts as an empty name and is reported.
            QObject *accessible = AccessibleOf(i);
            const QString name = accessible ? accessible->property("name").toString() : QString();
            const QString user = QStringLiteral("user%1").arg(n);
            if (name != user)
                wrong << QStringLiteral("%1: named \"%2\" not \"%3\"").arg(vm ? vm->Model()->ActivityId() : QStringLiteral("?"), name, user);
            return;
        }
        for (QQuickItem *c : i->childItems()) walk(c);
    };
    walk(list);
    // Fewer than three avatars is reported as an error of its own, so a list that is empty or not
    // laid out yet cannot pass as correct.
    if (seen < 3) return QStringLiteral("only %1 avatars in view").arg(seen);
    return wrong.join(QStringLiteral(", "));
}
// Sends one wheel turn to the window at the centre of the given item. The delta is in eighths of a
// degree, so 120 is one notch of a common mouse; a negative value scrolls towards the end of the
// list.
void Wheel(QQuickWindow &window, QQuickItem *over, int delta)
{
    const QPointF p = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    QWheelEvent e(p, window.mapToGlobal(p.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // the list takes the time between turns for their speed, as a mouse's events carry it
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    // The clock is static and runs on between calls, so the times do not start over. Adding 1
    // keeps the first one from being zero.
    e.setTimestamp(ulong(clock.elapsed()) + 1);
    QGuiApplication::sendEvent(&window, &e);
}

// The rows as short texts: "H:<header key>" for headers, else the activity id.
QStringList Rows(const NotificationsPage &page)
{
    // Header texts are translated strings, so they are mapped back to short keys. A header with
    // another text comes out as a bare "H:", which makes a comparison fail visibly.
    const QHash<QString, QString> keys{{ResourceHelper::GetString("new_activity"), "new"},
                                       {ResourceHelper::GetString("older_activity"), "older"},
                                       {ResourceHelper::GetString("FollowRequestsHeader"), "requests"}};
    QStringList out;
    for (InteractionModelVM *vm : page.Notifications()->Items())
        out << (vm->IsHeader() ? "H:" + keys.value(vm->HeaderText()) : vm->Model()->ActivityId());
    return out;
}
} // namespace

// Replies come from three places: the scripted queue, the follow requests' own reply, and defaults
// in Answer(). A test fills the first two and then calls Loaded(), which makes a page without a
// view, or builds a PageView when it needs real items. init() empties the queue, so unused replies
// do not reach the next test.
class TestNotificationsPage : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    QList<QPair<QByteArray, StubReply>> _script; // path prefix -> reply, first match used once
    StubReply _requests;                         // the follow requests' reply

    // The same prefix may be scripted more than once. The replies are then used in the order they
    // were added, as popupErrorAndRetry() needs for a failure followed by a success.
    void Script(const QByteArray &prefix, const StubReply &reply) { _script.append({prefix, reply}); }
    // Follow requests and avatars are answered before the script is looked at, so they cannot use
    // up a scripted reply. Anything left over gets a default: bob's profile, an empty list of
    // posts, or a page of two users.
    StubReply Answer(const StubRequest &r)
    {
        if (r.Path().endsWith("/followRequests")) return _requests;
        if (r.Path().startsWith("/avatars/")) return AvatarPng(r.Path());
        // Compares with the target including its query, so page=1 and page=2 can be scripted
        // apart. The reply is taken out of the list, and the loop ends there, so the changed
        // indexes do no harm.
        for (int i = 0; i < _script.size(); ++i)
            if (r.Target.startsWith(_script[i].first)) return _script.takeAt(i).second;
        if (r.Path().startsWith("/users/profiles/")) return StubReply::Json(Envelope(UserJson(7, "bob")));
        if (r.Path().startsWith("/timelines/posts/")) return StubReply::Json(Envelope(QJsonObject{{"records", QJsonArray{}}}));
        return StubReply::Json(Envelope(UserPage(UsersJson(100, 2))));
    }
    // The page's view in a window of its own, shown.
    struct PageView
    {
        // The page is handed over as an initial property, so it is set before the view's bindings
        // are first evaluated. Item stays null when the QML fails to load; the window is then not
        // shown, and the test reports the component's error string.
        explicit PageView(QSize size)
        {
            Engine.addImportPath(QStringLiteral("qrc:/"));
            Component.loadUrl(QUrl(QStringLiteral("qrc:/Zupo/People/NotificationsPage.qml")));
            View.reset(Component.createWithInitialProperties({{"page", QVariant::fromValue<QObject *>(Page.get())}}));
            Item = qobject_cast<QQuickItem *>(View.get());
            Window.resize(size);
            if (!Item) return;
            // This sets the visual parent alone. The item is still owned by View, so resetting
            // View destroys it.
            Item->setParentItem(Window.contentItem());
            Item->setSize(Window.size());
            Window.show();
        }
        // The order of these members matters. Page is created before the constructor's body uses
        // it, and members are destroyed in reverse, so the view goes first and the engine and the
        // page outlive it.
        std::unique_ptr<NotificationsPage> Page = std::make_unique<NotificationsPage>();
        QQmlEngine Engine;
        QQmlComponent Component{&Engine};
        QQuickWindow Window;
        std::unique_ptr<QObject> View;
        QQuickItem *Item = nullptr;
    };

    // A fresh visit: no parameter and no saved state. There is no view to report a layout here, so
    // the layout state is set by hand before the load.
    std::unique_ptr<NotificationsPage> Loaded(const QString &layout = QStringLiteral("WideState"))
    {
        auto page = std::make_unique<NotificationsPage>();
        page->LayoutStateChangedTo(layout);
        Await(page->LoadStateAsync(LoadStateEventArgs(QVariant(), std::nullopt, std::nullopt)));
        return page;
    }

private slots:
    void initTestCase()
    {
        // Lists of posts made by the page take their player from this static factory; the fake one
        // keeps real media playback out of the tests.
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        QVERIFY(_f.Start());
        _f.SetApi([this](const StubRequest &r) { return Answer(r); });
    }
    void init()
    {
        _f.Server.ClearRequests();
        _script.clear();
        // By default there are no follow requests, so tests that do not set their own see no
        // "requests" header.
        _requests = StubReply::Json(Envelope(Page(QJsonArray{}, QString(), std::nullopt)));
    }

    // Page 1 (and 2) of scripted replies, against the rows they make.
    void grouping_data()
    {
        // An empty second list means that page 2 is not asked for. The rows are written as Rows()
        // gives them: "H:" and a key for a header, else the activity's id.
        QTest::addColumn<QJsonArray>("first");
        QTest::addColumn<QJsonArray>("second");
        QTest::addColumn<bool>("requestsFail");
        QTest::addColumn<QStringList>("rows");
        const QJsonArray mixed{Activity("followed", 15, true, "a1"), Activity("liked", 16, true, "a2"),
                               Activity("reposted", 18, false, "a3"), Activity("mystery kind", 99, false, "x")};
        // Four records come in and three rows remain. The unknown kind vanishes without leaving a
        // gap or a header, and the follow request stands above both groups.
        QTest::newRow("new then older, unknown dropped")
            << mixed << QJsonArray{} << false << QStringList{"H:requests", "r7", "H:new", "a1", "a2", "H:older", "a3"};
        QTest::newRow("all older") << QJsonArray{Activity("liked", 16, false, "a1")} << QJsonArray{} << false
                                   << QStringList{"H:requests", "r7", "H:older", "a1"};
        // Failed follow requests cost just their own header and row; the activity is shown as
        // usual.
        QTest::newRow("requests fail") << QJsonArray{Activity("liked", 16, true, "a1")} << QJsonArray{} << true
                                       << QStringList{"H:new", "a1"};
        // page 2 repeats a1; its older items get the older header once, not dropped
        QTest::newRow("page 2: duplicates and the older header")
            << QJsonArray{Activity("liked", 16, true, "a1")}
            << QJsonArray{Activity("liked", 16, true, "a1"), Activity("followed", 15, false, "a4"),
                          Activity("liked", 16, false, "a5")}
            << true << QStringList{"H:new", "a1", "H:older", "a4", "a5"};
        QTest::newRow("page 2: a header left on top goes")
            << QJsonArray{Activity("liked", 16, false, "a1")}
            << QJsonArray{Activity("liked", 16, false, "a1"), Activity("followed", 15, false, "a4")}
            << true << QStringList{"H:older", "a1", "a4"};
    }
    void grouping()
    {
        QFETCH(QJsonArray, first);
        QFETCH(QJsonArray, second);
        QFETCH(bool, requestsFail);
        QFETCH(QStringList, rows);
        QJsonObject request = Activity("follow request", 13, true, "r7");
        _requests = requestsFail ? StubReply::Json(ErrorEnvelope(), 500)
                                 : StubReply::Json(Envelope(Page(QJsonArray{request}, QString(), std::nullopt)));
        // Page 1 names 2 as the next page and gives "40" as the anchor, which the request for page
        // 2 must send back.
        Script("/users/42/notifications/grouped?page=1", StubReply::Json(Envelope(Page(first, "40", 2))));
        Script("/users/42/notifications/grouped?page=2", StubReply::Json(Envelope(Page(second, QString(), std::nullopt))));
        auto page = Loaded();
        QVERIFY(page->IsFinishedLoading);
        if (!second.isEmpty()) {
            Await(page->Notifications()->LoadMoreItemsTask());
            // The two 40s have different sources: the size is the app's own, the anchor is
            // repeated from page 1's answer.
            QCOMPARE(_f.Sent("GET", "/users/42/notifications/grouped").last().Target,
                     QByteArray("/users/42/notifications/grouped?page=2&size=40&anchor=40"));
        }
        QCOMPARE(Rows(*page), rows);
        // follow requests come with page 1 only
        QCOMPARE(_f.Sent("GET", "/users/42/notifications/followRequests").size(), 1);
        QVERIFY(!page->IsEmpty());
    }

    // A failed later page over rows shows the popup (not the page error), and
    // its retry asks for that page again with the same anchor.
    void popupErrorAndRetry()
    {
        Script("/users/42/notifications/grouped?page=1",
               StubReply::Json(Envelope(Page(QJsonArray{Activity("liked", 16, true, "a1")}, "40", 2))));
        // Two replies wait under the same prefix: the first request for page 2 fails and the retry
        // gets the rows.
        Script("/users/42/notifications/grouped?page=2", StubReply::Json(ErrorEnvelope(), 500));
        Script("/users/42/notifications/grouped?page=2",
               StubReply::Json(Envelope(Page(QJsonArray{Activity("liked", 16, false, "a2")}, QString(), std::nullopt))));
        auto page = Loaded();
        Await(page->Notifications()->LoadMoreItemsTask());
        QVERIFY(page->HasPopupError());
        QVERIFY(!page->HasError());
        QCOMPARE(page->PopupErrorMessage(), ResourceHelper::GetString("CouldntLoadActivities"));
        page->ErrorRetry();
        // ErrorRetry() gives nothing to await, so the rows are polled until the retried page has
        // arrived.
        QTRY_VERIFY(Rows(*page).contains("a2"));
        const auto pages = _f.Sent("GET", "/users/42/notifications/grouped");
        // Page 1, the failed page 2 and its retry. The last two targets must be equal, which
        // covers the page number and the anchor.
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[1].Target, pages[2].Target);
        QVERIFY(!page->HasPopupError());
    }

    // Errors on an empty list: the page's own error, connectivity or general.
    void pageErrors_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("server error") << false;
        QTest::newRow("no network") << true;
    }
    void pageErrors()
    {
        QFETCH(bool, refused);
        // A closed port refuses the connection, which gives the connectivity error. The other case
        // is a reply with status 200 whose text is not JSON, so the general error has to come from
        // reading it.
        if (refused) qputenv("ZUPO_API_URL", StubServer::ClosedPortUrl().toString().toUtf8());
        else Script("/users/42/notifications/grouped", StubReply::Text("not json", 200));
        auto page = Loaded();
        // Put back before the first check, because a failed check returns from the function and
        // the later tests would then run against the closed port. The load has already finished by
        // now.
        qputenv("ZUPO_API_URL", _f.Server.BaseUrl().toString().toUtf8());
        // A failed first load must not count as finished, so that a later visit loads again.
        QVERIFY(!page->IsFinishedLoading);
        QCOMPARE(page->HasConnectivityError(), refused);
        QCOMPARE(page->HasGeneralError(), !refused);
        QVERIFY(!page->ShowHeader());
        QVERIFY(!page->HasPopupError());
    }

    // Answering the last follow request drops it and its header; the
    // poller's count, from its own thread, makes the next visit reload.
    void busHandlers()
    {
        _requests = StubReply::Json(Envelope(Page(QJsonArray{Activity("follow request", 13, true, "r7")}, QString(), std::nullopt)));
        Script("/users/42/notifications/grouped", StubReply::Json(Envelope(Page(QJsonArray{}, QString(), std::nullopt))));
        auto page = Loaded();
        QCOMPARE(Rows(*page), (QStringList{"H:requests", "r7"}));
        auto bus = ViewContext::Main()->Bus();
        // Nobody in the list is user 8, so the header and the request both stay.
        bus->Publish(FollowRequestResponse{QStringLiteral("8")});
        QCOMPARE(Rows(*page).size(), 2);
        // The message carries the user's id, 7, and not the activity's id, "r7".
        bus->Publish(FollowRequestResponse{QStringLiteral("7")});
        QTRY_VERIFY(Rows(*page).isEmpty());
        QVERIFY(page->IsEmpty());

        QVERIFY(page->IsFinishedLoading);
        // A count of zero means nothing new, so the loaded page stays valid.
        bus->Publish(NotificationCountUpdated{0});
        QVERIFY(page->IsFinishedLoading);
        QThread poller;
        QObject *worker = new QObject;
        // An object can move to another thread only when it has no parent, which is why the worker
        // is made without one and deleted by hand.
        worker->moveToThread(&poller);
        poller.start();
        // Blocks until the message has been published on the poller's thread. The bus is captured
        // by value, so the lambda does not depend on this function's variable.
        QMetaObject::invokeMethod(worker, [bus] { bus->Publish(NotificationCountUpdated{3}); }, Qt::BlockingQueuedConnection);
        poller.quit();
        // The thread has to end before its QThread object is destroyed, and the worker is deleted
        // after that, when nothing runs on it any more.
        poller.wait();
        delete worker;
        // Polling keeps this thread's event loop running, so a change passed over from the other
        // thread can arrive.
        QTRY_VERIFY(!page->IsFinishedLoading);
    }

    // Where a tapped row goes: the pane on a wide window, a page on a narrow
    // one; the popular list always as a page; a foreign link nowhere.
    void routing_data()
    {
        // The pane column is empty when nothing opens beside the list. The page column is the type
        // on top afterwards: "Test.A" means that no navigation took place.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("page");
        QTest::newRow("post, wide") << "WideState" << "zupo://post/55" << "list" << "Test.A";
        QTest::newRow("user, wide") << "WideState" << "zupo://user/7" << "profile" << "Test.A";
        QTest::newRow("users, wide") << "WideState" << "zupo://activity/a1/userList" << "users" << "Test.A";
        QTest::newRow("user, narrow") << "NarrowState" << "zupo://user/7" << "" << PageTypes::ProfilePage;
        QTest::newRow("popular, wide") << "WideState" << "zupo://popular-now" << "" << PageTypes::ZupoTimelinePage;
        QTest::newRow("foreign link") << "WideState" << "https://example.com/x" << "" << "Test.A";
    }
    void routing()
    {
        QFETCH(QString, layout);
        QFETCH(QString, link);
        QFETCH(QString, pane);
        QFETCH(QString, page);
        // Starts each row from a known page, so the check of the current entry does not depend on
        // where the previous row ended.
        _f.Root.Navigate(QStringLiteral("Test.A"));
        Script("/users/42/notifications/grouped",
               StubReply::Json(Envelope(Page(QJsonArray{Activity("liked", 16, true, "a1", link)}, QString(), std::nullopt))));
        auto p = Loaded(layout);
        // Index 0 is the "new" header, so the activity itself is at 1.
        InteractionModelVM *row = p->Notifications()->ItemAt(1);
        QCOMPARE(row->Model()->ActivityId(), QStringLiteral("a1"));
        Await(p->HandleNotification(row, false));
        QCOMPARE(_f.Root.CurrentEntry().SourcePageType, page);
        QCOMPARE(p->ShowZupoList(), pane == "list");
        QCOMPARE(p->ProfileUserId(), pane == "profile" ? QStringLiteral("7") : QString());
        QCOMPARE(p->ShowUserList(), pane == "users");
        // The row becomes the active one just when the pane shows its target; opening a page or
        // ignoring a link leaves it inactive.
        QCOMPARE(p->ActiveNotification() == row, !pane.isEmpty());
        if (pane == "list") QCOMPARE(p->ZupoList()->ZupoId, QStringLiteral("55"));
        if (pane == "profile") QCOMPARE(p->Profile()->User()->Username(), QStringLiteral("bob"));
        // The scripted reply was used up by the page's load, so this request gets the default page
        // of two users.
        if (pane == "users") QTRY_COMPARE(_f.Sent("GET", "/users/42/notifications/grouped/a1/users").size(), 1);
        // the row already shown does nothing; a switch to narrow empties the pane
        const int sent = int(_f.Server.Requests().size());
        // Handles the same row a second time and compares the number of requests, so a pane that
        // loaded its content again would be noticed.
        Await(p->HandleNotification(row, false));
        QCOMPARE(int(_f.Server.Requests().size()), sent);
        p->LayoutStateChangedTo(QStringLiteral("NarrowState"));
        QVERIFY(p->ShowActivityPlaceholder());
        QVERIFY(!p->ActiveNotification());
    }

    // Crossing 965 pixels hides the page until the next state change fades it in.
    void fadeAcrossTheSwitch()
    {
        // Runs without a view: sizes and layout states are fed in by hand, in the orders in which
        // a window may report them. A size that crosses the limit hides the page, and the matching
        // state brings it back.
        NotificationsPage page;
        QSignalSpy fades(&page, &NotificationsPage::FadeIn);
        page.PageSizeChanged(1200, 800); // first layout: ignored
        page.LayoutStateChangedTo(QStringLiteral("WideState"));
        // From 1200 to 1000 both sizes are on the wide side, so nothing is hidden.
        page.PageSizeChanged(1000, 800);
        QCOMPARE(page.RootOpacity(), 1.0);
        page.PageSizeChanged(964, 800);
        QCOMPARE(page.RootOpacity(), 0.0);
        page.LayoutStateChangedTo(QStringLiteral("NarrowState"));
        QCOMPARE(page.RootOpacity(), 1.0);
        QCOMPARE(fades.count(), 1);
        // 965 itself counts as wide: from 964 it is a crossing, so the page is hidden again.
        page.PageSizeChanged(965, 800);
        QCOMPARE(page.RootOpacity(), 0.0);
        // a state that changed before the size was reported: the fade runs at once
        page.LayoutStateChangedTo(QStringLiteral("WideState"));
        page.LayoutStateChangedTo(QStringLiteral("NarrowState"));
        // The state is already narrow when this size crosses the limit. If the page were hidden
        // here, no state change would follow to show it again.
        page.PageSizeChanged(900, 800);
        QCOMPARE(page.RootOpacity(), 1.0);
        QCOMPARE(fades.count(), 3);
    }

    // Saving writes every entry in its type; a new page restores the rows and
    // the shown profile from them without asking for activity again, and
    // saves them again when it is left.
    void saveAndRestore()
    {
        Script("/users/42/notifications/grouped",
               StubReply::Json(Envelope(Page(QJsonArray{Activity("followed", 15, true, "a1", "zupo://user/7"),
                                                        Activity("liked", 16, false, "a2", "zupo://post/5")},
                                             "40", 2))));
        auto page = Loaded();
        // Taps the first activity, which links to user 7, so there is a selection and an open
        // profile to save.
        page->NotificationListElement_OnTapped(page->Notifications()->ItemAt(1));
        QTRY_COMPARE(page->ProfileUserId(), QStringLiteral("7"));
        StateDictionary state;
        SaveStateEventArgs save(state, platform::ui::NavigationEventArgs{});
        page->SaveStateForTest(save);
        // Headers are saved together with the activities: new, a1, older, a2.
        QCOMPARE(state.value("Notifications").toList().size(), 4);
        QCOMPARE(state.value("ActiveNotificationId").toString(), QStringLiteral("a1"));
        // The stored type is checked, not just the value, because a number saved as another
        // integer type would compare equal after conversion.
        QCOMPARE(state.value("VerticalOffset").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(state.value("Notifications.CurrentPage").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(state.value("Notifications.Anchor").toString(), QStringLiteral("40"));
        // The restored page needs this flag: without it, a further page of older rows could bring
        // a second older header.
        QCOMPARE(state.value("OldActivityHeaderInserted").toBool(), true);
        // The index counts the header at 0 as well.
        QCOMPARE(state.value("SelectedNotificationIndex").value<qint64>(), 1);
        QCOMPARE(state.value("IsTagTimeline").toBool(), false);
        page.reset(); // the saved records outlive the page

        // Forgets the first page's requests, so the check for none further down sees the restored
        // page alone.
        _f.Server.ClearRequests();
        NotificationsPage restored;
        restored.LayoutStateChangedTo(QStringLiteral("WideState"));
        Await(restored.LoadStateAsync(LoadStateEventArgs(QVariant(), state, std::nullopt)));
        QCOMPARE(Rows(restored), (QStringList{"H:new", "a1", "H:older", "a2"}));
        QCOMPARE(restored.Notifications()->Anchor, QStringLiteral("40"));
        QVERIFY(restored.OldActivityHeaderInserted());
        QCOMPARE(restored.SelectedNotificationIndex(), 1);
        QCOMPARE(restored.ProfileUserId(), QStringLiteral("7"));
        QVERIFY(_f.Sent("GET", "/users/42/notifications").isEmpty());
        // a restored page saves its rows and selection again: a second Back
        // shows them too
        StateDictionary again;
        SaveStateEventArgs save2(again, platform::ui::NavigationEventArgs{});
        // Saves from the restored page, which got its rows from the state and not from the server.
        // The entries must come out the same as the first time.
        restored.SaveStateForTest(save2);
        QCOMPARE(again.value("Notifications").toList().size(), 4);
        QCOMPARE(again.value("ActiveNotificationId").toString(), QStringLiteral("a1"));
        QCOMPARE(again.value("SelectedNotificationIndex").value<qint64>(), 1);
        QCOMPARE(again.value("Notifications.Anchor").toString(), QStringLiteral("40"));
    }

    // A profile opened from a link is saved with the profile's own entries; a
    // new page shows it again from them, with no row selected and without
    // asking for the user or the posts.
    void profileFromALinkRestores()
    {
        Script("/users/42/notifications/grouped",
               StubReply::Json(Envelope(Page(QJsonArray{Activity("liked", 16, false, "a2", "zupo://post/5")}, QString(), std::nullopt))));
        QJsonArray posts;
        // Makes posts 701, 702 and 703; the restored list is later checked to start with 701.
        for (int i = 1; i <= 3; ++i) posts.append(test::ProfileWorld::PostJson(700 + i, 7, QStringLiteral("bob")));
        Script("/timelines/users/7?", StubReply::Json(Envelope(QJsonObject{{"records", posts}})));
        auto page = Loaded();
        // Opens the profile directly, without a row, so there is no active notification to restore
        // it from.
        Await(page->ShowProfile(QStringLiteral("7")));
        QCOMPARE(page->Profile()->User()->Username(), QStringLiteral("bob"));
        QVERIFY(page->Profile()->IsFinishedLoading);
        QCOMPARE(page->Profile()->PostsList()->Zupos()->Count(), 3);
        StateDictionary state;
        SaveStateEventArgs save(state, platform::ui::NavigationEventArgs{});
        page->SaveStateForTest(save);
        // Saving also stops the profile, as the page is being left; the restored page has to start
        // its own again.
        QVERIFY(!page->Profile()->IsActive);
        QCOMPARE(state.value("ProfileUserId").toString(), QStringLiteral("7"));
        QVERIFY(state.value("ActiveNotificationId").isNull());
        // -1 stands for no selected row; the active id is null for the same reason.
        QCOMPARE(state.value("SelectedNotificationIndex").value<qint64>(), -1);
        QCOMPARE(state.value("ProfileControl.Posts").toList().size(), 3);
        // The user is kept in the state as an object, which must still be usable after the page
        // that saved it is destroyed.
        QVERIFY(state.value("ProfileControl.User").value<QObject *>());
        page.reset();

        _f.Server.ClearRequests();
        NotificationsPage restored;
        restored.LayoutStateChangedTo(QStringLiteral("WideState"));
        Await(restored.LoadStateAsync(LoadStateEventArgs(QVariant(), state, std::nullopt)));
        QCOMPARE(restored.ProfileUserId(), QStringLiteral("7"));
        QVERIFY(!restored.ActiveNotification());
        QVERIFY(restored.Profile()->IsActive);
        QCOMPARE(restored.Profile()->User()->Username(), QStringLiteral("bob"));
        QCOMPARE(restored.Profile()->PostsList()->Zupos()->Count(), 3);
        QCOMPARE(restored.Profile()->PostsList()->Zupos()->ItemAt(0)->Zupo()->PostId(), QStringLiteral("701"));
        QVERIFY(_f.Sent("GET", "/users/profiles/7").isEmpty());
        // The profile and the posts would each show up as a request here if they were fetched
        // instead of taken from the state.
        QVERIFY(_f.Sent("GET", "/timelines/users/7").isEmpty());
        // leaving the pane empties and stops the profile
        restored.ResetRightPane(false);
        QVERIFY(!restored.Profile()->IsActive);
        QCOMPARE(restored.Profile()->PostsList()->Zupos()->Count(), 0);
    }

    // The view, with every template, loads without a warning; a tap on a row
    // shows its target in the pane.
    void viewRuns()
    {
        // Any warning from here to the end of the function fails the test, so this has to come
        // before the view is created.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QJsonObject milestone = Activity("milestone followers", 25, false, "m1");
        // The list holds one record for each kind of row: a follow request, a comment, a follow, a
        // repost, a milestone and a count. Together with the headers they make the view build
        // every template.
        milestone["milestone"] = QJsonObject{{"overlayColor", "0x52C6A8"}, {"overlayAlpha", "0.6"}};
        QJsonObject count = Activity("count", 14, false, "c1");
        QJsonObject comment = Activity("grouped comment", 17, true, "g1", "zupo://user/7");
        comment["commentText"] = "Nice one!";
        _requests = StubReply::Json(Envelope(Page(QJsonArray{Activity("follow request", 13, true, "r7")}, QString(), std::nullopt)));
        Script("/users/42/notifications/grouped",
               StubReply::Json(Envelope(Page(QJsonArray{comment, Activity("followed", 15, true, "f1", "zupo://user/7"),
                                                        Activity("reposted", 18, false, "p1"), milestone, count},
                                             QString(), std::nullopt))));
        PageView shown(QSize(1200, 800));
        QVERIFY2(shown.Item, qPrintable(shown.Component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.Window));
        NotificationsPage *page = shown.Page.get();
        QQuickItem *item = shown.Item;
        QQuickWindow &window = shown.Window;
        QCOMPARE(page->LayoutState(), QStringLiteral("WideState"));
        Await(page->LoadStateAsync(LoadStateEventArgs(QVariant(), std::nullopt, std::nullopt)));
        // Six records and three headers: requests, r7, new, g1, f1, older, p1, m1, c1.
        QCOMPARE(page->Notifications()->Count(), 9);
        QTest::qWait(100);
        // the comment's row: third from the top
        QList<QQuickItem *> rows;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
            if (i->objectName() == "ActivityRow") rows << i;
            for (QQuickItem *c : i->childItems()) walk(c);
        };
        walk(item);
        // The list need not create items for rows out of sight, so this makes sure that there are
        // enough before one is picked by index.
        QVERIFY(rows.size() >= 6);
        // Child items are not kept in the order they appear on screen, so they are sorted by their
        // vertical position.
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        // Index 3 is the comment: the requests header is 0, r7 is 1 and the new header is 2. The
        // selected index is checked against the same number below.
        QQuickItem *commentRow = rows[3];
        const QPointF p = commentRow->mapToScene(QPointF(commentRow->width() - 8, commentRow->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, p.toPoint());
        QTRY_COMPARE(page->ProfileUserId(), QStringLiteral("7"));
        QCOMPARE(page->SelectedNotificationIndex(), 3);
        QTRY_VERIFY(!page->IsLoadingProfile());
        QTest::qWait(50);
        // 800 is below the limit of 965. The item is not bound to the window's size, so it is
        // resized by hand on the next line to make the page notice.
        window.resize(800, 800);
        item->setSize(window.size());
        QTRY_COMPARE(page->LayoutState(), QStringLiteral("NarrowState"));
        QVERIFY(page->ShowActivityPlaceholder());
        // The page is hidden while the layout switches; full opacity shows that the fade has run
        // to its end.
        QTRY_COMPARE(item->opacity(), 1.0);
        shown.View.reset();
    }

    // Rows that scroll out are reused for the rows that scroll in: each row
    // shows its own user's avatar after scrolling down and back, also where
    // the picture was loaded before for another row of the same user.
    void reusedRowsShowTheirOwnAvatars()
    {
        QJsonArray records;
        for (int i = 0; i < 40; ++i) {
            // Users 1 to 7 take turns, so x0 and x7 both belong to user 1. That brings the same
            // picture back in a later row, while neighbouring rows differ.
            const int user = 1 + i % 7;
            QJsonObject a = Activity(i % 2 ? "liked" : "reposted", i % 2 ? 16 : 18, false, QStringLiteral("x%1").arg(i));
            a["userId"] = user;
            a["user"] = UserJson(user, QStringLiteral("user%1").arg(user));
            // The address does not end in .png, as the fixture would otherwise answer it with its
            // grey picture.
            a["avatarUrl"] = _f.Server.BaseUrl().toString() + QStringLiteral("/avatars/a%1").arg(user);
            records.append(a);
        }
        Script("/users/42/notifications/grouped", StubReply::Json(Envelope(Page(records, QString(), std::nullopt))));
        // The window is small, so just a few of the 41 rows fit and scrolling has to reuse their
        // items.
        PageView shown(QSize(400, 360));
        QVERIFY2(shown.Item, qPrintable(shown.Component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.Window));
        NotificationsPage *page = shown.Page.get();
        QQuickItem *item = shown.Item;
        QQuickWindow &window = shown.Window;
        Await(page->LoadStateAsync(LoadStateEventArgs(QVariant(), std::nullopt, std::nullopt)));
        QCOMPARE(page->Notifications()->Count(), 41); // the "older" header and the rows
        QQuickItem *list = test::FindItem(item, QStringLiteral("NotificationsList"));
        QVERIFY(list);
        QTRY_COMPARE(item->opacity(), 1.0);
        // Pictures load in their own time, so the check is repeated, with a new grab of the window
        // each time, until nothing is wrong.
        QTRY_COMPARE(WrongAvatars(window, list), QString());
        // The comma runs both parts on each poll: one notch of the wheel, then the test for the
        // end of the list. The longer timeout leaves room for the many notches this takes.
        QTRY_VERIFY_WITH_TIMEOUT((Wheel(window, list, -120), list->property("atYEnd").toBool()), 20000);
        QTRY_COMPARE(WrongAvatars(window, list), QString());
        QTRY_VERIFY_WITH_TIMEOUT((Wheel(window, list, 120), list->property("atYBeginning").toBool()), 20000);
        // Back at the top, the rows have gone through reuse twice and their pictures have been
        // loaded before, which is when a stale avatar would show.
        QTRY_COMPARE(WrongAvatars(window, list), QString());
        shown.View.reset();
    }
};

ZUPO_TEST_MAIN(TestNotificationsPage)
#include "test_notifications_page.moc"

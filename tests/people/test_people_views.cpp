// The people views load without a QML warning and work through the mouse:
// a user list's rows open profiles and follow, the block-and-report modal
// sends what was ticked, and the follow-all button keeps its colours by state.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/navigation/PopupPageManager.h"
#include "core/ResourceHelper.h"
#include "core/json/Serialization.h"
#include "people/FindFriendsPage.h"
#include "people/FullFindFriendsPage.h"
#include "people/FullScreenBlockAndReportModal.h"
#include "models/ProfileNavigationViewModel.h"
#include "people/UserListNavModel.h"
#include "people/ZupoUserListControl.h"
#include "people/ZupoUserListPage.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/people/PeopleFixture.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// One group serves all three kinds of report. The order of the choices matters:
// modalSendsWhatWasTicked clicks Reason1 and expects code=abuse to be sent, so "Abuse" has to stay
// second.
QJsonObject Menu()
{
    const QJsonArray choices{QJsonObject{{"title", "Spam"}, {"value", "spam"}},
                             QJsonObject{{"title", "Abuse"}, {"value", "abuse"}}};
    const QJsonObject group{{"prompt", "Why?"}, {"choices", choices}};
    return QJsonObject{{"post", group}, {"comment", group}, {"user", group}};
}

// Depth first over the visual children, the item itself included, and the first match wins. A null
// item gives null, so calls can be nested. Hidden items are found too, which is why callers test
// isVisible() themselves.
QQuickItem *Find(QQuickItem *item, const QString &name)
{
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *c : item->childItems())
        if (QQuickItem *f = Find(c, name)) return f;
    return nullptr;
}

// Collects in the same order as Find, a parent before its children, so the tests can use an index
// as a row number. Hidden items count towards the size, and a null item gives an empty list.
QList<QQuickItem *> FindAll(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> out;
    if (!item) return out;
    if (item->objectName() == name) out << item;
    for (QQuickItem *c : item->childItems()) out << FindAll(c, name);
    return out;
}

void Click(QQuickWindow *w, QQuickItem *item)
{
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // runs on to the next statement.
    QVERIFY(item);
    // let the layout settle first: items move while a column grows
    QTest::qWait(50);
    // The centre is worked out after the wait, since a position taken earlier could be stale. The
    // click goes to the window at that point, so whatever lies on top there receives it.
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(w, Qt::LeftButton, {}, p.toPoint());
}

// One view in a window of its own.
struct View
{
    // The order of the members matters: they are destroyed from the last to the first, so the root
    // item goes before the window that shows it and the engine that made it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    // Filled only when no QQuickItem could be created. It stays empty when the window is merely
    // not exposed in time, though Show returns null then too.
    QString error;
    QQuickItem *Show(const QString &url, const QVariantMap &properties, QSize size = {800, 600})
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(url));
        // The properties are set before creation completes, so bindings on page or frame find
        // their object from the start instead of warning about null, which init() turns into a
        // failure.
        root.reset(component.createWithInitialProperties(properties));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        if (!item) {
            error = component.errorString();
            return nullptr;
        }
        window.resize(size);
        // This sets the visual parent only; root still owns the item.
        item->setParentItem(window.contentItem());
        // Sized by hand because nothing ties the item to the window: a later resize of one leaves
        // the other as it was.
        item->setSize(size);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
        return item;
    }
};
} // namespace

class TestPeopleViews : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    int _likesStatus = 200; // the status of the likers' list, 200: the list

    // Opens the modal on bob as a menu does and shows its view in v; null when
    // either fails (v.error says why the view did not load).
    FullScreenBlockAndReportModal *OpenModal(View &v, QQuickItem **item, QSize size = {800, 600})
    {
        BlockAndReportParam p;
        // The same id as bob's in the stubbed lists, and the one the expected paths
        // /users/42/blocked/7 and /users/7/complaints carry.
        p.SetUserId(QStringLiteral("7"));
        p.SetUserName(QStringLiteral("bob"));
        p.SetReportType(ReportTypes::User);
        if (!FullScreenBlockAndReportModal::Open(p)) return nullptr;
        // Open only tells whether it worked, so the page itself is fetched from the popup frame;
        // the cast gives null if some other page is there.
        auto *modal = qobject_cast<FullScreenBlockAndReportModal *>(PopupPageManager::Current()->Frame()->Content());
        if (!modal) return nullptr;
        *item = v.Show(QStringLiteral("qrc:/Zupo/People/FullScreenBlockAndReportModal.qml"),
                       {{"page", QVariant::fromValue<QObject *>(modal)}}, size);
        return *item ? modal : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_f.Start());
        // The first matching rule answers, so the narrow ones come before the catch-all. The
        // handler reads _likesStatus at each request, which lets a test change the answer halfway
        // through.
        _f.SetApi([this](const StubRequest &r) {
            if (r.Path() == "/complaints/menu") return StubReply::Json(Envelope(Menu()));
            if (r.Path() == "/users/me") return StubReply::Json(Envelope(UserJson(42, "me")));
            if (r.Path().endsWith("/following/suggested"))
                return StubReply::Json(Envelope(UserPage(QJsonArray{UserJson(8, "cleo"), UserJson(9, "dev")})));
            // Has to stand before the plain likes rule, which matches the same requests and would
            // answer with the list whatever the status.
            if (r.Method == "GET" && r.Path().endsWith("/likes") && _likesStatus != 200)
                return StubReply::Json(ErrorEnvelope(QString::number(_likesStatus)), _likesStatus);
            // The signed-in user comes first and bob second; the tests rely on this when they take
            // row 0 as one's own and row 1 as bob's.
            if (r.Method == "GET" && r.Path().endsWith("/likes"))
                return StubReply::Json(Envelope(UserPage(QJsonArray{UserJson(42, "me"), UserJson(7, "bob")})));
            // The follow, block and complaint POSTs end up here; the tests judge them by the
            // requests recorded, not by this empty reply.
            return StubReply::Json(Envelope(QJsonObject{}));
        });
    }
    void init()
    {
        // Any warning fails, except the stub server's own when a picture's
        // request is dropped because its view went away mid-load.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!QIODevice::write \\(QTcpSocket\\): device not open)")));
        // QtTest runs init() before each data row as well, so the request counts in a test cover
        // that row alone.
        _f.Server.ClearRequests();
    }

    // The likers page: a click on a row opens that user; the follow button follows.
    void userListRowsOpenProfilesAndFollow()
    {
        UserListNavModel parameter;
        parameter.SetSource(ZupoUserListTypes::Likes);
        parameter.SetZupoId(QStringLiteral("p1"));
        parameter.SetPageTitle(QStringLiteral("Likes"));
        // the window's own frame view shows whatever page the frame holds
        View v;
        QQuickItem *item = v.Show(QStringLiteral("qrc:/Zupo/App/FrameView.qml"),
                                  {{"frame", QVariant::fromValue<QObject *>(&_f.Root)}});
        QVERIFY2(item, qPrintable(v.error));
        _f.Root.Navigate(QString::fromLatin1(ZupoUserListPage::TypeName), Serialization::SerializeType(&parameter));
        auto *page = qobject_cast<ZupoUserListPage *>(_f.Root.Content());
        QVERIFY(page);
        QTRY_COMPARE(FindAll(item, QStringLiteral("UserName")).size(), 2);
        QCOMPARE(Find(item, QStringLiteral("PageTitle"))->property("text").toString(), QStringLiteral("Likes"));
        // one's own row has no follow button; bob's follows
        const auto toggles = FindAll(item, QStringLiteral("FollowToggle"));
        // One's own row does hold a toggle, only a hidden one, so the count is two and index 1 is
        // bob's.
        QCOMPARE(toggles.size(), 2);
        QVERIFY(!toggles[0]->isVisible());
        Click(&v.window, toggles[1]);
        QTRY_COMPARE(_f.Sent("POST", "/users/7/followers").size(), 1);
        // Checked without a further wait: the row must already be marked as followed by the time
        // the POST has been seen.
        QVERIFY(page->UserListing()->Users()->ItemAt(1)->Following());

        const auto names = FindAll(item, QStringLiteral("UserName"));
        Click(&v.window, names[1]);
        QCOMPARE(_f.Root.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::ProfilePage));
        // The page type alone would pass for any profile; the parameter read back shows that it is
        // bob's.
        auto parameterBack = Serialization::DeserializeType<ProfileNavigationViewModel>(_f.Root.CurrentEntry().Parameter);
        QCOMPARE(parameterBack->UserId(), QStringLiteral("7"));
        // The frame is shared by the tests, so the profile the click opened is taken off again.
        _f.Root.GoBack();
    }

    // A likers' list the server refuses (a post that is gone, a fault) shows
    // the error with its retry, not an empty page; the retry shows the list
    // once the server answers.
    void userListFailureShowsErrorAndRetries_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("post not found") << 404;
        QTest::newRow("server fault") << 500;
    }
    void userListFailureShowsErrorAndRetries()
    {
        QFETCH(int, status);
        // Set before Navigate, because opening the page is what sends the first request.
        _likesStatus = status;
        UserListNavModel parameter;
        parameter.SetSource(ZupoUserListTypes::Likes);
        parameter.SetZupoId(QStringLiteral("99999"));
        parameter.SetPageTitle(QStringLiteral("Likes"));
        View v;
        QQuickItem *item = v.Show(QStringLiteral("qrc:/Zupo/App/FrameView.qml"),
                                  {{"frame", QVariant::fromValue<QObject *>(&_f.Root)}});
        QVERIFY2(item, qPrintable(v.error));
        _f.Root.Navigate(QString::fromLatin1(ZupoUserListPage::TypeName), Serialization::SerializeType(&parameter));
        auto *page = qobject_cast<ZupoUserListPage *>(_f.Root.Content());
        QVERIFY(page);
        QTRY_VERIFY(!page->IsLoadingContentGridShowing());
        QQuickItem *error = nullptr;
        // Looked up anew on each try, since the item may appear only after the failure, and kept
        // for the checks below. Find returns hidden items too, hence the isVisible().
        QTRY_VERIFY((error = Find(item, QStringLiteral("UserListError"))) && error->isVisible());
        QCOMPARE(Find(error, QStringLiteral("MessageText"))->property("text").toString(),
                 QStringLiteral("Something went wrong. Please try again."));
        QVERIFY(FindAll(item, QStringLiteral("UserName")).isEmpty());

        // Must come before the click, or the retry would be refused like the first request.
        _likesStatus = 200;
        QQuickItem *retry = Find(error, QStringLiteral("MessageRetryButton"));
        QVERIFY(retry && retry->isVisible());
        Click(&v.window, retry);
        QTRY_COMPARE(FindAll(item, QStringLiteral("UserName")).size(), 2);
        // Uses the pointer found before the retry, so the view has to hide its error item rather
        // than destroy it.
        QVERIFY(!error->isVisible());
        // One request from opening the page and one from the retry; a page that also retried by
        // itself would make it three.
        QCOMPARE(_f.Sent("GET", "/posts/99999/likes").size(), 2);
        _f.Root.GoBack();
    }

    // Through the modal's own view: tick block and report, pick a reason, submit.
    void modalSendsWhatWasTicked()
    {
        View v;
        QQuickItem *item = nullptr;
        FullScreenBlockAndReportModal *modal = OpenModal(v, &item);
        QVERIFY2(modal, qPrintable(v.error));
        QTRY_VERIFY(!modal->IsLoading());
        // The reasons come from the stubbed complaints menu, so they may appear some time after
        // the modal does.
        QTRY_VERIFY(Find(item, QStringLiteral("Reason1")));
        QQuickItem *submit = Find(item, QStringLiteral("SubmitButton"));
        Click(&v.window, Find(item, QStringLiteral("BlockCheck")));
        Click(&v.window, Find(item, QStringLiteral("ReportCheck")));
        QTRY_VERIFY(!submit->isEnabled()); // no reason yet
        Click(&v.window, Find(item, QStringLiteral("Reason1")));
        QTRY_VERIFY(submit->isEnabled());
        QCOMPARE(submit->property("text").toString(), ResourceHelper::GetString("ReportCapitalized"));
        // Tests one point, 5 pixels in from the button's top left corner, against the default 800
        // by 600 window; a click outside the window would not reach the button.
        QVERIFY2(QRectF(0, 0, 800, 600).contains(submit->mapToScene(QPointF(5, 5))), "the submit button is on screen");
        Click(&v.window, submit);
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        // Gathered only for the failure message, to show which requests did arrive.
        QStringList seen;
        for (const auto &r : _f.Server.Requests()) seen << QString::fromUtf8(r.Method + " " + r.Target);
        // 42 is the signed-in user who blocks, 7 the user blocked. Both boxes were ticked, so one
        // submit must send this request and the complaint.
        QVERIFY2(_f.Sent("POST", "/users/42/blocked/7").size() == 1, qPrintable(seen.join(", ")));
        const auto reports = _f.Sent("POST", "/users/7/complaints");
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].Body, QByteArray("code=abuse"));
    }

    // The modal's box: a fixed width on a desktop window, a margin on a narrow
    // one, the whole width on a phone's.
    void modalBoxWidthFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("boxWidth");
        QTest::newRow("desktop") << 800 << 520;
        // Still the fixed width: the narrow rule, 80 less than the window, would give 640 here.
        QTest::newRow("desktop, at its least") << 720 << 520;
        // The margin takes 80 in all: 650 - 80 = 570, and in the next row 480 - 80 = 400.
        QTest::newRow("narrow") << 650 << 570;
        QTest::newRow("narrow, at its least") << 480 << 400;
        // With the margin this would be 320, so 400 shows that the box takes the whole width.
        QTest::newRow("phone") << 400 << 400;
    }
    void modalBoxWidthFollowsTheWindow()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, boxWidth);
        View v;
        QQuickItem *item = nullptr;
        FullScreenBlockAndReportModal *modal = OpenModal(v, &item, {windowWidth, 600});
        QVERIFY2(modal, qPrintable(v.error));
        QTRY_VERIFY(!modal->IsLoading());
        QQuickItem *box = Find(item, QStringLiteral("BlockAndReportModal"));
        QVERIFY(box);
        QCOMPARE(box->width(), qreal(boxWidth));
        // the window narrowed to a phone's: the box fills it
        item->setWidth(300);
        // The item was narrowed, not the window, as Show ties neither to the other. A box that
        // kept its margin would be 220 wide here.
        QCOMPARE(box->width(), 300.0);
        // Nothing is submitted here, so the modal is closed by hand; the popup manager is shared,
        // and the next row opens a modal of its own.
        PopupPageManager::Current()->CloseAndForget(false);
        QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
    }

    // Follow-all's face: cleared for NotFollowing, filled for Following, left
    // as it is for any other state.
    void followAllColours()
    {
        View v;
        QQuickItem *item = v.Show(QStringLiteral("qrc:/Zupo/People/ZupoFollowAllButton.qml"),
                                  {{"fillColor", QColor(Qt::red)}}, {200, 60});
        QVERIFY2(item, qPrintable(v.error));
        QQuickItem *face = Find(item, QStringLiteral("FollowAllButton"));
        QVERIFY(face);
        // Read before any state is set and checked at the end: the face starts out transparent.
        const QColor before = face->property("color").value<QColor>();
        item->setProperty("followButtonState", 4);
        QCOMPARE(face->property("color").value<QColor>(), QColor(Qt::red));
        // Comes after 4 on purpose: the face is red by now, so a state that cleared it would show.
        item->setProperty("followButtonState", 5);
        QCOMPARE(face->property("color").value<QColor>(), QColor(Qt::red));
        item->setProperty("followButtonState", 3);
        // Only the alpha counts, since a fully transparent colour looks the same whatever its red,
        // green and blue.
        QCOMPARE(face->property("color").value<QColor>().alpha(), 0);
        QCOMPARE(before.alpha(), 0);
    }

    // Both find-friends pages show their lists in the window's frame view,
    // the previews with their users' avatars.
    void findFriendsPagesLoad()
    {
        ApplicationSettings::Current().SetIsAddressBookEnabled(false);
        View v;
        QQuickItem *item = v.Show(QStringLiteral("qrc:/Zupo/App/FrameView.qml"),
                                  {{"frame", QVariant::fromValue<QObject *>(&_f.Root)}}, {1200, 800});
        QVERIFY2(item, qPrintable(v.error));
        QVERIFY(_f.Root.Navigate(QString::fromLatin1(FindFriendsPage::TypeName)));
        auto *page = qobject_cast<FindFriendsPage *>(_f.Root.Content());
        QVERIFY(page);
        QTRY_VERIFY(page->FriendListsVisible());
        // The page's flag can turn before the view has followed, so the item is awaited as well;
        // the first Find guards the second against null.
        QTRY_VERIFY(Find(item, QStringLiteral("FriendLists")) && Find(item, QStringLiteral("FriendLists"))->isVisible());
        QCOMPARE(FindAll(item, QStringLiteral("UserName")).size(), 2);
        // the preview rows show their users' pictures
        const auto avatars = FindAll(Find(item, QStringLiteral("Suggestions")), QStringLiteral("AvatarContainer"));
        // Searched under Suggestions only, so avatars elsewhere in the window don't count. The two
        // are cleo and dev from the stub.
        QCOMPARE(avatars.size(), 2);
        for (QQuickItem *avatar : avatars) {
            QTRY_VERIFY(avatar->property("fill").value<QObject *>());
            // Walks the QObject children at every depth, unlike Find, which follows visual ones.
            // The list is taken once, after fill is set; the retries below only read the images'
            // properties again.
            const auto images = avatar->findChildren<QQuickItem *>();
            QTRY_VERIFY(std::any_of(images.begin(), images.end(), [](QQuickItem *i) {
                return i->inherits("QQuickImage") && i->property("status").toInt() == 1 // Image.Ready
                       && i->property("source").toUrl().path().endsWith(".png");
            }));
        }
        FullFindFriendsNavModel parameter;
        parameter.SetState(FindFriendsPageStates::Suggestions);
        QVERIFY(_f.Root.Navigate(QString::fromLatin1(FullFindFriendsPage::TypeName), Serialization::SerializeType(&parameter)));
        auto *full = qobject_cast<FullFindFriendsPage *>(_f.Root.Content());
        QVERIFY(full);
        QTRY_VERIFY(full->FullFriendsGridVisible());
        QTRY_COMPARE(FindAll(item, QStringLiteral("UserName")).size(), 2);
        // Two steps back for the two pages opened above, as the frame is shared with the other
        // tests.
        _f.Root.GoBack();
        _f.Root.GoBack();
    }

    // The two faces are told apart by objectName alone. Press and release are sent separately
    // because a whole click would be over before the pressed face could be looked for.
    void pressedButtonSwapsContent()
    {
        View v;
        // Made with the view's own engine, and declared after v so that they are destroyed before
        // that engine.
        QQmlComponent released(&v.engine), pressed(&v.engine);
        released.setData("import QtQuick\nRectangle { objectName: \"Released\"; width: 40; height: 40 }", QUrl());
        pressed.setData("import QtQuick\nRectangle { objectName: \"Pressed\"; width: 40; height: 40 }", QUrl());
        QQuickItem *item = v.Show(QStringLiteral("qrc:/Zupo/People/ZupoPressedButton.qml"),
                                  {{"releasedUI", QVariant::fromValue(&released)}, {"pressedUI", QVariant::fromValue(&pressed)}},
                                  {40, 40});
        QVERIFY2(item, qPrintable(v.error));
        QTRY_VERIFY(Find(item, QStringLiteral("Released")));
        QTest::mousePress(&v.window, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(Find(item, QStringLiteral("Pressed")));
        QTest::mouseRelease(&v.window, Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_VERIFY(Find(item, QStringLiteral("Released")));
    }
};

ZUPO_TEST_MAIN(TestPeopleViews)
#include "test_people_views.moc"

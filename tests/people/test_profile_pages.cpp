// The profile and Me pages in a frame, shown through the frame's own view
// (no QML warning allowed): the tab a parameter asks for, a restored page of
// oneself reloading, the Me page's resync marks, sign-out, the pin, a cached
// page reused for another user; and through the mouse and wheel: the tabs,
// a tile's menu, the header collapsing as the followers list scrolls, and
// the width band of the follow buttons.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "core/json/Serialization.h"
#include "feed/ZupoListControl.h"
#include "models/ProfileNavigationViewModel.h"
#include "people/ProfilePage.h"
#include "web/DataConsistencyProvider.h"
#include "support/Await.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeTilePins.h"
#include "support/TempAppData.h"
#include "support/people/ProfileWorld.h"

using namespace zupo;
using namespace zupo::test;

namespace {
QQuickItem *Find(QQuickItem *item, const QString &name)
{
    if (!item) return nullptr;
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem *c : item->childItems())
        if (QQuickItem *f = Find(c, name)) return f;
    return nullptr;
}

QString Parameter(const QString &userId, int tab)
{
    ProfileNavigationViewModel p;
    p.SetUserId(userId);
    p.SetNavigationState(tab);
    return Serialization::SerializeType(&p);
}

struct View
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QString error;
    QQuickItem *Show(platform::ui::Frame *frame, QSize size = {900, 700})
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/App/FrameView.qml")));
        root.reset(component.createWithInitialProperties({{"frame", QVariant::fromValue<QObject *>(frame)}}));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        if (!item) {
            error = component.errorString();
            return nullptr;
        }
        window.resize(size);
        item->setParentItem(window.contentItem());
        item->setSize(size);
        QObject::connect(&window, &QQuickWindow::widthChanged, item, [item, this] { item->setSize(window.size()); });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
        return item;
    }
};

void Click(QQuickWindow *w, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    QVERIFY(item);
    QTest::qWait(20);
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(w, button, {}, p.toPoint());
}

void Wheel(QQuickWindow *w, QQuickItem *over, int steps)
{
    const QPointF p = over->mapToScene(QPointF(over->width() / 2, over->height() / 2));
    for (int i = 0; i < steps; ++i) {
        QWheelEvent e(p, w->mapToGlobal(p.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(w, &e);
    }
}
} // namespace

class TestProfilePages : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    ProfileWorld _world;
    FakeTilePins _pins;

    int Count(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const auto &r : _f.Server.Requests())
            if (r.Method == method && r.Path() == path) ++n;
        return n;
    }
    ProfileControl *ShownProfile() const
    {
        if (auto *p = qobject_cast<ProfilePage *>(_f.Root.Content())) return p->Profile();
        if (auto *p = qobject_cast<MePage *>(_f.Root.Content())) return p->Profile();
        return nullptr;
    }
    void WaitLoaded()
    {
        QTRY_VERIFY(ShownProfile());
        if (auto *p = qobject_cast<ProfilePage *>(_f.Root.Content())) QTRY_VERIFY(p->IsFinishedLoading && !p->IsLoading());
        if (auto *p = qobject_cast<MePage *>(_f.Root.Content())) QTRY_VERIFY(!p->IsLoading() && p->Profile()->IsFinishedLoading);
        QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_f.Start());
        _world.Serve(_f);
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) { return new FakeMediaPlayer(parent); };
        // The fixture's frame records profiles; here the real pages are shown.
        using platform::ui::PageRegistry;
        PageRegistry::Register<ProfilePage>(QString::fromLatin1(ProfilePage::TypeName), QUrl(QStringLiteral("qrc:/Zupo/People/ProfilePage.qml")));
        PageRegistry::Register<MePage>(QString::fromLatin1(MePage::TypeName), QUrl(QStringLiteral("qrc:/Zupo/People/MePage.qml")));
        _f.Root.SetCacheSize(2);
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!QIODevice::write \\(QTcpSocket\\): device not open)")));
        _world = ProfileWorld();
        _f.SignIn(true);
        _f.Server.ClearRequests();
        _f.Root.Navigate(QStringLiteral("Test.A"));
    }

    // The parameter's tab is opened; the pin goes on and off; a page shown
    // again restores without a request, on the tab it was left on (chosen by
    // a click after opening), not the parameter's.
    void tabFromParameterAndBack()
    {
        View v;
        QQuickItem *item = v.Show(&_f.Root);
        QVERIFY2(item, qPrintable(v.error));
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("7"), ProfileControl::Likes));
        WaitLoaded();
        ProfileControl *profile = ShownProfile();
        QCOMPARE(profile->CurrentTab, ProfileControl::Likes);
        QVERIFY(profile->IsLikesChecked());
        QTRY_VERIFY(Find(item, QStringLiteral("ProfileThumbnail")));
        QCOMPARE(Find(item, QStringLiteral("ProfileName"))->property("text").toString(), QStringLiteral("seven"));

        auto *page = qobject_cast<ProfilePage *>(_f.Root.Content());
        QCOMPARE(Await(page->TogglePin()), true);
        QCOMPARE(_pins.Pinned, QSet<QString>{TilePins::GetProfileTileId(QStringLiteral("7"))});
        QCOMPARE(Await(page->TogglePin()), false);
        QVERIFY(_pins.Pinned.isEmpty());

        Click(&v.window, Find(item, QStringLiteral("PostsTab")));
        QTRY_COMPARE(profile->CurrentTab, ProfileControl::Posts);
        QTRY_COMPARE(profile->ActiveThumbnails(), profile->PostsList());

        _f.Root.Navigate(QStringLiteral("Test.A"));
        _f.Server.ClearRequests();
        _f.Root.GoBack();
        WaitLoaded();
        profile = ShownProfile();
        QCOMPARE(profile->CurrentTab, ProfileControl::Posts);
        QVERIFY(profile->IsPostsChecked());
        QVERIFY(!profile->IsLikesChecked());
        QTRY_COMPARE(profile->ActiveThumbnails(), profile->PostsList());
        // the sort button is the shown tab's
        QTRY_VERIFY(Find(item, QStringLiteral("PostFilterButton")));
        QVERIFY(!Find(item, QStringLiteral("LikeFilterButton")));
        QCOMPARE(Count("GET", "/users/profiles/7"), 0);
        QCOMPARE(Count("GET", "/timelines/users/7"), 0);
        QCOMPARE(Count("GET", "/timelines/users/7/likes"), 0);
        QTRY_VERIFY(Find(item, QStringLiteral("ProfileThumbnail")));
    }

    // A list that fails to load: opened on another tab, that tab shows as
    // usual and the failed tab shows the error panel when chosen; opened on
    // the failed tab, its panel stays up while the other lists arrive. The
    // panel's "Try again" loads the list once the server answers again.
    void failedListLoad_data()
    {
        QTest::addColumn<QByteArray>("failing");
        QTest::addColumn<int>("failingTab");
        QTest::addColumn<int>("openTab");
        QTest::newRow("likes fail, posts shown") << QByteArray("/timelines/users/7/likes") << int(ProfileControl::Likes)
                                                 << int(ProfileControl::Posts);
        QTest::newRow("posts fail, posts shown") << QByteArray("/timelines/users/7") << int(ProfileControl::Posts)
                                                 << int(ProfileControl::Posts);
        QTest::newRow("posts fail, likes shown") << QByteArray("/timelines/users/7") << int(ProfileControl::Posts)
                                                 << int(ProfileControl::Likes);
    }
    void failedListLoad()
    {
        QFETCH(QByteArray, failing);
        QFETCH(int, failingTab);
        QFETCH(int, openTab);
        _world.Overrides[failing] = StubReply::Json(ErrorEnvelope(), 500);
        View v;
        QQuickItem *item = v.Show(&_f.Root);
        QVERIFY2(item, qPrintable(v.error));
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("7"), openTab));
        WaitLoaded();
        ProfileControl *profile = ShownProfile();
        // every list was answered (the failed one too)
        QTRY_VERIFY(Count("GET", "/timelines/users/7") == 1 && Count("GET", "/timelines/users/7/likes") == 1);
        QTRY_VERIFY((failingTab == ProfileControl::Posts ? profile->LikesList() : profile->PostsList()) != nullptr);
        QTRY_VERIFY(Find(item, QStringLiteral("ProfileName")));
        const auto tabName = [](int tab) {
            return tab == ProfileControl::Likes ? QStringLiteral("LikesTab") : QStringLiteral("PostsTab");
        };
        const auto checked = [profile](int tab) {
            return tab == ProfileControl::Likes ? profile->IsLikesChecked() : profile->IsPostsChecked();
        };
        if (openTab != failingTab) {
            QTRY_VERIFY(Find(item, QStringLiteral("ProfileThumbnail")));
            QVERIFY(checked(openTab));
            QVERIFY(Find(item, openTab == ProfileControl::Likes ? QStringLiteral("LikeFilterButton")
                                                                : QStringLiteral("PostFilterButton")));
            QVERIFY(!Find(item, QStringLiteral("ErrorPanel")));
            Click(&v.window, Find(item, tabName(failingTab)));
        }
        QTRY_VERIFY(Find(item, QStringLiteral("ErrorPanel")));
        QCOMPARE(Find(item, QStringLiteral("MessageText"))->property("text").toString(),
                 QStringLiteral("Something went wrong. Please try again."));
        QTRY_VERIFY(checked(failingTab));
        QVERIFY(!Find(item, QStringLiteral("ProfileThumbnail")));

        _world.Overrides.remove(failing);
        QQuickItem *retry = Find(item, QStringLiteral("MessageRetryButton"));
        QVERIFY(retry);
        Click(&v.window, retry);
        QTRY_VERIFY(Find(item, QStringLiteral("ProfileThumbnail")));
        QVERIFY(!Find(item, QStringLiteral("ErrorPanel")));
        QVERIFY(checked(failingTab));
        QCOMPARE(profile->CurrentTab, ProfileControl::ProfileTab(failingTab));
        QVERIFY(profile->IsFinishedLoading);
    }

    // The header's avatar shows on the first visit and on every later one:
    // back to a kept profile page, and each new visit to the Me page.
    void headerAvatarOnEveryVisit_data()
    {
        QTest::addColumn<bool>("me");
        QTest::newRow("profile, back") << false;
        QTest::newRow("me, visited again") << true;
    }
    void headerAvatarOnEveryVisit()
    {
        QFETCH(bool, me);
        if (me) {
            auto stored = std::make_shared<ZupoUserModel>();
            stored->SetUserId(QStringLiteral("42"));
            stored->SetUsername(QStringLiteral("me"));
            stored->SetAvatarUrl(PeopleFixture::AvatarBase() + QStringLiteral("/a42.png"));
            ApplicationSettings::Current().SetUser(stored);
        }
        View v;
        QQuickItem *item = v.Show(&_f.Root);
        QVERIFY2(item, qPrintable(v.error));
        const auto open = [&] {
            if (me) _f.Root.Navigate(QString::fromLatin1(MePage::TypeName));
            else _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("7"), 0));
        };
        const auto avatarShown = [&] {
            QQuickItem *grid = Find(item, QStringLiteral("ProfileAvatarGrid"));
            QQuickItem *avatar = grid ? Find(grid, QStringLiteral("AvatarContainer")) : nullptr;
            return avatar && avatar->opacity() == 1.0;
        };
        open();
        WaitLoaded();
        QTRY_VERIFY(avatarShown());
        for (int visit = 0; visit < 2; ++visit) {
            _f.Root.Navigate(QStringLiteral("Test.A"));
            if (me) open();
            else _f.Root.GoBack();
            WaitLoaded();
            QTRY_VERIFY2(avatarShown(), qPrintable(QStringLiteral("visit %1").arg(visit + 2)));
        }
    }

    // A saved profile of oneself on the profile page is loaded anew.
    void restoredOwnProfileReloads()
    {
        _f.Root.SetCacheSize(0); // the page comes back as a new instance
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("42"), 0));
        WaitLoaded();
        _f.Root.Navigate(QStringLiteral("Test.A"));
        _f.Server.ClearRequests();
        _f.Root.GoBack();
        WaitLoaded();
        _f.Root.SetCacheSize(2);
        QCOMPARE(Count("GET", "/users/me"), 1);
        QCOMPARE(Count("GET", "/timelines/users/42"), 1);
    }

    // A cached profile page reused for another user shows that user.
    void cachedPageReusedForAnotherUser()
    {
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("7"), 0));
        WaitLoaded();
        auto *first = _f.Root.Content();
        _f.Root.Navigate(QStringLiteral("Test.A"));
        _f.Server.ClearRequests();
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("42"), 0));
        QCOMPARE(_f.Root.Content(), first); // the same page instance
        WaitLoaded();
        QTRY_COMPARE(ShownProfile()->User()->UserId(), QStringLiteral("42"));
        QCOMPARE(Count("GET", "/users/me"), 1);
        QCOMPARE(Count("GET", "/timelines/users/42"), 1);
        QCOMPARE(Count("GET", "/timelines/users/7"), 0);
    }

    // The Me page shows the stored user at once; pending changes reload the
    // lists once, then a return restores.
    void mePageResync()
    {
        auto stored = std::make_shared<ZupoUserModel>();
        stored->SetUserId(QStringLiteral("42"));
        stored->SetUsername(QStringLiteral("me"));
        stored->SetPostCount(3);
        ApplicationSettings::Current().SetUser(stored);
        _f.Root.Navigate(QString::fromLatin1(MePage::TypeName));
        WaitLoaded();
        QCOMPARE(Count("GET", "/users/me"), 0);
        QCOMPARE(Count("GET", "/timelines/users/42"), 1);

        _f.Root.Navigate(QStringLiteral("Test.A"));
        DataConsistencyProvider::Current().ReplacePosts = true;
        _f.Root.GoBack();
        WaitLoaded();
        QCOMPARE(Count("GET", "/timelines/users/42"), 2);
        _f.Root.Navigate(QStringLiteral("Test.A"));
        _f.Root.GoBack();
        WaitLoaded();
        QCOMPARE(Count("GET", "/timelines/users/42"), 2);

    }

    // Through the mouse: the followers tab, whose list drives the header's
    // collapse as the wheel scrolls it; a tile's right click opens its menu.
    void followersScrollCollapsesHeader()
    {
        QJsonArray many = UsersJson(200, 60);
        _world.Overrides["/users/7/followers"] = StubReply::Json(Envelope(UserPage(many)));
        View v;
        QQuickItem *item = v.Show(&_f.Root);
        QVERIFY2(item, qPrintable(v.error));
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("7"), 0));
        WaitLoaded();
        ProfileControl *profile = ShownProfile();

        // a right click on a thumbnail opens the other-user menu
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = Find(item, QStringLiteral("ProfileThumbnail"))) != nullptr);
        QSignalSpy menus(profile, &ProfileControl::contextMenuRequested);
        Click(&v.window, tile, Qt::RightButton);
        QTRY_COMPARE(menus.size(), 1);
        QCOMPARE(menus.first().first().toString(), QStringLiteral("OtherThumbnailContextMenu"));
        QQuickItem *avatar = Find(item, QStringLiteral("ProfileAvatarGrid"));
        QVERIFY(avatar);
        QCOMPARE(avatar->scale(), 1.0);
        QTest::keyClick(&v.window, Qt::Key_Escape);

        Click(&v.window, Find(item, QStringLiteral("FollowersTab")));
        QTRY_VERIFY(profile->IsFollowersChecked());
        QTRY_COMPARE(profile->CollapseSource(), int(ProfileControl::Followers));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = Find(item, QStringLiteral("UserListGridView"))) != nullptr);
        QTRY_VERIFY(list->property("count").toInt() > 20);
        Wheel(&v.window, list, 1);
        auto scrolledBy = [list] {
            return list->property("contentY").toDouble() - list->property("originY").toDouble()
                   + list->property("topMargin").toDouble();
        };
        QTRY_VERIFY(scrolledBy() > 0);
        const double scrolled = scrolledBy();
        const HeaderCollapse expected = HeaderCollapse::Compute(scrolled, profile->CollapseOffset());
        QVERIFY(expected.AvatarScale < 1.0);
        QTRY_COMPARE(avatar->scale(), expected.AvatarScale);
        Wheel(&v.window, list, 10);
        QTRY_COMPARE(avatar->scale(), 0.8);

        // back on the posts tab the header follows the grid again, at its top
        Click(&v.window, Find(item, QStringLiteral("PostsTab")));
        QTRY_COMPARE(profile->CollapseSource(), int(ProfileControl::Posts));
        QTRY_COMPARE(avatar->scale(), 1.0);
    }

    // The follow buttons' variant follows the window's width band.
    void widthBandShowsTheButtonVariant()
    {
        View v;
        QQuickItem *item = v.Show(&_f.Root, {900, 700});
        QVERIFY2(item, qPrintable(v.error));
        _f.Root.Navigate(QString::fromLatin1(ProfilePage::TypeName), Parameter(QStringLiteral("7"), 0));
        WaitLoaded();
        QTRY_VERIFY(Find(item, QStringLiteral("LargeFollowButton")));
        QVERIFY(!Find(item, QStringLiteral("SmallFollowButton")));
        v.window.resize(558, 700);
        QTRY_VERIFY(Find(item, QStringLiteral("SmallFollowButton")));
        QVERIFY(!Find(item, QStringLiteral("LargeFollowButton")));
        QCOMPARE(ShownProfile()->NavTabMargin().Right, 31.0);
    }
};

ZUPO_TEST_MAIN(TestProfilePages)
#include "test_profile_pages.moc"

// The post list's context menus through its view (the "..." button and a
// right tap on a tile, with the mouse), which menu each situation gets, the
// looping while a menu or a modal opened from it is open, and the records of
// the view's bus the list reacts to.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>
#include <QCoroTask>

#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "feed/FeedServices.h"
#include "feed/ZupoListControl.h"
#include "feed/ZupoMediaSource.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "support/EndToEnd.h"
#include "models/ZupoUserModel.h"
#include "support/FakeMediaPlayer.h"
#include "support/PointerProbe.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"
#include "support/TimeoutScale.h"
#include "support/feed/FakeRecords.h"

using namespace zupo;
using namespace zupo::test;

namespace {

// Hosts one control and its QML view in a real window. The member order matters: members are
// destroyed in reverse, so the view goes first, then the window it is shown in, then the engine
// that made it and the control its bindings read.
struct ListView
{
    ZupoListControl control;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;

    // Returns true once the first post is active. `error` is filled only when the component fails
    // to load or build; it stays empty when the window is not exposed or no post becomes active in
    // time. What the load reads (the session, the post fields, the list's user) has to be set
    // before this call.
    bool Show(ZupoListType source)
    {
        control.SetSource(source);
        control.SetIsGridEnabled(true);
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(1024, 720);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/Feed/ZupoListControl.qml")));
        // (Qt 6.4 crashes making a component that has errors: report them instead.)
        if (component.isError()) {
            error = component.errorString();
            return false;
        }
        // Passing the control as an initial property gives the bindings a value on their first
        // run. Set afterwards, they would first run without a control, and the QML warnings from
        // that fail the test (see init()).
        view.reset(component.createWithInitialProperties({{"control", QVariant::fromValue<QObject *>(&control)}}));
        // Item() is null both when the creation failed and when the root object is not a
        // QQuickItem.
        if (!Item()) {
            error = component.errorString();
            return false;
        }
        // This sets the visual parent only; `view` still owns the item.
        Item()->setParentItem(window.contentItem());
        Item()->setSize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return false;
        // Runs the event loop until the activation coroutine has finished. The active index may
        // settle later than that, which is why the next line polls for it.
        QCoro::waitFor(control.OnActivate(nullptr));
        return test::WaitFor([this] { return control.ActiveIndex() == 0; });
    }
    QQuickItem *Item() const { return qobject_cast<QQuickItem *>(view.get()); }
    QObject *Menu(const QString &key) const { return Item()->findChild<QObject *>(key); }
    void Click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, QPointF at = {-1, -1})
    {
        // A negative x stands for the centre of the item, whatever y is. Any other point is in the
        // item's own coordinates and is mapped to the scene, because mouseClick takes window
        // positions.
        if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
        QTest::mouseClick(&window, button, {}, item->mapToScene(at).toPoint());
    }
    // The "..." button of the active post.
    QQuickItem *MoreButton() const
    {
        const QList<QQuickItem *> found = FindItems(Item(), [](QQuickItem *i) {
            return i->objectName() == "ContextMenuButton" && i->isVisible();
        });
        for (QQuickItem *b : found) {
            const QPointF at = b->mapToScene(QPointF(b->width() / 2, b->height() / 2));
            // Several posts can have such a button at once, so the one whose centre lies inside
            // the window is taken. The 720 is the height Show() gives the window: a button at y
            // 900, on a post further down, is passed over. Null means none is in view yet, so
            // callers retry.
            if (at.y() >= 0 && at.y() < 720) return b;
        }
        return nullptr;
    }
    // The names of a menu's items that show.
    QStringList ShownItems(const QString &key) const
    {
        QStringList out;
        QObject *menu = Menu(key);
        if (!menu) return out;
        const int n = menu->property("count").toInt();
        for (int i = 0; i < n; ++i) {
            QQuickItem *item = nullptr;
            // The call goes by name because the menu is known here only as a QObject. If it fails,
            // `item` stays null and the entry is skipped.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            // An item's `visible` is also false while a parent is hidden, so a closed menu yields
            // an empty list. Callers wait for the menu to show before they compare its items.
            if (item && item->property("visible").toBool()) out << item->property("text").toString();
        }
        return out;
    }
};

} // namespace

class TestPostMenus : public QObject
{
    Q_OBJECT
    QVariantMap _post; // fields of every post of the list
    // The session function reads this on each call, so a test can change it after init() without
    // installing the function again.
    bool _signedIn = true;
    int _fetches = 0;

private slots:
    // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded, hence
    // once, ahead of all tests.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
    void init()
    {
        // A pattern given to failOnWarning holds for the current test function only, so it is set
        // again before each one. It matches messages that start with "qrc:" or contain "QML" or
        // "qml" anywhere.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:|QML|qml")));
        _post = {{"ThumbnailUrl", QString()}};
        _signedIn = true;
        _fetches = 0;
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [this] {
            // The signed-in user is "42", so rows whose author or user is "42" are the ones about
            // one's own post or list.
            return _signedIn ? std::optional<FeedSession>(FeedSession{"42", "k"}) : std::optional<FeedSession>();
        };
        // Every page gets the same four posts, "1" to "4", with the fields `_post` has at that
        // moment. The body has no co_await, so the fetch completes within the call and never
        // resumes after the test has moved on.
        s.FetchTimeline = [this](TimelineQuery query) -> QCoro::Task<TimelineFetch> {
            if (query.Anchor.isEmpty() && query.Page <= 1) ++_fetches; // loads and reloads, not later pages
            TimelineFetch f;
            f.HasError = false;
            for (int i = 1; i <= 4; ++i) f.Records.append(MakePost(QString::number(i), _post));
            co_return f;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
    }

    // The post menu by sign-in, author, blocking and whether the caption can still be edited.
    void postMenu_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("signed out") << false << "900" << false << true << "LoggedOutSettingsContextMenu"
                                    << QStringList{"Share", "Copy link"};
        // This post is as fresh as the editable one below, so the missing "Edit caption" comes
        // from the author and not from the age. The signed-out row works the same way.
        QTest::newRow("someone else's") << true << "900" << false << true << "SettingsContextMenu"
                                        << QStringList{"Share", "Copy link", "Block"};
        QTest::newRow("own, editable") << true << "42" << false << true << "MyZupoSettingsContextMenu"
                                       << QStringList{"Share", "Copy link", "Delete", "Restrict comments", "Edit caption"};
        QTest::newRow("own, too old to edit") << true << "42" << false << false << "MyZupoSettingsContextMenu"
                                              << QStringList{"Share", "Copy link", "Delete", "Restrict comments"};
        // The author is the signed-in user here and the post is fresh, yet the unblocking menu is
        // expected: blocking is decided ahead of ownership.
        QTest::newRow("blocking, even an own post") << true << "42" << true << true << "UnblockedSettingsContextMenu"
                                                    << QStringList{"Share", "Copy link", "Unblock"};
    }
    void postMenu()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, author);
        QFETCH(bool, blocking);
        QFETCH(bool, editable);
        QFETCH(QString, key);
        QFETCH(QStringList, items);
        _signedIn = signedIn;
        _post.insert("UserId", author);
        // A post 60 s old can still be edited and one 3600 s old cannot. Both ages are far apart,
        // so a slow run does not carry a row over the limit between them. The fields go into
        // `_post` before Show(), since the fetch copies them into the records.
        _post.insert("Created", QDateTime::currentDateTimeUtc().addSecs(editable ? -60 : -3600));
        ListView v;
        QVERIFY2(v.Show(ZupoListTypes::Tag), qPrintable(v.error));
        // Set on the loaded post and before the click, because the menu is chosen when it is
        // opened.
        v.control.ActiveZupo()->Blocking = blocking;
        QQuickItem *more = nullptr;
        QTRY_VERIFY((more = v.MoreButton()));
        v.Click(more);
        // The control's key and flag are checked apart from the popup itself: they tell which menu
        // was asked for, while `visible` further down tells that the view really opened it.
        QTRY_COMPARE(v.control.OpenMenu(), key);
        QVERIFY(v.control.IsMenuFlyoutOpen);
        QObject *menu = v.Menu(key);
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("visible").toBool());
        QCOMPARE(v.ShownItems(key), items);
        // Down goes to the menu, not to the next post
        QTest::keyClick(&v.window, Qt::Key_Down);
        QCOMPARE(v.control.ActiveIndex(), 0);
        QTest::keyClick(&v.window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
        // The popup hides and the control hears of it in separate steps, so each is waited for.
        QTRY_VERIFY(!v.control.IsMenuFlyoutOpen);
    }

    // A right tap on a tile's picture: that tile's menu.
    void gridMenu_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("items");
        // The author is "42", the id used for own posts below, but without a session no post
        // counts as one's own.
        QTest::newRow("signed out") << false << "42" << true << "LoggedOutZupoThumbnailContextMenu"
                                    << QStringList{"Share", "Copy link"};
        QTest::newRow("own, editable") << true << "42" << true << "MyZupoThumbnailContextMenu"
                                       << QStringList{"Share", "Copy link", "Delete", "Edit caption"};
        QTest::newRow("own, too old") << true << "42" << false << "MyZupoThumbnailContextMenu"
                                      << QStringList{"Share", "Copy link", "Delete"};
        QTest::newRow("someone else's") << true << "900" << true << "ZupoThumbnailContextMenu"
                                        << QStringList{"Like", "Re-post", "Share", "Copy link", "Block"};
    }
    void gridMenu()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, author);
        QFETCH(bool, editable);
        QFETCH(QString, key);
        QFETCH(QStringList, items);
        _signedIn = signedIn;
        _post.insert("UserId", author);
        _post.insert("Created", QDateTime::currentDateTimeUtc().addSecs(editable ? -60 : -3600));
        ListView v;
        QVERIFY2(v.Show(ZupoListTypes::Tag), qPrintable(v.error));
        v.Click(FindItem(v.Item(), "ShowGridButton"));
        QTRY_VERIFY(!v.control.IsListMode());
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = FindItem(v.Item(), "ZupoGridItem", true)));
        // The point is 60 px below the tile's top edge, on the picture. As its x is not negative,
        // Click() uses it as given and not the centre.
        v.Click(tile, Qt::RightButton, QPointF(tile->width() / 2, 60));
        QTRY_COMPARE(v.control.OpenMenu(), key);
        // The menu has to act on the tile that was tapped, so the very same view model is
        // expected, not merely an equal one.
        QCOMPARE(v.control.GridSelectedZupo(), qobject_cast<ZupoViewModel *>(tile->property("item").value<QObject *>()));
        QTRY_VERIFY(v.Menu(key)->property("visible").toBool());
        QCOMPARE(v.ShownItems(key), items);
        // A right tap opens the menu only; it must not also open the post and leave the grid.
        QVERIFY(!v.control.IsListMode());
    }

    // A playing post loops while its menu is open; closing the menu ends it,
    // unless an item opened a modal: then the modal's closing ends it.
    void menuKeepsThePostLooping()
    {
        // A recording page takes the modal's name, so the Block item has something to open without
        // the real page being loaded.
        platform::ui::PageRegistry::Register<RecordingPage>(QStringLiteral("Zupo.Views.FullScreenBlockAndReportModal"), QUrl());
        ListView v;
        QVERIFY2(v.Show(ZupoListTypes::Tag), qPrintable(v.error));
        ZupoViewModel *post = v.control.ActiveZupo();
        // Paused shows that the player has its source and is ready; playing starts only then,
        // because the looping under test is that of a playing post.
        QTRY_COMPARE(v.control.Player()->CurrentState(), platform::media::MediaElementState::Paused);
        v.control.Player()->Play();
        // Starts from a known state, so that the looping seen after the click can only come from
        // the opened menu.
        post->SetLoopZupo(false);
        QQuickItem *more = nullptr;
        QTRY_VERIFY((more = v.MoreButton()));
        v.Click(more);
        QTRY_VERIFY(v.Menu("SettingsContextMenu")->property("visible").toBool());
        QVERIFY(post->LoopZupo());
        QCOMPARE(post->LoopingButtonState(), QString("FadeIn"));
        QTest::keyClick(&v.window, Qt::Key_Escape);
        QTRY_VERIFY(!v.control.IsMenuFlyoutOpen);
        QVERIFY(!post->LoopZupo());

        v.Click(more);
        QTRY_VERIFY(v.Menu("SettingsContextMenu")->property("visible").toBool());
        QQuickItem *block = nullptr;
        // An open popup's items are drawn in the window's overlay and not under the list's item,
        // so the search starts at the window's content item.
        QTRY_VERIFY((block = FindItem(v.window.contentItem(), "SettingsContextMenuBlockZupo_MenuItemClicked", true)));
        v.Click(block);
        QTRY_VERIFY(!v.control.IsMenuFlyoutOpen);
        QVERIFY(PopupPageManager::Current()->IsOpen());
        // The menu is closed by now and the modal is open, so the looping has passed from the one
        // to the other without a break.
        QVERIFY(post->LoopZupo());
        PopupPageManager::Current()->CloseAndForget(false);
        QTRY_VERIFY(!post->LoopZupo());
        platform::ui::PageRegistry::Unregister(QStringLiteral("Zupo.Views.FullScreenBlockAndReportModal"));
    }

    // The user menu of a user's list, from the button beside the list's
    // title, by sign-in and whose list it is; it opens by its button.
    void userMenu_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QSize>("size");
        // The sizes lie on either side of the 800 px that userMenu() compares with: 1024 gives the
        // wide layout, 400 the narrow one.
        const QSize wide(1024, 720), narrow(400, 700);
        QTest::newRow("signed out") << false << "900" << false << "LoggedOutUserFlyout" << QStringList{"Share profile"} << wide;
        QTest::newRow("one's own") << true << "42" << false << "CurrentUserFlyout" << QStringList{"Settings"} << wide;
        QTest::newRow("someone else") << true << "900" << false << "UnblockedUserFlyout"
                                      << QStringList{"Share profile", "Block"} << wide;
        QTest::newRow("someone blocked") << true << "900" << true << "BlockedUserFlyout"
                                         << QStringList{"Share profile", "Unblock"} << wide;
        // the narrow layouts show the user's title (the narrow bio) with the button
        QTest::newRow("someone else, narrow") << true << "900" << false << "UnblockedUserFlyout"
                                              << QStringList{"Share profile", "Block"} << narrow;
        QTest::newRow("one's own, narrow") << true << "42" << false << "CurrentUserFlyout" << QStringList{"Settings"} << narrow;
    }
    void userMenu()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, user);
        QFETCH(bool, blocking);
        QFETCH(QString, key);
        QFETCH(QStringList, items);
        QFETCH(QSize, size);
        _signedIn = signedIn;
        ListView v;
        auto *owner = new ZupoUserModel;
        owner->SetUserId(user);
        owner->SetUsername(QStringLiteral("uma"));
        owner->SetBlocking(blocking);
        v.control.UserId = user;
        v.control.SetUser(owner);
        v.control.SetPageTitle(QStringLiteral("uma"));
        QVERIFY2(v.Show(ZupoListTypes::PostTimeline), qPrintable(v.error));
        // Show() always uses 1024 by 720, so the row's size is applied afterwards. The item is
        // resized as well because nothing ties it to the window's size.
        v.window.resize(size);
        v.Item()->setSize(size);
        const bool narrow = size.width() < 800;
        QTRY_COMPARE(v.control.IsNarrowState(), narrow);
        // the title beside the button: the page title, or the narrow bio as wide as the post leaves it
        QQuickItem *title = nullptr;
        QTRY_VERIFY((title = FindItem(v.Item(), narrow ? QStringLiteral("NarrowBioTitle") : QStringLiteral("PageTitle"), true)));
        QVERIFY(title->property("text").toString().contains(QStringLiteral("uma")));
        if (narrow) QVERIFY(title->width() <= v.control.NarrowBioTitleWidth());
        QQuickItem *button = nullptr;
        // Searching from the title's parent makes sure that the button found is the one beside
        // this title and not one of the same name elsewhere in the view.
        QTRY_VERIFY((button = FindItem(title->parentItem(), QStringLiteral("DropdownMenuUser"), true)));
        // The function returns the reason a press would fail, or an empty string. Waiting for the
        // empty string keeps the click from landing while the layout is still moving, and the
        // reason becomes the failure message.
        QTRY_VERIFY2(WhyNotPressable(button).isEmpty(), qPrintable(WhyNotPressable(button)));
        v.Click(button);
        QTRY_COMPARE(v.control.OpenMenu(), key);
        QObject *menu = v.Menu(key);
        QTRY_VERIFY(menu->property("visible").toBool());
        QCOMPARE(v.ShownItems(key), items);
        // beside its button, not somewhere else in the window
        auto *popup = qobject_cast<QQuickItem *>(menu->property("contentItem").value<QObject *>());
        QVERIFY(popup);
        const QRectF at = SceneRect(button);
        // Allows the popup time to reach its place. For a button from y 100 to 132, the menu's top
        // may lie between 90 and 172, and its left edge no further right than the button's right
        // edge.
        QTRY_VERIFY(SceneRect(popup).top() >= at.top() - 10);
        QVERIFY2(SceneRect(popup).top() <= at.bottom() + 40 && SceneRect(popup).left() <= at.right(),
                 qPrintable(QStringLiteral("menu at %1,%2, button at %3,%4")
                                .arg(SceneRect(popup).left()).arg(SceneRect(popup).top()).arg(at.left()).arg(at.top())));
        QTest::keyClick(&v.window, Qt::Key_Escape);
        QTRY_VERIFY(!v.control.IsMenuFlyoutOpen);
    }

    // Blocking the list's user (the block modal's record) turns its menu
    // into the one that unblocks; a block of someone else leaves it.
    void userMenuFollowsABlock()
    {
        ListView v;
        auto *owner = new ZupoUserModel;
        owner->SetUserId(QStringLiteral("900"));
        v.control.UserId = QStringLiteral("900");
        v.control.SetUser(owner);
        v.control.SetPageTitle(QStringLiteral("uma"));
        QVERIFY2(v.Show(ZupoListTypes::PostTimeline), qPrintable(v.error));
        auto bus = ViewContext::Current()->Bus();
        // The other user's block goes first: after the real one the flag would be set anyway and
        // the check would prove nothing. Neither check waits, so the list has to handle the record
        // within Publish().
        bus->Publish(UserBlocked{QStringLiteral("901")});
        QVERIFY(!owner->Blocking());
        bus->Publish(UserBlocked{QStringLiteral("900")});
        QVERIFY(owner->Blocking());
        QTRY_COMPARE(v.control.ActiveIndex(), 0); // reloaded
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = FindItem(v.Item(), QStringLiteral("DropdownMenuUser"), true)));
        v.Click(button);
        // The menu that unblocks is expected although the list was opened with a user not blocked,
        // so the choice follows the flag at the time of the click.
        QTRY_COMPARE(v.control.OpenMenu(), QStringLiteral("BlockedUserFlyout"));
        QTest::keyClick(&v.window, Qt::Key_Escape);
        QTRY_VERIFY(!v.control.IsMenuFlyoutOpen);
    }

    // The user menu needs an active post.
    void userMenuNeedsAnActivePost()
    {
        // This control is never activated, so it has no active post. No view is needed: the signal
        // that asks for a menu is watched directly.
        ZupoListControl control;
        QSignalSpy asked(&control, &ZupoListControl::showMenuRequested);
        control.DropdownMenuUser_Click(10, 10);
        QCOMPARE(asked.size(), 0);
        QVERIFY(!control.IsMenuFlyoutOpen);
    }

    // Records of the view's bus, published as their senders do.
    void busRecords()
    {
        ListView v;
        QVERIFY2(v.Show(ZupoListTypes::HomeTimeline), qPrintable(v.error));
        auto bus = ViewContext::Current()->Bus();
        ZupoViewModel *post = v.control.ActiveZupo();
        QTRY_COMPARE(v.control.Player()->CurrentState(), platform::media::MediaElementState::Paused);
        v.control.Player()->Play();
        post->SetLoopZupo(true);
        bus->Publish(LoginModalClosed{}); // the home list keeps looping
        QVERIFY(post->LoopZupo());
        bus->Publish(MuteSettingChanged{true});
        QVERIFY(v.control.IsMuted());
        bus->Publish(CommentSettingsChange{QStringLiteral("private")});
        QCOMPARE(post->Model()->CommentSettings(), QString("private"));
        // on the first post, scroll to top reloads
        const int fetches = _fetches;
        bus->Publish(ScrollToTop{});
        QTRY_COMPARE(_fetches, fetches + 1);
        // The reload replaces the posts, so the active one is fetched again below; `post` must not
        // be used from here on.
        QTRY_COMPARE(v.control.ActiveIndex(), 0);
        ZupoViewModel *blocked = v.control.ActiveZupo();
        QPointer<ZupoViewModel> alive(blocked);
        bus->Publish(ZupoBlocked{QStringLiteral("900")});
        // The block reloads the list, which may delete this post before the check. The guarded
        // pointer is then null and the test passes without touching the raw pointer.
        QVERIFY(!alive || blocked->Blocking);
        // Counted from before the scroll to top: one reload for that and one for the block.
        QTRY_COMPARE(_fetches, fetches + 2);
    }

    // Scroll to top is the home list's; a tag list ends its looping when the sign-in modal closes.
    void busRecordsOfOtherLists()
    {
        ListView v;
        QVERIFY2(v.Show(ZupoListTypes::Tag), qPrintable(v.error));
        auto bus = ViewContext::Current()->Bus();
        ZupoViewModel *post = v.control.ActiveZupo();
        QTRY_COMPARE(v.control.Player()->CurrentState(), platform::media::MediaElementState::Paused);
        v.control.Player()->Play();
        post->SetLoopZupo(true);
        bus->Publish(LoginModalClosed{});
        QVERIFY(!post->LoopZupo());
        const int fetches = _fetches;
        bus->Publish(ScrollToTop{});
        // There is no event to wait for when nothing should happen, so a reload gets 100 ms to
        // show up before the count is compared.
        QTest::qWait(100);
        QCOMPARE(_fetches, fetches);
    }
};

ZUPO_TEST_MAIN(TestPostMenus)
#include "test_post_menus.moc"

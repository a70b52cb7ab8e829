// The timeline page in a real root frame and its own view, the app's web
// client against a stub server: the explore tabs switch the list in place
// (tap, Right and Left, no wrap-around), a failed switch keeps the tab that
// was shown, the pin follows the timeline, grid and tile moves are undone by
// back before the frame goes back, the page's state survives leaving and
// coming back without a request, and the strip of tabs follows the mouse
// (its arrows scroll it while hovered) and keeps the selected tab in view
// (after loading and when the window's size changes).
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QtTest>
#include <QCoroTask>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/async/DispatcherEx.h"
#include "core/json/Serialization.h"
#include "feed/FeedServices.h"
#include "feed/FeedWiring.h"
#include "feed/ZupoMediaSource.h"
#include "feed/ZupoTimelinePage.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeTilePins.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"
#include "support/TimeoutScale.h"

using namespace zupo;
using namespace zupo::test;

namespace {

QByteArray Envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// A page of `n` posts whose ids start with `prefix`.
QByteArray Posts(const QString &prefix, int n)
{
    QJsonArray records;
    for (int i = 0; i < n; ++i)
        records.append(QJsonObject{{"postId", QStringLiteral("%1%2").arg(prefix).arg(i)}, {"userId", "900"},
                                   {"username", "maker"}, {"description", "a caption"}});
    return Envelope(QJsonObject{{"records", records}});
}

// Records the pin states the page publishes for the navigation pane.
class PinListener : public QObject, public IEventHandler<PinStateChanged>
{
public:
    QList<PinStateChanged> States;
    void Handle(const PinStateChanged &e) override { States.append(e); }
};

} // namespace

class TestTimelinePage : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<App> _app;
    platform::ui::Frame _root;
    QQmlEngine _engine;
    QQuickWindow _window;
    std::unique_ptr<QQuickItem> _view;
    std::unique_ptr<FakeTilePins> _tiles;
    PinListener _pins;
    QSet<QString> _failing; // paths that answer 500
    int _moreChannels = 0; // featured channels after the two named ones

    QStringList Sent() const
    {
        QStringList out;
        for (const StubRequest &r : _server.Requests()) out << QString::fromUtf8(r.Method + ' ' + r.Target);
        return out;
    }
    // The channel list and the first pages of timelines (a list asks for its
    // next page as its end comes near; those are not counted).
    QStringList SentTimelines() const
    {
        QStringList out;
        for (const QString &s : Sent())
            if ((s.startsWith("GET /timelines/") && !s.contains("page=") ) || s.contains("page=1&")
                || s.startsWith("GET /channels/"))
                out << s;
        return out;
    }

    ZupoTimelinePage *Open(const ZupoTimelinePageParams &p)
    {
        _root.Navigate(QString::fromLatin1(PageTypes::ZupoTimelinePage), Serialization::SerializeType(&p));
        auto *page = qobject_cast<ZupoTimelinePage *>(_root.Content());
        if (!page || !test::WaitFor([&] { return page->HasLoaded; }, 10000)) return nullptr;
        return page;
    }
    QQuickItem *Item(const QString &name) const { return FindItem(_view.get(), name, true); }
    QList<QQuickItem *> Tabs() const
    {
        return FindItems(_view.get(), [](QQuickItem *i) { return i->objectName() == "ExploreTab" && i->isVisible(); });
    }
    void Click(QQuickItem *item)
    {
        QTest::mouseClick(&_window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void Key(Qt::Key key)
    {
        QTest::keyPress(&_window, key);
        QTest::keyRelease(&_window, key);
    }
    static std::unique_ptr<ZupoTimelinePageParams> Params(ZupoListType type, const QString &title = QString())
    {
        auto p = std::make_unique<ZupoTimelinePageParams>();
        p->SetType(type);
        p->SetTitle(title);
        return p;
    }
    void SetWindowWidth(int width)
    {
        _window.resize(width, 720);
        _view->setSize(QSizeF(width, 720));
    }
    QPoint Centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // The strip's scroll offset from its start.
    double StripOffset() const
    {
        QQuickItem *strip = Item("ExploreTabsListView");
        return strip ? strip->property("contentX").toDouble() - strip->property("originX").toDouble() : -1;
    }
    // The selected tab lies wholly inside the strip's view.
    bool SelectedTabInView(ZupoTimelinePage *page) const
    {
        QQuickItem *strip = Item("ExploreTabsListView");
        QQuickItem *tab = nullptr;
        QMetaObject::invokeMethod(strip, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tab), Q_ARG(int, page->SelectedTabIndex()));
        if (!tab) return false;
        const double left = tab->mapToItem(strip, QPointF(0, 0)).x();
        return left >= 0 && left + tab->width() <= strip->width();
    }
    // The pointer rests on an arrow until the strip has scrolled to that end (the arrow hides).
    bool HoverArrowToTheEnd(const char *arrow)
    {
        QQuickItem *item = Item(QString::fromLatin1(arrow));
        if (!item) return false;
        QTest::mouseMove(&_window, Centre(item));
        const bool ended = test::WaitFor([&] { return !Item(QString::fromLatin1(arrow)); }, 20000);
        QTest::mouseMove(&_window, Centre(Item("ExploreHeader")));
        return ended;
    }
    // Runs the page's back command as the title bar, Backspace and the mouse's back button do.
    static void Back(ZupoTimelinePage *page) { page->NavigationHelper()->GoBackCommand()->Execute(); }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        qputenv("ZUPO_MEDIA_URL", _server.BaseUrl().toString().toUtf8());
        _server.SetHandler([this](const StubRequest &r) {
            const QString path = QString::fromUtf8(r.Path());
            if (_failing.contains(path)) return StubReply::Json("{\"code\":\"500\",\"success\":false}", 500);
            // one page per timeline: later pages are empty
            if (path.startsWith("/timelines/") && QUrlQuery(QString::fromUtf8(r.Target.mid(r.Target.indexOf('?') + 1))).queryItemValue("page").toInt() > 1)
                return StubReply::Json(Envelope(QJsonObject{{"records", QJsonArray{}}}));
            if (path == "/channels/featured") {
                // the second channel's colour does not read: the tab gets the default brush
                QJsonArray channels{QJsonObject{{"channelId", 7}, {"exploreName", "Comedy"}, {"backgroundColor", "#ff0000"}},
                                    QJsonObject{{"channelId", 8}, {"exploreName", "Pets"}, {"backgroundColor", "teal!"}}};
                for (int i = 0; i < _moreChannels; ++i)
                    channels.append(QJsonObject{{"channelId", 100 + i}, {"exploreName", QStringLiteral("Channel %1").arg(100 + i)},
                                                {"backgroundColor", "#336699"}});
                return StubReply::Json(Envelope(QJsonObject{{"records", channels}}));
            }
            if (path == "/timelines/popular") return StubReply::Json(Posts("p", 4));
            if (path == "/timelines/users/trending") return StubReply::Json(Posts("r", 3));
            if (path.startsWith("/timelines/channels/")) return StubReply::Json(Posts("c" + path.section('/', 3, 3) + "-", 4));
            if (path.startsWith("/timelines/tags/")) return StubReply::Json(Posts("t", 6));
            if (path.startsWith("/timelines/similar/")) return StubReply::Json(Posts("s", 2));
            if (path.startsWith("/timelines/users/")) return StubReply::Json(Posts("u", 2));
            if (path.startsWith("/users/profiles/") || path == "/users/me")
                return StubReply::Json(Envelope(QJsonObject{{"userId", path == "/users/me" ? "42" : path.section('/', 3, 3)},
                                                            {"username", "someone"}}));
            return StubReply::Json(Envelope(QJsonObject{}));
        });
        platform::security::SetVault(new platform::security::MemoryVault);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId("42");
        token->SetKey("session-key");
        ApplicationSettings::Current().SetZupoSession(token);
        RegisterTestPages();
        _app = std::make_unique<App>();
        DispatcherEx::SetMainView(_app.get());
        InitializeFeed();
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
        ViewContext::Main()->SetRootFrame(&_root);
        ViewContext::Main()->Bus()->Subscribe(&_pins);

        _engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&_engine, QUrl(QStringLiteral("qrc:/Zupo/App/FrameView.qml")));
        _view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties({{"frame", QVariant::fromValue<QObject *>(&_root)}})));
        QVERIFY2(_view, qPrintable(component.errorString()));
        _window.resize(1024, 720);
        _view->setParentItem(_window.contentItem());
        _view->setSize(_window.size());
        _window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&_window));
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        _tiles.reset(); // one installed at a time
        _tiles = std::make_unique<FakeTilePins>();
        _failing.clear();
        _moreChannels = 0;
        SetWindowWidth(1024);
        QTest::mouseMove(&_window, QPoint(1, _window.height() - 2)); // the pointer away from the strip
        _root.Clear(); // an empty history
        _root.Navigate(QStringLiteral("Test.A"));
        _server.ClearRequests();
        _pins.States.clear();
    }

    void cleanupTestCase()
    {
        ViewContext::Main()->Bus()->Unsubscribe(&_pins);
        _view.reset();
        _tiles.reset();
    }

    // Popular opens with its tabs; a tap, Right and Left switch the list in
    // place; Right on the last tab does nothing; back returns tab by tab.
    void exploreTabsSwitchInPlace()
    {
        ZupoTimelinePage *page = Open(*Params(ZupoListTypes::PopularNow, ResourceHelper::GetString("PopularNow")));
        QVERIFY(page);
        QCOMPARE(SentTimelines(), (QStringList{"GET /channels/featured?all=1", "GET /timelines/popular?page=1&size=80"}));
        QVERIFY(page->ShowExploreHeader());
        QTRY_COMPARE(Tabs().size(), 4);
        const QStringList titles{ResourceHelper::GetString("PopularNow"), ResourceHelper::GetString("OnTheRise"), "Comedy", "Pets"};
        for (int i = 0; i < 4; ++i) QCOMPARE(page->ExploreTabs()[i]->Title(), titles[i]);
        QCOMPARE(page->SelectedTabIndex(), 0);
        QCOMPARE(page->ExploreTabs()[2]->HighlightBrush(), QStringLiteral("#ff0000"));
        QCOMPARE(page->ExploreTabs()[3]->HighlightBrush(), QStringLiteral("#00bf8f"));
        QCOMPARE(page->ZupoList()->PageTitle(), ResourceHelper::GetString("PopularNow"));
        QVERIFY(!page->ZupoList()->IsPageTitleVisible());

        _server.ClearRequests();
        QSignalSpy switched(page, &ZupoTimelinePage::channelSwitched);
        Click(Tabs()[2]);
        QVERIFY(test::WaitForSignal(switched));
        QCOMPARE(SentTimelines(), QStringList{"GET /timelines/channels/7/popular?page=1&size=80"});
        QCOMPARE(page->SelectedTabIndex(), 2);
        QCOMPARE(page->ZupoList()->ZupoList()->ItemAt(0)->PostId(), QStringLiteral("c7-0"));
        // The page's parameter is the new tab's, so a reload or a return reopens it.
        auto shown = Serialization::DeserializeType<ZupoTimelinePageParams>(page->NavigationParamText());
        QVERIFY(shown);
        QCOMPARE(shown->ChannelId(), QStringLiteral("7"));
        QCOMPARE(int(shown->Type()), int(ZupoListTypes::ChannelFeatured));
        QCOMPARE(page->ZupoList()->NavigationStack.size(), 1);

        Key(Qt::Key_Right);
        QVERIFY(test::WaitForSignal(switched));
        QCOMPARE(page->SelectedTabIndex(), 3);
        QCOMPARE(SentTimelines().last(), QStringLiteral("GET /timelines/channels/8/popular?page=1&size=80"));
        // the last tab: no wrap-around
        QTest::qWait(100); // the new list's next page
        const QStringList sent = SentTimelines();
        Key(Qt::Key_Right);
        QTest::qWait(100);
        QCOMPARE(SentTimelines(), sent);
        QVERIFY(!page->SwitchingChannels);
        QCOMPARE(page->SelectedTabIndex(), 3);

        // Back undoes the tab moves one by one without pushing them again.
        Back(page);
        QVERIFY(test::WaitForSignal(switched));
        QCOMPARE(page->SelectedTabIndex(), 2);
        QCOMPARE(page->ZupoList()->NavigationStack.size(), 1);
        Back(page);
        QVERIFY(test::WaitForSignal(switched));
        QCOMPARE(page->SelectedTabIndex(), 0);
        QCOMPARE(page->ZupoList()->NavigationStack.size(), 0);
        QCOMPARE(SentTimelines().last(), QStringLiteral("GET /timelines/popular?page=1&size=80"));
        // then the frame
        Back(page);
        QTRY_COMPARE(_root.Content()->TypeName(), QStringLiteral("Test.A"));
    }

    // A switch whose first page fails selects the shown tab again and keeps
    // the page's parameter.
    void failedSwitchKeepsTheShownTab()
    {
        ZupoTimelinePage *page = Open(*Params(ZupoListTypes::TrendingPeople, ResourceHelper::GetString("OnTheRise")));
        QVERIFY(page);
        QCOMPARE(page->SelectedTabIndex(), 1);
        const QString before = page->NavigationParamText();
        _failing.insert("/timelines/channels/7/popular");
        QSignalSpy switched(page, &ZupoTimelinePage::channelSwitched);
        Key(Qt::Key_Right);
        QVERIFY(test::WaitForSignal(switched));
        QVERIFY(page->ZupoList()->ErrorRefreshingList());
        QCOMPARE(page->SelectedTabIndex(), 1);
        QCOMPARE(page->NavigationParamText(), before);
        // Left from there still works (the switch flag was cleared).
        Key(Qt::Key_Left);
        QVERIFY(test::WaitForSignal(switched));
        QCOMPARE(page->SelectedTabIndex(), 0);
    }

    // The channel list failing leaves the two fixed tabs; the next visit asks again.
    void channelsFailing()
    {
        _failing.insert("/channels/featured");
        ZupoTimelinePage *page = Open(*Params(ZupoListTypes::PopularNow));
        QVERIFY(page);
        QCOMPARE(page->ExploreTabs().size(), 2);
        QVERIFY(!page->IsChannelsLoaded);
    }

    // The pin shows for the timelines that can be pinned, pressed when pinned;
    // the pane's toggle pins and unpins the matching tile.
    void pinFollowsTheTimeline_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("tileId"); // empty: nothing to pin
        QTest::newRow("popular") << int(ZupoListTypes::PopularNow) << "" << "" << "" << "PopularNow";
        QTest::newRow("trending") << int(ZupoListTypes::TrendingPeople) << "" << "" << "" << "TrendingPeople";
        QTest::newRow("channel") << int(ZupoListTypes::ChannelFeatured) << "8" << "" << "" << TilePins::GetChannelTileId("8");
        QTest::newRow("tag") << int(ZupoListTypes::Tag) << "" << "cats" << "" << TilePins::GetTagTileId("cats");
        QTest::newRow("another user's likes") << int(ZupoListTypes::LikeTimeline) << "" << "" << "7" << TilePins::GetProfileTileId("7");
        QTest::newRow("one's own posts") << int(ZupoListTypes::PostTimeline) << "" << "" << "42" << "";
        QTest::newRow("similar posts") << int(ZupoListTypes::SimilarZupos) << "" << "" << "" << "";
    }
    void pinFollowsTheTimeline()
    {
        QFETCH(int, type);
        QFETCH(QString, channelId);
        QFETCH(QString, tag);
        QFETCH(QString, userId);
        QFETCH(QString, tileId);
        auto p = Params(static_cast<ZupoListType>(type), "Title");
        p->SetChannelId(channelId);
        p->SetSearchTag(tag);
        p->SetUserId(userId);
        p->SetPostId("p1");
        if (!tileId.isEmpty()) _tiles->Pinned.insert(tileId); // pinned earlier
        ZupoTimelinePage *page = Open(*p);
        QVERIFY(page);
        const bool pinnable = !tileId.isEmpty();
        QVERIFY(!_pins.States.isEmpty());
        QCOMPARE(_pins.States.last().IsPinVisible, pinnable);
        QCOMPARE(_pins.States.last().IsPinPressed, pinnable);
        QCOMPARE(QCoro::waitFor(page->TogglePin()), false);
        QVERIFY(!_tiles->Pinned.contains(tileId));
        QCOMPARE(QCoro::waitFor(page->TogglePin()), pinnable);
        QCOMPARE(_tiles->Pinned.contains(tileId), pinnable);
        // Leaving hides the pin.
        _root.Navigate(QStringLiteral("Test.B"));
        QCOMPARE(_pins.States.last().IsPinVisible, false);
    }
    void noTilePinsNoPin()
    {
        _tiles.reset();
        ZupoTimelinePage *page = Open(*Params(ZupoListTypes::PopularNow));
        QVERIFY(page);
        QVERIFY(!_pins.States.isEmpty());
        QVERIFY(!_pins.States.last().IsPinVisible);
        QCOMPARE(QCoro::waitFor(page->TogglePin()), false);
    }

    // The grid button and a tile tap are undone by back before the frame goes back.
    void backUndoesGridAndTile()
    {
        auto p = Params(ZupoListTypes::Tag, "#cats");
        p->SetSearchTag("cats");
        p->SetIsGridMode(false);
        ZupoTimelinePage *page = Open(*p);
        QVERIFY(page);
        ZupoListControl *list = page->ZupoList();
        QTRY_COMPARE(list->ActiveIndex(), 0);
        QVERIFY(!page->ShowExploreHeader());
        QTRY_VERIFY(Item("PageTitle"));
        QCOMPARE(Item("PageTitle")->property("text").toString().contains("#cats"), true);
        _server.ClearRequests();

        Click(Item("ShowGridButton"));
        QTRY_VERIFY(!list->IsListMode());
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = FindItems(_view.get(), [](QQuickItem *i) {
                         return i->objectName() == "ZupoGridItem" && i->isVisible()
                             && i->property("x").toDouble() > 0; // the second tile of the first row
                     }).value(0)) != nullptr);
        Click(tile);
        QTRY_VERIFY(list->IsListMode());
        const int tapped = list->ActiveIndex();
        QVERIFY(tapped > 0);
        QCOMPARE(list->NavigationStack.size(), 2);

        Back(page);
        QTRY_VERIFY(!list->IsListMode());
        Back(page);
        QTRY_VERIFY(list->IsListMode());
        QTRY_COMPARE(list->ActiveIndex(), 0); // the post that was active when the grid opened
        QVERIFY(list->NavigationStack.isEmpty());
        QCOMPARE(SentTimelines(), QStringList{});
        Back(page);
        QTRY_COMPARE(_root.Content()->TypeName(), QStringLiteral("Test.A"));
    }

    // Left by a new navigation the list is cleared; back restores the tab,
    // the channels and the back stack from the page state, without a request.
    void stateSurvivesLeavingAndComingBack()
    {
        ZupoTimelinePage *page = Open(*Params(ZupoListTypes::PopularNow));
        QVERIFY(page);
        QSignalSpy switched(page, &ZupoTimelinePage::channelSwitched);
        Key(Qt::Key_Right);
        QVERIFY(test::WaitForSignal(switched));
        QCOMPARE(page->SelectedTabIndex(), 1);
        QCOMPARE(page->ZupoList()->NavigationStack.size(), 1);

        QPointer<ZupoTimelinePage> left(page);
        _root.Navigate(QStringLiteral("Test.B"));
        // left by a new navigation: the list let go of its posts
        QVERIFY(!left || left->ZupoList()->ZupoList()->Count() == 0);
        _server.ClearRequests();
        _root.GoBack();
        auto *back = qobject_cast<ZupoTimelinePage *>(_root.Content());
        QVERIFY(back);
        QTRY_VERIFY(back->HasLoaded);
        QCOMPARE(SentTimelines(), QStringList{});
        QCOMPARE(back->SelectedTabIndex(), 1);
        QCOMPARE(back->ExploreTabs().size(), 4);
        QCOMPARE(back->ZupoList()->ZupoList()->ItemAt(0)->PostId(), QStringLiteral("r0"));
        QCOMPARE(back->ZupoList()->NavigationStack.size(), 1);
        // and back again returns to the popular tab
        QSignalSpy again(back, &ZupoTimelinePage::channelSwitched);
        Back(back);
        QVERIFY(test::WaitForSignal(again));
        QCOMPARE(back->SelectedTabIndex(), 0);
    }

    // With a mouse over the header each arrow shows where the strip can still
    // go; resting on one scrolls the strip that way until the pointer leaves
    // it or the strip's end comes (the arrow hides under the pointer, and
    // the other arrow then scrolls back); leaving the header hides both.
    void stripArrowsScrollWhileHovered()
    {
        _moreChannels = 14;
        ZupoTimelinePage *page = Open(*Params(ZupoListTypes::PopularNow));
        QVERIFY(page);
        QTRY_COMPARE(page->ExploreTabs().size(), 18);
        QQuickItem *strip = Item("ExploreTabsListView");
        QTRY_VERIFY(strip->property("contentWidth").toDouble() > strip->width() + 200);

        QTest::mouseMove(&_window, Centre(Item("ExploreHeader")));
        QTRY_VERIFY(Item("RightArrow"));
        QVERIFY(!Item("LeftArrow"));
        QCOMPARE(StripOffset(), 0.0);

        QTest::mouseMove(&_window, Centre(Item("RightArrow")));
        QTRY_VERIFY(StripOffset() >= 90);
        QTRY_VERIFY(Item("LeftArrow")); // both ways now
        QVERIFY(Item("RightArrow"));
        // Off the arrow the strip stops where it is.
        QTest::mouseMove(&_window, Centre(Item("ExploreHeader")));
        QTest::qWait(300);
        const double stopped = StripOffset();
        QTest::qWait(300);
        QCOMPARE(StripOffset(), stopped);

        // "At an end" is within 5 of it, where that end's arrow hides.
        QVERIFY(HoverArrowToTheEnd("RightArrow"));
        QTRY_VERIFY(StripOffset() > strip->property("contentWidth").toDouble() - strip->width() - 5);
        QVERIFY(Item("LeftArrow"));
        QVERIFY(HoverArrowToTheEnd("LeftArrow"));
        QTRY_VERIFY(StripOffset() < 5);
        QVERIFY(Item("RightArrow"));

        // The pointer leaving the header takes both arrows away.
        QTest::mouseMove(&_window, QPoint(_window.width() / 2, _window.height() - 40));
        QTRY_VERIFY(!Item("RightArrow"));
        QVERIFY(!Item("LeftArrow"));
    }

    // When the window's size changes, a selected tab out of the strip's view
    // is scrolled back into it, from either side.
    void selectedTabComesBackIntoViewOnResize_data()
    {
        QTest::addColumn<QString>("channel"); // the selected tab
        QTest::addColumn<QByteArray>("arrow"); // the strip scrolled away from it
        QTest::newRow("last tab, strip at the start") << "113" << QByteArray("LeftArrow");
        QTest::newRow("first tab, strip at the end") << "" << QByteArray("RightArrow");
    }
    void selectedTabComesBackIntoViewOnResize()
    {
        QFETCH(QString, channel);
        QFETCH(QByteArray, arrow);
        _moreChannels = 14;
        auto p = Params(channel.isEmpty() ? ZupoListTypes::PopularNow : ZupoListTypes::ChannelFeatured, "Title");
        p->SetChannelId(channel);
        ZupoTimelinePage *page = Open(*p);
        QVERIFY(page);
        QTRY_COMPARE(page->ExploreTabs().size(), 18);
        QCOMPARE(page->SelectedTabIndex(), channel.isEmpty() ? 0 : 17);
        QTRY_VERIFY(SelectedTabInView(page));

        QTest::mouseMove(&_window, Centre(Item("ExploreHeader")));
        QTRY_VERIFY(Item(QString::fromLatin1(arrow)));
        QVERIFY(HoverArrowToTheEnd(arrow.constData()));
        QVERIFY(!SelectedTabInView(page));

        QTest::mouseMove(&_window, QPoint(_window.width() / 2, _window.height() - 40));
        SetWindowWidth(900);
        QTRY_VERIFY(SelectedTabInView(page));
    }

    // Without a parameter the list shows its error and nothing is asked for.
    void noParameterShowsTheError()
    {
        _root.Navigate(QString::fromLatin1(PageTypes::ZupoTimelinePage));
        auto *page = qobject_cast<ZupoTimelinePage *>(_root.Content());
        QVERIFY(page);
        QTRY_VERIFY(page->ZupoList()->HasError());
        QVERIFY(Item("ErrorText"));
        QCOMPARE(SentTimelines(), QStringList{});
    }
};

ZUPO_TEST_MAIN(TestTimelinePage)
#include "test_timeline_page.moc"

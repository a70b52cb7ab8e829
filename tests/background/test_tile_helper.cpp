// The app's tile helper against a scripted server: ids, pinning with the
// user's answer, first contents, errors, and the main tile's reset.

#include "background/app/TileHelper.h"
#include "app/navigation/ViewContext.h"
#include "background/tasks/TileTemplates.h"
#include "core/ResourceHelper.h"
#include "platform/ui/Dialogs.h"
#include "models/ZupoUserModel.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/SecondaryTiles.h"
#include "platform/notifications/TileStore.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/Await.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>
#include <functional>

using namespace zupo;
using platform::notifications::SecondaryTiles;
using platform::notifications::TileUpdater;
using zupo::test::StubReply;

namespace {
// Pins and unpins tiles through a TileHelper whose requests go to a stub server in the same
// process, then reads the results back from the tile store, the launcher files and each tile's
// update queue. The helpers here build the JSON the server replies with and the payload text the
// tests expect. The question put to the user is replaced by a handler that records the tile id in
// _asked and returns _answer, and one test puts the real prompt back and clicks it. The store file
// is deleted before each test and each data row, so a test sees only the tiles it pinned itself.
QByteArray Envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}
// Builds n posts, newest first. The day is 9 - i in a one-digit slot, so n must stay at 9 or
// below: with n = 7, post 0 is dated 2024-01-09 and post 6 is dated 2024-01-03.
QJsonObject Page(int n, const QString &prefix)
{
    QJsonArray posts;
    for (int i = 0; i < n; ++i)
        posts.append(QJsonObject{{QStringLiteral("postId"), prefix + QString::number(i)},
                                 {QStringLiteral("thumbnailUrl"), QStringLiteral("https://m/%1%2.jpg").arg(prefix).arg(i)},
                                 {QStringLiteral("created"), QStringLiteral("2024-01-0%1T10:00:00").arg(9 - i)}});
    return QJsonObject{{QStringLiteral("records"), posts}};
}
// The first item below root (itself included) that matches.
QQuickItem *FindText(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    // A null root ends the search with null, so callers can pass an item that was not found. The
    // walk is depth first, so an item is tested before its children and the whole subtree of one
    // child before the next child.
    if (!root) return nullptr;
    if (match(root)) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = FindText(child, match)) return found;
    return nullptr;
}
// Tests compare payloads as whole strings, so the image address and the app name must match what
// the helper passes, and the indent of -1 must match how Payloads() writes them.
QString Image(const QString &url)
{
    return background::TileTemplates::CreateImageOnlyNotification(url, QStringLiteral("Zupo")).toString(-1);
}
} // namespace

class TestTileHelper : public QObject
{
    Q_OBJECT
    platform::security::MemoryVault _vault;
    test::StubServer _server;
    TileHelper _tiles;
    // What the handler answers to the pin question. init() sets it back to true, so a test that
    // wants a refusal must set it itself.
    bool _answer = true;
    // Ids of the tiles the user was asked about, in order. Its size shows whether a call got as
    // far as the question.
    QStringList _asked;

private slots:
    void initTestCase()
    {
        platform::security::SetVault(&_vault);
        QVERIFY(_server.Start());
        // Set after Start(), because the address comes from the running server, and before any
        // test makes a request.
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        // Seven posts, more than the main tile shows, so the reset test also proves that the
        // surplus is dropped.
        _server.Route("GET", "/timelines/lists/1269437234449403904/posts", StubReply::Json(Envelope(Page(7, "o"))));
        _server.Route("GET", "/timelines/users/77", StubReply::Json(Envelope(Page(2, "b"))));
        // The list holds channel 5 alone. Any other id, such as 99 in channelTiles, takes the path
        // of a channel that is not found.
        _server.Route("GET", "/channels/featured",
                      StubReply::Json(Envelope(QJsonObject{{QStringLiteral("records"),
                                                            QJsonArray{QJsonObject{{QStringLiteral("channelId"), 5},
                                                                                   {QStringLiteral("exploreName"), QStringLiteral("Comedy")},
                                                                                   {QStringLiteral("backgroundColor"), QStringLiteral("0x33ccbf")},
                                                                                   {QStringLiteral("exploreIconFullUrl"), QStringLiteral("https://m/c5.png")}}}}})));
        // A program that does nothing and exits with success, so starting a launcher would not
        // open the app.
        SecondaryTiles::SetLauncherProgram(QStringLiteral("/usr/bin/true"));
        TileHelper::SetConfirm([this](const platform::notifications::SecondaryTile &tile) -> QCoro::Task<bool> {
            _asked << tile.TileId; // before the first suspension: the tile is the caller's
            co_return _answer;
        });
    }
    // Qt Test runs this before every test function and every data row, so rows do not see each
    // other's pins. It clears the store only: launcher files written by an earlier test stay on
    // disk.
    void init()
    {
        _answer = true;
        _asked.clear();
        QFile::remove(platform::notifications::TileStore::Current().FilePath());
    }
    // The handler captures this and the vault is a member, so both global pointers are cleared
    // while the object still exists.
    void cleanupTestCase()
    {
        TileHelper::SetConfirm(nullptr);
        platform::security::SetVault(nullptr);
    }

    // The ids are computed while the table is built, so ids() has only two strings to compare.
    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // A blank becomes an underscore, while the exclamation mark is dropped without a
        // replacement.
        QTest::newRow("blanks and punctuation") << TilePins::GetSearchTileId(QStringLiteral("cute cats!"))
                                                << QStringLiteral("Search-cute_cats");
        // The limit applies to the text after the prefix, so the whole id is 7 + 64 = 71
        // characters long.
        QTest::newRow("80 letters keep 64") << TilePins::GetSearchTileId(QString(80, u'a'))
                                            << QStringLiteral("Search-") + QString(64, u'a');
        QTest::newRow("japanese tag") << TilePins::GetTagTileId(QStringLiteral("猫")) << QStringLiteral("TagResult-");
        // Slashes go but dots stay, so the id holds no path separator when it is used to name a
        // file.
        QTest::newRow("path characters removed") << TilePins::GetTagTileId(QStringLiteral("../a/b")) << QStringLiteral("TagResult-..ab");
        QTest::newRow("channel") << TilePins::GetChannelTileId(QStringLiteral("55")) << QStringLiteral("Channel-55");
    }
    void ids()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(id, expected);
    }

    void pinsWithTheUsersAnswer()
    {
        // A refusal must leave no trace: the question was asked once, yet neither a store entry
        // nor a launcher file exists.
        _answer = false;
        QVERIFY(!test::Await(_tiles.CreateSearchTile(QStringLiteral("cute cats!"))));
        QCOMPARE(_asked, QStringList{QStringLiteral("Search-cute_cats")});
        QVERIFY(!_tiles.SearchTileExists(QStringLiteral("cute cats!")));
        QVERIFY(!QFile::exists(SecondaryTiles::LauncherPath(QStringLiteral("Search-cute_cats"))));

        _answer = true;
        QVERIFY(test::Await(_tiles.CreateSearchTile(QStringLiteral("cute cats!"))));
        QVERIFY(_tiles.SearchTileExists(QStringLiteral("cute cats!")));
        QVERIFY(QFile::exists(SecondaryTiles::LauncherPath(QStringLiteral("Search-cute_cats"))));
        // The payload carries the search text as typed, with its blank and exclamation mark. Only
        // the id uses the cleaned form.
        QCOMPARE(TileUpdater(QStringLiteral("Search-cute_cats")).Payloads(),
                 QStringList{background::TileTemplates::CreateSearchStyleNotification(QStringLiteral("cute cats!"),
                                                                                     QStringLiteral("Zupo")).toString(-1)});
        const auto tile = SecondaryTiles::FindAll().first();
        // The launch arguments are JSON whose Data field is itself JSON stored as text, which is
        // why Data is parsed a second time below.
        const QJsonObject launch = QJsonDocument::fromJson(tile.Arguments.toUtf8()).object();
        QCOMPARE(launch.value(QStringLiteral("Type")).toString(), QStringLiteral("Zupo.Views.SearchPage"));
        QVERIFY(launch.value(QStringLiteral("IsAvailableLoggedOut")).toBool());
        QCOMPARE(QJsonDocument::fromJson(launch.value(QStringLiteral("Data")).toString().toUtf8()).object()
                     .value(QStringLiteral("SearchText")).toString(), QStringLiteral("cute cats!"));

        // a second pin of the same search is an error and changes nothing
        try {
            // Await rethrows what the coroutine threw, so the error can be caught here. QFAIL is
            // reached only if nothing was thrown.
            test::Await(_tiles.CreateSearchTile(QStringLiteral("cute cats!")));
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("trying to create a tile that already exists"));
        }
        // One refusal and one acceptance make two questions. The third call failed before it
        // asked, so the user is not bothered about a tile that is already there.
        QCOMPARE(_asked.size(), 2);
        test::Await(_tiles.DeleteSearchTile(QStringLiteral("cute cats!")));
        QVERIFY(!_tiles.SearchTileExists(QStringLiteral("cute cats!")));
    }

    void unpinningWhatIsNotPinnedFails()
    {
        try {
            // init() has just emptied the store, so no such tile can be pinned, and the call must
            // throw instead of quietly succeeding.
            test::Await(_tiles.DeleteOnTheRiseTile());
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("trying to delete a tile that does not exists"));
        }
        // A null user counts as not pinned and is not dereferenced.
        QVERIFY(!_tiles.ProfileTileExists(nullptr));
    }

    void channelTiles_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("payloads");
        // The server sends the colour as 0x33ccbf, and the tile stores it as #33ccbf.
        QTest::newRow("featured channel") << QStringLiteral("5") << QStringLiteral("#33ccbf") << 1;
        // A channel missing from the list is still pinned, but with an empty colour and no first
        // payload.
        QTest::newRow("not in the list") << QStringLiteral("99") << QString() << 0;
    }
    void channelTiles()
    {
        QFETCH(QString, channelId);
        QFETCH(QString, colour);
        QFETCH(int, payloads);
        QVERIFY(test::Await(_tiles.CreateChannelTile(channelId, QStringLiteral("Comedy"), 7)));
        const QString id = TilePins::GetChannelTileId(channelId);
        QCOMPARE(SecondaryTiles::FindAll().first().BackgroundColor, colour);
        QCOMPARE(TileUpdater(id).Payloads().size(), payloads);
        // The channel list is the last request in both rows, so nothing more is fetched after it,
        // whether or not the channel was found.
        QCOMPARE(_server.LastRequest().Target, QByteArray("/channels/featured?all=1"));
    }

    void profileTileShowsAvatarThenPosts()
    {
        ZupoUserModel user;
        user.SetUserId(QStringLiteral("77"));
        user.SetUsername(QStringLiteral("bob"));
        user.SetAvatarUrl(QStringLiteral("https://m/bob.jpg"));
        QVERIFY(test::Await(_tiles.CreateProfileTile(&user)));
        QVERIFY(_tiles.ProfileTileExists(&user));
        const auto profile = [](const QString &image) {
            return background::TileTemplates::CreateProfileNotification(QStringLiteral("bob"), image, QStringLiteral("Zupo"))
                .toString(-1);
        };
        // The avatar comes first, then the two posts in the reverse of the server's order: b1 of 8
        // January before b0 of 9 January. Payloads() is compared in order, so a change in the
        // queue's order fails here.
        QCOMPARE(TileUpdater(QStringLiteral("Profile-77")).Payloads(),
                 (QStringList{profile(QStringLiteral("https://m/bob.jpg")), profile(QStringLiteral("https://m/b1.jpg")),
                              profile(QStringLiteral("https://m/b0.jpg"))}));
        const QJsonObject launch = QJsonDocument::fromJson(SecondaryTiles::FindAll().first().Arguments.toUtf8()).object();
        // The default of true makes a missing key fail as well: the flag has to be present and
        // false.
        QCOMPARE(launch.value(QStringLiteral("IsAvailableLoggedOut")).toBool(true), false);
    }

    // The pin prompt in the window's dialog layer: the name as plain text,
    // and the button the user clicks decides.
    void pinPromptInTheWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pin") << ResourceHelper::GetString(QStringLiteral("PinTileAccept")) << true;
        QTest::newRow("cancel") << ResourceHelper::GetString(QStringLiteral("PinTileDecline")) << false;
    }
    void pinPromptInTheWindow()
    {
        QFETCH(QString, button);
        QFETCH(bool, pinned);
        // Any warning fails the test, which catches QML binding errors that would otherwise only
        // be printed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // With no handler set, the helper falls back to its own prompt, which is shown through the
        // dialog host of the main view.
        TileHelper::SetConfirm(nullptr);
        // A failed QVERIFY returns from the function at once, so the guard is what puts the
        // recording handler back for the tests that follow.
        const auto restore = qScopeGuard([this] {
            TileHelper::SetConfirm([this](const platform::notifications::SecondaryTile &tile) -> QCoro::Task<bool> {
                _asked << tile.TileId;
                co_return _answer;
            });
        });
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(640, 480);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/App/DialogLayer.qml")));
        // The host is passed as an initial property so that it is set before the bindings are
        // first evaluated. The layer is declared after the engine and the window and is therefore
        // destroyed before them.
        std::unique_ptr<QObject> layer(component.createWithInitialProperties(
            {{QStringLiteral("host"), QVariant::fromValue<QObject *>(ViewContext::Main()->Dialogs())}}));
        auto *item = qobject_cast<QQuickItem *>(layer.get());
        QVERIFY2(item, qPrintable(component.errorString()));
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The earlier profile test leaves this launcher behind and init() does not remove it.
        // Without this line the cancel row would find the old file and fail.
        QFile::remove(SecondaryTiles::LauncherPath(QStringLiteral("Profile-77")));
        ZupoUserModel user;
        user.SetUserId(QStringLiteral("77"));
        user.SetUsername(QStringLiteral("<b>bob</b> & \"co\""));
        // Not awaited yet: the task stays suspended until a button is clicked, and that click
        // comes further down in this same function.
        auto pin = _tiles.CreateProfileTile(&user);
        QTRY_VERIFY(item->isVisible());
        QQuickItem *content = FindText(item, [](QQuickItem *t) { return t->objectName() == QLatin1String("DialogContent"); });
        QVERIFY(content);
        // The name contains tags, an ampersand and quotes, and must appear unchanged. The check of
        // textFormat below then ensures that the tags are drawn as characters.
        QVERIFY2(content->property("text").toString().contains(user.Username()), qPrintable(content->property("text").toString()));
        QCOMPARE(content->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(FindText(item, [](QQuickItem *t) {
            return t->property("text").toString() == ResourceHelper::GetString(QStringLiteral("PinTileTitle"));
        }));
        // Finds the label by its text. The button that takes the click is the label's parent.
        QQuickItem *label = FindText(item, [&](QQuickItem *t) { return t->property("text").toString() == button; });
        QVERIFY(label && label->parentItem());
        // the buttons laid out side by side: the second stands right of the first
        QQuickItem *second = FindText(item, [](QQuickItem *t) {
            return t->property("text").toString() == ResourceHelper::GetString(QStringLiteral("PinTileDecline"));
        });
        // Until the layout has run, both buttons may stand at x = 0, and a click on the centre of
        // one could land on the other.
        QTRY_VERIFY(second && second->parentItem()->x() > 0);
        const QQuickItem *target = label->parentItem();
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        // Spins the event loop with a time limit, so a click that missed fails here instead of
        // leaving the await below hanging.
        QTRY_VERIFY(pin.isReady());
        QCOMPARE(test::Await(std::move(pin)), pinned);
        QVERIFY(!item->isVisible());
        QCOMPARE(_tiles.ProfileTileExists(&user), pinned);
        QCOMPARE(QFile::exists(SecondaryTiles::LauncherPath(QStringLiteral("Profile-77"))), pinned);
        if (pinned) test::Await(_tiles.DeleteProfileTile(&user));
    }

    void signedOutResetShowsTheRegionsTimeline()
    {
        // Starts from a count of 4, so the zero checked below must come from the reset.
        platform::notifications::BadgeUpdater::Update(background::TileTemplates::CreateBadge(4));
        test::Await(_tiles.ResetMainTile(false));
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), 0);
        QStringList expected;
        // The reply holds o0 to o6, and the first five must appear in the server's order. The
        // request itself asks for six.
        for (int i = 0; i < 5; ++i) expected << Image(QStringLiteral("https://m/o%1.jpg").arg(i));
        QCOMPARE(TileUpdater().Payloads(), expected);
        QCOMPARE(_server.LastRequest().Target, QByteArray("/timelines/lists/1269437234449403904/posts?page=1&size=6"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included after
// it; without that the meta-object would be missing at link time.
ZUPO_TEST_MAIN(TestTileHelper)
#include "test_tile_helper.moc"

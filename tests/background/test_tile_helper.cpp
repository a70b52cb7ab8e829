// The app's tile helper against a scripted server: ids, pinning with the
// user's answer, first contents, errors, and the main tile's reset.

#include "background/app/TileHelper.h"
#include "background/tasks/TileTemplates.h"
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
#include <QtTest>

using namespace zupo;
using platform::notifications::SecondaryTiles;
using platform::notifications::TileUpdater;
using zupo::test::StubReply;

namespace {
QByteArray Envelope(const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}
QJsonObject Page(int n, const QString &prefix)
{
    QJsonArray posts;
    for (int i = 0; i < n; ++i)
        posts.append(QJsonObject{{QStringLiteral("postId"), prefix + QString::number(i)},
                                 {QStringLiteral("thumbnailUrl"), QStringLiteral("https://m/%1%2.jpg").arg(prefix).arg(i)},
                                 {QStringLiteral("created"), QStringLiteral("2024-01-0%1T10:00:00").arg(9 - i)}});
    return QJsonObject{{QStringLiteral("records"), posts}};
}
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
    bool _answer = true;
    QStringList _asked;

private slots:
    void initTestCase()
    {
        platform::security::SetVault(&_vault);
        QVERIFY(_server.Start());
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        _server.Route("GET", "/timelines/lists/1269437234449403904/posts", StubReply::Json(Envelope(Page(7, "o"))));
        _server.Route("GET", "/timelines/users/77", StubReply::Json(Envelope(Page(2, "b"))));
        _server.Route("GET", "/channels/featured",
                      StubReply::Json(Envelope(QJsonObject{{QStringLiteral("records"),
                                                            QJsonArray{QJsonObject{{QStringLiteral("channelId"), 5},
                                                                                   {QStringLiteral("exploreName"), QStringLiteral("Comedy")},
                                                                                   {QStringLiteral("backgroundColor"), QStringLiteral("0x33ccbf")},
                                                                                   {QStringLiteral("exploreIconFullUrl"), QStringLiteral("https://m/c5.png")}}}}})));
        SecondaryTiles::SetLauncherProgram(QStringLiteral("/usr/bin/true"));
        TileHelper::SetConfirm([this](const platform::notifications::SecondaryTile &tile) -> QCoro::Task<bool> {
            _asked << tile.TileId; // before the first suspension: the tile is the caller's
            co_return _answer;
        });
    }
    void init()
    {
        _answer = true;
        _asked.clear();
        QFile::remove(platform::notifications::TileStore::Current().FilePath());
    }
    void cleanupTestCase()
    {
        TileHelper::SetConfirm(nullptr);
        platform::security::SetVault(nullptr);
    }

    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks and punctuation") << TilePins::GetSearchTileId(QStringLiteral("cute cats!"))
                                                << QStringLiteral("Search-cute_cats");
        QTest::newRow("80 letters keep 64") << TilePins::GetSearchTileId(QString(80, u'a'))
                                            << QStringLiteral("Search-") + QString(64, u'a');
        QTest::newRow("japanese tag") << TilePins::GetTagTileId(QStringLiteral("猫")) << QStringLiteral("TagResult-");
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
        _answer = false;
        QVERIFY(!test::Await(_tiles.CreateSearchTile(QStringLiteral("cute cats!"))));
        QCOMPARE(_asked, QStringList{QStringLiteral("Search-cute_cats")});
        QVERIFY(!_tiles.SearchTileExists(QStringLiteral("cute cats!")));
        QVERIFY(!QFile::exists(SecondaryTiles::LauncherPath(QStringLiteral("Search-cute_cats"))));

        _answer = true;
        QVERIFY(test::Await(_tiles.CreateSearchTile(QStringLiteral("cute cats!"))));
        QVERIFY(_tiles.SearchTileExists(QStringLiteral("cute cats!")));
        QVERIFY(QFile::exists(SecondaryTiles::LauncherPath(QStringLiteral("Search-cute_cats"))));
        QCOMPARE(TileUpdater(QStringLiteral("Search-cute_cats")).Payloads(),
                 QStringList{background::TileTemplates::CreateSearchStyleNotification(QStringLiteral("cute cats!"),
                                                                                     QStringLiteral("Zupo")).toString(-1)});
        const auto tile = SecondaryTiles::FindAll().first();
        const QJsonObject launch = QJsonDocument::fromJson(tile.Arguments.toUtf8()).object();
        QCOMPARE(launch.value(QStringLiteral("Type")).toString(), QStringLiteral("Zupo.Views.SearchPage"));
        QVERIFY(launch.value(QStringLiteral("IsAvailableLoggedOut")).toBool());
        QCOMPARE(QJsonDocument::fromJson(launch.value(QStringLiteral("Data")).toString().toUtf8()).object()
                     .value(QStringLiteral("SearchText")).toString(), QStringLiteral("cute cats!"));

        // a second pin of the same search is an error and changes nothing
        try {
            test::Await(_tiles.CreateSearchTile(QStringLiteral("cute cats!")));
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("trying to create a tile that already exists"));
        }
        QCOMPARE(_asked.size(), 2);
        test::Await(_tiles.DeleteSearchTile(QStringLiteral("cute cats!")));
        QVERIFY(!_tiles.SearchTileExists(QStringLiteral("cute cats!")));
    }

    void unpinningWhatIsNotPinnedFails()
    {
        try {
            test::Await(_tiles.DeleteOnTheRiseTile());
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("trying to delete a tile that does not exists"));
        }
        QVERIFY(!_tiles.ProfileTileExists(nullptr));
    }

    void channelTiles_data()
    {
        QTest::addColumn<QString>("channelId");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("payloads");
        QTest::newRow("featured channel") << QStringLiteral("5") << QStringLiteral("#33ccbf") << 1;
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
        QCOMPARE(TileUpdater(QStringLiteral("Profile-77")).Payloads(),
                 (QStringList{profile(QStringLiteral("https://m/bob.jpg")), profile(QStringLiteral("https://m/b1.jpg")),
                              profile(QStringLiteral("https://m/b0.jpg"))}));
        const QJsonObject launch = QJsonDocument::fromJson(SecondaryTiles::FindAll().first().Arguments.toUtf8()).object();
        QCOMPARE(launch.value(QStringLiteral("IsAvailableLoggedOut")).toBool(true), false);
    }

    void signedOutResetShowsTheRegionsTimeline()
    {
        platform::notifications::BadgeUpdater::Update(background::TileTemplates::CreateBadge(4));
        test::Await(_tiles.ResetMainTile(false));
        QCOMPARE(platform::notifications::BadgeUpdater::Count(), 0);
        QStringList expected;
        for (int i = 0; i < 5; ++i) expected << Image(QStringLiteral("https://m/o%1.jpg").arg(i));
        QCOMPARE(TileUpdater().Payloads(), expected);
        QCOMPARE(_server.LastRequest().Target, QByteArray("/timelines/lists/1269437234449403904/posts?page=1&size=6"));
    }
};

ZUPO_TEST_MAIN(TestTileHelper)
#include "test_tile_helper.moc"

// The user list against a stub server: which request each kind of list
// sends, lists the server returns whole are fetched once, a saved list comes
// back without a request, the contact cache stands in for a failed upload,
// and the page's error paths.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include <QDir>
#include <QUrlQuery>

#include "platform/storage/Files.h"
#include "core/FolderHelper.h"
#include "core/json/Serialization.h"
#include "people/ContactCache.h"
#include "people/UserListNavModel.h"
#include "people/ZupoUserListControl.h"
#include "people/ZupoUserListPage.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/people/PeopleFixture.h"

using namespace zupo;
using namespace zupo::test;

// Activates user lists and the page around them against the stub server in _f, then checks the
// requests it recorded and the users that arrived. The handler installed in initTestCase serves
// every test and reads _fail and _listSize at each request, so a test changes the replies by
// setting a field before it activates a list. init puts the fields back and clears the recorded
// requests, which lets tests compare exact request counts. Await finishes each activation before
// its results are read.
class TestUserList : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    // While true, every request is answered with a 500, the one for /users/me included.
    bool _fail = false;
    // The number of users in each list reply; the counts of 3 expected below come from it.
    int _listSize = 3;

private slots:
    void initTestCase()
    {
        QVERIFY(_f.Start());
        _f.SetApi([this](const StubRequest &r) {
            if (_fail) return StubReply::Json(ErrorEnvelope(), 500);
            // The order matters only for the last return, which takes whatever is left. The kwazo
            // and contacts endpoints reply with a bare array of users, the others with a page
            // object around it. Plain /following/suggested matches neither suffix, so it gets the
            // page object too.
            const QByteArray path = r.Path();
            if (path == "/users/me") return StubReply::Json(Envelope(UserJson(42, "me")));
            if (path.endsWith("/kwazo") || path.endsWith("/contacts"))
                return StubReply::Json(Envelope(UsersJson(100, _listSize)));
            return StubReply::Json(Envelope(UserPage(UsersJson(100, _listSize), 2)));
        });
    }
    void init()
    {
        // The server lives as long as the test class. Without this, requests of the previous row
        // would be counted in the next one.
        _f.Server.ClearRequests();
        _fail = false;
        _listSize = 3;
        ApplicationSettings::Current().SetIsAddressBookEnabled(true);
    }

    // Each kind of list asks its own endpoint; an unknown kind sends nothing.
    void sourceTable_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        // The user id is 7/8 so that its slash has to be sent as %2F; unescaped, it would split
        // the path into one more segment.
        QTest::newRow("followers") << int(ZupoUserListTypes::Followers) << QByteArray("GET") << QByteArray("/users/7%2F8/followers?page=1&size=80");
        QTest::newRow("following") << int(ZupoUserListTypes::Following) << QByteArray("GET") << QByteArray("/users/7%2F8/following?page=1&size=80");
        QTest::newRow("suggestions") << int(ZupoUserListTypes::Suggestions) << QByteArray("GET") << QByteArray("/users/7%2F8/following/suggested");
        QTest::newRow("kwazo") << int(ZupoUserListTypes::KwazoFriends) << QByteArray("GET") << QByteArray("/users/7%2F8/following/suggested/kwazo");
        QTest::newRow("contacts") << int(ZupoUserListTypes::Contacts) << QByteArray("PUT") << QByteArray("/users/7%2F8/following/suggested/contacts");
        QTest::newRow("likes") << int(ZupoUserListTypes::Likes) << QByteArray("GET") << QByteArray("/posts/p1/likes?page=1&size=80");
        QTest::newRow("reposts") << int(ZupoUserListTypes::Rezupos) << QByteArray("GET") << QByteArray("/posts/p1/reposts?page=1&size=80");
        // The 42 is the id the stub gives the user "me", not the 7/8 passed to OnActivate; a9
        // comes from ActivityId.
        QTest::newRow("activity") << int(ZupoUserListTypes::Notification) << QByteArray("GET") << QByteArray("/users/42/notifications/grouped/a9/users?page=1&size=80");
        QTest::newRow("unknown") << 99 << QByteArray() << QByteArray();
    }
    void sourceTable()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        ZupoUserListControl list;
        // Set before OnActivate, which sends the request that carries this id.
        list.ActivityId = QStringLiteral("a9");
        ZupoContactModel contact;
        contact.Setname(QStringLiteral("Ann"));
        contact.SetphoneNumber(QStringLiteral("+1 555"));
        // The list is given the address of a local contact, so the activation has to end before
        // this function returns.
        Await(list.OnActivate(QStringLiteral("7/8"), ZupoUserListType(source), QColor(Qt::red), {&contact},
                              QStringLiteral("p1"), nullptr));
        QVERIFY(list.IsActive);
        // An empty method marks the row of the unknown kind: the list still becomes active, but
        // stays empty and sends nothing.
        if (method.isEmpty()) {
            QVERIFY(_f.Server.Requests().isEmpty());
            QCOMPARE(list.Users()->Count(), 0);
            return;
        }
        QCOMPARE(_f.Server.Requests().size(), 1);
        QCOMPARE(_f.Server.LastRequest().Method, method);
        QCOMPARE(_f.Server.LastRequest().Target, target);
        QCOMPARE(list.Users()->Count(), 3);
        // UsersJson starts at id 100, so the first of the three users is user100.
        QCOMPARE(list.Users()->ItemAt(0)->Username(), QStringLiteral("user100"));
        QVERIFY(!list.IsBusy());
        if (source == ZupoUserListTypes::Contacts) {
            // The contacts travel as a JSON array inside the form field addressBook. QUrlQuery
            // doesn't read a plus as a space, so "+1 555" compares equal only if its space was not
            // sent as a plus.
            const QUrlQuery form(QString::fromUtf8(_f.Server.LastRequest().Body));
            QCOMPARE(QJsonDocument::fromJson(form.queryItemValue("addressBook", QUrl::FullyDecoded).toUtf8()).array(),
                     (QJsonArray{QJsonObject{{"name", "Ann"}, {"phoneNumber", "+1 555"}}}));
        }
    }

    // Whole lists are one request however far the list scrolls; paged ones go on.
    void wholeListsAreFetchedOnce_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("requests");
        QTest::newRow("suggestions") << int(ZupoUserListTypes::Suggestions) << 1;
        QTest::newRow("activity users") << int(ZupoUserListTypes::Notification) << 1;
        // Activation asks for page 1 and the two further loads for pages 2 and 3, hence three
        // requests. The activity users also send page and size, yet stop after the first request.
        QTest::newRow("followers") << int(ZupoUserListTypes::Followers) << 3;
    }
    void wholeListsAreFetchedOnce()
    {
        QFETCH(int, source);
        QFETCH(int, requests);
        ZupoUserListControl list;
        Await(list.OnActivate(QStringLiteral("7"), ZupoUserListType(source), QColor(), {}, QString(), nullptr));
        Await(list.Users()->LoadMoreItemsTask());
        Await(list.Users()->LoadMoreItemsTask());
        QCOMPARE(int(_f.Server.Requests().size()), requests);
        if (requests > 1) QCOMPARE(_f.Server.LastRequest().Target, QByteArray("/users/7/followers?page=3&size=80"));
        // activating again changes nothing, not even the kind
        Await(list.OnActivate(QStringLiteral("9"), ZupoUserListTypes::Likes, QColor(), {}, QString(), nullptr));
        QCOMPARE(list.Source(), ZupoUserListType(source));
        QCOMPARE(int(_f.Server.Requests().size()), requests);
    }

    void savedStateRestoresWithoutRequest()
    {
        ZupoUserModel a, b;
        a.SetUserId("1");
        a.SetUsername("a");
        b.SetUserId("2");
        b.SetUsername("b");
        // Two users, page 4 and scroll position 120.5. The state holds pointers to a and b, so
        // both must live until the list has copied them.
        ZupoUserListPageState state{{&a, &b}, 4, 120.5};
        ZupoUserListControl list;
        Await(list.OnActivate(QStringLiteral("7"), ZupoUserListTypes::Followers, QColor(), {}, QString(), &state));
        QVERIFY(_f.Server.Requests().isEmpty());
        QCOMPARE(list.Users()->Count(), 2);
        QCOMPARE(list.Users()->ItemAt(1)->Username(), QStringLiteral("b"));
        QVERIFY(list.Users()->ItemAt(0) != &a); // a copy: the saved record outlives the list
        QCOMPARE(list.Users()->CurrentPage, 4);
        QCOMPARE(list.ScrollTarget(), 120.5);
        // the next page continues from the saved page
        Await(list.Users()->LoadMoreItemsTask());
        // The saved number is the page to fetch next, not the last one fetched: 4 leads to page=4,
        // not page=5.
        QCOMPARE(_f.Server.LastRequest().Target, QByteArray("/users/7/followers?page=4&size=80"));
    }

    // A failed address-book upload shows the cached matches and reports no
    // error; without a cache (or with a corrupt one) the error stands.
    void contactCacheFallback_data()
    {
        QTest::addColumn<QByteArray>("cacheFile");
        QTest::addColumn<int>("rows");
        QTest::newRow("cache") << QByteArray("[{\"userId\":5,\"username\":\"cached\"}]") << 1;
        QTest::newRow("no cache") << QByteArray() << 0;
        // Cut off in the middle of an object, so it can't be parsed.
        QTest::newRow("corrupt cache") << QByteArray("[{\"userId\":") << 0;
    }
    void contactCacheFallback()
    {
        QFETCH(QByteArray, cacheFile);
        QFETCH(int, rows);
        platform::storage::FlushFileWrites(); // the app's own writes land before the test writes behind it
        const QString file = QDir(FolderHelper::GetCachedContactsFolder()).filePath(QStringLiteral("contacts"));
        // Removed for every row, since the row without a cache writes nothing and would otherwise
        // find the file of the row before it. It comes after the flush, or a pending write could
        // bring the file back.
        QFile::remove(file);
        if (!cacheFile.isEmpty()) {
            // f is closed at the end of this block, so its content is on disk before the list
            // looks for it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(cacheFile);
        }
        _fail = true;
        ZupoUserListControl list;
        Await(list.OnActivate(QStringLiteral("7"), ZupoUserListTypes::Contacts, QColor(), {}, QString(), nullptr));
        // One upload only: the failure leads to the cache, not to a second try.
        QCOMPARE(_f.Sent("PUT").size(), 1);
        QCOMPARE(list.Users()->Count(), rows);
        // The error shows exactly when the cache gave no users.
        QCOMPARE(list.HasError, rows == 0);
        if (rows) QCOMPARE(list.Users()->ItemAt(0)->Username(), QStringLiteral("cached"));
    }

    void emptyTexts_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("isMe");
        QTest::addColumn<QString>("text");
        QTest::newRow("others' followers") << int(ZupoUserListTypes::Followers) << false << "bob doesn't have any followers yet.";
        QTest::newRow("my following") << int(ZupoUserListTypes::Following) << true << "You aren't following anyone yet.";
        // Likes have no text of their own here, so the "before" set by the test must survive.
        QTest::newRow("likes keep the text") << int(ZupoUserListTypes::Likes) << false << "before";
    }
    void emptyTexts()
    {
        QFETCH(int, source);
        QFETCH(bool, isMe);
        QFETCH(QString, text);
        ZupoUserListControl list;
        Await(list.OnActivate(QStringLiteral("7"), ZupoUserListType(source), QColor(), {}, QString(), nullptr));
        list.SetEmptyText(QStringLiteral("before"));
        // Created after the activation, so that only changes made from here on are counted.
        QSignalSpy empty(&list, &ZupoUserListControl::IsEmptyChanged);
        // The stub has just delivered three users, yet IsEmpty turns true: the call sets the state
        // without looking at the list's count.
        list.SetEmptyState(isMe, QStringLiteral("bob"));
        QVERIFY(list.IsEmpty());
        QCOMPARE(list.EmptyText(), text);
        QVERIFY(empty.count() >= 1);
    }

    void pageErrorPaths_data()
    {
        QTest::addColumn<bool>("withParameter");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("errorTemplate");
        QTest::addColumn<int>("requests");
        QTest::newRow("no parameter") << false << false << "GeneralErrorTemplate" << 0;
        // The failing user fetch ends the loading, so the likes are never asked for. In the next
        // row both requests go out, the user first and the likes last.
        QTest::newRow("user fetch fails") << true << true << "GeneralErrorTemplate" << 1;
        QTest::newRow("fine") << true << false << "" << 2;
    }
    void pageErrorPaths()
    {
        QFETCH(bool, withParameter);
        QFETCH(bool, fail);
        QFETCH(QString, errorTemplate);
        QFETCH(int, requests);
        _fail = fail;
        UserListNavModel parameter;
        parameter.SetSource(ZupoUserListTypes::Likes);
        parameter.SetPageTitle(QStringLiteral("Likes"));
        parameter.SetZupoId(QStringLiteral("p1"));
        // The page gets its parameter as serialized text; an empty string stands for no parameter.
        _f.Root.Navigate(QString::fromLatin1(ZupoUserListPage::TypeName),
                         withParameter ? Serialization::SerializeType(&parameter) : QString());
        auto *page = qobject_cast<ZupoUserListPage *>(_f.Root.Content());
        QVERIFY(page);
        // Loading may go on after Navigate returns, so the checks below wait until the loading
        // grid is gone.
        QTRY_VERIFY(!page->IsLoadingContentGridShowing());
        QCOMPARE(page->PageErrorTemplate(), errorTemplate);
        QCOMPARE(page->HasError(), !errorTemplate.isEmpty());
        QCOMPARE(int(_f.Server.Requests().size()), requests);
        if (requests == 2) {
            QCOMPARE(page->PageTitle(), QStringLiteral("Likes"));
            QCOMPARE(_f.Server.LastRequest().Target, QByteArray("/posts/p1/likes?page=1&size=80"));
            QCOMPARE(page->UserListing()->Users()->Count(), 3);
        }
        // Undoes the Navigate above, because Root is shared by all rows.
        _f.Root.GoBack();
    }
};

ZUPO_TEST_MAIN(TestUserList)
#include "test_user_list.moc"

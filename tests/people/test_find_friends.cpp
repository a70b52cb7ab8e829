// Find friends against a stub server with a fake address book: the vCard
// reader, the contacts as sent (one entry per number, ordered by name), which
// lists load when, a refused address book, a failed upload with and without
// the cache, follow all, one error dialog at a time, and the full list.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include "platform/storage/Files.h"
#include "core/FolderHelper.h"
#include "core/ResourceHelper.h"
#include "core/json/Serialization.h"
#include "people/FindFriendsPage.h"
#include "people/FullFindFriendsPage.h"
#include "platform/system/ContactStore.h"
#include "platform/ui/Dialogs.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/people/PeopleFixture.h"

using namespace zupo;
using namespace zupo::test;
using platform::system::Contact;

// The stub API and the address book provider are lambdas that read these members at the moment of
// a request, so a test sets its flags first and loads the page afterwards. Qt Test calls init()
// before every test function and every data row, which puts the members back to their defaults;
// initTestCase() runs once, so what it installs is shared by the whole class.
class TestFindFriends : public QObject
{
    Q_OBJECT
    PeopleFixture _f;
    // Sent to the page as kwazoConnected 1 or 0 in the answer to /users/me; the page asks for the
    // Kwazo list when it is 1.
    bool _kwazoUser = false;
    // Exact request paths, without a query, that the stub answers with status 500.
    QSet<QByteArray> _failing;
    // How many users the suggestions list holds. The default 10 is above the 8 that the page
    // previews, so the tests can tell previewed people from the rest.
    int _suggestions = 10;
    QList<Contact> _book;
    // Makes the provider return no store, which is how a refused address book looks to the page.
    bool _refuseBook = false;

    // Reads back what the page uploaded, as (name, number) pairs in the order sent. It takes the
    // last PUT to the contacts path, gets the addressBook field out of the form body and parses
    // that as a JSON array. The result is empty when nothing was uploaded.
    QList<QPair<QString, QString>> SentContacts() const
    {
        QList<QPair<QString, QString>> out;
        const auto puts = _f.Sent("PUT", "/users/42/following/suggested/contacts");
        if (puts.isEmpty()) return out;
        const QUrlQuery form(QString::fromUtf8(puts.last().Body));
        // FullyDecoded is needed because the default decoding of queryItemValue may leave some
        // characters percent-encoded, and the JSON would then not match what was sent.
        for (const auto &v : QJsonDocument::fromJson(form.queryItemValue("addressBook", QUrl::FullyDecoded).toUtf8()).array())
            out.append({v.toObject().value("name").toString(), v.toObject().value("phoneNumber").toString()});
        return out;
    }
    // Replaces the cached contacts with the given JSON. The old file is removed before the check
    // for empty input, so an empty array means that there is no cache file, not an empty one.
    void WriteCache(const QByteArray &json)
    {
        platform::storage::FlushFileWrites(); // the app's own writes land before the test writes behind it
        const QString file = QDir(FolderHelper::GetCachedContactsFolder()).filePath(QStringLiteral("contacts"));
        QFile::remove(file);
        if (json.isEmpty()) return;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US"))); // names order as English readers expect
        QVERIFY(_f.Start());
        // One handler serves all lists, told apart by the end of the path: /suggested/kwazo does
        // not end in /suggested, so the two do not collide. Ids start at 100 for suggestions, 200
        // for Kwazo and 300 for contacts, so an id in a request shows its list. Other paths, the
        // follow request among them, succeed with an empty object.
        _f.SetApi([this](const StubRequest &r) {
            // Checked before the normal answers, so a path in _failing fails even though a reply
            // for it exists below.
            if (_failing.contains(r.Path())) return StubReply::Json(ErrorEnvelope(), 500);
            if (r.Path() == "/users/me") {
                QJsonObject me = UserJson(42, "me");
                me["kwazoConnected"] = _kwazoUser ? 1 : 0;
                return StubReply::Json(Envelope(me));
            }
            if (r.Path().endsWith("/suggested")) return StubReply::Json(Envelope(UserPage(UsersJson(100, _suggestions))));
            if (r.Path().endsWith("/kwazo")) return StubReply::Json(Envelope(UsersJson(200, 3)));
            if (r.Path().endsWith("/contacts")) return StubReply::Json(Envelope(UsersJson(300, 2)));
            return StubReply::Json(Envelope(QJsonObject{}));
        });
        // Asked anew for each store, so a test that changes _book or _refuseBook before loading
        // the page gets its own values.
        platform::system::ContactManager::SetProvider([this](const QStringList &) -> std::unique_ptr<platform::system::ContactStore> {
            if (_refuseBook) return nullptr;
            return std::make_unique<platform::system::ListContactStore>(_book);
        });
        // Answers every dialog at once; without a responder a failed load in a narrow page would
        // have a dialog to wait for.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }
    void init()
    {
        _f.Server.ClearRequests();
        _failing.clear();
        _kwazoUser = false;
        _suggestions = 10;
        _refuseBook = false;
        // Each entry covers one case of the upload: three numbers under one name, a number without
        // a name (dropped), a name without numbers (sent with an empty one), and a small accented
        // letter that belongs between Ann and Zoë, although its character code is higher than that
        // of Z.
        _book = {{QStringLiteral("Zoë"), {QStringLiteral("+1 555 0100"), QStringLiteral("555-0101"), QStringLiteral("0102")}},
                 {QString(), {QStringLiteral("999")}},
                 {QStringLiteral("Ann"), {}},
                 {QStringLiteral("émile"), {QStringLiteral("7")}}};
        // The setting outlives a page, and a refused address book switches it off, so it has to be
        // switched on again before the next test.
        ApplicationSettings::Current().SetIsAddressBookEnabled(true);
        WriteCache(QByteArray());
        platform::ui::DialogHost::TestLog().clear();
    }

    // Folded lines, FN else N, every TEL, quoted-printable and escapes; text
    // that holds no card is no address book.
    void vcardReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("phones"); // all numbers, in order
        // Unfolding takes away the line break and one space. The folded line starts with two, so
        // the second stays and the name becomes "Ann Smith". The "item1." group in front of the
        // second TEL must not hide the number.
        QTest::newRow("3.0, folded FN, two TELs")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n  Smith\r\nTEL;TYPE=CELL:+1 555 0100\r\nitem1.TEL:555-0101\r\nEND:VCARD\r\n")
            << true << QStringList{"Ann Smith"} << QStringList{"+1 555 0100", "555-0101"};
        // N holds the family name first, so "Müller;Jürgen" is shown as "Jürgen Müller". The "="
        // at the end of the line is a soft break that joins it to the next one, and =C3=BC is the
        // UTF-8 form of ü.
        QTest::newRow("2.1, N only, quoted-printable")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=\n=C3=BCrgen\nTEL;CELL:0171\nEND:VCARD\n")
            << true << QStringList{"Jürgen Müller"} << QStringList{"0171"};
        // The backslash before the comma and the "tel:" scheme are both taken off. The second card
        // has no name and no number but still counts as a card, hence two names, the last one
        // empty, against one number.
        QTest::newRow("4.0, tel URI, escapes, two cards")
            << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Smith\\, Bob\nTEL;VALUE=uri:tel:+44-20\nEND:VCARD\nBEGIN:VCARD\nVERSION:4.0\nEND:VCARD\n")
            << true << QStringList{"Smith, Bob", ""} << QStringList{"+44-20"};
        QTest::newRow("not a vCard") << QByteArray("name,phone\nAnn,555\n") << false << QStringList{} << QStringList{};
    }
    // The numbers of all cards are joined into one list, so a row checks their order but not which
    // card a number came from.
    void vcardReader()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        QFETCH(QStringList, phones);
        bool parsed = false;
        const auto cards = platform::system::VCard::Parse(text, &parsed);
        QCOMPARE(parsed, ok);
        QStringList gotNames, gotPhones;
        for (const auto &c : cards) {
            gotNames << c.DisplayName;
            gotPhones << c.PhoneNumbers;
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotPhones, phones);
    }

    // With no provider set, RequestStore reads the vCard files it is given. An empty list, a
    // missing file or a file without a card gives no store, and one bad file spoils the request
    // even when a good one stands beside it.
    void unreadableFilesAreNoStore()
    {
        platform::system::ContactManager::SetProvider(nullptr);
        QTemporaryDir dir;
        const QString good = dir.filePath("a.vcf"), bad = dir.filePath("b.txt");
        { QFile f(good); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("BEGIN:VCARD\nFN:A\nEND:VCARD\n"); }
        { QFile f(bad); QVERIFY(f.open(QIODevice::WriteOnly)); f.write("hello"); }
        QVERIFY(platform::system::ContactManager::RequestStore({good}));
        QVERIFY(!platform::system::ContactManager::RequestStore({}));
        QVERIFY(!platform::system::ContactManager::RequestStore({good, bad}));
        QVERIFY(!platform::system::ContactManager::RequestStore({dir.filePath("missing.vcf")}));
        // The provider is shared by the class and init() does not set it, so the one from
        // initTestCase() has to be put back here for the tests that follow.
        platform::system::ContactManager::SetProvider([this](const QStringList &) -> std::unique_ptr<platform::system::ContactStore> {
            if (_refuseBook) return nullptr;
            return std::make_unique<platform::system::ListContactStore>(_book);
        });
    }

    // The first load: suggestions, then Kwazo only when connected, then the
    // address book when switched on; contacts go out one per number, sorted.
    void loadOrderAndContactsForm_data()
    {
        QTest::addColumn<bool>("kwazo");
        QTest::addColumn<bool>("addressBook");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("everything") << true << true
                                    << QStringList{"GET /users/me", "GET /users/42/following/suggested",
                                                   "GET /users/42/following/suggested/kwazo",
                                                   "PUT /users/42/following/suggested/contacts"};
        QTest::newRow("nothing connected") << false << false
                                           << QStringList{"GET /users/me", "GET /users/42/following/suggested"};
    }
    // Compares the complete list of API requests, so an extra request or a changed order fails as
    // well as a missing one. Pictures and /jot are left out because they are not part of the load
    // order under test.
    void loadOrderAndContactsForm()
    {
        QFETCH(bool, kwazo);
        QFETCH(bool, addressBook);
        QFETCH(QStringList, order);
        _kwazoUser = kwazo;
        ApplicationSettings::Current().SetIsAddressBookEnabled(addressBook);
        FindFriendsPage page;
        Await(page.LoadStateAsync());
        QStringList sent;
        for (const auto &r : _f.Server.Requests())
            if (!r.Path().endsWith(".png") && r.Path() != "/jot") sent << QString::fromUtf8(r.Method + " " + r.Path());
        QVERIFY2(sent == order, qPrintable(sent.join(", ")));
        QVERIFY(page.FriendListsVisible());
        // Ten suggestions were served; the preview stops at eight.
        QCOMPARE(page.SuggestionsPreviewObjects().size(), 8);
        QCOMPARE(page.AdditionalKwazoTextVisible(), !kwazo);
        QCOMPARE(page.AdditionalContactTextVisible(), !addressBook);
        if (addressBook) {
            // Four entries become five pairs: Ann with an empty number, émile with one, Zoë with
            // three in the order they have in the book. The nameless 999 is missing.
            QCOMPARE(SentContacts(), (QList<QPair<QString, QString>>{{"Ann", ""}, {"émile", "7"}, {"Zoë", "+1 555 0100"},
                                                                    {"Zoë", "555-0101"}, {"Zoë", "0102"}}));
            QVERIFY(page.AreContactsConnected());
            QCOMPARE(page.Contacts().size(), 2);
        }
    }

    // A refused address book switches it off and says so; a failed upload
    // shows the cached matches, or the error without a cache.
    void addressBookFailures_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("uploadFails");
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("connected");
        QTest::newRow("refused") << true << false << QByteArray() << 0 << false;
        // With a cache the failed upload still counts as connected, and the one cached match is
        // shown in place of the two the server would have sent.
        QTest::newRow("upload fails, cache") << false << true << QByteArray("[{\"userId\":9,\"username\":\"c\"}]") << 1 << true;
        QTest::newRow("upload fails, no cache") << false << true << QByteArray() << 0 << false;
    }
    // The failing path is the upload alone, so the suggestions still load. The cache has to be
    // written before the page loads, as the page turns to it when the upload fails.
    void addressBookFailures()
    {
        QFETCH(bool, refuse);
        QFETCH(bool, uploadFails);
        QFETCH(QByteArray, cache);
        QFETCH(int, shown);
        QFETCH(bool, connected);
        _refuseBook = refuse;
        if (uploadFails) _failing.insert("/users/42/following/suggested/contacts");
        WriteCache(cache);
        FindFriendsPage page;
        Await(page.LoadStateAsync());
        QCOMPARE(page.Contacts().size(), shown);
        QCOMPARE(page.AreContactsConnected(), connected);
        // A refused book leaves nothing to upload, so no PUT goes out at all; a failing upload is
        // tried once and not repeated.
        QCOMPARE(_f.Sent("PUT").size(), refuse ? 0 : 1);
        if (refuse) {
            QVERIFY(!ApplicationSettings::Current().IsAddressBookEnabled());
            QCOMPARE(page.ContactsErrorMessage(), ResourceHelper::GetString("NoContactPermission"));
        }
        if (uploadFails && cache.isEmpty()) QCOMPARE(page.ContactsErrorText(), ResourceHelper::GetString("FetchContactsError"));
    }

    // Follow all: the previewed people not followed, in one request; then
    // the button stays on; a failure puts it back.
    void followAll()
    {
        _kwazoUser = true;
        FindFriendsPage page;
        Await(page.LoadStateAsync());
        QCOMPARE(page.FollowAllButtonState(), ZupoToggleButtonStates::NotFollowing);
        Await(page.FollowAllButton_Toggle());
        const auto posts = _f.Sent("POST", "/users/followers");
        QCOMPARE(posts.size(), 1);
        const QList<QByteArray> ids = posts[0].Body.split('&');
        // The body holds one userIds[]=id pair per person, joined by "&", so the pieces count the
        // people: 3 + 2 + 8 = 13.
        QCOMPARE(ids.size(), 3 + 2 + 8); // Kwazo, contacts, the first 8 suggestions
        // %5B%5D is "[]" percent-encoded. Id 200 is the first Kwazo friend, which shows that this
        // list goes before the contacts and the suggestions.
        QCOMPARE(ids.first(), QByteArray("userIds%5B%5D=200"));
        QVERIFY(page.Suggestions()[0]->Following());
        // The suggestion at index 9 lies past the eight previewed ones, so it was not sent and
        // must not be marked as followed.
        QVERIFY(!page.Suggestions()[9]->Following());
        QCOMPARE(page.FollowAllButtonState(), ZupoToggleButtonStates::Following);
        Await(page.FollowAllButton_Toggle()); // no unfollow-all
        QCOMPARE(_f.Sent("POST", "/users/followers").size(), 1);
        // someone is unfollowed somewhere: the button comes back
        page.Suggestions()[0]->SetFollowing(false);
        // The model's flag is changed before the message goes out, because the page works out the
        // button's state again when the message arrives.
        ViewContext::Main()->Bus()->Publish(UpdateFollowing{false});
        QCOMPARE(page.FollowAllButtonState(), ZupoToggleButtonStates::NotFollowing);
        _failing.insert("/users/followers");
        Await(page.FollowAllButton_Toggle());
        QCOMPARE(page.FollowAllButtonState(), ZupoToggleButtonStates::NotFollowing);
    }

    // All three sources are empty: no suggestions, the address book off, and Kwazo not connected
    // by init(). Follow all must then send no request rather than one without ids.
    void nobodyToFollowSendsNothing()
    {
        _suggestions = 0;
        ApplicationSettings::Current().SetIsAddressBookEnabled(false);
        FindFriendsPage page;
        Await(page.LoadStateAsync());
        Await(page.FollowAllButton_Toggle());
        QVERIFY(_f.Sent("POST", "/users/followers").isEmpty());
    }

    // Narrow: failing lists show a dialog each, but never two at once.
    void oneDialogAtATime()
    {
        _kwazoUser = true;
        // Two of the three lists fail and the contacts still load, so exactly two dialogs are
        // expected.
        _failing = {"/users/42/following/suggested", "/users/42/following/suggested/kwazo"};
        int answered = 0;
        // This responder refers to a local variable, so it has to be replaced before the function
        // returns, as the last line does.
        platform::ui::DialogHost::SetTestResponder([&](const platform::ui::DialogRequest &) { ++answered; return 0; });
        FindFriendsPage page;
        page.SetIsNarrowUsers(true);
        Await(page.LoadStateAsync());
        QCOMPARE(answered, 2); // one after the other, each answered before the next
        page.SetIsNarrowUsers(false);
        QVERIFY(!page.IsErrorDialogShown());
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }

    // The full list: no parameter or All is the error at once without a
    // request; suggestions load whole; follow all sends every loaded id.
    void fullPage_data()
    {
        // The requests column counts API calls without pictures and /jot. An empty error column
        // means that the page shows no error template.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        QTest::newRow("all") << int(FindFriendsPageStates::All) << 0 << "GeneralErrorTemplate";
        QTest::newRow("suggestions") << int(FindFriendsPageStates::Suggestions) << 2 << "";
        QTest::newRow("contacts") << int(FindFriendsPageStates::Contacts) << 2 << "";
    }
    // Opens the page through the root's navigation, with its parameter serialized to a string, so
    // that reading the parameter back is tested too. Thirty suggestions are served to show that
    // the full list does not stop at the preview's eight.
    void fullPage()
    {
        QFETCH(int, state);
        QFETCH(int, requests);
        QFETCH(QString, error);
        _suggestions = 30;
        FullFindFriendsNavModel parameter;
        parameter.SetState(FindFriendsPageState(state));
        _f.Root.Navigate(QString::fromLatin1(FullFindFriendsPage::TypeName), Serialization::SerializeType(&parameter));
        auto *page = qobject_cast<FullFindFriendsPage *>(_f.Root.Content());
        QVERIFY(page);
        // Navigation starts the load and hands back nothing to await, so the state is polled.
        QTRY_VERIFY(!page->IsLoading());
        int sent = 0;
        for (const auto &r : _f.Server.Requests()) sent += !r.Path().endsWith(".png") && r.Path() != "/jot";
        QCOMPARE(sent, requests);
        QCOMPARE(page->PageErrorTemplate(), error);
        if (state == FindFriendsPageStates::Suggestions) {
            QCOMPARE(page->FullUserListing()->Users()->Count(), 30);
            Await(page->FollowAllButton_Toggle());
            QCOMPARE(_f.Sent("POST", "/users/followers").size(), 1);
            // Counts the key in the body of the single request: one occurrence for each of the 30
            // loaded users.
            QCOMPARE(_f.Sent("POST", "/users/followers")[0].Body.count("userIds"), 30);
        }
        // Leaves the page again, so that the next row does not pile its own on top of it.
        _f.Root.GoBack();
    }
};

ZUPO_TEST_MAIN(TestFindFriends)
#include "test_find_friends.moc"

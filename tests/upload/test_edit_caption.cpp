// Editing a published post's caption as the user does it: opened by a post's
// edit action (its type-named parameter), the caption typed into the box,
// Save and the error overlay clicked in a real window, against a scripted
// server.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QUrlQuery>
#include <QtTest>

#include "app/application/App.h"
#include "app/controls/ErrorControl.h"
#include "app/navigation/ViewContext.h"
#include "core/ResourceHelper.h"
#include "core/json/JsonWriter.h"
#include "feed/FeedServices.h"
#include "platform/ui/Frame.h"
#include "feed/ZupoMediaSource.h"
#include "support/AccountFixture.h"
#include "support/Await.h"
#include "support/FakeMediaPlayer.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"
#include "upload/EditCaptionPage.h"
#include "upload/UploadServices.h"
#include "upload/UploadWiring.h"
#include "web/DataConsistencyProvider.h"

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// The "x" here matches no caption that a test types, and saved() expects "saved". The recorded
// caption therefore has to come from reading the post again after the PUT, not from this reply.
const QByteArray Ok = "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"description\":\"x\",\"entities\":[]}}";
// The caption goes into the JSON text unescaped, so it must hold no quote or backslash. The like
// count of 7 is the one saved() looks for in the record.
QByteArray PostReply(const QString &caption)
{
    return QStringLiteral("{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"anchorStr\":\"\",\"records\":["
                          "{\"postId\":123,\"description\":\"%1\",\"entities\":[],\"likes\":{\"count\":7},"
                          "\"reposts\":{\"count\":2},\"following\":1}]}}")
        .arg(caption)
        .toUtf8();
}
} // namespace

// One App, one window and one server serve all the tests here. What a test may change (the request
// log, the PUT reply, the server address, the recorded captions) is set back in init(), and
// cleanup() empties the frame.
class TestEditCaption : public QObject
{
    Q_OBJECT
    StubServer _server;
    // Created in initTestCase, since it needs the running server's address, and released by hand
    // in cleanupTestCase after the window.
    std::unique_ptr<App> _app;
    // Declared before the helper that shows it, so C++ destroys it after that helper.
    platform::ui::Frame _root;
    test::FrameWindow _frames;
    // The handler reads this when a PUT arrives, so a test can swap the reply between two clicks,
    // as failures() does before it presses the overlay's button.
    StubReply _edit;

    // Null while another kind of page is on show. Tests call this again after GoBack instead of
    // keeping the old pointer, because the frame may hold a different object by then.
    EditCaptionPage *Page() const { return qobject_cast<EditCaptionPage *>(_root.Content()); }
    QList<StubRequest> Edits() const
    {
        // The log also holds the GETs for the post and the mention search, so saves are picked out
        // by method and path. With no save yet the list is empty, and first() must not be called
        // on it.
        QList<StubRequest> out;
        for (const auto &r : _server.Requests())
            if (r.Method == "PUT" && r.Path() == "/posts/123/description") out << r;
        return out;
    }
    // The parameter as a post's edit action writes it.
    static QString Parameter(const QString &caption, const QString &entities)
    {
        // The entities go in through Raw, so they must be valid JSON already, such as "[]" or the
        // text that Entities() returns.
        JsonWriter w;
        w.BeginObject()
            .Member(u"$type", QStringLiteral("Zupo.Models.EditCaptionNavigationParamters, Zupo.Windows"))
            .Member(u"Description", caption)
            .Member(u"ZupoId", QStringLiteral("123"))
            .Name(u"Entities")
            .Raw(entities)
            .Member(u"VideoUri", QStringLiteral("http://127.0.0.1:1/clip.mp4"))
            .Member(u"FallbackVideoUri", QString())
            .EndObject();
        return w.Text();
    }
    // One server entity, written as a post's edit action writes the list.
    static QString Entities(const char *type, const char *title, int start, int end)
    {
        // The entity lives on the stack and the list holds just its address, which works because
        // the text is made before the function returns. The range counts from 0 and its end is one
        // past the last character: "#beach" in "fun #beach" is 4 to 10.
        Entity e;
        e.SetType(QString::fromLatin1(type));
        e.SetTitle(QString::fromLatin1(title));
        e.SetId(QStringLiteral("9"));
        e.SetRange({start, end});
        return Serialization::SerializeType(QList<Entity *>{&e});
    }
    EditCaptionPage *Open(const QString &caption = QStringLiteral("hello"), const QString &entities = QStringLiteral("[]"))
    {
        // Test.A goes in first so that the edit page has something to go back to. Tests then know
        // the page was left when Test.A is current again.
        _root.Navigate(QStringLiteral("Test.A"));
        _root.Navigate(QString::fromLatin1(EditCaptionPage::TypeName), Parameter(caption, entities));
        EditCaptionPage *page = Page();
        // Tests read the caption straight after this call, so it waits until the page has finished
        // arriving. The caller gets null if the frame shows some other page.
        if (page) test::Await(page->Arrived());
        return page;
    }
    // The first suggestion on offer (the list is a popup over the window).
    QQuickItem *Suggestion() const { return test::FindItem(_frames.Window.contentItem(), QStringLiteral("Suggestion0"), true); }
    void Type(const QString &text)
    {
        // Keys go to the item that has focus, so the box takes it first. A failed QVERIFY here
        // marks the test as failed but returns from this helper alone.
        QQuickItem *box = _frames.Item("TextInputBox", true);
        QVERIFY(box);
        box->forceActiveFocus();
        _frames.Type(text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        // The first match wins. A PUT to any path gets the scripted reply, and a request that
        // matches none of the cases gets a 404.
        _server.SetHandler([this](const StubRequest &r) {
            if (r.Method == "PUT") return _edit;
            if (r.Method == "GET" && r.Path() == "/timelines/posts/123") return StubReply::Json(PostReply(QStringLiteral("saved")));
            // The path must match in full, so a search for "b" while "@bo" is being typed gets the
            // 404, and bob turns up once "bo" is asked for. His id 7 is what the picked mention
            // must carry.
            if (r.Method == "GET" && r.Path() == "/users/search/bo")
                return StubReply::Json("{\"code\":\"\",\"success\":true,\"data\":{\"records\":["
                                       "{\"userId\":7,\"username\":\"bob\",\"loopCount\":1}]}}");
            return StubReply::Json("{}", 404);
        });
        _app = test::StartAccountApp(_server.BaseUrl().toString(), this);
        UploadServices::Current().CreatePlayer = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new test::FakeMediaPlayer(parent);
        };
        InitializeUpload();
        // A function is stored, not a pointer, so App is asked for its Api at the time of the
        // call.
        UploadServices::Current().Api = [] { return &App::Api(); };
        FeedServices::Current().Api = [] { return &App::Api(); };
        test::RegisterTestPages();
        ViewContext::Main()->SetRootFrame(&_root);
        // Show() returns an empty text when the window is up; otherwise the text becomes the
        // failure message.
        const QString shown = _frames.Show(&_root, QSize(900, 800));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    void init()
    {
        // Qt Test forgets these patterns after each test function, so they are set before each
        // one. A warning whose text contains either path then fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Zupo/Upload/|Zupo/App/")));
        _server.ClearRequests();
        _edit = StubReply::Json(Ok);
        // The "no server" row of failures() points this at a closed port and may stop early,
        // before its own line that puts the address back.
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        // The provider is shared by the whole process. An old entry for post 123 would let saved()
        // find a record that its own save did not make.
        DataConsistencyProvider::Current().ReplaceZupo.clear();
    }
    // Runs after a failed test too, so the next one does not start with a leftover page or back
    // stack.
    void cleanup() { _root.Clear(); }
    void cleanupTestCase()
    {
        // The window goes first, then the view context lets go of _root, which is a member and
        // outlives this function. The App goes last, so it is still there while the other two are
        // taken down.
        _frames.Reset();
        ViewContext::Main()->SetRootFrame(nullptr);
        _app.reset();
    }

    // Mentions load as the plain name and tags in their "#" form; a caption
    // that ends with a tag gets a space after it.
    void load_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("entities");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("entityText");
        // The caption has 10 characters and the expected text 11, the last being the added space.
        // The tag's title has no "#", yet its text must come back as "#beach".
        QTest::newRow("ends with a tag") << "fun #beach" << Entities("tag", "beach", 4, 10) << "fun #beach " << "#beach";
        QTest::newRow("ends with a mention") << "hi bob" << Entities("mention", "bob", 3, 6) << "hi bob" << "bob";
    }
    void load()
    {
        QFETCH(QString, caption);
        QFETCH(QString, entities);
        QFETCH(QString, shown);
        QFETCH(QString, entityText);
        EditCaptionPage *page = Open(caption, entities);
        QVERIFY(page);
        QCOMPARE(page->CaptionText(), shown);
        // The page's own text is compared at once, but the box is polled because it may catch up a
        // little later.
        QTRY_COMPARE(_frames.Item("TextInputBox", true)->property("text").toString(), shown);
        QObject holder;
        const auto current = page->CurrentEntities(&holder);
        QCOMPARE(current.size(), 1);
        QCOMPARE(current.first()->Text(), entityText);
        QCOMPARE(page->MediaSource()->UrlSource, QUrl(QStringLiteral("http://127.0.0.1:1/clip.mp4")));
    }

    // What each failure shows, and what the overlay's buttons do then.
    void failures_data()
    {
        // "message" is either literal server text, marked by a leading "<", or the name of a
        // resource string. "leaves" says whether the overlay's button closes the page or sends the
        // save again.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("noServer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("refused with a reason") << 400 << QByteArray("{\"code\":\"400\",\"error\":\"<b>Too late</b>\",\"success\":false}")
                                               << false << "<b>Too late</b>" << "UniversalOkay" << true;
        // A 400 is final even when its body can't be read; the general message stands in for the
        // missing reason.
        QTest::newRow("refused, not JSON") << 400 << QByteArray("nope") << false << "error_unknown" << "UniversalOkay" << true;
        // For a 500 the server's own text "x" is not shown, and the save can be tried again.
        QTest::newRow("server error") << 500 << QByteArray("{\"code\":\"500\",\"error\":\"x\",\"success\":false}")
                                      << false << "error_unknown" << "TryAgain" << false;
        // The status and body of this row go unused, since the request does not reach the stub.
        QTest::newRow("no server") << 200 << QByteArray() << true << "NoResponseFromServerError" << "TryAgain" << false;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, noServer);
        QFETCH(QString, message);
        QFETCH(QString, button);
        QFETCH(bool, leaves);
        _edit = StubReply::Json(body, status);
        EditCaptionPage *page = Open();
        QVERIFY(page);
        // Changed after the page is open, so the save alone meets the closed port.
        if (noServer) qputenv("ZUPO_API_URL", StubServer::ClosedPortUrl().toString().toUtf8());
        Type(QStringLiteral(" there"));
        QVERIFY(_frames.Click("SaveButton"));
        QTRY_VERIFY(page->Errors()->IsActive());
        QTRY_VERIFY(!page->IsBusy());
        const QString expected = message.startsWith(u'<') ? message : ResourceHelper::GetString(message);
        QCOMPARE(page->Errors()->ErrorMessage(), expected);
        QCOMPARE(page->Errors()->RetryButtonText(), ResourceHelper::GetString(button));
        QCOMPARE(page->ZupoNotEditableError(), leaves);
        QVERIFY(_frames.Item("RetryButton", true));
        // Skipped without a server, where no edit was logged and first() would fail on an empty
        // list.
        if (!noServer) QCOMPARE(QString::fromUtf8(Edits().first().Body).contains(QStringLiteral("hello there")), true);

        // Both the address and the reply are good again before the click, so a retry that does
        // send will succeed and leave the page.
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        _edit = StubReply::Json(Ok);
        // This is 1 when the stub got the first save and 0 when there was no server, so the checks
        // below compare against it and not a fixed number.
        const int sent = Edits().size();
        QVERIFY(_frames.Click("RetryButton"));
        if (leaves) {
            // the refusal is final: the button leaves without sending again
            QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QStringLiteral("Test.A"));
            QCOMPARE(Edits().size(), sent);
        } else {
            QTRY_COMPARE(Edits().size(), sent + 1);
            QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QStringLiteral("Test.A"));
        }
    }

    // A refusal's overlay comes back with the page's state and still only leaves.
    void overlayRestored()
    {
        _edit = StubReply::Json("{\"code\":\"400\",\"error\":\"Too late\",\"success\":false}", 400);
        EditCaptionPage *page = Open();
        QVERIFY(_frames.Click("SaveButton"));
        QTRY_VERIFY(page->Errors()->IsActive());
        _root.Navigate(QStringLiteral("Test.B"));
        _root.GoBack();
        // The page has to be fetched again here; the checks that follow are about the state it got
        // back, not about the old object.
        page = Page();
        QVERIFY(page);
        QTRY_VERIFY(page->Errors()->IsActive());
        QCOMPARE(page->Errors()->ErrorMessage(), QStringLiteral("Too late"));
        QVERIFY(page->ZupoNotEditableError());
        QVERIFY(_frames.Click("RetryButton"));
        QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QStringLiteral("Test.A"));
        // The one edit is the first save. A second would mean that the restored overlay had
        // forgotten the refusal and tried again.
        QCOMPARE(Edits().size(), 1);
    }

    // A saved caption is recorded for lists shown again and the page is left:
    // back when it can, else to a home page with an empty back stack. Save and
    // Enter while a save runs send nothing more.
    void saved_data()
    {
        QTest::addColumn<bool>("canGoBack");
        QTest::newRow("back") << true;
        QTest::newRow("nothing to go back to") << false;
    }
    void saved()
    {
        QFETCH(bool, canGoBack);
        // The delay keeps the save running while Enter is pressed below; with an instant reply the
        // page could be gone before the key arrives.
        _edit.DelayMs = 300;
        EditCaptionPage *page = Open();
        // Drops the Test.A entry that Open() put there, so the page can't go back and must choose
        // the home page.
        if (!canGoBack) _root.ClearBackStack();
        Type(QStringLiteral(" again"));
        QVERIFY(_frames.Click("SaveButton"));
        QTest::keyClick(&_frames.Window, Qt::Key_Return);
        QTRY_VERIFY(_root.CurrentEntry().SourcePageType != QLatin1String(EditCaptionPage::TypeName));
        QCOMPARE(Edits().size(), 1);
        QCOMPARE(_root.CurrentEntry().SourcePageType,
                 canGoBack ? QStringLiteral("Test.A") : QString::fromLatin1(App::HomeTimelinePageType));
        if (!canGoBack) QVERIFY(_root.BackStack().isEmpty());
        QVERIFY(DataConsistencyProvider::Current().ReplaceZupo.contains(QStringLiteral("123")));
        const auto record = DataConsistencyProvider::Current().ReplaceZupo.value(QStringLiteral("123"));
        // The box held "hello again" and the PUT answered "x", so "saved" proves that the record
        // was filled from the post as the server gives it.
        QCOMPARE(record.Description, QStringLiteral("saved"));
        QCOMPARE(record.LikeCount, 7);
        Q_UNUSED(page);
    }

    // The caption box is the caption editor: "@bo" offers bob, Down and Enter
    // put him in, Escape closes a list opened again, and Enter saves the
    // caption with the new mention in code points (the emoji before it is
    // one) and the post's tag, found again in the text, with its id. A page
    // left and come back to keeps them.
    void mentionPickedAndSaved()
    {
        // The emoji is one code point but two UTF-16 units, so the two ways of counting differ. In
        // code points the emoji is 0, the space 1 and "#surf" 2 to 7; in UTF-16 units the tag
        // would be 3 to 8.
        EditCaptionPage *page = Open(QStringLiteral("\U0001F3C4 #surf"), Entities("tag", "surf", 2, 7));
        QVERIFY(page);
        QTRY_COMPARE(_frames.Item("TextInputBox", true)->property("text").toString(), QStringLiteral("\U0001F3C4 #surf "));
        Type(QStringLiteral("@bo"));
        QTRY_VERIFY(Suggestion());
        QVERIFY(std::any_of(_server.Requests().cbegin(), _server.Requests().cend(), [](const StubRequest &r) {
            return r.Path() == "/users/search/bo" && r.Query() == "st=mention";
        }));
        QTest::keyClick(&_frames.Window, Qt::Key_Down);
        QTest::keyClick(&_frames.Window, Qt::Key_Return);
        const QString picked = QStringLiteral("\U0001F3C4 #surf bob ");
        QTRY_COMPARE(page->CaptionText(), picked);
        QVERIFY(Edits().isEmpty()); // the Enter that picked does not save
        // Left and come back to, the page shows the caption with its mention again.
        _root.Navigate(QStringLiteral("Test.B"));
        _root.GoBack();
        page = Page();
        QVERIFY(page);
        QTRY_COMPARE(_frames.Item("TextInputBox", true)->property("text").toString(), picked);
        {
            QObject holder;
            QStringList restored;
            for (const Entity *e : page->CurrentEntities(&holder))
                restored << QStringLiteral("%1 %2 %3-%4").arg(e->Type(), e->Id()).arg(e->Range().value(0)).arg(e->Range().value(1));
            // The tag keeps the id 9 from Entities(), and the mention has bob's id 7 from the
            // search. The space after the tag is at 7, so "bob" covers 8 to 11.
            QCOMPARE(restored, (QStringList{"tag 9 2-7", "mention 7 8-11"}));
        }
        _frames.Item("TextInputBox", true)->forceActiveFocus();
        // The restored box may have its cursor elsewhere, and the new "@bo" has to go after the
        // last space for the three Backspaces to undo it.
        QTest::keyClick(&_frames.Window, Qt::Key_End);
        _frames.Type(QStringLiteral("@bo"));
        QTRY_VERIFY(Suggestion());
        QTest::keyClick(&_frames.Window, Qt::Key_Escape);
        QTRY_VERIFY(!Suggestion());
        // Escape closes the list and nothing more; the edit page must still be current.
        QCOMPARE(_root.CurrentEntry().SourcePageType, QString::fromLatin1(EditCaptionPage::TypeName));
        // Three Backspaces remove "@bo", which leaves the caption as it was picked. With the list
        // closed, the next Enter saves.
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QTest::keyClick(&_frames.Window, Qt::Key_Return);
        QTRY_COMPARE(Edits().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(Edits().first().Body).object();
        // The space after the mention is sent as well, since the picked text ends with it.
        QCOMPARE(body.value("description").toString(), picked);
        QStringList sent;
        for (const auto &e : body.value("entities").toArray()) {
            const QJsonArray range = e.toObject().value("range").toArray();
            sent << QStringLiteral("%1 %2-%3").arg(e.toObject().value("type").toString()).arg(range.at(0).toInt()).arg(range.at(1).toInt());
        }
        QCOMPARE(sent, (QStringList{"tag 2-7", "mention 8-11"}));
        QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QStringLiteral("Test.A"));
    }

    // The suggestion list's height for the window and the parts above it.
    void suggestionsHeight_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("height");
        QTest::newRow("tall") << 800.0 << 248.0;
        QTest::newRow("short") << 500.0 << 150.0;
    }
    void suggestionsHeight()
    {
        QFETCH(double, window);
        QFETCH(double, height);
        // The four fixed sizes add up to 538, more than the short window's 500, and the list must
        // still be 150 high there, not zero or negative.
        QCOMPARE(EditCaptionPage::SuggestionsHeight(window, 100, 60, 330, 48), height);
    }
};

ZUPO_TEST_MAIN(TestEditCaption)
#include "test_edit_caption.moc"

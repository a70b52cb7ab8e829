// The comments pane through the home page's view, signed in, against a stub
// server: the first page when the pane opens, earlier pages above it (one at
// a time), an empty or failed first page, posting a comment with a mention
// picked by keys, a refused comment keeping its text, and the Escape rows.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtTest>

#include "feed/CommentsViewModel.h"
#include "feed/FeedServices.h"
#include "feed/ZupoActionHelper.h"
#include "feed/ZupoMediaSource.h"
#include "web/ClientEvents.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/feed/FakeRecords.h"
#include "support/feed/HomeView.h"
#include "upload/UploadServices.h"
#include "upload/ZupoTextEditBox.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

namespace {

QJsonObject Comment(const QString &id, const QString &text)
{
    return {{"commentId", id}, {"postId", "1"}, {"comment", text}, {"entities", QJsonArray{}},
            {"user", QJsonObject{{"userId", "77"}, {"username", "cara"}, {"avatarUrl", ""}}}, {"created", "2026-12-01T10:00:00.000000"}};
}

QByteArray Page(const QJsonArray &records, const QString &anchor, bool more)
{
    const QJsonObject data{{"records", records}, {"anchor", anchor}, {"nextPage", more ? QJsonValue(2) : QJsonValue()}};
    return QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Builds asynchronous items a little each 16 ms, as a window does, except
// while held.
struct HeldIncubation : QQmlIncubationController
{
    bool held = false;
    QTimer timer;
    HeldIncubation()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (!held) incubateFor(10);
        });
        timer.start(16);
    }
};

} // namespace

class TestComments : public QObject
{
    Q_OBJECT
    StubServer _server;
    std::unique_ptr<WebDataProvider> _api;
    QHash<QString, StubReply> _pages; // anchor -> reply
    QHash<QByteArray, StubReply> _otherPosts; // path -> the first page of another post's comments
    StubReply _postReply;
    QList<QByteArray> _posted;
    QStringList _events;

    // The comment requests, as "GET anchor" or "POST".
    QStringList CommentRequests() const
    {
        QStringList out;
        for (const StubRequest &r : _server.Requests()) {
            if (r.Path() != "/api/posts/1/comments") continue;
            if (r.Method == "POST") out << "POST";
            else out << "GET " + QUrlQuery(QString::fromLatin1(r.Query())).queryItemValue("anchor");
        }
        return out;
    }
    bool Asked(const QByteArray &path) const
    {
        for (const StubRequest &r : _server.Requests())
            if (r.Path() == path) return true;
        return false;
    }
    static QStringList Bodies(QQuickItem *list)
    {
        QStringList out;
        for (QQuickItem *body : FindItems(list, [](QQuickItem *i) { return i->objectName() == "CommentBody"; }))
            out << body->property("text").toString();
        return out;
    }
    // The texts of the comments the pane shows, in order (by their ids in the bodies).
    static QStringList Shown(ZupoListControl *list)
    {
        QStringList out;
        auto *comments = list->Comments();
        if (!comments) return out;
        for (CommentModel *c : comments->CommentsList()->Items()) out << c->Comment();
        return out;
    }
    static void Click(HomeView &home, QQuickItem *item)
    {
        QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(item));
    }
    // Loads the home page and opens the active post's comments with the comments button.
    bool OpenPane(HomeView &home)
    {
        if (!home.Show() || !home.Load()) return false;
        ZupoListControl *list = home.page.ZupoList();
        // Activation reads the first page already (closed).
        if (!test::WaitFor([&] { return list->Comments() && list->Comments()->PostId() == "1"; })) return false;
        // the post's side details are made when first shown, a moment after activation
        QQuickItem *button = nullptr;
        if (!test::WaitFor([&] { return (button = home.Shown("CommentsButton")) != nullptr; })) return false;
        Click(home, button);
        return test::WaitFor([&] { return list->IsCommentsActivated() && home.Shown("WideCommentListView"); });
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(_server.Start());
        const QString b = _server.BaseUrl().toString();
        EndpointHosts::Set(EndpointHosts{b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live"});
        _server.SetHandler([this](const StubRequest &r) {
            const QByteArray path = r.Path();
            if (path == "/api/posts/1/comments" && r.Method == "GET")
                return _pages.value(QUrlQuery(QString::fromLatin1(r.Query())).queryItemValue("anchor"),
                                    StubReply::Json(Page({}, "", false)));
            if (path == "/api/posts/1/comments" && r.Method == "POST") {
                _posted << r.Body;
                return _postReply;
            }
            if (_otherPosts.contains(path) && r.Method == "GET") return _otherPosts.value(path);
            if (path.startsWith("/api/users/search/"))
                return StubReply::Json(
                    "{\"code\":\"\",\"success\":true,\"data\":{\"records\":[{\"userId\":7,\"username\":\"bob\",\"loopCount\":3}]}}");
            return StubReply::Json(Page({}, "", false));
        });
    }
    void cleanupTestCase() { EndpointHosts::Set(std::nullopt); }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:|QML|qml")));
        FakeWebSettings::Install({_server.BaseUrl()})->SignIn("42", "key");
        _api = std::make_unique<WebDataProvider>();
        _server.ClearRequests();
        _posted.clear();
        _events.clear();
        _pages.clear();
        _otherPosts.clear();
        _pages.insert("", StubReply::Json(Page({Comment("11", "first"), Comment("12", "second"), Comment("13", "third")}, "a1", true)));
        _pages.insert("a1", StubReply::Json(Page({Comment("8", "older one"), Comment("9", "older two")}, "", false)));
        _postReply = StubReply::Json(
            QJsonDocument(QJsonObject{{"code", ""}, {"success", true}, {"data", Comment("99", "nice bob")}}).toJson());
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [] { return std::optional<FeedSession>(FeedSession{"42", "key"}); };
        s.Api = [this] { return _api.get(); };
        s.LogEvent = [this](ClientEvent *e) {
            _events << e->EventType;
            delete e;
        };
        s.FetchTimeline = [](TimelineQuery) -> QCoro::Task<TimelineFetch> {
            TimelineFetch f;
            f.HasError = false;
            for (int i = 1; i <= 3; ++i) f.Records.append(MakePost(QString::number(i), {{"ThumbnailUrl", QString()}}));
            co_return f;
        };
        UploadServices::Current().Api = [this] { return _api.get(); };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
        AppState::SetSource([] { return AppState::Values{}; });
    }
    void cleanup()
    {
        AppState::SetSource(nullptr);
        UploadServices::Current().Api = nullptr;
    }

    // The newest page shows when the pane opens; load-more puts the page
    // before it above, in the server's order; a second tap while it loads asks nothing.
    void pagingAbove()
    {
        _pages["a1"].DelayMs = 400;
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QCOMPARE(Shown(list), (QStringList{"first", "second", "third"}));
        QVERIFY(list->HasComments());
        QQuickItem *pane = home.Shown("WideCommentListView");
        QTRY_COMPARE(Bodies(pane).size(), 3);
        QVERIFY(Bodies(pane)[0].contains("first"));
        QQuickItem *more = nullptr;
        QTRY_VERIFY((more = home.Shown("LoadMoreButton")));
        QCOMPARE(more->property("text").toString(), list->Comments()->TapToLoadMore());
        Click(home, more);
        QTRY_VERIFY(list->Comments()->IsBusy());
        QVERIFY(home.Shown("CommentsProgressBar"));
        Click(home, more);
        QTRY_VERIFY(!list->Comments()->IsBusy());
        QCOMPARE(Shown(list), (QStringList{"older one", "older two", "first", "second", "third"}));
        QCOMPARE(CommentRequests(), (QStringList{"GET ", "GET a1"}));
        QVERIFY(!list->Comments()->HasMoreItems());
        QTRY_VERIFY(!home.Shown("LoadMoreButton"));
    }

    // An empty first page shows nothing to load and no error; a failed one shows the error over an empty list.
    void firstPageEmptyOrFailed_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("empty") << false;
        QTest::newRow("failed") << true;
    }
    void firstPageEmptyOrFailed()
    {
        QFETCH(bool, fails);
        _pages.insert("", fails ? StubReply::Text("not json", 500) : StubReply::Json(Page({}, "", false)));
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QVERIFY(!list->HasComments());
        QVERIFY(!home.Shown("LoadMoreButton"));
        QQuickItem *error = home.Shown("WideErrorControl");
        if (fails) {
            QVERIFY(error);
            QCOMPARE(error->property("text").toString(), FeedServices::Tr("failed_to_load_comments"));
        } else {
            QVERIFY(!error);
        }
    }

    // A mention picked with Down and Enter, then Enter posts: the text
    // without the trigger, one mention entity in code points, the first page
    // again, empty boxes, one more comment counted, a comment event.
    void postingAMention()
    {
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QQuickItem *box = home.Shown("TextInputBoxWide");
        QVERIFY(box);
        QTRY_VERIFY(box->hasActiveFocus());
        for (QChar c : QString("nice @bo")) QTest::keyClick(&home.window, c.toLatin1());
        QTRY_VERIFY(list->WideCommentBox()->IsAutoCompleteListOpen());
        QTRY_VERIFY(!list->WideCommentBox()->IsBusy());
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTest::keyClick(&home.window, Qt::Key_Return);
        QTRY_COMPARE(list->WideCommentBox()->Text(), QString("nice bob "));
        QTRY_VERIFY(box->hasActiveFocus());
        QVERIFY(_posted.isEmpty()); // the Enter that picked posted nothing
        const qint64 before = ZupoActionHelper::Count(list->ActiveZupo()->Model(), PostStat::Comments);
        const int gets = int(CommentRequests().count("GET "));
        QTest::keyClick(&home.window, Qt::Key_Return);
        QTRY_COMPARE(_posted.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(_posted[0]).object();
        QCOMPARE(body["comment"].toString(), QString("nice bob ")); // as typed, the pick's space included
        const QJsonArray entities = body["entities"].toArray();
        QCOMPARE(entities.size(), 1);
        QCOMPARE(entities[0]["type"].toString(), QString("mention"));
        QCOMPARE(entities[0]["id"].toVariant().toString(), QString("7"));
        QCOMPARE(entities[0]["range"].toArray(), (QJsonArray{5, 8}));
        QTRY_COMPARE(int(CommentRequests().count("GET ")), gets + 1);
        QTRY_COMPARE(list->WideCommentBox()->Text(), QString());
        QVERIFY(list->IsCommentsActivated());
        QCOMPARE(ZupoActionHelper::Count(list->ActiveZupo()->Model(), PostStat::Comments), before + 1);
        QVERIFY(_events.contains(EventTypes::Comment));
    }

    // A refused comment shows the error and keeps the typed text and its count.
    void refusedComment()
    {
        _postReply = StubReply::Json("{\"code\":\"403\",\"error\":\"no\",\"success\":false}", 403);
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_VERIFY(home.Shown("TextInputBoxWide") && home.Shown("TextInputBoxWide")->hasActiveFocus());
        const qint64 before = ZupoActionHelper::Count(list->ActiveZupo()->Model(), PostStat::Comments);
        for (QChar c : QString("hello")) QTest::keyClick(&home.window, c.toLatin1());
        QTest::keyClick(&home.window, Qt::Key_Return);
        QTRY_COMPARE(_posted.size(), 1);
        QQuickItem *error = nullptr;
        QTRY_VERIFY((error = home.Shown("WideErrorControl")));
        QCOMPARE(error->property("text").toString(), FeedServices::Tr("PostCommentError"));
        QCOMPARE(list->WideCommentBox()->Text(), QString("hello"));
        QCOMPARE(ZupoActionHelper::Count(list->ActiveZupo()->Model(), PostStat::Comments), before);
        QVERIFY(!_events.contains(EventTypes::Comment));
    }

    // The window turns narrow while a comment is being typed: the text, its
    // picked mention and the caret move to the narrow pane, which opens with the focus.
    void typedCommentMovesToTheNarrowPane()
    {
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_VERIFY(home.Shown("TextInputBoxWide") && home.Shown("TextInputBoxWide")->hasActiveFocus());
        for (QChar c : QString("hey @bo")) QTest::keyClick(&home.window, c.toLatin1());
        QTRY_VERIFY(list->WideCommentBox()->IsAutoCompleteListOpen());
        QTRY_VERIFY(!list->WideCommentBox()->IsBusy());
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTest::keyClick(&home.window, Qt::Key_Return);
        QTRY_COMPARE(list->WideCommentBox()->Text(), QString("hey bob "));
        QTest::qWait(150); // the pick gives the focus back first
        for (QChar c : QString("yo")) QTest::keyClick(&home.window, c.toLatin1());
        QTest::keyClick(&home.window, Qt::Key_Left);
        home.Resize(QSize(480, 900));
        QTRY_VERIFY(list->IsNarrowState());
        QVERIFY(list->IsCommentsActivated());
        QQuickItem *narrow = nullptr;
        QTRY_VERIFY((narrow = home.Shown("TextInputBoxNarrow")));
        QCOMPARE(list->NarrowCommentBox()->Text(), QString("hey bob yo"));
        QCOMPARE(narrow->property("cursorPosition").toInt(), 9);
        QCOMPARE(list->NarrowCommentBox()->TappedAutoCompleteList().size(), 1);
        QCOMPARE(list->NarrowCommentBox()->TappedAutoCompleteList()[0]->Indices(), (QList<int>{4, 7}));
        QTRY_VERIFY(narrow->hasActiveFocus());
    }

    // Leaving the page keeps the comments, their paging and the list's
    // offset; coming back shows them without asking the server again.
    void savedAndRestored()
    {
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QQuickItem *more = nullptr;
        QTRY_VERIFY((more = home.Shown("LoadMoreButton")));
        Click(home, more);
        QTRY_COMPARE(Shown(list).size(), 5);
        list->CommentsListScrolled(false, 42); // as the wide list reports its offset
        StateDictionary state;
        list->OnDeactivate(&state);
        QCOMPARE(state.value("ZupoList.CommentsViewModel.PostId").toString(), QString("1"));
        QCOMPARE(state.value("ZupoList.WideCommentsListOffset").toDouble(), 42.0);
        const int requests = int(CommentRequests().size());

        LoadStateEventArgs args(QVariant(), state, std::nullopt);
        ZupoListControl restored;
        restored.SetSource(ZupoListTypes::HomeTimeline);
        QCoro::waitFor(restored.OnActivate(&args));
        QCOMPARE(Shown(&restored), (QStringList{"older one", "older two", "first", "second", "third"}));
        QVERIFY(!restored.Comments()->HasMoreItems());
        QVERIFY(restored.IsCommentsActivated());
        QCOMPARE(restored.WideCommentsOffsetTarget(), 42.0);
        QTest::qWait(100);
        QCOMPARE(int(CommentRequests().size()), requests);
    }

    // The user opens the pane on the next post before that post's comments
    // have come: their late first page leaves the pane open, with the
    // comment being typed, and shows them.
    void paneOpenedWhileTheNextPostsCommentsLoad()
    {
        StubReply second = StubReply::Json(Page({Comment("21", "for two")}, "", false));
        second.DelayMs = 3000;
        _otherPosts.insert("/api/posts/2/comments", second);
        HomeView home;
        QVERIFY2(home.Show() && home.Load(), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_VERIFY(list->Comments() && list->Comments()->PostId() == "1");
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTRY_COMPARE(list->ActiveIndex(), 1);
        QTRY_VERIFY(Asked(QByteArrayLiteral("/api/posts/2/comments")));
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = home.Shown("CommentsButton")));
        Click(home, button);
        QTRY_VERIFY(list->IsCommentsActivated());
        QTRY_VERIFY(home.Shown("TextInputBoxWide") && home.Shown("TextInputBoxWide")->hasActiveFocus());
        for (QChar c : QString("hi")) QTest::keyClick(&home.window, c.toLatin1());
        QTRY_COMPARE(list->WideCommentBox()->Text(), QString("hi"));
        QVERIFY(list->Comments()->PostId() == "1"); // still loading the second post's
        QTRY_VERIFY_WITH_TIMEOUT(list->Comments()->PostId() == "2", 10000);
        QVERIFY(list->IsCommentsActivated());
        QCOMPARE(list->WideCommentBox()->Text(), QString("hi"));
        QCOMPARE(Shown(list), QStringList{"for two"});
        QTRY_VERIFY(home.Shown("TextInputBoxWide") && home.Shown("TextInputBoxWide")->hasActiveFocus());
    }

    // The pane is built between frames, as in the app: the user opens it on
    // the next post before it is built, and its box takes the focus when it comes.
    void paneOpenedBeforeItIsBuilt()
    {
        HeldIncubation incubation;
        HomeView home;
        home.engine.setIncubationController(&incubation);
        QVERIFY2(home.Show() && home.Load(), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_VERIFY(list->Comments() && list->Comments()->PostId() == "1");
        QTRY_VERIFY(FindItem(home.Item(), QStringLiteral("TextInputBoxWide"))); // the closed pane is built
        incubation.held = true;
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTRY_COMPARE(list->ActiveIndex(), 1);
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = home.Shown("CommentsButton")));
        Click(home, button);
        QTRY_VERIFY(list->IsCommentsActivated());
        QVERIFY(!home.Shown("TextInputBoxWide"));
        incubation.held = false;
        QTRY_VERIFY(home.Shown("TextInputBoxWide") && home.Shown("TextInputBoxWide")->hasActiveFocus());
        for (QChar c : QString("hi")) QTest::keyClick(&home.window, c.toLatin1());
        QTRY_COMPARE(list->WideCommentBox()->Text(), QString("hi"));
    }

    // The list moves on while a post's comments load: when they come (after
    // those of the post now active asked for later) they are not shown.
    void commentsOfAPostLeftBehindAreDropped()
    {
        StubReply second = StubReply::Json(Page({Comment("21", "for two")}, "", false));
        second.DelayMs = 500;
        StubReply third = StubReply::Json(Page({Comment("31", "for three")}, "", false));
        third.DelayMs = 1500; // comes after the second post's
        _otherPosts.insert("/api/posts/2/comments", second);
        _otherPosts.insert("/api/posts/3/comments", third);
        HomeView home;
        QVERIFY2(home.Show() && home.Load(), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_VERIFY(list->Comments() && list->Comments()->PostId() == "1");
        QStringList models; // the post of each comments model the list took
        connect(list, &ZupoListControl::CommentsViewModelChanged, this,
                [&] { models << (list->Comments() ? list->Comments()->PostId() : QString()); });
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTRY_VERIFY(Asked(QByteArrayLiteral("/api/posts/2/comments")));
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTRY_COMPARE(list->ActiveIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(list->Comments()->PostId() == "3", 10000);
        QCOMPARE(models, QStringList{"3"});
        QCOMPARE(Shown(list), QStringList{"for three"});
    }

    // Escape first closes the suggestions, then the pane.
    void escapeRows()
    {
        HomeView home;
        QVERIFY2(OpenPane(home), qPrintable(home.Error()));
        ZupoListControl *list = home.page.ZupoList();
        QTRY_VERIFY(home.Shown("TextInputBoxWide") && home.Shown("TextInputBoxWide")->hasActiveFocus());
        for (QChar c : QString("@bo")) QTest::keyClick(&home.window, c.toLatin1());
        QTRY_VERIFY(list->WideCommentBox()->IsAutoCompleteListOpen());
        QTest::keyClick(&home.window, Qt::Key_Escape);
        QVERIFY(!list->WideCommentBox()->IsAutoCompleteListOpen());
        QVERIFY(list->IsCommentsActivated());
        QTest::keyClick(&home.window, Qt::Key_Escape);
        QVERIFY(!list->IsCommentsActivated());
    }
};

ZUPO_TEST_MAIN(TestComments)
#include "test_comments.moc"

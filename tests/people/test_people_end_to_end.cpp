// The whole app in this process with an offscreen window, against the sample
// server, signed in as mia (the private account): the pane's Activity tab
// with every kind of activity and never the unknown one, the two follow
// requests answered in the requesters' profiles in the pane (one accepted,
// one declined), an activity's users, find friends from a vCard file
// and follow all, then a post reported and a user blocked through the popup
// layer. Each step is read from the server's request log.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/application/AppHost.h"
#include "app/navigation/PopupPageManager.h"
#include "models/InteractionModel.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "people/BlockAndReportParam.h"
#include "people/FullScreenBlockAndReportModal.h"
#include "people/InteractionModelVM.h"
#include "people/NotificationsPage.h"
#include "people/ProfileControl.h"
#include "platform/security/CredentialVault.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/TimeoutScale.h"
#include "support/people/ActivityRows.h"
#include "support/PointerProbe.h"
#include "support/SampleServerProcess.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

using test::LogLines;

using test::LinesFrom;

QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }

using test::Click;

using test::ActivityRows;

// The first page of popular posts: a post of somebody other than `me`, and its author.
std::pair<QString, QString> SomeonesPost(const QString &baseUrl, const QString &me)
{
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(baseUrl + QStringLiteral("/timelines/popular"))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!test::WaitForSignal(done, 10000)) return {};
    const QJsonArray records = QJsonDocument::fromJson(reply->readAll())
                                   .object()[QStringLiteral("data")].toObject()[QStringLiteral("records")].toArray();
    reply->deleteLater();
    for (const auto &v : records) {
        const QString author = QString::number(v.toObject()[QStringLiteral("userId")].toInteger());
        if (author != me) return {QString::number(v.toObject()[QStringLiteral("postId")].toInteger()), author};
    }
    return {};
}

// The activity pane shows the profile of `userId`: its user and its posts are
// asked for from line `from` on, and the pane's profile view names the user.
bool ShowsProfileInPane(QQuickWindow *window, const QString &log, int from, const QString &userId)
{
    if (test::WaitForLine(log, QStringLiteral("GET /users/profiles/") + userId, from, 20000) < 0) return false;
    if (test::WaitForLine(log, QStringLiteral("GET /timelines/users/") + userId + QLatin1Char('?'), from, 20000) < 0)
        return false;
    QQuickItem *pane = test::FindShown(QStringLiteral("RightPane"), &window, true);
    return test::WaitFor(
        [&] {
            QQuickItem *root = test::FindItem(pane, QStringLiteral("ProfileControlRoot"), true);
            auto *control = root ? qobject_cast<ProfileControl *>(root->property("control").value<QObject *>()) : nullptr;
            return control && control->User() && control->User()->UserId() == userId
                   && test::FindItem(root, QStringLiteral("ProfileName"), true)->property("text").toString()
                          == control->User()->Username();
        },
        20000);
}

} // namespace

class TestPeopleEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;
    QString _me;

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        _log = _world.RequestLog;
        const auto session = _world.StartSignedIn(QStringLiteral("mia@example.com"));
        QVERIFY(session);
        _me = session->UserId;
        test::PrepareAppRun();
    }


    void activityFindFriendsReportAndBlock()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Notifications"), &window) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr, 20000);
        window->requestActivate();
        window->resize(1280, 800); // wide: targets open beside the list
        int from = int(LogLines(_log).size());

        // Activity: the follow requests on top, then every kind the client knows.
        Click(window, FindShown(QStringLiteral("Notifications"), &window));
        const QString feed = QStringLiteral("GET /users/") + _me + QStringLiteral("/notifications/grouped?");
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, from, feed).isEmpty(), 20000);
        QQuickItem *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = FindShown(QStringLiteral("NotificationsPageInstance"), &window)) != nullptr, 20000);
        auto *activityPage = qobject_cast<NotificationsPage *>(view->property("page").value<QObject *>());
        QVERIFY(activityPage);
        auto modelTypes = [activityPage] {
            QStringList types;
            for (InteractionModelVM *vm : activityPage->Notifications()->Items())
                if (!vm->IsHeader()) types << vm->Model()->Type();
            return types;
        };
        QTRY_VERIFY_WITH_TIMEOUT(modelTypes().size() > 20, 20000);
        const QStringList types = modelTypes();
        const QSet<QString> kinds(types.begin(), types.end());
        QVERIFY2(!kinds.contains(QStringLiteral("hologram")), "an unknown kind is left out");
        for (const char *kind : {"follow request", "count", "followed", "liked", "grouped comment", "reposted",
                                 "mentioned comment", "milestone followers", "campaign channel", "timeline list"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
        QCOMPARE(kinds.size(), 29); // the sample server's 29 known kinds
        QCOMPARE(types.first(), QStringLiteral("follow request"));
        QCOMPARE(types.count(QStringLiteral("follow request")), 2);
        QList<QQuickItem *> rows;
        QTRY_VERIFY_WITH_TIMEOUT(!(rows = ActivityRows(window)).isEmpty(), 20000);
        QCOMPARE(test::ActivityOf(rows.first())->Type(), QStringLiteral("follow request"));

        // A request, tapped, opens the requester's whole profile beside the list
        // (the user and the grids); accepting there removes its row.
        const QString requester = test::ActivityOf(rows.first())->UserId();
        from = int(LogLines(_log).size());
        Click(window, rows.first());
        QVERIFY(ShowsProfileInPane(window, _log, from, requester));
        // Clicked once a person could press it: the profile pane is still
        // being laid out when the button first exists.
        QQuickItem *accept = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((accept = FindShown(QStringLiteral("AcceptFollow"), &window)) != nullptr
                                     && test::WhyNotPressable(accept).isEmpty(),
                                 20000);
        from = int(LogLines(_log).size());
        Click(window, accept);
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, from, QStringLiteral("PUT /users/") + _me
                                                             + QStringLiteral("/followers/requests/") + requester)
                                      .isEmpty(),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(modelTypes().count(QStringLiteral("follow request")), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("FollowRequestGrid"), &window) == nullptr, 20000);

        // The other request, declined in its profile: the pane moves to that user.
        auto requestRow = [&]() -> QQuickItem * {
            for (QQuickItem *row : ActivityRows(window))
                if (test::ActivityOf(row)->Type() == QLatin1String("follow request")) return row;
            return nullptr;
        };
        QQuickItem *second = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((second = requestRow()) != nullptr, 20000);
        const QString other = test::ActivityOf(second)->UserId();
        QVERIFY(other != requester);
        from = int(LogLines(_log).size());
        Click(window, second);
        QVERIFY(ShowsProfileInPane(window, _log, from, other));
        QQuickItem *decline = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((decline = FindShown(QStringLiteral("RejectFollow"), &window)) != nullptr, 20000);
        from = int(LogLines(_log).size());
        Click(window, decline);
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, from, QStringLiteral("DELETE /users/") + _me
                                                             + QStringLiteral("/followers/requests/") + other)
                                      .isEmpty(),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(modelTypes().count(QStringLiteral("follow request")), 0, 20000);
        QVERIFY(LinesFrom(_log, from, QStringLiteral("PUT /users/") + _me + QStringLiteral("/followers/requests/")).isEmpty());

        // The count row lists its people beside the list.
        QQuickItem *countRow = nullptr;
        for (QQuickItem *row : ActivityRows(window))
            if (test::ActivityOf(row)->Type() == QLatin1String("count")) countRow = row;
        QVERIFY(countRow);
        const QString activity = test::ActivityOf(countRow)->ActivityId();
        from = int(LogLines(_log).size());
        Click(window, countRow);
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, from, QStringLiteral("GET /users/") + _me
                                                             + QStringLiteral("/notifications/grouped/") + activity
                                                             + QStringLiteral("/users"))
                                      .isEmpty(),
                                 20000);
        QQuickItem *users = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((users = FindShown(QStringLiteral("UserListGridView"), &window)) != nullptr, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(users->property("count").toInt(), 5, 20000);
        // The wide page with its target beside the list, for the docs (run under Xvfb).
        if (const QString shot = qEnvironmentVariable("ZUPO_ACTIVITY_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(1500); // avatars and thumbnails arrive
            QVERIFY(window->grabWindow().save(shot));
        }

        // Find friends: Connect asks for the address book; the picked vCard is uploaded.
        const QString vcf = _world.Dir.filePath(QStringLiteral("friends.vcf"));
        {
            QFile f(vcf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:bob\r\nTEL:+1 555 999 0000\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;dev;;;\r\nTEL;CELL:0000\r\nEND:VCARD\r\n");
        }
        // the pane offers Friends beside Home
        Click(window, FindShown(QStringLiteral("Home"), &window));
        QQuickItem *friends = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((friends = FindShown(QStringLiteral("FindFriends"), &window)) != nullptr, 20000);
        Click(window, friends);
        QQuickItem *connect = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((connect = FindShown(QStringLiteral("ContactsConnect"), &window)) != nullptr, 20000);
        QQuickItem *page = connect;
        while (page && !page->findChild<QObject *>(QStringLiteral("ContactPicker"))) page = page->parentItem();
        QVERIFY(page);
        QObject *picker = page->findChild<QObject *>(QStringLiteral("ContactPicker"));
        from = int(LogLines(_log).size());
        Click(window, connect);
        QTRY_VERIFY_WITH_TIMEOUT(picker->property("visible").toBool(), 20000);
        // the user picks the file in the dialog
        // the user opens the folder, taps the file and Open
        picker->setProperty("currentFolder", QUrl::fromLocalFile(_world.Dir.path()));
        auto shownWhere = [&](const std::function<bool(QQuickItem *)> &match) -> QQuickItem * {
            const auto found = test::FindItems(window->contentItem(), [&](QQuickItem *i) { return i->isVisible() && match(i); });
            return found.isEmpty() ? nullptr : found.first();
        };
        QQuickItem *file = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((file = shownWhere([&](QQuickItem *i) {
                                      return i->property("file").toUrl() == QUrl::fromLocalFile(vcf);
                                  })) != nullptr,
                                 20000);
        Click(window, file);
        QQuickItem *open = shownWhere([](QQuickItem *i) {
            return i->inherits("QQuickAbstractButton") && i->property("text").toString() == QLatin1String("Open");
        });
        QVERIFY(open);
        Click(window, open);
        QStringList uploads;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(uploads = LinesFrom(_log, from, QStringLiteral("PUT /users/") + _me
                                                  + QStringLiteral("/following/suggested/contacts")))
                 .isEmpty(),
            20000);
        QVERIFY2(uploads.first().contains(QStringLiteral("bob")) && uploads.first().contains(QStringLiteral("dev")),
                 qPrintable(uploads.first()));
        QQuickItem *followAll = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((followAll = FindShown(QStringLiteral("FollowAllButton"), &window)) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(followAll->isEnabled(), 20000);
        from = int(LogLines(_log).size());
        Click(window, followAll);
        QStringList bulk;
        QTRY_VERIFY_WITH_TIMEOUT(!(bulk = LinesFrom(_log, from, QStringLiteral("POST /users/followers"))).isEmpty(), 20000);
        QVERIFY2(bulk.first().contains(QStringLiteral("userIds")), qPrintable(bulk.first()));

        // Report somebody's post, then block its author, in the modal of the popup layer.
        const auto [postId, author] = SomeonesPost(_world.BaseUrl(), _me);
        QVERIFY(!postId.isEmpty());
        BlockAndReportParam post;
        post.SetUserId(author);
        post.SetUserName(QStringLiteral("someone"));
        post.SetReportType(ReportTypes::Post);
        post.SetZupoId(postId);
        QVERIFY(FullScreenBlockAndReportModal::Open(post));
        QQuickItem *reason = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reason = FindShown(QStringLiteral("Reason0"), &window)) != nullptr, 20000);
        QQuickItem *report = FindShown(QStringLiteral("ReportCheck"), &window);
        QVERIFY(report);
        // The modal slides in: a press before it rests lands beside its control.
        QTRY_COMPARE_WITH_TIMEOUT(test::WhyNotPressable(report), QString(), 10000);
        if (!report->property("checked").toBool()) Click(window, report);
        Click(window, FindShown(QStringLiteral("Reason0"), &window));
        from = int(LogLines(_log).size());
        QQuickItem *submit = FindShown(QStringLiteral("SubmitButton"), &window);
        QTRY_VERIFY(submit->isEnabled());
        Click(window, submit);
        QTRY_VERIFY_WITH_TIMEOUT(!PopupPageManager::Current()->IsOpen(), 20000);
        // The closed modal fades out: gone before the next opens, so the
        // controls found below are the new one's.
        QTRY_VERIFY_WITH_TIMEOUT(!FindShown(QStringLiteral("SubmitButton"), &window), 10000);
        const QStringList complaints = LinesFrom(_log, from, QStringLiteral("POST /posts/") + postId + QStringLiteral("/complaints"));
        QCOMPARE(complaints.size(), 1);
        QVERIFY2(complaints.first().contains(QStringLiteral("code=")), qPrintable(complaints.first()));

        BlockAndReportParam user;
        user.SetUserId(author);
        user.SetUserName(QStringLiteral("someone"));
        user.SetReportType(ReportTypes::User);
        QVERIFY(FullScreenBlockAndReportModal::Open(user));
        QQuickItem *block = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((block = FindShown(QStringLiteral("BlockCheck"), &window)) != nullptr, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(test::WhyNotPressable(block), QString(), 10000);
        if (!block->property("checked").toBool()) Click(window, block);
        from = int(LogLines(_log).size());
        submit = FindShown(QStringLiteral("SubmitButton"), &window);
        QTRY_VERIFY(submit->isEnabled());
        Click(window, submit);
        QTRY_VERIFY_WITH_TIMEOUT(!PopupPageManager::Current()->IsOpen(), 20000);
        QCOMPARE(LinesFrom(_log, from, QStringLiteral("POST /users/") + _me + QStringLiteral("/blocked/") + author).size(), 1);
    }
};

ZUPO_TEST_MAIN(TestPeopleEndToEnd)
#include "test_people_end_to_end.moc"

// The whole app in this process with an offscreen window, against the sample
// server, signed in as ann. A mention in a post's caption opens that user's
// profile (its user and all four lists are asked for at once); the follow
// button follows and unfollows; the header's menu blocks through the modal
// and unblocks; the followers tab lists users and a row opens one. Then the
// Me tab shows ann's own profile: a tab loaded at activation is not asked for
// again, and the posts sort asks for the oldest first. Each step is read from
// the server's request log.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app/application/AppHost.h"
#include "models/ZupoUserModel.h"
#include "people/ProfileControl.h"
#include "platform/security/CredentialVault.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

using test::LinesFrom;
using test::LogLines;

QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }

// A click once the view has settled (a modal slides in, the header grows
// when the suggestions open), as a user clicks what they see.
void Click(QQuickWindow *window, QQuickItem *item)
{
    QTest::qWait(300);
    test::Click(window, item);
}

// A mention of someone other than `me` in a caption shown inside the window:
// the caption's text item, a point on the link, the user's id and name.
struct Mention
{
    QQuickItem *Text = nullptr;
    QPointF At;
    QString UserId;
    QString Name;
};
std::optional<Mention> FindMention(QQuickWindow *window, const QString &me)
{
    static const QRegularExpression anchor(QStringLiteral("<a href=\"zupo://user-id/(\\d+)\"[^>]*>@?([^<]+)</a>"));
    const QRectF shown(QPointF(0, 0), window->size());
    const auto texts = test::FindItems(window->contentItem(), [&](QQuickItem *i) {
        return i->isVisible() && i->opacity() > 0.99 && i->inherits("QQuickText")
               && i->property("text").toString().contains(QStringLiteral("zupo://user-id/"))
               && shown.contains(i->mapRectToScene(i->boundingRect()));
    });
    for (QQuickItem *text : texts) {
        auto it = anchor.globalMatch(text->property("text").toString());
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(1) == me) continue;
            const QString link = QStringLiteral("zupo://user-id/") + m.captured(1);
            for (int y = 2; y < text->height(); y += 4)
                for (int x = 2; x < text->width(); x += 4) {
                    QString at;
                    QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x), Q_ARG(qreal, y));
                    if (at == link) return Mention{text, QPointF(x + 1, y + 1), m.captured(1), m.captured(2)};
                }
        }
    }
    return std::nullopt;
}

// The profile control behind the shown profile view.
ProfileControl *ShownProfile(QQuickWindow **window)
{
    QQuickItem *root = FindShown(QStringLiteral("ProfileControlRoot"), window);
    return root ? qobject_cast<ProfileControl *>(root->property("control").value<QObject *>()) : nullptr;
}

} // namespace

class TestProfileEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;
    QString _me;

    int LogSize() const { return int(LogLines(_log).size()); }
    // The index of the first line from `from` on starting with `start`, waited for.
    int WaitFor(int from, const QString &start)
    {
        return test::WaitForLine(_log, start, from, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        _log = _world.RequestLog;
        const auto session = _world.StartSignedIn(QStringLiteral("ann@example.com"));
        QVERIFY(session);
        _me = session->UserId;
        test::PrepareAppRun();
    }


    void profileJourney()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr, 20000);
        window->requestActivate();
        window->resize(1280, 800); // wide: the large follow button

        // A post whose caption mentions someone else; the mention opens that profile.
        std::optional<Mention> mention;
        for (int i = 0; i < 30 && !(mention = FindMention(window, _me)); ++i) {
            QTest::keyClick(window, Qt::Key_Down);
            QTest::qWait(400);
        }
        QVERIFY2(mention, "no caption with a mention of someone else");
        const QString id = mention->UserId;
        int from = LogSize();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, mention->Text->mapToScene(mention->At).toPoint());
        QVERIFY(WaitFor(from, QStringLiteral("GET /users/profiles/") + id) >= 0);
        // all four lists are asked for together, newest first, re-posts shown
        const int posts = WaitFor(from, QStringLiteral("GET /timelines/users/%1?").arg(id));
        QVERIFY(posts >= 0);
        const QString postsLine = LogLines(_log)[posts];
        QVERIFY2(postsLine.contains(QStringLiteral("sort=recent")) && postsLine.contains(QStringLiteral("reposts=1")),
                 qPrintable(postsLine));
        for (const QString &list : {QStringLiteral("GET /timelines/users/%1/likes?"),
                                    QStringLiteral("GET /users/%1/followers?"), QStringLiteral("GET /users/%1/following?")})
            QVERIFY2(WaitFor(from, list.arg(id)) >= 0, qPrintable(list.arg(id)));
        ProfileControl *profile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((profile = ShownProfile(&window)) && profile->User()
                                     && profile->User()->UserId() == id,
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(FindShown(QStringLiteral("ProfileName"), &window)->property("text").toString(),
                                  mention->Name, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ProfileThumbnail"), &window) != nullptr, 20000);
        QCOMPARE(LinesFrom(_log, from, QStringLiteral("GET /users/profiles/") + id).size(), 1);
        // the header rests open above the grid until the grid is scrolled
        QQuickItem *avatar = FindShown(QStringLiteral("ProfileAvatarGrid"), &window);
        QVERIFY(avatar);
        QTRY_COMPARE(profile->CollapseSource(), 0);
        QCOMPARE(avatar->scale(), 1.0);

        // Follow, then unfollow, with the header's button (ann may follow them already:
        // then the first click unfollows). Each click sends one request and moves the count.
        QQuickItem *follow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((follow = FindShown(QStringLiteral("LargeFollowButton"), &window)) != nullptr, 20000);
        const QString followers = QStringLiteral("/users/%1/followers").arg(id);
        QStringList steps{QStringLiteral("POST"), QStringLiteral("DELETE")};
        if (profile->User()->Following()) steps.prepend(QStringLiteral("DELETE"));
        for (const QString &method : steps) {
            const int before = LogSize();
            const qint64 count = profile->User()->FollowerCount();
            QQuickItem *toggle = test::FindItem(follow, QStringLiteral("FollowToggle"), true);
            QVERIFY(toggle);
            Click(window, toggle);
            QVERIFY2(WaitFor(before, method + QLatin1Char(' ') + followers) >= 0,
                     qPrintable(method + QStringLiteral(" not sent; sent: ") + LogLines(_log).mid(before).join(u'|')));
            const bool followed = method == QLatin1String("POST");
            QTRY_COMPARE_WITH_TIMEOUT(profile->User()->Following(), followed, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(profile->User()->FollowerCount(), count + (followed ? 1 : -1), 20000);
            QTest::qWait(200);
            QCOMPARE(avatar->scale(), 1.0); // a follow opens the suggestions: the header grows, still open
            QCOMPARE(LinesFrom(_log, before, QStringLiteral("POST ") + followers).size()
                         + LinesFrom(_log, before, QStringLiteral("DELETE ") + followers).size(),
                     1);
        }

        // Block through the modal of the header's menu, then unblock from the same menu.
        from = LogSize();
        QVERIFY(test::ClickShown(QStringLiteral("Settings"), &window));
        QVERIFY(test::ClickShown(QStringLiteral("BlockMenuItem"), &window));
        QQuickItem *block = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((block = FindShown(QStringLiteral("BlockCheck"), &window)) != nullptr, 20000);
        if (!block->property("checked").toBool()) Click(window, block);
        QTRY_VERIFY(block->property("checked").toBool());
        QQuickItem *submit = FindShown(QStringLiteral("SubmitButton"), &window);
        QVERIFY(submit);
        QTRY_VERIFY(submit->isEnabled());
        Click(window, submit);
        QVERIFY(WaitFor(from, QStringLiteral("POST /users/%1/blocked/%2").arg(_me, id)) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("LargeBlockedButton"), &window) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("BlockCheck"), &window) == nullptr, 20000);
        QVERIFY(profile->User()->Blocking());
        from = LogSize();
        QVERIFY(test::ClickShown(QStringLiteral("Settings"), &window));
        QVERIFY(test::ClickShown(QStringLiteral("UnblockMenuItem"), &window));
        QVERIFY(WaitFor(from, QStringLiteral("DELETE /users/%1/blocked/%2").arg(_me, id)) >= 0);
        // unblocking loads the grids again
        QVERIFY(WaitFor(from, QStringLiteral("GET /timelines/users/%1?").arg(id)) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("LargeBlockedButton"), &window) == nullptr, 20000);
        QVERIFY(!profile->User()->Blocking());
        const int unblocked = from;

        // The followers tab (loaded with the grids: not asked for again), and a row of it.
        from = LogSize();
        QVERIFY(test::ClickShown(QStringLiteral("FollowersTab"), &window));
        QQuickItem *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = FindShown(QStringLiteral("FollowersList"), &window)) != nullptr, 20000);
        // a row of somebody else (ann's own row would open the Me page)
        auto someoneElse = [&]() -> QQuickItem * {
            const auto names = test::FindItems(list, [](QQuickItem *i) {
                return i->objectName() == QLatin1String("UserName") && i->isVisible()
                       && !i->property("text").toString().isEmpty() && i->property("text").toString() != QLatin1String("ann");
            });
            return names.isEmpty() ? nullptr : names.first();
        };
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = someoneElse()) != nullptr, 20000);
        const QString rowName = row->property("text").toString();
        // the rows shown can still be those from before the block while the reload is on its way
        QTRY_COMPARE_WITH_TIMEOUT(LinesFrom(_log, unblocked, QStringLiteral("GET /users/%1/followers?").arg(id)).size(), 1, 20000);
        Click(window, row);
        QVERIFY(WaitFor(from, QStringLiteral("GET /users/profiles/")) >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(FindShown(QStringLiteral("ProfileName"), &window)->property("text").toString(), rowName,
                                  20000);

        // The Me tab: ann's own profile.
        from = LogSize();
        QVERIFY(test::ClickShown(QStringLiteral("Me"), &window));
        QVERIFY(WaitFor(from, QStringLiteral("GET /timelines/users/%1?").arg(_me)) >= 0);
        QVERIFY(WaitFor(from, QStringLiteral("GET /timelines/users/%1/likes?").arg(_me)) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT((profile = ShownProfile(&window)) && profile->IsCurrentUser(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(FindShown(QStringLiteral("ProfileName"), &window)->property("text").toString(),
                                  QStringLiteral("ann"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ProfileThumbnail"), &window) != nullptr, 20000);
        // Own profile for the docs (run under Xvfb).
        if (const QString shot = qEnvironmentVariable("ZUPO_PROFILE_SCREENSHOT"); !shot.isEmpty()) {
            QTest::qWait(1500); // avatars and thumbnails arrive
            QVERIFY(window->grabWindow().save(shot));
        }

        // The likes tab shows the load started with the others.
        const int likesAsked = int(LinesFrom(_log, from, QStringLiteral("GET /timelines/users/%1/likes?").arg(_me)).size());
        QVERIFY(test::ClickShown(QStringLiteral("LikesTab"), &window));
        QTRY_COMPARE_WITH_TIMEOUT(profile->CurrentTab, ProfileControl::Likes, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(profile->ActiveThumbnails() && profile->ActiveThumbnails() == profile->LikesList(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ProfileThumbnail"), &window) != nullptr, 20000);
        QCOMPARE(int(LinesFrom(_log, from, QStringLiteral("GET /timelines/users/%1/likes?").arg(_me)).size()), likesAsked);

        // The posts sort: oldest first, from the first page.
        QVERIFY(test::ClickShown(QStringLiteral("PostsTab"), &window));
        QTRY_COMPARE_WITH_TIMEOUT(profile->ActiveThumbnails(), profile->PostsList(), 20000);
        const QString newest = profile->PostsList()->Zupos()->Count() ? profile->PostsList()->Zupos()->ItemAt(0)->Zupo()->PostId()
                                                                       : QString();
        QVERIFY(!newest.isEmpty());
        from = LogSize();
        QVERIFY(test::ClickShown(QStringLiteral("PostFilterButton"), &window));
        QVERIFY(test::ClickShown(QStringLiteral("SortOldest"), &window));
        const int sorted = WaitFor(from, QStringLiteral("GET /timelines/users/%1?").arg(_me));
        QVERIFY(sorted >= 0);
        QVERIFY2(LogLines(_log)[sorted].contains(QStringLiteral("sort=oldest")), qPrintable(LogLines(_log)[sorted]));
        QTRY_VERIFY_WITH_TIMEOUT(profile->PostsList()->Zupos()->Count() > 0
                                     && profile->PostsList()->Zupos()->ItemAt(0)->Zupo()
                                     && profile->PostsList()->Zupos()->ItemAt(0)->Zupo()->PostId() != newest,
                                 20000);
    }
};

ZUPO_TEST_MAIN(TestProfileEndToEnd)
#include "test_profile_end_to_end.moc"

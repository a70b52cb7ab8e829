// The whole app (its real start) in this process with an offscreen window,
// signed out, against the sample server: the like button of the region's
// first post opens the sign-in modal, a sample account typed with Enter signs
// in, the like goes to the server and the list reloads as the home feed. The
// reloaded feed is sized for the window it now fills, without the signed-out
// header: each post as high as the list.
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/AppHost.h"
#include "support/EndToEnd.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/feed/SignedInApp.h"

using namespace zupo;

class TestSignInReplayEndToEnd : public QObject
{
    Q_OBJECT
    test::SignedInApp _app;

    QQuickItem *Wait(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!test::WaitFor([&] { return (item = test::FindShown(name, &_app.Window, true)) != nullptr; }, 20000))
            return nullptr;
        return item;
    }
    void Type(const QString &text)
    {
        for (QChar c : text) QTest::keyClick(_app.Window, c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_app.World.Start());
        test::PrepareAppRun();
    }

    void likeSignedOutThenSignIn()
    {
        AppHost host({});
        QVERIFY2(_app.World.WaitForLine(QStringLiteral("GET /timelines/")) >= 0, qPrintable(_app.World.Dump()));
        QQuickItem *list = Wait(QStringLiteral("ZupoMainList"));
        QVERIFY(list);
        QPointer<QObject> control = list->parentItem()->property("control").value<QObject *>();
        QTRY_VERIFY_WITH_TIMEOUT(control && control->property("ActiveZupo").value<QObject *>(), 20000);
        QVERIFY(Wait(QStringLiteral("Login"))); // the signed-out header
        const QString postId = control->property("ActiveZupo").value<QObject *>()->property("PostId").toString();

        QQuickItem *like = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((like = test::FindItems(_app.Window->contentItem(), [](QQuickItem *i) {
                                      return i->objectName() == "LikeButton" && test::WhyNotPressable(i).isEmpty();
                                  }).value(0)) != nullptr,
                                 10000);
        QVERIFY(test::SignedInApp::Press(like));
        QQuickItem *email = Wait(QStringLiteral("EmailBox"));
        QVERIFY(email);
        email->forceActiveFocus();
        QTRY_VERIFY(email->hasActiveFocus());
        Type(QStringLiteral("ann@example.com"));
        QQuickItem *password = Wait(QStringLiteral("PasswordBox"));
        QVERIFY(password);
        password->forceActiveFocus();
        QTRY_VERIFY(password->hasActiveFocus());
        Type(QStringLiteral("sample-pass"));
        const int before = _app.World.LineCount();
        QTest::keyClick(_app.Window, Qt::Key_Return);

        // signed in, the post liked, the list reloaded as the home feed
        const int signIn = _app.World.WaitForLine(QStringLiteral("POST /users/authenticate"), before);
        QVERIFY2(signIn >= 0, qPrintable(_app.World.Dump()));
        QVERIFY2(_app.World.WaitForLine("POST /posts/" + postId + "/likes", signIn) >= 0, qPrintable(_app.World.Dump()));
        QVERIFY2(_app.World.WaitForLine(QStringLiteral("GET /timelines/graph"), signIn) >= 0, qPrintable(_app.World.Dump()));
        QTRY_VERIFY_WITH_TIMEOUT(!test::FindShown(QStringLiteral("Login"), &_app.Window, true), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(control && !control->property("IsLoading").toBool()
                                     && control->property("ActiveZupo").value<QObject *>(),
                                 20000);

        // the post fills the list's height, which is the window's less the title bar
        QTRY_COMPARE_WITH_TIMEOUT(control->property("WindowHeight").toDouble(), list->height(), 10000);
        QVERIFY(!control->property("IsNarrowState").toBool());
        QTRY_COMPARE(control->property("ZupoSize").toDouble(), list->height());
        QQuickItem *wrapper = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((wrapper = _app.Shown(QStringLiteral("ZupoWrapper"))) != nullptr, 10000);
        QTRY_COMPARE(wrapper->height(), list->height());
    }
};

ZUPO_TEST_MAIN(TestSignInReplayEndToEnd)
#include "test_signin_replay_end_to_end.moc"

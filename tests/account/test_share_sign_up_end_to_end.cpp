// The whole app in this process (offscreen) started by a share while nobody
// is signed in, against the sample server: the share window's "Sign up" link
// opens the sign-up in the app's main window, not through the system's
// handler of the link's scheme, and the share window stays on its page.
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "platform/ui/Dialogs.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

class TestShareSignUpEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QList<QUrl> _launched; // what went to the system's launcher

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        test::PrepareAppRun();
        App::SetLauncher([this](const QUrl &url) { _launched << url; });
    }
    void cleanupTestCase()
    {
        App::SetLauncher({});
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    void signUpLinkOpensTheMainWindowsSignUp()
    {
        const QString clip = _world.Dir.filePath(QStringLiteral("shared.mp4"));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, '\0'));
        file.close();
        AppHost host({QStringLiteral("--share"), clip});
        QVERIFY(!host.Forwarded());

        // The share window's signed-out page (its form's "ConfirmLogin" and "SignUp").
        QQuickWindow *share = nullptr;
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = test::FindShown(QStringLiteral("PageRoot"), &share, true)) != nullptr
                                     && test::FindItem(page, QStringLiteral("ConfirmLogin"), true),
                                 30000);
        QQuickItem *link = test::FindItem(page, QStringLiteral("SignUp"), true);
        QVERIFY(link);
        QTest::qWait(150);
        test::Click(share, link);

        // The main window shows the home timeline with the sign-in modal on its sign-up tab.
        QQuickWindow *main = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("SignUpEmail"), &main, true) != nullptr, 30000);
        QVERIFY(main != share);
        QVERIFY(_launched.isEmpty());
        // The share window stays where it was.
        QVERIFY(test::FindItem(share->contentItem(), QStringLiteral("ConfirmLogin"), true));

        // Escape closes the modal before the app goes (a modal left open
        // outlives the app's windows at the process's end).
        main->requestActivate();
        QTest::keyClick(main, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!test::FindShown(QStringLiteral("SignUpEmail"), &main, true), 10000);
    }
};

ZUPO_TEST_MAIN(TestShareSignUpEndToEnd)
#include "test_share_sign_up_end_to_end.moc"

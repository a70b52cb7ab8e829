// The app's real start (AppHost, offscreen in this process) against the
// sample server while systemctl hangs (a stand-in first on PATH that sleeps):
// the launch asks it to enable the background units, and meanwhile the
// window's thread goes on (this test's own waits run on it) and the window is
// shown and answers a click in the navigation pane.

#include "app/application/AppHost.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace zupo;

class TestLaunchHungSystemctl : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<test::SampleServerProcess> _server;

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _server = test::StartSampleServer(QString());
        QVERIFY(_server);
        test::PrepareAppRun();
    }

    void theWindowAnswersWhileSystemctlHangs()
    {
        // the stand-in says it started (its process id), then hangs
        const QString started = _dir.filePath(QStringLiteral("systemctl-started"));
        const QString program = _dir.filePath(QStringLiteral("systemctl"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 40\n").arg(started).toUtf8());
        script.close();
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", _dir.path().toUtf8() + ':' + qgetenv("PATH"));

        AppHost host({});
        QVERIFY(!host.Forwarded());
        // the launch reached the registration: systemctl was asked and hangs
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 60000);
        QFile pids(started);
        QVERIFY(pids.open(QIODevice::ReadOnly));
        const pid_t hanging = pid_t(pids.readLine().trimmed().toLongLong());
        QVERIFY(hanging > 0);
        // Seen from this thread while the stand-in hangs: had systemctl run on
        // the window's thread, the wait above would have ended only once the
        // app gave up on it (15 s) and killed it. Checked here, at once: the
        // window below may take longer than that on a slow machine.
        QCOMPARE(::kill(hanging, 0), 0);

        const auto shown = [] {
            auto *frame = ViewContext::Main()->RootFrame();
            return frame && frame->Content() ? frame->Content()->TypeName() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("Zupo.Views.HomeTimelinePage"), 30000);
        QQuickWindow *window = nullptr;
        QQuickItem *search = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((search = test::FindShown(QStringLiteral("Search"), &window, true)) != nullptr,
                                 10000);
        test::Click(window, search);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("Zupo.Views.SearchPage"), 5000);
        // the stand-in this test started ends here (unless the app gave up on
        // it already); the launch then goes on without systemd
        ::kill(hanging, SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(hanging, 0) != 0, 10000);
    }
};

ZUPO_TEST_MAIN(TestLaunchHungSystemctl)
#include "test_launch_hung_systemctl.moc"

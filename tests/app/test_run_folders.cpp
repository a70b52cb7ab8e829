// The folders a test run leaves in the temporary folder: none, however the run
// ends. A run goes through the same script CTest runs each test with; one
// killed at its time-out goes with its whole process tree, the script too.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <unistd.h>

#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;

namespace {
QString Wrapper() { return QStringLiteral(ZUPO_TEST_DATA_DIR "/../support/with-secret-service"); }

// Whether process pid runs (a zombie does not: it ended, nobody reaped it yet).
bool Running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && end + 2 < line.size() && line.at(end + 2) != 'Z';
}

// The pid in the name of the run's folder that holds path (".../zupo-test-PID/...",
// the innermost: this test's own run holds it too), or 0.
qint64 RunPid(const QString &path)
{
    static const QRegularExpression run(QStringLiteral(".*/zupo-test-(\\d+)/"));
    const auto m = run.match(path);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}
} // namespace

class TestRunFolders : public QObject
{
    Q_OBJECT

    // Runs `command` through the script, as its own process group, and gives
    // back the first line it prints (the folder it made) once it printed one.
    static QString StartRun(QProcess &run, const QString &command)
    {
        run.setProgram(Wrapper());
        run.setArguments({QStringLiteral("sh"), QStringLiteral("-c"), command});
        run.setChildProcessModifier([] { ::setsid(); });
        run.start();
        QByteArray out;
        const bool printed = test::WaitFor([&] {
            out += run.readAllStandardOutput();
            return out.contains('\n') || run.state() == QProcess::NotRunning;
        }, 30000);
        out += run.readAllStandardOutput();
        return printed ? QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed() : QString();
    }

private slots:
    void foldersGoWithTheirRun_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("killed");
        // mktemp -d stands for a test's QTemporaryDir and the sample server's
        // scratch; each run holds on until its input closes, or is killed then
        QTest::newRow("passes") << QStringLiteral("mktemp -d && read -r line; exit 0") << false;
        QTest::newRow("fails") << QStringLiteral("mktemp -d && read -r line; exit 3") << false;
        // a test that hangs until its time-out: killed, script and all
        QTest::newRow("killed at its time-out") << QStringLiteral("mktemp -d && read -r line") << true;
    }
    void foldersGoWithTheirRun()
    {
        QFETCH(QString, command);
        QFETCH(bool, killed);
        QProcess run;
        const QString folder = StartRun(run, command);
        QVERIFY2(!folder.isEmpty() && QFileInfo(folder).isDir(),
                 qPrintable(folder + QString::fromUtf8(run.readAllStandardError())));
        QVERIFY(run.state() == QProcess::Running);
        if (!killed) {
            run.closeWriteChannel();
        } else {
            ::kill(-pid_t(run.processId()), SIGKILL);
            // the run's script is gone (or a zombie) once the kill reached it
            const qint64 script = RunPid(folder);
            QVERIFY2(script > 0, qPrintable(folder));
            QVERIFY(test::WaitFor([&] { return !Running(script); }, 30000));
        }
        QVERIFY(test::WaitFor([&] { return run.state() == QProcess::NotRunning; }, 30000));
        // the next run starts: what the last one left is gone by the time its command runs
        QProcess next;
        const QString nextFolder = StartRun(next, QStringLiteral("mktemp -d"));
        next.closeWriteChannel();
        QVERIFY(test::WaitFor([&] { return next.state() == QProcess::NotRunning; }, 30000));
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        QCOMPARE(next.exitCode(), 0);
        QVERIFY2(!nextFolder.isEmpty() && !QFileInfo::exists(nextFolder), qPrintable(nextFolder));
    }
};

ZUPO_TEST_MAIN(TestRunFolders)
#include "test_run_folders.moc"

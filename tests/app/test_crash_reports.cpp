// Crash reports are written by processes that really crash: the zupo
// executable killed by a fatal signal, and a child of this test that ends in
// std::terminate with an exception. A task that fails with nobody awaiting it
// is reported too, and the app goes on.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "app/pages/ShellPages.h"
#include "core/async/Async.h"
#include <QCoro/QCoroTimer>
#include "platform/appmodel/Activation.h"
#include "support/Await.h"
#include "support/ChildProcess.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

QStringList Reports()
{
    QDir dir(App::CrashReportsFolder());
    QStringList out;
    for (const QString &name : dir.entryList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

void RemoveReports()
{
    for (const QString &path : Reports()) QFile::remove(path);
}

QString Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The report's description without the "AppId" line, checked to end in the
// SHA-1 of everything before "\nProblemHash:".
QString CheckedDescription(const QString &report)
{
    const qsizetype firstLine = report.indexOf(QLatin1Char('\n'));
    if (!report.startsWith(QLatin1String("AppId: ")) || firstLine < 0) return QStringLiteral("<no AppId line>");
    const QString description = report.mid(firstLine + 1);
    const qsizetype at = description.lastIndexOf(QLatin1String("\nProblemHash:"));
    if (at < 0) return QStringLiteral("<no ProblemHash>");
    const QString text = description.left(at);
    const QString hash = description.mid(at + 13);
    const QString expected =
        QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
    if (hash != expected) return QStringLiteral("<hash %1, expected %2>").arg(hash, expected);
    return text;
}

// The child's part: sets up the app's window content, then throws through a
// function that may not throw, which ends the process in std::terminate.
void Throw() { throw std::runtime_error("boom in a handler"); }
void CallWithoutExceptions(void (*f)()) noexcept { f(); }

int RunCrashChild()
{
    ShellPages::Register();
    App app;
    zupo::test::Await(app.SetRootFrame(platform::appmodel::ApplicationExecutionState::NotRunning, ViewContext::Main()));
    void (*volatile f)() = Throw;
    CallWithoutExceptions(f);
    return 0;
}

} // namespace

class TestCrashReports : public QObject
{
    Q_OBJECT

private slots:
    void init() { RemoveReports(); }

    void aFatalSignalOfTheAppWritesAReport_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("head");
        QTest::newRow("SIGSEGV") << int(SIGSEGV) << "SIGSEGV\nSegmentation fault\n";
        QTest::newRow("SIGABRT") << int(SIGABRT) << "SIGABRT\nAborted\n";
        QTest::newRow("SIGBUS") << int(SIGBUS) << "SIGBUS\nBus error\n";
    }
    void aFatalSignalOfTheAppWritesAReport()
    {
        QFETCH(int, signal);
        QFETCH(QString, head);
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zupo.splash.info=true"));
        // Nothing answers: the app shows its signed-out home page all the same.
        env.insert(QStringLiteral("ZUPO_API_URL"), zupo::test::StubServer::ClosedPortUrl().toString());
        env.insert(QStringLiteral("ZUPO_MEDIA_URL"), zupo::test::StubServer::ClosedPortUrl().toString());
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        zupo::test::EndWithThisProcess(app);
        QByteArray output;
        connect(&app, &QProcess::readyRead, this, [&] { output += app.readAll(); });
        app.start(qEnvironmentVariable("ZUPO_BIN_DIR") + QStringLiteral("/zupo"));
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY2_WITH_TIMEOUT(output.contains("opening \"Zupo.Views.HomeTimelinePage\""), output.constData(), 20000);
        ::kill(pid_t(app.processId()), signal);
        QVERIFY(app.waitForFinished(15000));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);

        const QStringList reports = Reports();
        QCOMPARE(reports.size(), 1);
        const QString text = CheckedDescription(Read(reports.first()));
        QVERIFY2(text.startsWith(head), qPrintable(text));
        // the page shown (the home page, or the splash page still handing over to it)
        QVERIFY2(QRegularExpression(QStringLiteral("\n\nPage: Zupo\\.Views\\.(HomeTimelinePage|SplashPage)$")).match(text).hasMatch(),
                 qPrintable(text.right(400)));
        // the stack comes between the message and the page
        QVERIFY2(text.mid(head.size()).count(QLatin1Char('\n')) >= 3, qPrintable(text));
    }

    void anExceptionThatEndsInTerminateIsReportedOnce()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZUPO_CRASH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        zupo::test::EndWithThisProcess(child);
        child.start(QCoreApplication::applicationFilePath());
        QVERIFY(child.waitForFinished(20000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, output.constData());

        // std::terminate's abort() adds no second report
        const QStringList reports = Reports();
        QCOMPARE(reports.size(), 1);
        const QString text = CheckedDescription(Read(reports.first()));
        QVERIFY2(text.startsWith(QLatin1String("std::runtime_error\nboom in a handler\n")), qPrintable(text));
        // the stack comes between the message and the page
        QVERIFY2(text.count(QLatin1Char('\n')) >= 6, qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("\n\nPage: Zupo.Views.")), qPrintable(text));
    }

    void aTaskThatFailsUnobservedIsReportedAndTheAppGoesOn()
    {
        App app;
        RunDetached([]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            throw std::invalid_argument("no such post");
        }(),
                    "opening a post");
        QTRY_COMPARE(Reports().size(), 1);
        QCOMPARE(CheckedDescription(Read(Reports().first())),
                 QStringLiteral("std::invalid_argument\nno such post\nin the task: opening a post"));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("ZUPO_CRASH_CHILD")) {
        // The parent's folders: its crash reports folder is the one it reads.
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("zupo"));
        QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
        return RunCrashChild();
    }
    platform::media::PrepareMediaBackend();
    zupo::test::TempAppData appData;
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    TestCrashReports tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_crash_reports.moc"

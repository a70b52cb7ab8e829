// The real zupo executable, headless, against the stub server, with its own
// XDG folders: the user read before the first page, none signed out or on a
// protocol activation, the session file written at SIGTERM, and the restore
// of the next start by migration version.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <csignal>

#include "settings/ApplicationSettings.h"
#include "app/application/SuspensionManager.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "support/ChildProcess.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
// One run of the app: its output lines, each with the time it was read.
class AppRun
{
public:
    explicit AppRun(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zupo.app.info=true;zupo.splash.info=true"));
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&_process, &QProcess::readyRead, [this] {
            while (_process.canReadLine()) _lines << Line{QString::fromUtf8(_process.readLine()).trimmed(), _clock.elapsed()};
        });
        zupo::test::EndWithThisProcess(_process);
        _clock.start();
        _process.start(qEnvironmentVariable("ZUPO_BIN_DIR") + QStringLiteral("/zupo"), args);
    }
    ~AppRun()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    bool Started() { return _process.waitForStarted(10000); }
    // The time the first line containing text was read, or -1.
    qint64 When(const QString &text) const
    {
        for (const auto &l : _lines)
            if (l.Text.contains(text)) return l.At;
        return -1;
    }
    bool WaitFor(const QString &text, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (When(text) < 0 && t.elapsed() < ms) QTest::qWait(20);
        return When(text) >= 0;
    }
    bool Terminate()
    {
        // A process that already ended has id 0, and kill(0) would reach this whole process group.
        const pid_t pid = pid_t(_process.processId());
        if (pid <= 0) return false;
        ::kill(pid, SIGTERM);
        return _process.waitForFinished(15000) && _process.exitStatus() == QProcess::NormalExit;
    }
    // Ends by itself (a second start that forwarded its command line).
    bool Exits(int ms = 15000)
    {
        return _process.waitForFinished(ms) && _process.exitStatus() == QProcess::NormalExit
            && _process.exitCode() == 0;
    }
    qint64 Now() const { return _clock.elapsed(); }
    QString Output() const
    {
        QStringList out;
        for (const auto &l : _lines) out << l.Text;
        return out.join(QLatin1Char('\n'));
    }

private:
    struct Line
    {
        QString Text;
        qint64 At;
    };
    QProcess _process;
    QElapsedTimer _clock;
    QList<Line> _lines;
};

bool VaultWorks()
{
    return platform::security::Vault().Add(QStringLiteral("Zupo"), QStringLiteral("e2e-probe"), QStringLiteral("x"))
        && platform::security::Vault().Remove(QStringLiteral("Zupo"), QStringLiteral("e2e-probe"));
}
} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT
    StubServer _server;
    qint64 _profileRequestAt = -1;
    QElapsedTimer _clock;

    int Requests(const QByteArray &pathStart) const
    {
        int n = 0;
        for (const auto &r : _server.Requests())
            if (r.Path().startsWith(pathStart)) ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        // Everything the app asks for is answered slowly enough to see the order.
        _server.SetHandler([this](const StubRequest &r) {
            StubReply reply = StubReply::Json(
                "{\"code\":\"\",\"error\":\"\",\"success\":true,\"data\":{\"userId\":42,\"username\":\"e2e\"}}");
            if (r.Path().startsWith("/users/profiles/")) {
                _profileRequestAt = _clock.elapsed();
                reply.DelayMs = 700;
            }
            return reply;
        });
        // The child runs in this test's XDG folders, against the stub only.
        qputenv("ZUPO_API_URL", _server.BaseUrl().toString().toUtf8());
        qputenv("ZUPO_MEDIA_URL", _server.BaseUrl().toString().toUtf8());
    }
    void init()
    {
        _server.ClearRequests();
        _profileRequestAt = -1;
        QFile::remove(SuspensionManager::SessionStateFilePath());
        ApplicationSettings::Current().SetZupoSession(nullptr);
    }
    void cleanupTestCase() { ApplicationSettings::Current().SetZupoSession(nullptr); }

    void signedInReadsTheUserBeforeTheFirstPage()
    {
        if (!VaultWorks()) QSKIP("no Secret Service here (scripts/test provides one)");
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(QStringLiteral("906345798374506496"));
        token->SetKey(QStringLiteral("e2e-session"));
        ApplicationSettings::Current().SetZupoSession(token);
        _clock.start();
        AppRun app({});
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("first page chosen")), qPrintable(app.Output()));
        QCOMPARE(Requests("/users/profiles/906345798374506496"), 1);
        // the page waited for the (slow) reply
        QVERIFY(_profileRequestAt >= 0);
        QVERIFY2(app.When(QStringLiteral("first page chosen")) >= _profileRequestAt + 600, qPrintable(app.Output()));
        QVERIFY(app.WaitFor(QStringLiteral("end-of-service notice")));
        QVERIFY(app.Terminate());
    }

    void signedOutReadsNoUser()
    {
        AppRun app({});
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("opening")), qPrintable(app.Output()));
        QVERIFY(app.WaitFor(QStringLiteral("end-of-service notice")));
        QCOMPARE(Requests("/users/profiles/"), 0);
        QVERIFY(app.Terminate());
    }

    void protocolActivationSendsNothingAndShowsNoNotice()
    {
        // Signed in where a vault exists, so that a user read would be due.
        if (VaultWorks()) {
            auto token = std::make_shared<ZupoAuthToken>();
            token->SetUserId(QStringLiteral("906345798374506496"));
            token->SetKey(QStringLiteral("e2e-session"));
            ApplicationSettings::Current().SetZupoSession(token);
        }
        AppRun app({QStringLiteral("zupo://home")});
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("first page chosen")), qPrintable(app.Output()));
        QTest::qWait(1000);
        QCOMPARE(app.When(QStringLiteral("end-of-service notice")), -1);
        // The page shown loads its own content; the activation itself reads no user.
        QCOMPARE(Requests("/users/profiles/"), 0);
        QVERIFY(app.Terminate());
    }

    void aSecondStartWithShareOpensTheShareWindow()
    {
        AppRun app({});
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.HomeTimelinePage\"")), qPrintable(app.Output()));
        // the second start hands its files to the running one and ends
        AppRun second({QStringLiteral("--share"), QStringLiteral("/tmp/shared clip.mp4")});
        QVERIFY(second.Started());
        QVERIFY2(second.Exits(), qPrintable(second.Output()));
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.ImportLoggedOutPage\"")), qPrintable(app.Output()));
        QCOMPARE(second.When(QStringLiteral("opening")), -1);
        QVERIFY(app.Terminate());
    }

    void sigtermWritesTheSessionAndTheNextStartRestoresIt_data()
    {
        QTest::addColumn<bool>("sameVersion");
        QTest::newRow("same version") << true;
        QTest::newRow("other version") << false;
    }
    void sigtermWritesTheSessionAndTheNextStartRestoresIt()
    {
        QFETCH(bool, sameVersion);
        {
            AppRun first({});
            QVERIFY(first.Started());
            QVERIFY2(first.WaitFor(QStringLiteral("opening")), qPrintable(first.Output()));
            QTest::qWait(300);
            QVERIFY(first.Terminate());
        }
        QFile f(SuspensionManager::SessionStateFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(text.startsWith("{\"$type\":"), text.constData());
        const QJsonObject top = QJsonDocument::fromJson(text).object();
        QVERIFY2(top.value(QStringLiteral("AppFrame")).isObject(), text.constData());
        QVERIFY(top.value(QStringLiteral("AppFrame")).toObject().contains(QStringLiteral("Navigation")));

        auto &settings = ApplicationSettings::Current();
        QCOMPARE(settings.MigrationVersion(), settings.ClientVersion());
        if (!sameVersion) settings.SetMigrationVersion(QStringLiteral("0.0.0.1"));
        AppRun second({});
        QVERIFY(second.Started());
        QVERIFY2(second.WaitFor(sameVersion ? QStringLiteral("session restored") : QStringLiteral("first page chosen")),
                 qPrintable(second.Output()));
        QTest::qWait(300);
        QCOMPARE(second.When(QStringLiteral("session restored")) >= 0, sameVersion);
        QCOMPARE(second.When(QStringLiteral("first page chosen")) >= 0, !sameVersion);
        QVERIFY(second.Terminate());
    }
};

ZUPO_TEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"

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
#include "support/AppProcess.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"

using namespace zupo;
using zupo::test::StubReply;
using zupo::test::StubRequest;
using zupo::test::StubServer;

namespace {
using AppRun = zupo::test::AppProcess;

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

    // FFmpeg is opened only for the media work that needs it: the launch,
    // home page and player included, neither links nor maps it.
    void launchLeavesFfmpegUnloaded()
    {
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {AppRun::Program()});
        QVERIFY(ldd.waitForFinished(20000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString needed = QString::fromUtf8(ldd.readAllStandardOutput());
        QVERIFY(needed.contains(QLatin1String("libQt6Quick")));
        for (const char *lib : {"libavcodec", "libavformat", "libavfilter", "libswscale"})
            QVERIFY2(!needed.contains(QLatin1String(lib)), lib);

        AppRun app({});
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.HomeTimelinePage\"")), qPrintable(app.Output()));
        QVERIFY2(app.WaitFor(QStringLiteral("end-of-service notice")), qPrintable(app.Output()));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.Pid()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Quick"));
        QVERIFY2(!mapped.contains("libavcodec"), "libavcodec mapped at launch");
        QVERIFY2(!mapped.contains("zupo-media.so"), "the media module opened at launch");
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

    // A first instance that cannot answer (here: stopped) keeps its data to
    // itself: the second start runs no app of its own, says why and ends; the
    // first opens what it was given once it goes on. So too where no socket
    // file can be made in the temp folder (a full disk; here: it is a file).
    void aSecondStartBesideAStoppedFirstRunsNoSecondApp_data()
    {
        QTest::addColumn<bool>("tempFolderUnusable");
        QTest::newRow("usual temp folder") << false;
        QTest::newRow("temp folder unusable") << true;
    }
    void aSecondStartBesideAStoppedFirstRunsNoSecondApp()
    {
        QFETCH(bool, tempFolderUnusable);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QTemporaryFile notAFolder;
        if (tempFolderUnusable) {
            QVERIFY(notAFolder.open());
            env.insert(QStringLiteral("TMPDIR"), notAFolder.fileName());
        }
        AppRun app({}, env);
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.HomeTimelinePage\""), 60000), qPrintable(app.Output()));
        const pid_t first = pid_t(app.Pid());
        QVERIFY(first > 0);
        ::kill(first, SIGSTOP);
        AppRun second({QStringLiteral("--share"), QStringLiteral("/tmp/shared clip.mp4")}, env);
        QVERIFY(second.Started());
        const bool ended = second.Exits(60000);
        ::kill(first, SIGCONT);
        QVERIFY2(ended, qPrintable(second.Output()));
        QVERIFY2(second.Output().contains(QStringLiteral("already running")), qPrintable(second.Output()));
        QCOMPARE(second.When(QStringLiteral("opening")), -1);
        // A first start builds its media registry and caches, which under a
        // loaded machine keeps it busy for long once it goes on.
        QVERIFY2(app.WaitFor(QStringLiteral("handed over its command line"), 60000), qPrintable(app.Output()));
        QVERIFY2(app.WaitFor(QStringLiteral("opening \"Zupo.Views.ImportLoggedOutPage\""), 60000), qPrintable(app.Output()));
        QVERIFY(app.Terminate());
    }

    // The locales that name no language (C, POSIX, none set at all, as on
    // many servers and containers) send what the app sends for English.
    void acceptLanguageFollowsTheLocale_data()
    {
        QTest::addColumn<QString>("lang"); // null: no locale variables at all
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("C") << "C" << QByteArray("en");
        QTest::newRow("POSIX") << "POSIX" << QByteArray("en");
        QTest::newRow("C.UTF-8") << "C.UTF-8" << QByteArray("en");
        QTest::newRow("none set") << QString() << QByteArray("en");
        QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << QByteArray("de");
        QTest::newRow("pt_BR.UTF-8") << "pt_BR.UTF-8" << QByteArray("pt");
    }
    void acceptLanguageFollowsTheLocale()
    {
        QFETCH(QString, lang);
        QFETCH(QByteArray, sent);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &name : env.keys())
            if (name.startsWith(QLatin1String("LC_"))) env.remove(name);
        env.remove(QStringLiteral("LANGUAGE"));
        if (lang.isNull()) env.remove(QStringLiteral("LANG"));
        else env.insert(QStringLiteral("LANG"), lang);
        // what the app of the row before sent as it ended is not this row's
        QTest::qWait(300);
        _server.ClearRequests();
        AppRun app({}, env);
        QVERIFY(app.Started());
        QVERIFY2(app.WaitFor(QStringLiteral("opening")), qPrintable(app.Output()));
        QTRY_VERIFY_WITH_TIMEOUT(!_server.Requests().isEmpty(), 20000);
        for (const auto &r : _server.Requests()) QCOMPARE(r.Header("Accept-Language"), sent);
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

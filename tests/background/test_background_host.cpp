// The built zupo-background against the sample server, signed in as ann,
// with a notification server on the test's private bus: what it asks, what
// it shows, what it stores; and the cleanup entry point on a real cache.

#include "platform/background/BackgroundTaskRegistry.h"
#include "platform/notifications/TileStore.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"
#include "support/FakeNotificationServer.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace zupo;

namespace {
// The environment variable goes before the folder compiled in, so the tests can run against a host
// program built elsewhere.
QString HostProgram() { return qEnvironmentVariable("ZUPO_BIN_DIR", QStringLiteral(ZUPO_BINARY_DIR "/bin")) + QStringLiteral("/zupo-background"); }

// A log that cannot be opened gives an empty list. Empty parts are skipped, so the newline at the
// end adds no line and the size can be used as a mark: the lines from that index on belong to the
// run that followed.
QStringList LogLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

// logind's session object as the host asks it for the idle hint, served on
// the test's bus (the host is pointed there as its system bus).
class FakeLogindSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool IdleHint READ IdleHint)
public:
    explicit FakeLogindSession(bool idle) : _idle(idle) {}
    ~FakeLogindSession() override
    {
        // Both the object and the name have to go, because a later row expects to find no logind
        // on the same bus.
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/freedesktop/login1/session/auto"));
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.login1"));
    }
    bool Register()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is put on the bus before the name, so a client that finds the service also
        // finds its session. Only the properties are exported, under the interface name given in
        // the class info above.
        return bus.registerObject(QStringLiteral("/org/freedesktop/login1/session/auto"), this,
                                  QDBusConnection::ExportAllProperties)
               && bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    bool IdleHint() const { return _idle; }

private:
    bool _idle;
};

// The test and the host are two processes that meet in the settings file, the tile store, the
// keyring and the session bus. Qt Test runs the functions in the order they are declared, and the
// last one depends on that, since it leaves the keyring locked.
class TestBackgroundHost : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    // Declared after the folder that holds its log, so the server is destroyed first and the
    // folder removed after it.
    std::unique_ptr<test::SampleServerProcess> _server;
    QString _userId;

    // Runs the host and keeps serving the bus while it works.
    int RunHost(const QStringList &arguments, QString *errors = nullptr)
    {
        QProcess host;
        platform::storage::LocalSettings::Current().Flush(); // the host reads this process's writes from the file
        platform::storage::FlushFileWrites();
        host.start(HostProgram(), arguments);
        if (!host.waitForStarted(10000)) return -1;
        QSignalSpy finished(&host, &QProcess::finished);
        // The wait runs this process's event loop. A blocking waitForFinished() would leave the
        // fake services here unable to answer, and the host would be waiting for the very process
        // that waits for it.
        if (!test::WaitForSignal(finished, 40000)) {
            host.kill();
            host.waitForFinished();
            return -1;
        }
        if (errors) *errors = QString::fromUtf8(host.readAllStandardError());
        // -1 stands for a run that did not start, did not end in time or crashed. It cannot be
        // mistaken for an exit code that the tests expect, such as 0 or 2.
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    }

    bool SignIn()
    {
        QString key;
        if (!_server->SignIn(QStringLiteral("ann@example.com"), &_userId, &key)) return false;
        // the real Secret Service of this test's session, where the app keeps it
        platform::security::SecretServiceVault vault;
        // Stored under the same two names and in the same JSON form that the host reads. The user
        // id is kept in the member too, as the expected request paths contain it.
        return vault.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"),
                         QStringLiteral("{\"UserId\":\"%1\",\"Key\":\"%2\"}").arg(_userId, key));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(HostProgram()));
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        // The option makes the server add to its log lines the bracketed note about session and
        // polling that the notification test compares.
        _server = test::StartSampleServer(_log, {QStringLiteral("--request-log-notes")});
        QVERIFY(_server);
    }

    void needsNoGraphicsLibraries()
    {
        // Every library the loader maps, not only the program's own list: in the
        // sanitizer build our libraries are shared and would hide what they pull in.
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {HostProgram()});
        QVERIFY(ldd.waitForFinished(20000));
        QCOMPARE(ldd.exitCode(), 0);
        const QString needed = QString::fromUtf8(ldd.readAllStandardOutput());
        // Shows that ldd really listed the libraries; with an empty output the checks for absent
        // ones below would pass without meaning anything.
        QVERIFY(needed.contains(QLatin1String("libQt6Core")));
        for (const char *lib : {"libQt6Gui", "libQt6Quick", "libQt6Qml", "libQt6Multimedia", "libavcodec", "libavformat"})
            QVERIFY2(!needed.contains(QLatin1String(lib)), lib);
    }

    void unknownEntryPointExitsWithTwo()
    {
        QCOMPARE(RunHost({QStringLiteral("Zupo.Background.Unknown")}), 2);
        // A call without any entry point ends like one with an unknown name.
        QCOMPARE(RunHost({}), 2);
    }

    void notificationTaskAsAnn()
    {
        QVERIFY(SignIn());
        test::FakeNotificationServer notifications;
        QVERIFY(notifications.Register());
        // Listens before the host starts, because a signal on the bus is not kept for someone who
        // connects later.
        test::BadgeListener badge;
        const int before = int(LogLines(_log).size());
        QString errors;
        QCOMPARE(RunHost({QStringLiteral("Zupo.Background.ZupoBackgroundTask")}, &errors), 0);
        QCoreApplication::processEvents();

        const QStringList lines = LogLines(_log).mid(before);
        const QString notes = QStringLiteral(" [session=ann polling=true]");
        const QString counts = QStringLiteral("GET /users/%1/activityCounts?clear=0").arg(_userId) + notes;
        QVERIFY2(lines.contains(counts), qPrintable(lines.join(u'\n') + errors));
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
                     return l.startsWith(QStringLiteral("GET /users/%1/notifications/grouped?page=1&size=").arg(_userId))
                            && l.endsWith(QLatin1String("&clear=0") + notes);
                 }),
                 qPrintable(lines.join(u'\n')));
        // This covers the requests that were not expected by name as well: none may go out without
        // ann's session or without the polling mark.
        for (const QString &l : lines) QVERIFY2(l.endsWith(notes), qPrintable(l));

        // a toast with an item's text, and the badge with the unread count
        QCOMPARE(notifications.Received().size(), 1);
        const test::ReceivedNotification &toast = notifications.Received().first();
        QCOMPARE(toast.Summary, QStringLiteral("Zupo"));
        QVERIFY(!toast.Body.isEmpty());
        QCOMPARE(toast.Hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("zupo"));
        // The badge signal can arrive after the host has ended, so it is waited for.
        QTRY_VERIFY(!badge.Updates().isEmpty());
        const auto last = badge.Updates().last();
        QCOMPARE(last.AppUri, QStringLiteral("application://zupo.desktop"));
        QVERIFY(last.Properties.value(QStringLiteral("count")).toLongLong() > 0);
        QVERIFY(last.Properties.value(QStringLiteral("count-visible")).toBool());

        // the tile store: five payloads on the main tile, the badge, the toast; no key
        QFile store(platform::notifications::TileStore::Current().FilePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray text = store.readAll();
        // The mask keeps only the read rights of group and others, and none of them may be set:
        // the store is for its owner.
        QCOMPARE(store.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        const QJsonObject root = QJsonDocument::fromJson(text).object();
        QCOMPARE(root.value(QStringLiteral("tiles")).toObject().value(QStringLiteral("$app")).toObject()
                     .value(QStringLiteral("payloads")).toArray().size(), 5);
        // The stored badge has to be the number last announced on the bus, so that a reader of the
        // file and a listener see the same count.
        QCOMPARE(root.value(QStringLiteral("badge")).toObject().value(QStringLiteral("count")).toInteger(),
                 last.Properties.value(QStringLiteral("count")).toLongLong());
        QVERIFY(!root.value(QStringLiteral("toasts")).toObject().isEmpty());
        platform::security::SecretServiceVault vault;
        const QString session = vault.Retrieve(QStringLiteral("Zupo"), QStringLiteral("ZupoSession")).Password;
        const QString key = QJsonDocument::fromJson(session.toUtf8()).object().value(QStringLiteral("Key")).toString();
        QVERIFY(!key.isEmpty());
        // The raw text of the whole store is searched, so the key is found in whatever member it
        // might have been written to.
        QVERIFY(!text.contains(key.toUtf8()));
        // the id of the toasted item is kept for the app
        QVERIFY(platform::storage::LocalSettings::Current().Value(QStringLiteral("LastNotificationToastId")).isValid());

        // a second run toasts nothing new
        QCOMPARE(RunHost({QStringLiteral("Zupo.Background.ZupoBackgroundTask")}), 0);
        // The fake server is still the one from the first run, so its list would have grown to 2
        // if the same item had been shown again.
        QCOMPARE(notifications.Received().size(), 1);
    }

    void cleanupDeletesExactlyWhatItsRulesSay_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("emptied");
        // the list file beside the videos counts: 100 videos and it are 101 files
        QTest::newRow("101 files stay") << 100 << false;
        // With 101 videos and the list file the folder holds 102 files, one more than is allowed.
        // The cache is then emptied completely and not trimmed down to the limit.
        QTest::newRow("102 files: the cache is emptied") << 101 << true;
    }
    void cleanupDeletesExactlyWhatItsRulesSay()
    {
        QFETCH(int, files);
        QFETCH(bool, emptied);
        auto &settings = platform::storage::LocalSettings::Current();
        // A time left by an earlier row or test would hold the cleanup back for its 11 hours. The
        // host sees the removal because RunHost() writes the settings out before it starts.
        settings.Remove(QStringLiteral("LastTimeCacheCleared"));
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        // Starts from an empty cache, since one file left over would move the count across the
        // limit.
        QDir(cache).removeRecursively();
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/zupoCache")));
        for (int i = 0; i < files; ++i) {
            QFile f(cache + QStringLiteral("/zupoCache/%1.mp4").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile list(cache + QStringLiteral("/zupoCache/CachedZuposList"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.close();
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/zupoLoops")));
        // a link out of the cache: removed as a link, its target kept
        const QString outside = _dir.filePath(QStringLiteral("keep-me.txt"));
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("precious");
        target.close();
        QVERIFY(QFile::link(outside, cache + QStringLiteral("/zupoLoops/link.txt")));
        // This link points to the folder with the server's log and the file to keep. A cleanup
        // that followed it would delete both, which the checks after the run would show.
        QVERIFY(QFile::link(_dir.path(), cache + QStringLiteral("/linked-folder")));
        const QString settingsFile = settings.Path();

        QString errors;
        QCOMPARE(RunHost({QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask")}, &errors), 0);
        QVERIFY2(!errors.contains(QLatin1String("failed")), qPrintable(errors));
        // Hidden and system entries are listed too, so a leftover dot file or a broken link also
        // counts as not empty. The cache folder itself has to remain, as checked below.
        QCOMPARE(QDir(cache).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), emptied);
        QCOMPARE(QFile::exists(cache + QStringLiteral("/zupoCache/0.mp4")), !emptied);
        QVERIFY(QDir(cache).exists());
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFile::exists(_dir.filePath(QStringLiteral("requests.log"))));
        QVERIFY(QFile::exists(settingsFile));
        // The time is stored in both rows, also when the files were few enough to stay: a look at
        // the cache counts as a run.
        QVERIFY(settings.Value(QStringLiteral("LastTimeCacheCleared")).isValid());

        // within 11 hours nothing more happens, however full the cache
        if (!emptied) return;
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/zupoCache")));
        // 150 files are well above the limit, so only the time stored by the run before can keep
        // them.
        for (int i = 0; i < 150; ++i) {
            QFile f(cache + QStringLiteral("/zupoCache/%1.mp4").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(RunHost({QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask")}), 0);
        QVERIFY(QFile::exists(cache + QStringLiteral("/zupoCache/0.mp4")));
    }

    // A scheduled run of the cleanup waits while the user is at the device;
    // without an answer from logind the user counts as present.
    void scheduledCleanupWaitsForTheUserToBeAway_data()
    {
        QTest::addColumn<int>("idle"); // -1: no logind on the bus
        // Says whether the scheduled run goes ahead. The run is let through only when logind
        // answers that the session is idle.
        QTest::addColumn<bool>("emptied");
        QTest::newRow("idle") << 1 << true;
        QTest::newRow("active") << 0 << false;
        QTest::newRow("no logind") << -1 << false;
    }
    void scheduledCleanupWaitsForTheUserToBeAway()
    {
        QFETCH(int, idle);
        QFETCH(bool, emptied);
        using namespace platform::background;
        auto &registry = BackgroundTaskRegistry::Current();
        // Clears registrations from earlier rows, so that the one made below is the only one the
        // host can find.
        for (const BackgroundTaskRegistration &t : registry.AllTasks()) registry.Unregister(t.TaskId);
        const QString entry = QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask");
        // The condition belongs to this registration. The host, started with --scheduled, looks it
        // up there and decides whether the task may run now.
        registry.Register(entry, entry, 15, false, SystemConditionType::UserNotPresent);
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("LastTimeCacheCleared"));
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/zupoCache")));
        // More files than the limit allows, so a run that goes ahead is visible by the first video
        // being gone.
        for (int i = 0; i < 150; ++i) {
            QFile f(cache + QStringLiteral("/zupoCache/%1.mp4").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Lives until the end of the function, through both runs of the host. Its destructor then
        // takes the service off the bus before the next row.
        std::unique_ptr<FakeLogindSession> logind;
        if (idle >= 0) {
            logind = std::make_unique<FakeLogindSession>(idle == 1);
            QVERIFY(logind->Register());
        }
        // the host's system bus is this test's bus
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        // A failed check returns from the function early; the guard removes the variable in that
        // case too.
        const auto restore = qScopeGuard([] { qunsetenv("DBUS_SYSTEM_BUS_ADDRESS"); });
        QCOMPARE(RunHost({entry, QStringLiteral("--scheduled")}), 0);
        QCOMPARE(QFile::exists(cache + QStringLiteral("/zupoCache/0.mp4")), !emptied);
        // A run that was held back still exits with 0 but must not store the time. Otherwise it
        // would start the 11 hours, and the next run would do nothing although the cache was never
        // looked at.
        QCOMPARE(platform::storage::LocalSettings::Current().Value(QStringLiteral("LastTimeCacheCleared")).isValid(), emptied);
        // run by hand (not scheduled) it does not wait
        if (!emptied) {
            QCOMPARE(RunHost({entry}), 0);
            QVERIFY(!QFile::exists(cache + QStringLiteral("/zupoCache/0.mp4")));
        }
        for (const BackgroundTaskRegistration &t : registry.AllTasks()) registry.Unregister(t.TaskId);
    }

    // No notification server: the toast is dropped and said so; the tiles
    // and the badge are still written.
    void withoutANotificationServerTheTilesStillRefresh()
    {
        QVERIFY(SignIn());
        // The first run kept the id of the item it had shown. With that id in place no toast would
        // be due, and the message about the dropped one would not appear.
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("LastNotificationToastId"));
        // With the old store deleted, the tiles and the badge read below can only come from this
        // run.
        QFile::remove(platform::notifications::TileStore::Current().FilePath());
        QString errors;
        QCOMPARE(RunHost({QStringLiteral("Zupo.Background.ZupoBackgroundTask")}, &errors), 0);
        QVERIFY2(errors.contains(QLatin1String("toast: no notification server; the toast is dropped")), qPrintable(errors));
        QFile store(platform::notifications::TileStore::Current().FilePath());
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(store.readAll()).object();
        QCOMPARE(root.value(QStringLiteral("tiles")).toObject().value(QStringLiteral("$app")).toObject()
                     .value(QStringLiteral("payloads")).toArray().size(), 5);
        QVERIFY(root.value(QStringLiteral("badge")).toObject().value(QStringLiteral("count")).toInteger() > 0);
        // A toast that nobody showed is not recorded in the store either.
        QVERIFY(root.value(QStringLiteral("toasts")).toObject().isEmpty());
    }

    // Last: the keyring stays locked for the rest of this process.
    void aLockedKeyringLeavesBadgeAndTilesAlone()
    {
        // Signs in while the keyring is still open, so there is a session behind the lock that the
        // host cannot read.
        QVERIFY(SignIn());
        QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        // The service keeps its collections under paths; the alias "default" gives the path of the
        // one that new entries normally go to.
        const QDBusReply<QDBusObjectPath> alias = secrets.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        QVERIFY2(alias.isValid(), qPrintable(alias.error().message()));
        const QString collection = alias.value().path();
        const QDBusMessage locked =
            secrets.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{alias.value()}));
        QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));
        const auto isLocked = [&collection] {
            QDBusInterface c(QStringLiteral("org.freedesktop.secrets"), collection,
                             QStringLiteral("org.freedesktop.Secret.Collection"));
            return c.property("Locked").toBool();
        };
        // A reply to Lock alone does not prove the lock, as the service may answer with a prompt
        // to be completed first. The property is therefore read from the collection itself.
        QVERIFY(isLocked());
        test::FakeNotificationServer notifications;
        QVERIFY(notifications.Register());
        const int before = int(LogLines(_log).size());
        const auto storeText = [] {
            QFile store(platform::notifications::TileStore::Current().FilePath());
            return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
        };
        const QByteArray storedBefore = storeText();
        // An unreadable store gives an empty text. Without this check two failed reads would
        // compare equal at the end.
        QVERIFY(!storedBefore.isEmpty());
        // every unlock or prompt asked of the Secret Service while the host runs
        QProcess monitor;
        monitor.start(QStringLiteral("dbus-monitor"),
                      {QStringLiteral("--session"), QStringLiteral("type='method_call',interface='org.freedesktop.Secret.Service'"),
                       QStringLiteral("type='method_call',interface='org.freedesktop.Secret.Prompt'")});
        QVERIFY(monitor.waitForStarted(10000));
        QByteArray watched;
        // dbus-monitor prints NameLost once it has given up its own name and become a monitor.
        // Starting the host before that could miss its first calls. The output is collected piece
        // by piece, because each read takes it out of the process's buffer.
        QTRY_VERIFY_WITH_TIMEOUT((watched += monitor.readAllStandardOutput()).contains("member=NameLost"), 10000);

        QString errors;
        QCOMPARE(RunHost({QStringLiteral("Zupo.Background.ZupoBackgroundTask")}, &errors), 0);
        QCoreApplication::processEvents();
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(10000));
        // Fetches what was printed between the last read and the end of the monitor, which is
        // where the host's calls would be.
        watched += monitor.readAllStandardOutput();
        QVERIFY2(!watched.contains("member=Unlock") && !watched.contains("member=Prompt"), watched.constData());
        // ann is signed in behind the lock: nothing is asked and the badge
        // and tiles stay as the last run left them (a signed-out refresh
        // cleared the badge on every run); no toast, no prompt
        const QStringList lines = LogLines(_log).mid(before);
        // Not even a request without a session may go out, so the log must not have grown at all.
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n') + errors));
        QVERIFY2(errors.contains(QLatin1String("the keyring is locked; nothing is refreshed")), qPrintable(errors));
        // Compares the whole file as bytes, so even a rewrite with the same count but a new time
        // would be noticed.
        QCOMPARE(storeText(), storedBefore);
        QVERIFY(notifications.Received().isEmpty());
        QVERIFY(isLocked());
    }
};

ZUPO_TEST_MAIN(TestBackgroundHost)
#include "test_background_host.moc"

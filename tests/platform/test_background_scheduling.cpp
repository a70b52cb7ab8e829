// Scheduling the background tasks (systemd user units, through a fake
// systemctl first on PATH, or the app's own timer without one) and the
// launchers of pinned tiles, checked and started as the desktop does.

#include "platform/background/BackgroundTaskRegistry.h"
#include "platform/background/TaskScheduler.h"
#include "platform/notifications/DesktopEntry.h"
#include "platform/notifications/SecondaryTiles.h"
#include "platform/notifications/TileStore.h"
#include "support/Await.h"
#include "support/TempAppData.h"

#include "platform/storage/LocalSettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace platform::background;
using platform::notifications::SecondaryTile;
using platform::notifications::SecondaryTiles;

namespace {
BackgroundTaskRegistration Task(const QString &entry)
{
    BackgroundTaskRegistration r;
    r.TaskId = QStringLiteral("t-") + entry;
    r.Name = entry;
    r.EntryPoint = entry;
    return r;
}

QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A program that appends its arguments to a file: each ended by \036, each
// call by \035, so arguments may hold newlines. A slow one pauses before each
// argument, as a program started by the desktop on a busy machine may.
QString WriteRecorder(const QString &folder, const QString &name, const QString &out, int exitCode = 0,
                      bool slow = false)
{
    const QString path = folder + u'/' + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do %3printf '%s\\036' \"$a\" >> '%1'; done\nprintf '\\035' >> '%1'\nexit %2\n")
                .arg(out).arg(exitCode).arg(slow ? QStringLiteral("sleep 0.3; ") : QString()).toUtf8());
    f.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The calls that are written whole: one still writing its arguments is not
// one yet.
QList<QStringList> Recorded(const QString &out)
{
    QStringList lines = ReadAll(out).split(QChar(0x1d));
    lines.removeLast(); // after the last end mark: empty, or a call not written to its end
    QList<QStringList> calls;
    for (const QString &line : lines)
        calls << line.split(QChar(0x1e), Qt::SkipEmptyParts);
    return calls;
}
} // namespace

class TestBackgroundScheduling : public QObject
{
    Q_OBJECT
    QTemporaryDir _bin;
    QByteArray _path;

private slots:
    void initTestCase()
    {
        QVERIFY(_bin.isValid());
        _path = qgetenv("PATH");
        TaskScheduler::SetHostProgram(QStringLiteral("/opt/zupo $HOME/bin/zupo-background"));
    }
    void cleanup() { qputenv("PATH", _path); }

    void unitsAreWrittenAndEnabled()
    {
        const QString log = _bin.filePath(QStringLiteral("systemctl.log"));
        WriteRecorder(_bin.path(), QStringLiteral("systemctl"), log);
        qputenv("PATH", _bin.path().toUtf8() + ':' + _path);
        // outside text that must not change the unit
        qputenv("ZUPO_API_URL", "http://127.0.0.1:1/\"x\" %h $USER\nExecStart=/bin/false");
        TaskScheduler scheduler;
        auto &registry = BackgroundTaskRegistry::Current();
        const auto notify = registry.Register(QStringLiteral("Zupo.Background.ZupoBackgroundTask"),
                                              QStringLiteral("Zupo.Background.ZupoBackgroundTask"), 15, false, std::nullopt);
        // a secret of the app's environment stays out of the unit
        qputenv("ZUPO_KWAZO_CONSUMER_SECRET", "kwazo-secret-value");
        qputenv("ZUPO_MEDIA_URL", "http://media.example/");
        QVERIFY(zupo::test::Await(scheduler.Schedule({notify})));
        qunsetenv("ZUPO_KWAZO_CONSUMER_SECRET");
        qunsetenv("ZUPO_MEDIA_URL");
        QVERIFY(!scheduler.IsFallbackActive());
        QCOMPARE(Recorded(log), (QList<QStringList>{{QStringLiteral("--user"), QStringLiteral("daemon-reload")},
                                                    {QStringLiteral("--user"), QStringLiteral("enable"), QStringLiteral("--now"),
                                                     QStringLiteral("zupo-zupobackgroundzupobackgroundtask.timer")}}));
        const QString base = TaskScheduler::UnitsFolder() + QStringLiteral("/zupo-zupobackgroundzupobackgroundtask");
        QVERIFY(base.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
        const QString service = ReadAll(base + QStringLiteral(".service"));
        const QString timer = ReadAll(base + QStringLiteral(".timer"));
        QVERIFY2(service.contains(QStringLiteral("ExecStart=\"/opt/zupo $$HOME/bin/zupo-background\" "
                                                 "\"Zupo.Background.ZupoBackgroundTask\" --scheduled\n")),
                 qPrintable(service));
        QVERIFY(service.contains(QStringLiteral("\"ZUPO_API_URL=http://127.0.0.1:1/\\\"x\\\" %%h $$USER\\nExecStart=/bin/false\"")));
        QVERIFY(service.contains(QStringLiteral("\"XDG_DATA_HOME=")));
        // one ExecStart only: the newline in the value did not make a key
        QCOMPARE(service.count(QStringLiteral("\nExecStart=")), 1);
        QVERIFY(timer.contains(QStringLiteral("OnUnitActiveSec=15min")));
        QVERIFY(timer.contains(QStringLiteral("WantedBy=timers.target")));
        // only the folders and the API's address: the four assignments of one line
        const QStringList environment = service.split(u'\n').filter(QRegularExpression(QStringLiteral("^Environment=")));
        QCOMPARE(environment.size(), 1);
        QCOMPARE(environment.first().count(QStringLiteral("\" \"")) + 1, 4);
        for (const char *name : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "ZUPO_API_URL="})
            QVERIFY2(environment.first().contains(QLatin1String(name)), name);
        QVERIFY(!service.contains(QLatin1String("kwazo-secret-value")));
        QVERIFY(!service.contains(QLatin1String("ZUPO_MEDIA_URL")));
        // the units are the user's alone
        for (const QString &unit : {base + QStringLiteral(".service"), base + QStringLiteral(".timer")})
            QCOMPARE(QFile::permissions(unit) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // a later launch with the same units asks systemctl nothing
        QFile::remove(log);
        QVERIFY(zupo::test::Await(scheduler.Schedule({notify})));
        TaskScheduler another;
        QVERIFY(zupo::test::Await(another.Schedule({notify})));
        QVERIFY(Recorded(log).isEmpty());
        // a unit left readable by others by an older version is closed, not rewritten
        QFile::setPermissions(base + QStringLiteral(".service"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QVERIFY(zupo::test::Await(another.Schedule({notify})));
        QCOMPARE(QFile::permissions(base + QStringLiteral(".service")) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY(Recorded(log).isEmpty());
        // changed units are reloaded and enabled again
        qputenv("ZUPO_API_URL", "http://127.0.0.1:2/");
        QVERIFY(zupo::test::Await(another.Schedule({notify})));
        QCOMPARE(Recorded(log).size(), 2);
        qunsetenv("ZUPO_API_URL");

        QFile::remove(log);
        scheduler.Unregister(notify);
        QVERIFY(!QFile::exists(base + QStringLiteral(".service")));
        QVERIFY(!QFile::exists(base + QStringLiteral(".timer")));
        QCOMPARE(Recorded(log), (QList<QStringList>{{QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"),
                                                     QStringLiteral("zupo-zupobackgroundzupobackgroundtask.timer")},
                                                    {QStringLiteral("--user"), QStringLiteral("daemon-reload")}}));
        const QList<BackgroundTaskRegistration> left = registry.AllTasks();
        QVERIFY(std::none_of(left.begin(), left.end(),
                             [&](const BackgroundTaskRegistration &t) { return t.TaskId == notify.TaskId; }));
    }

    // The app quits (its scheduler goes) while systemctl hangs: the call is
    // ended with it, and the scheduling ends too, instead of a thread and a
    // systemctl left running into the process's end.
    void anEndingSchedulerEndsAHungSystemctl()
    {
        QTemporaryDir bin;
        const QString started = bin.filePath(QStringLiteral("started"));
        QFile script(bin.filePath(QStringLiteral("systemctl")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 60\n").arg(started).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ':' + _path);
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("BackgroundUnitsEnabled"));
        auto scheduler = std::make_unique<TaskScheduler>();
        auto scheduling = scheduler->Schedule({Task(QStringLiteral("Zupo.Background.ZupoBackgroundTask"))});
        QTRY_VERIFY_WITH_TIMEOUT(!ReadAll(started).isEmpty(), 20000);
        const pid_t hanging = pid_t(ReadAll(started).trimmed().toLongLong());
        QVERIFY(hanging > 0);
        QCOMPARE(::kill(hanging, 0), 0);
        scheduler.reset();
        QVERIFY(scheduling.isReady());
        QVERIFY(!zupo::test::Await(std::move(scheduling)));
        // sleep 60 outlives a scheduler that only let go of it
        QTRY_VERIFY_WITH_TIMEOUT(::kill(hanging, 0) != 0, 10000);
    }

    void withoutAUserManagerTheAppsTimerRuns_data()
    {
        QTest::addColumn<bool>("systemctlPresent");
        QTest::newRow("systemctl fails") << true;
        QTest::newRow("no systemctl") << false;
    }
    void withoutAUserManagerTheAppsTimerRuns()
    {
        QFETCH(bool, systemctlPresent);
        QTemporaryDir bin;
        if (systemctlPresent) WriteRecorder(bin.path(), QStringLiteral("systemctl"), bin.filePath(QStringLiteral("log")), 1);
        // PATH holds only this folder: the real systemctl is out of reach
        qputenv("PATH", bin.path().toUtf8());
        TaskScheduler scheduler;
        const QList<BackgroundTaskRegistration> tasks{
            Task(QStringLiteral("Zupo.Background.ZupoBackgroundTask")),
            Task(QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask"))};
        platform::storage::LocalSettings::Current().Remove(QStringLiteral("BackgroundUnitsEnabled"));
        QVERIFY(!zupo::test::Await(scheduler.Schedule(tasks)));
        QVERIFY(scheduler.IsFallbackActive());
        QCOMPARE(scheduler.FallbackEntryPoints(), (QStringList{tasks[0].EntryPoint, tasks[1].EntryPoint}));
        // another launch leaves the running timer as it is (launches would put the run off for ever)
        const int left = scheduler.FallbackRemainingMs();
        QTRY_VERIFY(scheduler.FallbackRemainingMs() < left - 50);
        const int later = scheduler.FallbackRemainingMs();
        QVERIFY(!zupo::test::Await(scheduler.Schedule(tasks)));
        QVERIFY(scheduler.IsFallbackActive());
        QVERIFY2(scheduler.FallbackRemainingMs() <= later, qPrintable(QString::number(scheduler.FallbackRemainingMs())));
        if (systemctlPresent) QCOMPARE(Recorded(bin.filePath(QStringLiteral("log"))).size(), 1); // asked once
        scheduler.Unregister(tasks[0]);
        QCOMPARE(scheduler.FallbackEntryPoints(), QStringList{tasks[1].EntryPoint});
    }

    void launchersRunTheAppWithTheTilesArguments_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("plain") << QStringLiteral("bob") << QStringLiteral("{\"Type\":\"Zupo.Views.ProfilePage\"}");
        QTest::newRow("hostile") << QStringLiteral(" evil\nExec=/bin/rm -rf ~\\\t%f")
                                 << QStringLiteral("{\"a\":\"$(touch /tmp/x) `id` \\\" %u %% \\\\ ' \n Exec=x\"}");
    }
    void launchersRunTheAppWithTheTilesArguments()
    {
        QFETCH(QString, title);
        QFETCH(QString, arguments);
        QTemporaryDir bin;
        const QString out = bin.filePath(QStringLiteral("args"));
        SecondaryTiles::SetLauncherProgram(WriteRecorder(bin.path(), QStringLiteral("zupo app"), out, 0, true));
        SecondaryTile tile;
        tile.TileId = QStringLiteral("Search-../../x y");
        tile.DisplayName = title;
        tile.Arguments = arguments;
        QVERIFY(SecondaryTiles::Add(tile));
        QVERIFY(SecondaryTiles::Exists(tile.TileId));
        const QString launcher = SecondaryTiles::LauncherPath(tile.TileId);
        QCOMPARE(QFileInfo(launcher).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications"));
        const QString text = ReadAll(launcher);
        QCOMPARE(text.count(QStringLiteral("\nExec=")), 1);
        QCOMPARE(text.count(QStringLiteral("\nName=")), 1);

        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {launcher});
        QVERIFY(validate.waitForFinished(20000));
        QVERIFY2(validate.exitCode() == 0, qPrintable(validate.readAllStandardOutput() + validate.readAllStandardError()));

        // GLib starts it as a desktop does
        QProcess gio;
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), launcher});
        QVERIFY(gio.waitForFinished(20000));
        QVERIFY2(gio.exitCode() == 0, qPrintable(gio.readAllStandardError()));
        // the launcher runs on after gio has ended
        QTRY_VERIFY_WITH_TIMEOUT(!Recorded(out).isEmpty(), 20000);
        QCOMPARE(Recorded(out).first(), (QStringList{QStringLiteral("--args"), arguments}));

        QVERIFY(SecondaryTiles::Remove(tile.TileId));
        QVERIFY(!QFile::exists(launcher));
        QVERIFY(!SecondaryTiles::Remove(tile.TileId));
    }

    void aTruncatedStoreReadsAsEmptyAndIsRewritten()
    {
        auto &store = platform::notifications::TileStore::Current();
        QDir().mkpath(store.Folder());
        QFile f(store.FilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"tiles\":{\"Profile-1\":{\"secon");
        f.close();
        QVERIFY(SecondaryTiles::FindAll().isEmpty());
        SecondaryTile tile;
        tile.TileId = QStringLiteral("Profile-1");
        SecondaryTiles::SetLauncherProgram(QStringLiteral("/usr/bin/true"));
        QVERIFY(SecondaryTiles::Add(tile));
        QCOMPARE(SecondaryTiles::FindAll().size(), 1);
        QCOMPARE(QFile::permissions(store.FilePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        SecondaryTiles::Remove(tile.TileId);
    }
};

ZUPO_TEST_MAIN(TestBackgroundScheduling)
#include "test_background_scheduling.moc"

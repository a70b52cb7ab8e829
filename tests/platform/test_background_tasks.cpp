// The registry of background tasks and their registration by the app.
#include <QGuiApplication>
#include <QtTest>

#include "core/Extensions.h"
#include "platform/background/BackgroundTaskRegistry.h"
#include "support/Await.h"
#include "support/TempAppData.h"

using namespace platform::background;
using zupo::Extensions;

// Exercises background task registration on two levels: through the app's Extensions calls, which
// are awaited, and directly on BackgroundTaskRegistry. The app-level tests share the registry from
// Current() and one access answer, so init resets both before a test function or data row runs.
// The damage and write-failure tests build registries on paths in temporary folders instead, which
// keeps bad entries away from the shared settings. Registrations are compared as whole values, so
// what is read back from a settings file has to equal what Register returned. The metatype
// declaration lets the access status be a data column.
Q_DECLARE_METATYPE(platform::background::BackgroundAccessStatus)

namespace {
// The app call takes one string and uses it as both name and entry point, so these constants are
// compared with both fields.
const QString kActivity = QStringLiteral("Zupo.Background.ZupoBackgroundTask");
const QString kCleanup = QStringLiteral("Zupo.BackgroundCacheCleanup.CacheCleanupBackgroundTask");

// Empties the shared registry through its own Unregister, which takes the task id and not the
// name. With nothing registered the loop makes no pass.
void ClearRegistry()
{
    auto &registry = BackgroundTaskRegistry::Current();
    for (const auto &task : registry.AllTasks())
        registry.Unregister(task.TaskId);
}
} // namespace

class TestBackgroundTasks : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before a test function and again before a data row. Without it the task
    // stored by the "allowed" row would still be listed in the "denied" row, where a size of 0 is
    // expected.
    void init()
    {
        // An empty function withdraws the answer set by an accessAnswer row. The last row answers
        // Denied, and leaving that in place would make a later registration through Extensions
        // come back empty.
        BackgroundTaskRegistry::SetAccessAnswer({});
        ClearRegistry();
    }

    void registersOnceAndTheOtherProcessSeesIt()
    {
        const auto first = zupo::test::Await(Extensions::RegisterBackgroundTimedTask(kActivity));
        // The result is an optional; stopping here keeps the dereferences below from reading an
        // empty one.
        QVERIFY(first);
        QCOMPARE(first->Name, kActivity);
        QCOMPARE(first->EntryPoint, kActivity);
        QCOMPARE(first->FreshnessMinutes, 15);
        QVERIFY(!first->OneShot);
        QVERIFY(!first->Condition);

        // Registering the same name again returns the registration that exists.
        const auto again = zupo::test::Await(Extensions::RegisterBackgroundTimedTask(
            kActivity, SystemConditionType::UserNotPresent));
        QVERIFY(again);
        QCOMPARE(*again, *first); // condition not renewed either

        const auto cleanup = zupo::test::Await(
            Extensions::RegisterBackgroundTimedTask(kCleanup, SystemConditionType::UserNotPresent));
        QVERIFY(cleanup);

        // A second process reads the same settings file.
        BackgroundTaskRegistry other(BackgroundTaskRegistry::DefaultPath());
        const auto tasks = other.AllTasks();
        // Three calls were made, but the second one repeated a name, so two entries are expected.
        // They are listed in the order of registration.
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks.at(0), *first);
        QCOMPARE(tasks.at(1).Name, kCleanup);
        QCOMPARE(tasks.at(1).Condition, std::optional(SystemConditionType::UserNotPresent));
        // Two processes can meet in one file because the default path is derived from the
        // platform's config location, not from anything held in memory.
        QVERIFY(BackgroundTaskRegistry::DefaultPath().startsWith(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
    }

    // Denied is the one answer that blocks a registration. Unspecified, as when no decision was
    // given, counts as permission.
    void accessAnswer_data()
    {
        QTest::addColumn<BackgroundAccessStatus>("status");
        QTest::addColumn<bool>("registers");
        QTest::newRow("unspecified") << BackgroundAccessStatus::Unspecified << true;
        QTest::newRow("allowed") << BackgroundAccessStatus::Allowed << true;
        QTest::newRow("allowed, limited") << BackgroundAccessStatus::AllowedLimited << true;
        QTest::newRow("denied") << BackgroundAccessStatus::Denied << false;
    }
    void accessAnswer()
    {
        QFETCH(BackgroundAccessStatus, status);
        QFETCH(bool, registers);
        // The status is captured by value because the function stays installed after this method
        // returns, until the next init replaces it.
        BackgroundTaskRegistry::SetAccessAnswer([status] { return status; });
        const auto result = zupo::test::Await(Extensions::RegisterBackgroundTimedTask(kActivity));
        QCOMPARE(result.has_value(), registers);
        // Checks the stored side as well as the returned one: a refusal must leave 0 entries, and
        // a grant must leave exactly 1.
        QCOMPARE(BackgroundTaskRegistry::Current().AllTasks().size(), registers ? 1 : 0);
    }

    void unregister()
    {
        auto &registry = BackgroundTaskRegistry::Current();
        const auto a = registry.Register(kActivity, kActivity, 15, false, std::nullopt);
        const auto b = registry.Register(kCleanup, kCleanup, 15, false, SystemConditionType::UserNotPresent);
        QVERIFY(registry.Unregister(a.TaskId));
        // The result tells whether something was removed, so the same id gives true once and false
        // afterwards.
        QVERIFY(!registry.Unregister(a.TaskId));
        // Removing a must leave b unchanged, including its condition.
        QCOMPARE(registry.AllTasks(), QList<BackgroundTaskRegistration>{b});
    }

    void unreadableEntriesAreLeftOut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        BackgroundTaskRegistry registry(path);
        // The good entry is written by the registry itself, so its stored form is valid and its
        // generated id can be put into the hand-made order below.
        const auto good = registry.Register(kActivity, kActivity, 15, false, std::nullopt);
        {
            // Damage written by hand: an entry without entry point, one with an
            // unknown condition, and an id in the order with no entry at all.
            QSettings raw(path, QSettings::IniFormat);
            // The block around raw matters: QSettings writes pending changes at the latest when it
            // is destroyed, so the damage is in the file before AllTasks reads it.
            raw.beginGroup(QStringLiteral("BackgroundTasks"));
            raw.setValue(QStringLiteral("x/Name"), QStringLiteral("X"));
            raw.setValue(QStringLiteral("y/Name"), QStringLiteral("Y"));
            raw.setValue(QStringLiteral("y/EntryPoint"), QStringLiteral("Y"));
            raw.setValue(QStringLiteral("y/Condition"), QStringLiteral("Sometimes"));
            // Replaces the whole order list. The good id has to be repeated here, and the three
            // damaged ids follow it, so reading must carry on past the first bad one.
            raw.setValue(QStringLiteral("Order"), QStringList{good.TaskId, QStringLiteral("x"), QStringLiteral("y"),
                                                              QStringLiteral("missing")});
        }
        // An ignored message that does not arrive fails the test, so these three lines also demand
        // one warning per damaged id.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable.*x")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable.*y")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable.*missing")));
        QCOMPARE(registry.AllTasks(), QList<BackgroundTaskRegistration>{good});
    }

    void aRegistryThatCannotBeWrittenFails()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        // Opening for writing is enough to create the file; it stays empty and serves as an
        // obstacle where a folder would be needed.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The settings file would live below a plain file: it cannot be created.
        BackgroundTaskRegistry registry(dir.filePath(QStringLiteral("file/settings.ini")));
        // Constructing the registry on such a path does not throw; the failure surfaces when
        // Register has something to store. The caller learns of it by exception, not by an empty
        // result.
        QVERIFY_THROWS_EXCEPTION(BackgroundRegistryError, registry.Register(kActivity, kActivity, 15, false, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(BackgroundRegistryError, registry.Register(QString(), kActivity, 15, false, std::nullopt));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file.
ZUPO_TEST_MAIN(TestBackgroundTasks)
#include "test_background_tasks.moc"

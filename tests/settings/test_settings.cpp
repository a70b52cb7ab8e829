// The settings store: defaults of a fresh installation, values shared with a
// second process, secure objects in the vault, settings files in
// "settingsExt", and bad stored data read as the default.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>
#include <QCoro/QCoroTask>

#include "models/ZupoRecentSearch.h"
#include "settings/ApplicationSettings.h"
#include "settings/ApplicationWebSettings.h"
#include "settings/SecurePrefetch.h"
#include "core/FolderHelper.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoUserModel.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/Files.h"
#include "platform/storage/LocalSettings.h"
#include "support/TempAppData.h"
#include "upload/EditingZupoModel.h"
#include "upload/UploadJob.h"

using zupo::ApplicationSettings;
using zupo::ZupoAuthToken;
using Getter = std::function<QVariant(ApplicationSettings &)>;
// Lets a std::function travel in a QtTest data column, which addColumn and QFETCH need for the
// table of getters.
Q_DECLARE_METATYPE(Getter)

namespace {
std::shared_ptr<ZupoAuthToken> Token(const QString &user, const QString &key)
{
    auto t = std::make_shared<ZupoAuthToken>();
    t->SetUserId(user);
    t->SetKey(key);
    return t;
}

// Path of the file that holds one settings key, for tests that look at the disk directly or plant
// content there.
QString SettingsExtFile(const QString &key) { return QDir(zupo::FolderHelper::GetSettingsExtFolder()).filePath(key); }
} // namespace

// Exercises ApplicationSettings over a container file and an in-memory vault that init() makes
// anew for each test. NewRun() builds further stores on the same two, so a value seen by a second
// store has gone through storage and not through the first store's object cache. Settings files
// lie in a folder shared by all tests, which init() empties. One test starts this executable again
// to run childReadsAndWrites() as a real second process.
class TestSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::storage::LocalSettings> _container;
    // Held by pointer so init() can swap in an empty vault. Stores keep its address, so none may
    // outlive the test that made it.
    std::unique_ptr<platform::security::MemoryVault> _vaultPtr;
    platform::security::MemoryVault &_vault() { return *_vaultPtr; }
    // Counts init() calls. Together with the process id it gives every test its own container
    // file, also when parent and child process run at the same time.
    int _round = 0;
    // Getters for the serviceAddresses() rows. A row carries an index into this list in place of
    // the member pointer, so the list must be filled by serviceAddresses_data() first.
    QList<QString (ApplicationSettings::*)() const> _addresses;

    // A store as a fresh run of the app sees it: same container file and vault, empty cache.
    std::unique_ptr<ApplicationSettings> NewRun()
    {
        return std::make_unique<ApplicationSettings>(_container.get(), &_vault());
    }

private slots:
    void init()
    {
        // each test starts from a fresh installation
        _container = std::make_unique<platform::storage::LocalSettings>(
            QDir::temp().filePath(QStringLiteral("zupo-settings-test-%1-%2.ini").arg(QCoreApplication::applicationPid()).arg(++_round)));
        _vaultPtr = std::make_unique<platform::security::MemoryVault>();
        platform::storage::FlushFileWrites(); // nothing of the last case lands in this one's folders
        QDir(platform::storage::LocalFolder()).removeRecursively();
    }
    // Needs a live container to know the path, so a test that drops _container has to put a new
    // one in its place.
    void cleanup() { QFile::remove(_container->Path()); }

    // Each getter wraps its result in a QVariant, so one test body can compare all types. Null
    // checks are done inside the lambda and come out as a bool, because a null and an empty
    // QString compare equal.
    void freshInstallationDefaults_data()
    {
        QTest::addColumn<Getter>("get");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("ApplicationName") << Getter([](ApplicationSettings &s) { return QVariant(s.ApplicationName()); }) << QVariant(QStringLiteral("Zupo"));
        QTest::newRow("MigrationVersion is null") << Getter([](ApplicationSettings &s) { return QVariant(s.MigrationVersion().isNull()); }) << QVariant(true);
        QTest::newRow("MCC is empty, not null") << Getter([](ApplicationSettings &s) { return QVariant(!s.MCC().isNull() && s.MCC().isEmpty()); }) << QVariant(true);
        QTest::newRow("MNC is empty, not null") << Getter([](ApplicationSettings &s) { return QVariant(!s.MNC().isNull() && s.MNC().isEmpty()); }) << QVariant(true);
        QTest::newRow("ZupoCacheSize") << Getter([](ApplicationSettings &s) { return QVariant(s.ZupoCacheSize()); }) << QVariant(qint64(0));
        QTest::newRow("IsMuted") << Getter([](ApplicationSettings &s) { return QVariant(s.IsMuted()); }) << QVariant(false);
        QTest::newRow("IsNewUser") << Getter([](ApplicationSettings &s) { return QVariant(s.IsNewUser()); }) << QVariant(true);
        QTest::newRow("IsLastZupoTimelineInGrid") << Getter([](ApplicationSettings &s) { return QVariant(s.IsLastZupoTimelineInGrid()); }) << QVariant(false);
        // The default is -1 so that a stored 0 can be told from "never checked";
        // plainValuesReachTheOtherProcess() stores that 0.
        QTest::newRow("LastNotificationsCheck") << Getter([](ApplicationSettings &s) { return QVariant(s.LastNotificationsCheck()); }) << QVariant(qint64(-1));
        QTest::newRow("LastNotificationToastId is null") << Getter([](ApplicationSettings &s) { return QVariant(s.LastNotificationToastId().isNull()); }) << QVariant(true);
        QTest::newRow("AutoPlayZupos") << Getter([](ApplicationSettings &s) { return QVariant(s.AutoPlayZupos()); }) << QVariant(false);
        QTest::newRow("IsAddressBookEnabled") << Getter([](ApplicationSettings &s) { return QVariant(s.IsAddressBookEnabled()); }) << QVariant(false);
        QTest::newRow("UserId is null") << Getter([](ApplicationSettings &s) { return QVariant(s.UserId().isNull()); }) << QVariant(true);
        QTest::newRow("IsNotLoggedIn") << Getter([](ApplicationSettings &s) { return QVariant(s.IsNotLoggedIn()); }) << QVariant(true);
        QTest::newRow("IsKwazoEnabled") << Getter([](ApplicationSettings &s) { return QVariant(s.IsKwazoEnabled()); }) << QVariant(false);
        QTest::newRow("IsFacebookEnabled") << Getter([](ApplicationSettings &s) { return QVariant(s.IsFacebookEnabled()); }) << QVariant(false);
        QTest::newRow("no user") << Getter([](ApplicationSettings &s) { return QVariant(s.User() == nullptr); }) << QVariant(true);
        QTest::newRow("no Facebook session") << Getter([](ApplicationSettings &s) { return QVariant(s.FbSession() == nullptr); }) << QVariant(true);
        // Draft and upload jobs come from asynchronous file reads, so these rows block until the
        // task is done.
        QTest::newRow("no active draft") << Getter([](ApplicationSettings &s) { return QVariant(QCoro::waitFor(s.GetEditingActiveZupo()) == nullptr); }) << QVariant(true);
        QTest::newRow("no upload jobs") << Getter([](ApplicationSettings &s) { return QVariant(QCoro::waitFor(s.GetUploadJobs()).size()); }) << QVariant(qsizetype(0));
    }

    void freshInstallationDefaults()
    {
        QFETCH(Getter, get);
        QFETCH(QVariant, expected);
        auto settings = NewRun();
        QCOMPARE(get(*settings), expected);
    }

    void plainValuesReachTheOtherProcess()
    {
        auto app = NewRun();
        // the background host has its own container object on the same file
        platform::storage::LocalSettings other(_container->Path());
        ApplicationSettings host(&other, &_vault());
        // Gives the host a chance to hold on to the old value. If it did, the read after the app's
        // write would still say false.
        QCOMPARE(host.IsMuted(), false); // read once before the write
        app->SetIsMuted(true);
        // Zero is a real value here and must not be taken for the default of -1.
        app->SetLastNotificationsCheck(0);
        app->SetLastNotificationToastId(QStringLiteral("5"));
        QCOMPARE(host.IsMuted(), true);
        QCOMPARE(host.LastNotificationsCheck(), qint64(0));
        QCOMPARE(host.LastNotificationToastId(), QStringLiteral("5"));
        host.SetLastNotificationToastId(QString()); // null removes it
        QVERIFY(app->LastNotificationToastId().isNull());
    }

    // Writes never wait for the file: while another writer holds its lock the
    // app's values are read back at once; what is pending reaches the file when
    // the container goes, where another process reads it, and what that
    // process writes is read here at once.
    void writesLeaveTheCallerAndReachTheOtherProcess()
    {
        // The variable marks the child process. Running this test there would start yet another
        // child.
        if (qEnvironmentVariableIsSet("ZUPO_SETTINGS_CHILD")) QSKIP("the child's half");
        const QString path = _container->Path();
        auto app = NewRun();
        {
            // Holding the lock file next to the container stands for another process in the middle
            // of a write. It is released at the end of this block.
            QLockFile busy(path + QStringLiteral(".lock")); // the other process is writing the file
            QVERIFY(busy.lock());
            // 200 quick writes to one key. Only the last, 200 * 1000 = 200000, has to survive,
            // both in memory and later in the file.
            for (qint64 size = 1; size <= 200; ++size) app->SetZupoCacheSize(size * 1000);
            app->SetIsMuted(true);
            QCOMPARE(app->ZupoCacheSize(), qint64(200000));
            QCOMPARE(app->IsMuted(), true);
            QFile file(path);
            // Either there is no file yet or it lacks the key. Both prove that the values just
            // read came from memory and that no write got past the lock.
            QVERIFY(!file.open(QIODevice::ReadOnly) || !file.readAll().contains("ZupoCacheSize"));
        }
        app->SetLastNotificationToastId(QStringLiteral("written last"));
        // The store points at the container, so it has to go first.
        app.reset();
        _container.reset(); // no flush asked for: going is enough

        _container = std::make_unique<platform::storage::LocalSettings>(path);
        auto again = NewRun();
        // Makes the new container read the file before the child changes it. The checks at the end
        // then show that later changes are noticed.
        QCOMPARE(again->LastNotificationToastId(), QStringLiteral("written last"));
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZUPO_SETTINGS_CHILD"), path);
        child.setProcessEnvironment(env);
        // Sends the child's test output to this process's output, so a failed comparison there can
        // be read here.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Naming the function limits the child to that one test, besides init() and cleanup().
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childReadsAndWrites")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // QtTest exits with the number of failed tests, so 0 means the child's own comparisons
        // held. A skipped child would also give 0, but then the values below would be unchanged
        // and fail.
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(again->IsMuted(), false);
        QCOMPARE(again->LastNotificationToastId(), QStringLiteral("from the child"));
        // The child wrote two other keys, and its write must not drop or reset this one.
        QCOMPARE(again->ZupoCacheSize(), qint64(200000));
    }
    // A key another process wrote after this one last read the file (the
    // app's last check, which the background host's run clears) is removed
    // all the same.
    void removalOfWhatTheOtherProcessWrote()
    {
        const QString path = _container->Path();
        // The container has now read and written the file, so its picture of the contents predates
        // the line appended below.
        QVERIFY(_container->SetValue(QStringLiteral("Kept"), QStringLiteral("here")));
        _container->Flush();
        {
            // Appends past the container, as a second process would. The block closes the file, so
            // the line is on disk before the removal.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            file.write("LastNotificationsCheck=s:639340155916140000\n");
        }
        // This container has never seen the key, so the removal can't be skipped just because the
        // key is unknown in memory.
        _container->Remove(QStringLiteral("LastNotificationsCheck"));
        _container->Flush();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY2(!contents.contains("LastNotificationsCheck"), contents.constData());
        // The rewrite that removes one line has to keep the others.
        QVERIFY2(contents.contains("Kept="), contents.constData());
    }
    void childReadsAndWrites()
    {
        const QString path = qEnvironmentVariable("ZUPO_SETTINGS_CHILD");
        // In a normal run the variable is unset and this test has nothing to do.
        if (path.isEmpty()) QSKIP("the parent starts it");
        // Opens the parent's file, not the one init() made for this process. The store is declared
        // after the container and so is destroyed before it.
        platform::storage::LocalSettings container(path);
        ApplicationSettings settings(&container, &_vault());
        QCOMPARE(settings.ZupoCacheSize(), qint64(200000));
        QCOMPARE(settings.IsMuted(), true);
        QCOMPARE(settings.LastNotificationToastId(), QStringLiteral("written last"));
        // Nothing is flushed here: both values reach the parent's file when the container goes at
        // the end of this function.
        settings.SetIsMuted(false);
        settings.SetLastNotificationToastId(QStringLiteral("from the child"));
    }

    void deviceIdIsMadeOnceAndKept()
    {
        const QString first = NewRun()->DeviceId();
        // Lower-case hex in groups of 8-4-4-4-12, without the braces that QUuid::toString() adds
        // by default.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")).match(first).hasMatch());
        // The store that made the id was a temporary and is gone, so the same id can only come
        // from the container.
        QCOMPARE(NewRun()->DeviceId(), first);
    }

    // "GB" and "UK" must give the same location, and an unlisted or empty region gives that of the
    // US.
    void geographicCode_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("location");
        QTest::newRow("Japan") << "JP" << "1273753577114456064";
        QTest::newRow("United States") << "US" << "1269437234449403904";
        QTest::newRow("GB") << "GB" << "1276635793905414144";
        QTest::newRow("UK") << "UK" << "1276635793905414144";
        QTest::newRow("France falls back to US") << "FR" << "1269437234449403904";
        QTest::newRow("no region falls back to US") << "" << "1269437234449403904";
    }

    void geographicCode()
    {
        QFETCH(QString, region);
        QFETCH(QString, location);
        auto settings = NewRun();
        // The region source is a replaceable function, so the result doesn't depend on the
        // machine's own region. The lambda copies the string.
        settings->RegionCode = [region] { return region; };
        QCOMPARE(settings->GeographicCode(), location);
    }

    void locationsKeepTheirOrder()
    {
        QStringList codes;
        // The settings object must outlive the loop over its list.
        const auto settings = NewRun();
        for (const auto &entry : settings->Locations()) codes << entry.first;
        QCOMPARE(codes, (QStringList{"US", "UK", "GB", "JP"}));
    }

    void clientVersion()
    {
        QCOMPARE(ApplicationSettings::FormatClientVersion(QVersionNumber({1, 2, 3, 4})), QStringLiteral("1.2.3.4"));
        QCOMPARE(ApplicationSettings::FormatClientVersion(QVersionNumber::fromString(QStringLiteral("1.0.0"))), QStringLiteral("1.0.0.0"));
        // The running version differs between builds, so only its four-part form is checked.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(NewRun()->ClientVersion()).hasMatch());
    }

    void wrongTypeOfPlainValue()
    {
        auto settings = NewRun();
        // Stores text under a key that is read as a bool. The two reads that follow treat it
        // differently: the general GetValue throws, the named getter logs a warning and falls back
        // to its default.
        settings->SetValue(QStringLiteral("IsMuted"), QStringLiteral("yes"));
        QVERIFY_THROWS_EXCEPTION(zupo::SettingTypeError, settings->GetValue(QStringLiteral("IsMuted"), false));
        // the catalogue never fails its caller over it
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("IsMuted")));
        // The expected warning has to be announced before this call, and the test also fails if it
        // never comes.
        QCOMPARE(settings->IsMuted(), false);
    }

    void dateTimesAreTicksMarkedUtc()
    {
        auto settings = NewRun();
        const QString key = QStringLiteral("SomeTime");
        // Storing no value must read back as no value, not as a date of zero ticks.
        settings->SetDateTime(key, std::nullopt);
        QVERIFY(!settings->GetDateTime(key));
        // A local time with an offset of 3600 and ticks down to the last digit, so both a shift by
        // the offset and any rounding would show.
        const zupo::DateTime local(Q_INT64_C(635929729301234567), zupo::DateTime::Kind::Offset, 3600);
        settings->SetDateTime(key, local);
        const auto back = NewRun()->GetDateTime(key);
        QVERIFY(back);
        // Only the ticks are kept: the number comes back as it was, neither moved by the offset
        // nor rounded, while the kind changes to Utc. A caller who needs the offset must keep it
        // elsewhere.
        QCOMPARE(back->Ticks(), local.Ticks());
        QCOMPARE(back->GetKind(), zupo::DateTime::Kind::Utc);
    }

    void secureObjectsThroughTheCache()
    {
        auto settings = NewRun();
        auto first = std::make_shared<ZupoAuthToken>();
        // a missing entry gives the default, and that very default is kept
        QCOMPARE(settings->GetSecureObject<ZupoAuthToken>(QStringLiteral("K"), first), first);
        // A different default is passed this time, yet the first one comes back. The comparison is
        // of pointers, so an equal copy would fail.
        QCOMPARE(settings->GetSecureObject<ZupoAuthToken>(QStringLiteral("K"), std::make_shared<ZupoAuthToken>()), first);

        auto token = Token(QStringLiteral("1269437234449403904"), QStringLiteral("secret-key"));
        settings->SetZupoSession(token);
        QCOMPARE(settings->ZupoSession(), token); // the same instance, not a copy
        QCOMPARE(settings->UserId(), QStringLiteral("1269437234449403904"));
        QVERIFY(!settings->IsNotLoggedIn());
        // The vault text is compared exactly: UserId before Key and no white space. A change in
        // member order or spacing fails here even if it still parses.
        QCOMPARE(_vault().Retrieve(QStringLiteral("Zupo"), QStringLiteral("ZupoSession")).Password,
                 QStringLiteral("{\"UserId\":\"1269437234449403904\",\"Key\":\"secret-key\"}"));

        // a new run reads it back from the vault
        QCOMPARE(NewRun()->ZupoSession()->Key(), QStringLiteral("secret-key"));

        settings->SetZupoSession(nullptr);
        QVERIFY(!settings->ZupoSession());
        // Storing null removes the vault entry instead of writing a null into it. The count also
        // shows that the default kept for "K" never went to the vault.
        QCOMPARE(_vault().Count(), 0);
        settings->SetFbSession(nullptr); // nothing stored: nothing changes
        QCOMPARE(_vault().Count(), 0);
        QVERIFY(!settings->FbSession());
    }

    void flagSettersChangeTheStoredUser()
    {
        auto settings = NewRun();
        // The flag is a property of the stored user, so with nobody signed in the setter has
        // nothing to change and must not make a user up.
        settings->SetIsKwazoEnabled(true); // signed out: nothing is stored
        QVERIFY(!settings->IsKwazoEnabled());
        QCOMPARE(_vault().Count(), 0);

        auto user = std::make_shared<zupo::ZupoUserModel>();
        settings->SetUser(user);
        // Watches the instance handed to SetUser(). The setter has to change that very object, so
        // whoever is bound to it gets the notice.
        QSignalSpy changed(user.get(), &zupo::NotifyObject::PropertyChanged);
        settings->SetIsKwazoEnabled(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("KwazoConnected"));
        settings->SetIsFacebookEnabled(true);
        // The new store has only the vault to read from, so both flags being set proves that each
        // setter saved the user again after changing it.
        auto later = NewRun();
        QVERIFY(later->IsKwazoEnabled());
        QVERIFY(later->IsFacebookEnabled());
    }

    void badVaultEntriesReadAsTheDefault_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("truncated") << "{\"UserId\":\"12\",\"Ke";
        QTest::newRow("not JSON") << "UserId=12";
        QTest::newRow("an array") << "[1]";
        // UserId parses before Key fails. The result must be no session at all, not one with user
        // "12" and no key.
        QTest::newRow("wrong member type after a good one") << "{\"UserId\":\"12\",\"Key\":{}}";
    }

    void badVaultEntriesReadAsTheDefault()
    {
        QFETCH(QString, stored);
        // Planted before the store exists, so the first read finds it.
        _vault().Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"), stored);
        auto settings = NewRun();
        // Blank text counts as nothing stored and gives no warning. Announcing one for those rows
        // would fail the test, as the message would never come.
        if (!zupo::Serialization::IsBlank(stored))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("vault entry \"ZupoSession\" is unreadable")));
        QVERIFY(!settings->ZupoSession()); // never a half-read session
        QVERIFY(settings->IsNotLoggedIn());
    }

    void unreachableVaultBehavesAsEmpty()
    {
        // From here the vault refuses its work, and reads and writes on the store must carry on
        // without throwing.
        _vault().SetAvailable(false);
        auto settings = NewRun();
        QVERIFY(!settings->User());
        settings->SetZupoSession(Token(QStringLiteral("1"), QStringLiteral("k")));
        QCOMPARE(settings->UserId(), QStringLiteral("1")); // this run keeps it in memory
        _vault().SetAvailable(true);
        // The write that failed is not made up for when the vault comes back: the session lasted
        // only as long as this store.
        QCOMPARE(_vault().Count(), 0);
    }

    void prefetchedVaultEntries()
    {
        // Puts user "7" into the vault through a store that is gone right after, so the stores
        // below have nothing cached.
        NewRun()->SetZupoSession(Token(QStringLiteral("7"), QStringLiteral("k")));
        platform::security::MemoryVault other;
        other.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"), QStringLiteral("{\"UserId\":\"9\",\"Key\":\"k\"}"));
        // Takes the application's vault back on every way out, including the early return of a
        // failed check. It is declared after the other vault and so runs before that one is
        // destroyed.
        struct Restore { ~Restore() { platform::security::SetVault(nullptr); } } restore;

        // read ahead through the application's vault, which is the store's
        platform::security::SetVault(&_vault());
        auto settings = NewRun();
        // Reads one entry that exists and one that doesn't. A missing entry read ahead must still
        // end as "no user".
        zupo::PrefetchSecureObjects(*settings, {QStringLiteral("ZupoSession"), QStringLiteral("User")});
        QCOMPARE(settings->UserId(), QStringLiteral("7"));
        QVERIFY(!settings->User());

        // a store on another vault than the application's reads its own
        platform::security::SetVault(&other);
        auto own = NewRun();
        zupo::PrefetchSecureObjects(*own, {QStringLiteral("ZupoSession")});
        // The application's vault holds user "9" and the store's own holds "7". Seeing "9" would
        // mean entries read ahead from one vault had ended up in a store on the other.
        QCOMPARE(own->UserId(), QStringLiteral("7"));
    }

    void settingsFiles()
    {
        auto settings = NewRun();
        QVERIFY(QCoro::waitFor(settings->GetRecentSearches()).isEmpty());
        // init() removed the whole local folder, so settingsExt was made again by the store's
        // first use of it.
        QVERIFY(QDir(platform::storage::LocalFolder()).exists(QStringLiteral("settingsExt")));

        auto search = std::make_shared<zupo::ZupoRecentSearch>();
        search->SetQuery(QStringLiteral("cats"));
        QCoro::waitFor(settings->SetRecentSearches({search}));
        // The same instance comes back from the store's cache without a round trip through JSON.
        QCOMPARE(QCoro::waitFor(settings->GetRecentSearches()).front(), search);
        platform::storage::FlushFileWrites(); // the disk as the next run finds it
        QFile file(SettingsExtFile(QStringLiteral("RecentSearches")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds compact JSON, and exactly the one member that was set.
        QCOMPARE(file.readAll(), QByteArray("[{\"Query\":\"cats\"}]"));
        // A new store has an empty cache, so this value is parsed from the file.
        QCOMPARE(QCoro::waitFor(NewRun()->GetRecentSearches()).front()->Query(), QStringLiteral("cats"));

        // storing null removes the file; later reads give null, not the default
        QCoro::waitFor(settings->SetEditingActiveZupo(std::make_shared<zupo::EditingZupoModel>()));
        platform::storage::FlushFileWrites();
        QVERIFY(QFile::exists(SettingsExtFile(QStringLiteral("EditingActiveZupo"))));
        QCoro::waitFor(settings->SetEditingActiveZupo(nullptr));
        platform::storage::FlushFileWrites();
        QVERIFY(!QFile::exists(SettingsExtFile(QStringLiteral("EditingActiveZupo"))));
        QVERIFY(!QCoro::waitFor(settings->GetFileObject(QStringLiteral("EditingActiveZupo"), std::make_shared<zupo::EditingZupoModel>())));
    }

    // The second column says whether a warning is expected: empty or white space counts as nothing
    // stored and stays silent, while anything that can't be read as the list is logged.
    void badSettingsFilesReadAsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("logged");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("white space only") << QByteArray(" \n\t") << false;
        QTest::newRow("truncated") << QByteArray("[{\"Query\":\"ca") << true;
        // The length is given because the text starts with a zero byte. Without it the array would
        // end there and repeat the "empty" row.
        QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9) << true;
        QTest::newRow("an object for the list") << QByteArray("{\"Query\":\"cats\"}") << true;
        // One bad element rejects the whole list. The result is empty, not a list with just "a".
        QTest::newRow("one bad element") << QByteArray("[{\"Query\":\"a\"},{\"Query\":[]}]") << true;
    }

    void badSettingsFilesReadAsTheDefault()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, logged);
        QFile file(SettingsExtFile(QStringLiteral("RecentSearches")));
        // init() deleted the folder this file goes into, so the open relies on the path lookup to
        // have made it again.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (logged) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file \"RecentSearches\" is unreadable")));
        auto settings = NewRun();
        QVERIFY(QCoro::waitFor(settings->GetRecentSearches()).isEmpty());
        // the bad file is left for inspection until the next write replaces it
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void serviceAddresses_data()
    {
        using Address = QString (ApplicationSettings::*)() const;
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<int>("which");
        // One row for each getter: its settings key, its environment variable and the value used
        // when neither is set.
        const struct { Address get; const char *key, *variable, *fallback; } rows[] = {
            {&ApplicationSettings::ApiUrl, "ApiUrl", "ZUPO_API_URL", "https://api.zupo.example"},
            {&ApplicationSettings::MediaUrl, "MediaUrl", "ZUPO_MEDIA_URL", "https://media.zupo.example"},
            {&ApplicationSettings::KwazoApiUrl, "KwazoApiUrl", "ZUPO_KWAZO_API_URL", "https://api.kwazo.example"},
            {&ApplicationSettings::KwazoConsumerKey, "KwazoConsumerKey", "ZUPO_KWAZO_CONSUMER_KEY", ""},
            {&ApplicationSettings::KwazoConsumerSecret, "KwazoConsumerSecret", "ZUPO_KWAZO_CONSUMER_SECRET", ""},
            {&ApplicationSettings::KwazoCallbackUrl, "KwazoCallbackUrl", "ZUPO_KWAZO_CALLBACK_URL", "https://zupo.example/"},
            {&ApplicationSettings::FacebookGraphUrl, "FacebookGraphUrl", "ZUPO_FACEBOOK_GRAPH_URL", "https://graph.facebook.com"},
            {&ApplicationSettings::FacebookAppId, "FacebookAppId", "ZUPO_FACEBOOK_APP_ID", ""},
            {&ApplicationSettings::LiveApiUrl, "LiveApiUrl", "ZUPO_LIVE_API_URL", "https://apis.live.net"},
            {&ApplicationSettings::HelpUrl, "HelpUrl", "ZUPO_HELP_URL", "https://zupo.example/help"},
            {&ApplicationSettings::CrashAppId, "CrashAppId", "ZUPO_CRASH_APP_ID", ""},
        };
        // Row indices count from 0, so entries left from an earlier fill would point rows at the
        // wrong getter.
        _addresses.clear();
        for (const auto &r : rows) {
            _addresses.append(r.get);
            QTest::newRow(r.variable) << QString::fromLatin1(r.key)
                                      << QString::fromLatin1(r.variable) << QString::fromLatin1(r.fallback)
                                      << int(_addresses.size() - 1);
        }
    }

    void serviceAddresses()
    {
        QFETCH(QString, key);
        QFETCH(QString, variable);
        QFETCH(QString, fallback);
        QFETCH(int, which);
        const auto get = _addresses[which];
        auto settings = NewRun();
        // Kept so the variable can be put back at the end. It is then unset, because a value from
        // the machine would hide both the fallback and the stored setting.
        const QByteArray saved = qgetenv(variable.toLatin1().constData());
        qunsetenv(variable.toLatin1().constData());
        // The three comparisons climb the order of precedence: the built-in fallback, then the
        // stored setting, then the environment, which wins while the stored value is still there.
        QCOMPARE(((*settings).*get)(), fallback);
        settings->SetValue(key, QStringLiteral("http://127.0.0.1:9/stored"));
        QCOMPARE(((*settings).*get)(), QStringLiteral("http://127.0.0.1:9/stored"));
        qputenv(variable.toLatin1().constData(), "http://127.0.0.1:9/environment");
        QCOMPARE(((*settings).*get)(), QStringLiteral("http://127.0.0.1:9/environment"));
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so each is restored as it was.
        if (saved.isNull()) qunsetenv(variable.toLatin1().constData());
        else qputenv(variable.toLatin1().constData(), saved);
    }

    void webClientSeesTheStore()
    {
        auto settings = NewRun();
        // Made before anything is stored and never rebuilt. Each check below therefore shows that
        // it asks the store anew and keeps no copy from its start.
        zupo::ApplicationWebSettings web(settings.get());
        QVERIFY(!web.ZupoSession());
        settings->SetZupoSession(Token(QStringLiteral("42"), QStringLiteral("k")));
        QCOMPARE(web.ZupoSession()->UserId, QStringLiteral("42"));
        QCOMPARE(web.ZupoSession()->Key, QStringLiteral("k"));
        QCOMPARE(web.DeviceId(), settings->DeviceId());
        QCOMPARE(web.ClientVersion(), settings->ClientVersion());
        settings->SetValue(QStringLiteral("ApiUrl"), QStringLiteral("http://127.0.0.1:8080"));
        // Text that is no usable address. It must be left out of the host list without taking the
        // valid one with it.
        settings->SetValue(QStringLiteral("MediaUrl"), QStringLiteral("not an address"));
        const QByteArray api = qgetenv("ZUPO_API_URL"), media = qgetenv("ZUPO_MEDIA_URL");
        // The environment wins over stored values, so both variables have to be out of the way for
        // the addresses set above to count.
        qunsetenv("ZUPO_API_URL");
        qunsetenv("ZUPO_MEDIA_URL");
        // Exactly one host: the API address stays and the unusable media address is gone.
        QCOMPARE(web.ZupoHosts(), QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8080"))});
        settings->SetValue(QStringLiteral("MediaUrl"), QStringLiteral("http://127.0.0.1:8081/"));
        // The stored address ends in a slash, and the joined one must still have just one before
        // "avatars".
        QCOMPARE(web.DefaultAvatarUrl(), QStringLiteral("http://127.0.0.1:8081/avatars/default.jpg"));
        // Both were unset above, so a variable that was missing before needs nothing more.
        if (!api.isNull()) qputenv("ZUPO_API_URL", api);
        if (!media.isNull()) qputenv("ZUPO_MEDIA_URL", media);
    }

    // Thread 0 swaps the session between two tokens while all four read it and fill the cache with
    // other keys. Every read must give null or one of the two instances, by pointer, never a third
    // object parsed from the vault.
    void cacheIsSafeAcrossThreads()
    {
        auto settings = NewRun();
        const auto a = Token(QStringLiteral("a"), QStringLiteral("1"));
        const auto b = Token(QStringLiteral("b"), QStringLiteral("2"));
        // The threads only raise this flag, and the check is made on the test's own thread after
        // they have ended.
        std::atomic<bool> foreign{false};
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is copied because the loop goes on changing it. The rest is taken
            // by reference, which holds because all threads are waited for before these locals go.
            threads << QThread::create([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    if (t == 0) settings->SetZupoSession(i % 2 ? a : b);
                    const auto seen = settings->ZupoSession();
                    // Null is allowed, as a reader may come before the first write.
                    if (seen && seen != a && seen != b) foreign = true;
                    // i % 50 gives keys K0 to K49. All threads ask for the same ones, so they add
                    // entries to the cache at the same time as the session is read and replaced.
                    settings->GetSecureObject<ZupoAuthToken>(QStringLiteral("K%1").arg(i % 50));
                }
            });
            threads.back()->start();
        }
        for (QThread *t : threads) {
            // A QThread must have finished before it is deleted.
            t->wait();
            delete t;
        }
        QVERIFY(!foreign);
        QCOMPARE(settings->ZupoSession(), a); // the last write (i = 1999)
    }
};

ZUPO_TEST_MAIN(TestSettings)
#include "test_settings.moc"

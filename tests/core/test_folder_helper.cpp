// The named folders: where each lives, creation on first use, child lookups
// and folder sizes.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtTest>

#include "core/FolderHelper.h"
#include "platform/storage/Files.h"
#include "support/TempAppData.h"

using zupo::FolderHelper;
using Getter = QString (*)();
// Qt Test stores column values by meta type, so the function pointer type has to be declared
// before it can be a column. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(Getter)

namespace {
// Writes exactly count bytes and replaces earlier content. A failed QVERIFY in here marks the test
// as failed but returns from this helper only, so the caller carries on.
void WriteBytes(const QString &path, int count)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(count, 'x'));
}
} // namespace

class TestFolderHelper : public QObject
{
    Q_OBJECT
private slots:
    // Both roots are emptied before each test and each row, because the tests check that folders
    // appear on first use.
    void init()
    {
        QDir(platform::storage::LocalFolder()).removeRecursively();
        QDir(platform::storage::LocalCacheFolder()).removeRecursively();
    }

    void namedFolders_data()
    {
        QTest::addColumn<Getter>("get");
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("relative");
        // The location travels as an int column and is cast back to the enum in the test.
        const int local = int(QStandardPaths::AppLocalDataLocation), cache = int(QStandardPaths::CacheLocation);
        // The cast gives each cell the exact type of the column, which Qt Test checks when a row
        // is filled.
        QTest::newRow("settingsExt") << Getter(&FolderHelper::GetSettingsExtFolder) << local << "settingsExt";
        QTest::newRow("video") << Getter(&FolderHelper::GetVideoFolder) << local << "video";
        QTest::newRow("drafts") << Getter(&FolderHelper::GetDraftsFolder) << local << "drafts";
        QTest::newRow("contactCache") << Getter(&FolderHelper::GetCachedContactsFolder) << local << "contactCache";
        QTest::newRow("zupoCache lives in the cache folder") << Getter(&FolderHelper::GetCachedZuposFolder) << cache << "zupoCache";
        // init() has removed drafts too, so this getter must create the parent along with the
        // child.
        QTest::newRow("active inside drafts") << Getter(&FolderHelper::GetActiveRecordingFolder) << local << "drafts/active";
    }

    void namedFolders()
    {
        QFETCH(Getter, get);
        QFETCH(int, location);
        QFETCH(QString, relative);
        // Built from QStandardPaths directly, so the check does not lean on the code under test.
        const QString expected =
            QStandardPaths::writableLocation(QStandardPaths::StandardLocation(location)) + u'/' + relative;
        QVERIFY(!QFileInfo::exists(expected));
        QCOMPARE(get(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        WriteBytes(expected + QStringLiteral("/keep"), 1);
        QCOMPARE(get(), expected); // found again, content untouched
        QVERIFY(QFile::exists(expected + QStringLiteral("/keep")));
    }

    void childFolderWithoutCreation()
    {
        const QString drafts = FolderHelper::GetDraftsFolder();
        // With creation off, a missing child gives a null string instead of a path, and nothing is
        // made on disk.
        QVERIFY(FolderHelper::GetChildFolder(drafts, QStringLiteral("D637000000000000000"), false).isNull());
        QVERIFY(!QFileInfo::exists(drafts + QStringLiteral("/D637000000000000000")));
        // waitFor runs an event loop until the task ends, so a plain test function can use the
        // async variant.
        QCOMPARE(QCoro::waitFor(FolderHelper::GetChildFolderAsync(drafts, QStringLiteral("D1"), true)),
                 drafts + QStringLiteral("/D1"));
    }

    void namesThatLeaveTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "..";
        QTest::newRow("path") << "../../etc";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("empty") << "";
    }

    // Creation is switched on, so a refusal cannot be put down to a missing folder. Folders and
    // files follow the same rule, and an empty name is refused like one that climbs out.
    void namesThatLeaveTheFolderAreRefused()
    {
        QFETCH(QString, name);
        const QString drafts = FolderHelper::GetDraftsFolder();
        QVERIFY_THROWS_EXCEPTION(platform::storage::StorageError, FolderHelper::GetChildFolder(drafts, name, true));
        QVERIFY_THROWS_EXCEPTION(platform::storage::StorageError, FolderHelper::GetChildFile(drafts, name));
    }

    void childFileIsCreatedEmptyOrKept()
    {
        const QString folder = FolderHelper::GetDraftsFolder();
        const QString made = FolderHelper::GetChildFile(folder, QStringLiteral("draft.mp4"));
        QCOMPARE(QFileInfo(made).size(), 0);
        // Five bytes mark the file, so a second call that created it afresh would show up as size
        // 0.
        WriteBytes(made, 5);
        QCOMPARE(FolderHelper::GetChildFile(folder, QStringLiteral("draft.mp4")), made);
        QCOMPARE(QFileInfo(made).size(), 5);
    }

    void folderSize()
    {
        const QString folder = FolderHelper::GetChildFolder(FolderHelper::GetVideoFolder(), QStringLiteral("U1"), true);
        WriteBytes(folder + QStringLiteral("/a"), 10);
        WriteBytes(folder + QStringLiteral("/b"), 20);
        const QString sub = FolderHelper::GetChildFolder(folder, QStringLiteral("sub"), true);
        WriteBytes(sub + QStringLiteral("/c"), 100);
        // 10 + 20 = 30: the 100 bytes in the subfolder are not counted, so the size covers direct
        // files only.
        QCOMPARE(FolderHelper::GetFolderSize(folder), std::optional<qint64>(30));
        QVERIFY(QDir(folder).removeRecursively());
        // A missing folder gives an empty optional, which callers can tell apart from a size of 0.
        QCOMPARE(FolderHelper::GetFolderSize(folder), std::optional<qint64>());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it.
ZUPO_TEST_MAIN(TestFolderHelper)
#include "test_folder_helper.moc"

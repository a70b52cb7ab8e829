// The media cache list in "zupoCache": eviction of the oldest past 100 posts,
// a missing file, a post cached twice, hostile ids, the legacy list's
// migration; and the contact cache.

#include "settings/ApplicationSettings.h"
#include "core/FolderHelper.h"
#include "settings/ZupoCacheList.h"
#include "models/ZupoCacheModel.h"
#include "models/ZupoUserModel.h"
#include "platform/storage/Files.h"
#include "support/Await.h"
#include "support/TempAppData.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>

using namespace zupo;
using namespace zupo::test;

namespace {

QString CacheDir() { return FolderHelper::GetCachedZuposFolder(); }

// Waits twice: first for the save, then for the trimming that follows it, so a caller sees the
// list, the folder and the size as they are after any eviction. The buffer lives in this frame and
// must stay open until the save has finished reading it. The returned address is empty when the id
// was refused.
QUrl Add(ApplicationSettings &settings, const QString &id, const QByteArray &bytes)
{
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    const QUrl url = Await(settings.SetZupoCacheFile(id, &stream));
    Await(settings.WhenCacheTrimmed());
    return url;
}

// Post ids in list order, which is oldest first, so first() is the next post to be evicted.
QStringList Ids(ApplicationSettings &settings)
{
    QStringList ids;
    for (const auto &i : Await(settings.GetCacheList())->Items()) ids << i->PostId();
    return ids;
}

// A file that can't be opened reads as an empty array, so a comparison with real content fails for
// a missing file too.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Runs a real ApplicationSettings against the cache folders on disk. init() empties those folders
// and builds the store, and a case calls Fresh() again when the list has to come back from disk
// instead of from the memory of the store that wrote it. Cases count bytes exactly, so they depend
// on the size being zero at the start.
class TestMediaCache : public QObject
{
    Q_OBJECT
    std::unique_ptr<ApplicationSettings> _settings;

    void Fresh() { _settings = std::make_unique<ApplicationSettings>(); }

private slots:
    void init()
    {
        platform::storage::FlushFileWrites(); // nothing of the last case lands in this one's folders
        QDir(CacheDir()).removeRecursively();
        QDir(FolderHelper::GetCachedContactsFolder()).removeRecursively();
        // The legacy list lies outside the cache folder. One left behind would be migrated into
        // the next case's list.
        QFile::remove(QDir(FolderHelper::GetSettingsExtFolder()).filePath("CachedZuposList"));
        Fresh();
        // The size is a setting of its own and isn't reset by emptying the folder. Without this
        // the exact totals below would start from the last case's sum.
        _settings->SetZupoCacheSize(0);
    }

    void hundredAndFirstPostEvictsTheOldest()
    {
        // Post i is i bytes long, so the total is 1 + 2 + ... + 100 = 5050 and the amount taken
        // off later tells which post went.
        for (int i = 1; i <= 100; ++i) Add(*_settings, QString::number(i), QByteArray(i, 'v'));
        QCOMPARE(Ids(*_settings).size(), 100);
        QCOMPARE(_settings->ZupoCacheSize(), 100 * 101 / 2);
        QVERIFY(QFile::exists(QDir(CacheDir()).filePath("1")));

        const QUrl url = Add(*_settings, "101", QByteArray(7, 'n'));
        QCOMPARE(url, QUrl::fromLocalFile(QDir(CacheDir()).filePath("101")));
        const QStringList ids = Ids(*_settings);
        QCOMPARE(ids.size(), 100);
        QCOMPARE(ids.first(), QString("2"));
        QCOMPARE(ids.last(), QString("101"));
        QVERIFY(!QFile::exists(QDir(CacheDir()).filePath("1")));
        // 5050 + 7 - 1 = 5056: the new post's 7 bytes come in and the single byte of post "1" goes
        // out.
        QCOMPARE(_settings->ZupoCacheSize(), 100 * 101 / 2 + 7 - 1);

        // the list file beside the videos holds the same entries, oldest first
        Fresh();
        QCOMPARE(Ids(*_settings), ids);
        QCOMPARE(Await(_settings->GetZupoCacheFilepath("2")), std::optional(QUrl::fromLocalFile(QDir(CacheDir()).filePath("2"))));
        QCOMPARE(Await(_settings->GetZupoCacheFilepath("1")), std::optional<QUrl>());
    }

    void missingOldestFileIsDroppedAndTheSizeMeasured()
    {
        for (int i = 1; i <= 100; ++i) Add(*_settings, QString::number(i), QByteArray(10, 'v'));
        // The file goes behind the store's back while its entry stays first in the list, so the
        // next eviction finds nothing to delete.
        QVERIFY(QFile::remove(QDir(CacheDir()).filePath("1")));
        Add(*_settings, "101", QByteArray(10, 'n'));
        const QStringList ids = Ids(*_settings);
        QCOMPARE(ids.size(), 100);
        QCOMPARE(ids.first(), QString("2"));
        // the measured folder: 100 videos and the list file as it stood before this save
        const qint64 measured = _settings->ZupoCacheSize();
        // Posts 2 to 101 at 10 bytes each make 1000. Only a range is checked because the length of
        // the list file isn't fixed here.
        QVERIFY(measured >= 100 * 10);
        QVERIFY(measured < 100 * 10 + 10000);
    }

    void postCachedTwiceKeepsOneEntryAndItsFile()
    {
        Add(*_settings, "1", "first");
        // Brings the list to 99 entries, so adding "1" again evicts nothing and the duplicate is
        // tested on its own.
        for (int i = 2; i <= 99; ++i) Add(*_settings, QString::number(i), "x");
        Add(*_settings, "1", "second download");
        QStringList ids = Ids(*_settings);
        QCOMPARE(ids.count("1"), 1);
        QCOMPARE(ids.last(), QString("1"));
        // 98 posts of one byte plus the 15 bytes of the second download give 113. The 5 bytes of
        // the first download must no longer count.
        QCOMPARE(_settings->ZupoCacheSize(), qint64(98 + QByteArray("second download").size()));

        // This one fills the list to exactly 100, and the next goes over. Had "1" kept its old
        // place, it would be evicted here and its file deleted with it.
        Add(*_settings, "100", "x");
        Add(*_settings, "101", "x"); // evicts "2", the oldest now
        ids = Ids(*_settings);
        QCOMPARE(ids.size(), 100);
        QVERIFY(!ids.contains("2"));
        QCOMPARE(ReadAll(QDir(CacheDir()).filePath("1")), QByteArray("second download"));
        QVERIFY(Await(_settings->GetZupoCacheFilepath("1")).has_value());
    }

    // The first four rows are shaped like paths. The last two could not leave the folder, yet they
    // are refused as well.
    void hostileIdsAreNotCached_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent") << "../x";
        QTest::newRow("nested") << "a/b";
        QTest::newRow("absolute") << "/tmp/zupo-owned";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
    }
    void hostileIdsAreNotCached()
    {
        QFETCH(QString, id);
        const QUrl url = Add(*_settings, id, "evil");
        QVERIFY(url.isEmpty());
        QVERIFY(Ids(*_settings).isEmpty());
        QCOMPARE(Await(_settings->GetZupoCacheFilepath(id)), std::optional<QUrl>());
        // This path resolves to a file beside the cache folder, where the "parent" row would land
        // if ids were joined to the folder unchecked.
        QVERIFY(!QFile::exists(QDir(CacheDir()).filePath("../x")));
        QVERIFY(!QFile::exists("/tmp/zupo-owned"));
        // Not even a list file may appear after a refused id.
        QCOMPARE(QDir(CacheDir()).entryList(QDir::Files), QStringList());
    }

    void tamperedListEntriesAreDroppedOnLoad()
    {
        // Only the bad entry is dropped. "7" stays although no such video is in the folder, so
        // loading doesn't check for the files. The store already exists when the list is written,
        // so it must read the list on first use.
        const QByteArray list = R"([{"PostId":"../../victim","TimeCached":1,"Bytes":1},{"PostId":"7","TimeCached":2,"Bytes":3}])";
        QVERIFY(platform::storage::WriteFileAtomically(QDir(CacheDir()).filePath("CachedZuposList"), list));
        QCOMPARE(Ids(*_settings), QStringList{ "7" });
    }

    // The list decides what is cached, not the folder: a video without an entry gives no path.
    void unlistedFileIsNotAnswered()
    {
        QVERIFY(platform::storage::WriteFileAtomically(QDir(CacheDir()).filePath("55"), "video"));
        QCOMPARE(Await(_settings->GetZupoCacheFilepath("55")), std::optional<QUrl>());
    }

    void brokenListFileStartsEmpty()
    {
        // JSON cut off after a key. It must neither throw nor stop the next post from being saved.
        QVERIFY(platform::storage::WriteFileAtomically(QDir(CacheDir()).filePath("CachedZuposList"), "[{\"PostId\":"));
        QVERIFY(Ids(*_settings).isEmpty());
        Add(*_settings, "8", "x");
        QCOMPARE(Ids(*_settings), QStringList{ "8" });
    }

    void legacyListIsMigrated()
    {
        {
            ApplicationSettings writer;
            RecordList<ZupoCacheModel> legacy;
            for (const char *id : { "11", "12" }) {
                auto m = std::make_shared<ZupoCacheModel>();
                m->SetPostId(id);
                m->SetBytes(4);
                legacy.append(m);
            }
            // Writes through the general settings file API, which puts the list under its key in
            // the settingsExt folder, where the migration looks for it.
            Await(writer.SetFileList<ZupoCacheModel>("CachedZuposList", legacy));
        }
        const QString legacyPath = QDir(FolderHelper::GetSettingsExtFolder()).filePath("CachedZuposList");
        platform::storage::FlushFileWrites(); // on disk, as an earlier version left it
        QVERIFY(QFile::exists(legacyPath));
        // The first read of the list is what triggers the migration.
        QCOMPARE(Ids(*_settings), (QStringList{ "11", "12" }));
        platform::storage::FlushFileWrites();
        QVERIFY(!QFile::exists(legacyPath));

        Add(*_settings, "13", "x");
        // The old file is gone by now, so "11" and "12" can only come from the new list, which the
        // save of "13" must have written in full.
        Fresh();
        QCOMPARE(Ids(*_settings), (QStringList{ "11", "12", "13" }));
    }

    void contactCache()
    {
        // With no contact file the read throws instead of giving an empty list, so a caller can
        // tell "never saved" from "no contacts".
        QVERIFY_THROWS_EXCEPTION(platform::storage::StorageError, Await(ApplicationSettings::GetContactCacheList()));
        auto u = std::make_shared<ZupoUserModel>();
        u->SetKwazoConnected(true);
        Await(ApplicationSettings::SaveContactCacheList({ u }));
        const auto read = Await(ApplicationSettings::GetContactCacheList());
        QVERIFY(read.has_value());
        QCOMPARE(read->size(), 1);
        QVERIFY(read->first()->KwazoConnected());

        // Clearing must bring back the state of a missing file, not leave an empty list behind.
        ApplicationSettings::ClearContactCache();
        QVERIFY_THROWS_EXCEPTION(platform::storage::StorageError, Await(ApplicationSettings::GetContactCacheList()));
    }
};

ZUPO_TEST_MAIN(TestMediaCache)
#include "test_media_cache.moc"

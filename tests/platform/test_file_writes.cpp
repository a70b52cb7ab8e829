// Whole-file writes through the writer thread: a file's writes land in order
// with the newest winning, reads see what is queued, an awaited write reports
// its failure on the awaiting thread, and a flush leaves everything on disk.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <QCoro/QCoroTask>

#include <thread>

#include "platform/storage/Files.h"
#include "support/SlowDisk.h"
#include "support/TempAppData.h"

using platform::storage::ReadFile;
using zupo::test::SlowDisk;

namespace {
std::optional<QByteArray> OnDisk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}
} // namespace

class TestFileWrites : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    QString Path(const QString &name) const { return _dir.filePath(name); }

    // "a=1" writes 1 to a, "a-" removes a.
    void Apply(const QString &op)
    {
        const QString name = op.left(1);
        if (op.mid(1) == QLatin1String("-")) platform::storage::RemoveFileLater(Path(name));
        else platform::storage::WriteFileLater(Path(name), op.mid(2).toUtf8());
    }

private slots:
    void init() { QVERIFY(_dir.isValid()); }
    void cleanup()
    {
        platform::storage::FlushFileWrites();
        for (const QString &name : QDir(_dir.path()).entryList(QDir::Files)) QFile::remove(Path(name));
    }

    // The first write is held in its sync while the rest queue behind it.
    void writesLandInOrderNewestWinning_data()
    {
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("synced"); // the writes that reach the disk, in order
        QTest::addColumn<QStringList>("after");  // each file's content at the end; "a-": none
        QTest::newRow("a newer write takes a waiting one's place")
            << QStringList{"a=1", "a=2", "a=3"} << QStringList{"a=1", "a=3"} << QStringList{"a=3"};
        QTest::newRow("a removal after writes")
            << QStringList{"a=1", "a=2", "a-"} << QStringList{"a=1"} << QStringList{"a-"};
        QTest::newRow("a write after a removal")
            << QStringList{"a=1", "a-", "a=3"} << QStringList{"a=1", "a=3"} << QStringList{"a=3"};
        QTest::newRow("files wait in the order they were first written")
            << QStringList{"a=1", "b=1", "a=2", "b=2", "c=1"} << QStringList{"a=1", "b=2", "a=2", "c=1"}
            << QStringList{"a=2", "b=2", "c=1"};
    }
    void writesLandInOrderNewestWinning()
    {
        QFETCH(QStringList, ops);
        QFETCH(QStringList, synced);
        QFETCH(QStringList, after);
        SlowDisk disk;
        Apply(ops.first());
        QTRY_VERIFY(disk.Holding());
        for (const QString &op : ops.mid(1)) Apply(op);
        // what is queued is what a read sees, long before the disk has it
        for (const QString &end : after) {
            const std::optional<QByteArray> read = ReadFile(Path(end.left(1)));
            if (end.endsWith(u'-')) QVERIFY2(!read, qPrintable(end));
            else QCOMPARE(read, std::optional<QByteArray>(end.mid(2).toUtf8()));
        }
        QVERIFY(!OnDisk(Path(QStringLiteral("a"))));
        disk.Open();
        platform::storage::FlushFileWrites();
        QStringList landed;
        for (const auto &[path, content] : disk.Synced())
            landed << QDir(_dir.path()).relativeFilePath(path) + u'=' + QString::fromUtf8(content);
        QCOMPARE(landed, synced);
        for (const QString &end : after) {
            const std::optional<QByteArray> stored = OnDisk(Path(end.left(1)));
            if (end.endsWith(u'-')) QVERIFY2(!stored, qPrintable(end));
            else QCOMPARE(stored, std::optional<QByteArray>(end.mid(2).toUtf8()));
        }
        QVERIFY(!disk.Expired());
    }

    // An awaited write is on disk when it completes, on the thread that awaited
    // it; one that cannot be written throws and leaves the old content.
    void anAwaitedWriteReportsItsOutcome_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("a file") << "f" << true;
        QTest::newRow("in a folder that is missing") << "missing/f" << false;
        QTest::newRow("over a folder") << "folder" << false;
    }
    void anAwaitedWriteReportsItsOutcome()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QDir(_dir.path()).mkpath(QStringLiteral("folder"));
        const QString path = Path(name);
        QThread *awaitedOn = nullptr;
        bool threw = false;
        auto write = [&]() -> QCoro::Task<void> {
            try {
                co_await platform::storage::WriteFileAsync(path, "new");
            } catch (const platform::storage::StorageError &) {
                threw = true;
            }
            awaitedOn = QThread::currentThread();
        };
        if (!written) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^storage: could not write")));
        QCoro::waitFor(write());
        QCOMPARE(awaitedOn, QThread::currentThread());
        QCOMPARE(threw, !written);
        QCOMPARE(OnDisk(path) == std::optional<QByteArray>("new"), written);
        QDir(_dir.path()).rmdir(QStringLiteral("folder"));
    }

    // A flush, as at the app's end, returns only once everything queued is on
    // disk, however long the disk holds it.
    void aFlushWaitsForTheDisk()
    {
        SlowDisk disk;
        platform::storage::WriteFileLater(Path(QStringLiteral("a")), "1");
        platform::storage::WriteFileLater(Path(QStringLiteral("b")), "2");
        QTRY_VERIFY(disk.Holding());
        std::thread opener([&disk] { disk.Open(); });
        platform::storage::FlushFileWrites();
        opener.join();
        QCOMPARE(OnDisk(Path(QStringLiteral("a"))), std::optional<QByteArray>("1"));
        QCOMPARE(OnDisk(Path(QStringLiteral("b"))), std::optional<QByteArray>("2"));
        QCOMPARE(disk.Synced().size(), 2);
    }
};

ZUPO_TEST_MAIN(TestFileWrites)
#include "test_file_writes.moc"

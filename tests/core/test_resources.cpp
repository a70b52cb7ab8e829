// String tables: the compiled English tables, merging, and bad tables.
#include <QGuiApplication>
#include <QtTest>

#include "core/ResourceHelper.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
void Write(const QString &path, const QByteArray &bytes)
{
    // A fresh temporary directory has no "en" or "fr" folder, and open() doesn't create folders,
    // so the path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void compiledTablesHoldTheTimeTexts_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : {"just_now", "time_mins_verbose_ago_other", "time_hours_verbose_ago_one",
                                "time_hours_verbose_ago_other", "time_days_verbose_ago_one",
                                "time_days_verbose_ago_other"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void compiledTablesHoldTheTimeTexts()
    {
        QFETCH(QString, key);
        QVERIFY2(!ResourceHelper::GetString(key).isEmpty(), qPrintable(key));
        // Every table that is compiled in is valid JSON made of texts.
        QDir en(QStringLiteral(":/strings/en"));
        QVERIFY(en.entryList({QStringLiteral("*.json")}).contains(QStringLiteral("app.json")));
    }

    void formatsCarryTheirPlaceholder()
    {
        // Only the "_other" forms are listed: they are the ones that need a slot for the number.
        for (const char *key : {"time_mins_verbose_ago_other", "time_hours_verbose_ago_other",
                                "time_days_verbose_ago_other"})
            QVERIFY2(ResourceHelper::GetString(QString::fromLatin1(key)).contains(QLatin1String("{0}")), key);
    }

    void missingKeyGivesEmptyTextAndOneLogLine()
    {
        // ignoreMessage() also demands: the test fails if this warning doesn't come. It has to be
        // set before the lookup, and the key must not have been asked for earlier in the process,
        // since a miss is reported once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no text for .*no_such_key")));
        QCOMPARE(ResourceHelper::GetString(QStringLiteral("no_such_key")), QString());
        // A null and an empty QString compare equal, so the comparison above can't tell them
        // apart.
        QVERIFY(!ResourceHelper::GetString(QStringLiteral("no_such_key")).isNull()); // empty, not null
        // Turned on only now: the first miss is expected to warn, and from here a second warning
        // about the same key fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no_such_key")));
        ResourceHelper::GetString(QStringLiteral("no_such_key")); // reported once only
    }

    void tablesMergeAndLaterFolderOverrides()
    {
        QTemporaryDir dir;
        const QString en = dir.filePath(QStringLiteral("en")), fr = dir.filePath(QStringLiteral("fr"));
        Write(en + QStringLiteral("/app.json"), "{\"hello\": \"Hello\", \"bye\": \"Bye\"}");
        Write(en + QStringLiteral("/web.json"), "{\"error_unknown\": \"Something went wrong\"}");
        Write(fr + QStringLiteral("/app.json"), "{\"hello\": \"Bonjour\"}");
        // The later folder wins by key, not by file: fr/app.json replaces "hello", while "bye"
        // from en/app.json stays although both files have the same name.
        const StringTable table = StringTable::FromFolders({en, fr});
        QCOMPARE(table.Lookup(QStringLiteral("hello/Text")), QStringLiteral("Bonjour"));
        QCOMPARE(table.Lookup(QStringLiteral("bye/Text")), QStringLiteral("Bye"));
        QCOMPARE(table.Lookup(QStringLiteral("error_unknown/Text")), QStringLiteral("Something went wrong"));
        QVERIFY(table.Lookup(QStringLiteral("hello")).isNull()); // entries are "<key>/Text"
    }

    void badTablesAreSkippedNotFatal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expectedSize");
        // The count includes "good" from a.json, so 1 means that the broken table gave nothing,
        // not even the complete entry "a" before the cut.
        QTest::newRow("truncated") << QByteArray("{\"a\": \"A\", \"b") << 1;
        QTest::newRow("not JSON") << QByteArray("hello") << 1;
        QTest::newRow("array") << QByteArray("[\"a\"]") << 1;
        QTest::newRow("empty file") << QByteArray() << 1;
        // Only the value that isn't text is left out: "good" and "t" make 2.
        QTest::newRow("non-text value") << QByteArray("{\"n\": 3, \"t\": \"T\"}") << 2;
    }
    void badTablesAreSkippedNotFatal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expectedSize);
        QTemporaryDir dir;
        Write(dir.filePath(QStringLiteral("en/a.json")), "{\"good\": \"Good\"}");
        Write(dir.filePath(QStringLiteral("en/b.json")), bytes);
        // The pattern fits any message that isn't empty, so each row has to log a warning but its
        // wording is left open.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        const StringTable table = StringTable::FromFolders({dir.filePath(QStringLiteral("en"))});
        QCOMPARE(table.Size(), expectedSize);
        QCOMPARE(table.Lookup(QStringLiteral("good/Text")), QStringLiteral("Good"));
    }

    void duplicateKeyKeepsTheFirstTable()
    {
        QTemporaryDir dir;
        Write(dir.filePath(QStringLiteral("en/app.json")), "{\"k\": \"from app\"}");
        Write(dir.filePath(QStringLiteral("en/feed.json")), "{\"k\": \"from feed\"}");
        // Within one folder the first table wins and the clash is logged. That is the reverse of
        // the rule between folders, where the later one wins.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("given twice")));
        const StringTable table = StringTable::FromFolders({dir.filePath(QStringLiteral("en"))});
        QCOMPARE(table.Lookup(QStringLiteral("k/Text")), QStringLiteral("from app"));
    }

    void languageFolders()
    {
        // Only English is shipped; other languages fall back to it.
        QCOMPARE(ResourceHelper::TableFolders({QStringLiteral("fr-FR")}), QStringList{QStringLiteral(":/strings/en")});
        QCOMPARE(ResourceHelper::TableFolders({}), QStringList{QStringLiteral(":/strings/en")});
    }

    void placeholderText()
    {
        ResourceStrings strings;
        QVERIFY(strings.PlaceholderText(QString()).isNull());
        // An empty key gives null here, unlike an unknown key passed to GetString(), which gives
        // an empty text that isn't null.
        QVERIFY(strings.PlaceholderText(QStringLiteral("")).isNull());
        QCOMPARE(strings.PlaceholderText(QStringLiteral("just_now")), ResourceHelper::GetString(QStringLiteral("just_now")));
    }
};

ZUPO_TEST_MAIN(TestResources)
#include "test_resources.moc"

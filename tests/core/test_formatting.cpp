// The texts shown beside posts and in notifications: relative and message
// times, short counts, query strings, XML templates, colours.
#include <QGuiApplication>
#include <QtTest>

#include <ctime>

#include "core/Extensions.h"
#include "core/Utils.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
using Pairs = QList<QPair<QString, QString>>;
// toUTC() changes the spec, not the instant. An unreadable text gives an invalid QDateTime and no
// error, so iso has to be well formed.
QDateTime Utc(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODate).toUTC(); }

// A collection with its own add operation, as the list models have.
struct Bag
{
    QStringList items;
    // Counts calls of Add over the whole life of the bag: Clear() empties items but leaves this
    // alone, so the sum still includes calls made before a refill.
    int adds = 0;
    void Add(const QString &s)
    {
        items << s;
        ++adds;
    }
    void Clear() { items.clear(); }
};
} // namespace

class TestFormatting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local time is Tokyo (UTC+9, no daylight saving): local dates differ
        // from UTC dates for part of the day, which the cases below rely on.
        qputenv("TZ", "Asia/Tokyo");
        // qputenv() only changes the environment; the C library has to read TZ again before local
        // conversions use it. QtTest calls initTestCase() first, so the cases find the zone set.
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // 119 s already holds one whole minute, yet the text is still "just now". Minutes are
        // counted from the second full one on, which is why no singular "1 minute ago" is
        // expected.
        QTest::newRow("119 s") << 119LL << "just now";
        QTest::newRow("5 s in the future") << -5LL << "just now";
        QTest::newRow("120 s") << 120LL << "2 minutes ago";
        QTest::newRow("59 min 59 s") << 3599LL << "59 minutes ago";
        QTest::newRow("1 h") << 3600LL << "1 hour ago";
        // Units are cut off, not rounded: 7140 / 3600 is 1.98 and still counts as one hour, just
        // as 3599 s counts as 59 minutes and 169200 s as one day.
        QTest::newRow("1 h 59 min") << 7140LL << "1 hour ago";
        QTest::newRow("2 h") << 7200LL << "2 hours ago";
        QTest::newRow("23 h 59 min") << 86340LL << "23 hours ago";
        QTest::newRow("1 day") << 86400LL << "1 day ago";
        QTest::newRow("1 day 23 h") << 86400LL + 82800 << "1 day ago";
        QTest::newRow("2 days") << 2 * 86400LL << "2 days ago";
        QTest::newRow("6 days 23 h") << 6 * 86400LL + 82800 << "6 days ago";
        // 2016-03-03T20:00Z is already March 4 in Tokyo.
        QTest::newRow("7 days: local date") << 7 * 86400LL << "Mar 04";
        // February 29, 2016 lies in between, so 365 days back from 2016-03-10T20:00Z is
        // 2015-03-11T20:00Z, which is 05:00 on March 12 in Tokyo. The text carries no year.
        QTest::newRow("a year") << 365 * 86400LL << "Mar 12";
    }
    void relativeTime()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now = Utc(QStringLiteral("2016-03-10T20:00:00Z"));
        // now is passed in, so the result doesn't depend on the machine's clock. A negative
        // secondsAgo moves the time forward: -5 gives 20:00:05, five seconds after now.
        QCOMPARE(Extensions::ToZupoTime(now.addSecs(-secondsAgo), now), expected);
    }

    void relativeTimeReadsZonelessTimesAsUtc()
    {
        // A server date has no zone: its clock fields are UTC, not Tokyo time.
        const QDateTime now = Utc(QStringLiteral("2016-03-10T20:00:00Z"));
        // Read as Tokyo time, 19:55 would be 10:55 UTC and give "9 hours ago"; taking the clock
        // fields as UTC gives the five minutes expected here.
        const QDateTime serverForm(QDate(2016, 3, 10), QTime(19, 55), Qt::LocalTime);
        QCOMPARE(Extensions::ToZupoTime(serverForm, now), QStringLiteral("5 minutes ago"));
        const auto unspecified = DateTime::Parse(u"2016-03-10T16:59:59.123456");
        QVERIFY(unspecified);
        QCOMPARE(Extensions::ToZupoTime(*unspecified, now), QStringLiteral("3 hours ago"));
        // A time with an offset is the instant it names.
        const QDateTime offset = QDateTime::fromString(QStringLiteral("2016-03-10T21:00:00+03:00"), Qt::ISODate);
        QCOMPARE(Extensions::ToZupoTime(offset, now), QStringLiteral("2 hours ago"));
        // Message times read them the same way.
        QCOMPARE(StringFormatExtensions::ToZupoMsgTime(*DateTime::Parse(u"2016-03-10T01:30:00"), now),
                 QStringLiteral("Today 10:30 AM"));
        QCOMPARE(StringFormatExtensions::ToZupoMsgTime(QDateTime(QDate(2016, 3, 9), QTime(23, 0), Qt::LocalTime), now),
                 QStringLiteral("Yesterday 8:00 AM"));
    }

    void messageTime_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        // This row settles which date decides. In Tokyo now is already March 11 at 05:00 and the
        // message is from March 10, yet "Today" is expected: the day is compared in UTC while the
        // clock is shown in local time.
        QTest::newRow("same UTC day") << "2016-03-10T01:30:00Z" << "Today 10:30 AM";
        QTest::newRow("day before, by UTC date") << "2016-03-09T23:00:00Z" << "Yesterday 8:00 AM";
        QTest::newRow("earlier") << "2016-03-08T10:05:00Z" << "3/8/16 7:05 PM";
    }
    void messageTime()
    {
        QFETCH(QString, time);
        QFETCH(QString, expected);
        const QDateTime now = Utc(QStringLiteral("2016-03-10T20:00:00Z"));
        QCOMPARE(StringFormatExtensions::ToZupoMsgTime(Utc(time), now), expected);
    }

    void shortCount_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("9999") << 9999LL << "en_US" << "9,999";
        QTest::newRow("10000") << 10000LL << "en_US" << "10k";
        QTest::newRow("12345") << 12345LL << "en_US" << "12.3k";
        // 12250 is exactly 12.25 thousand, so the tie goes to the even digit 2; 12750 goes to 8.
        // Rounding halves up would give 12.3k for this row.
        QTest::newRow("12250 ties to even") << 12250LL << "en_US" << "12.2k";
        QTest::newRow("12750 ties to even") << 12750LL << "en_US" << "12.8k";
        // The unit is chosen from the count before rounding: 999999 is below a million, so it
        // stays in thousands, and 999.999 rounds to 1000 instead of moving on to "1m".
        QTest::newRow("999999") << 999999LL << "en_US" << "1000k";
        QTest::newRow("1000000") << 1000000LL << "en_US" << "1m";
        QTest::newRow("1250000") << 1250000LL << "en_US" << "1.2m";
        QTest::newRow("2500001") << 2500001LL << "en_US" << "2.5m";
        QTest::newRow("ten billion") << 10000000000LL << "en_US" << "10000m";
        QTest::newRow("minus five") << -5LL << "en_US" << "-5";
        // Shortening applies to large positive counts; a negative one is written in full with
        // group separators, even at a million below zero.
        QTest::newRow("minus a million") << -1000000LL << "en_US" << "-1,000,000";
        QTest::newRow("German groups") << 9999LL << "de_DE" << "9.999";
        QTest::newRow("German decimals") << 12345LL << "de_DE" << "12,3k";
    }
    void shortCount()
    {
        QFETCH(qint64, count);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        const QString text = StringFormatExtensions::ToZupoCount(count);
        // Set back before the comparison, because a failing QCOMPARE returns from the function at
        // once and would leave the row's locale in force for whatever runs next.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(text, expected);
    }

    void numberTexts()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QCOMPARE(Extensions::ToCommaSeperated(1234567), QStringLiteral("1.234.567"));
        QCOMPARE(Extensions::ToStringInvariantCulture(1.5), QStringLiteral("1.5"));
        QCOMPARE(Extensions::ToStringInvariantCulture(qint64(1234567)), QStringLiteral("1234567"));
        QCOMPARE(StringFormatExtensions::ToZupoCount(qint32(15000)), QStringLiteral("15k"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void queryString_data()
    {
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QString>("expected");
        using P = QPair<QString, QString>;
        // Blanks become %20, not the plus sign of HTML forms, and an ampersand inside a value is
        // encoded so that it can't be taken for the separator between pairs.
        QTest::newRow("blank and ampersand") << QList<P>{{"q", "a b&c"}} << "q=a%20b%26c";
        QTest::newRow("order kept") << QList<P>{{"size", "80"}, {"anchor", "x"}} << "size=80&anchor=x";
        QTest::newRow("empty") << QList<P>{} << "";
        QTest::newRow("unreserved kept") << QList<P>{{"k", "aZ09-_.~"}} << "k=aZ09-_.~";
        QTest::newRow("reserved encoded") << QList<P>{{"a=b", "*+/?#"}} << "a%3Db=%2A%2B%2F%3F%23";
        // The emoji is a surrogate pair in the QString; the two halves have to be joined to one
        // code point to give the four UTF-8 bytes F0 9F 98 80.
        QTest::newRow("UTF-8 bytes uppercase") << QList<P>{{"name", "é😀"}} << "name=%C3%A9%F0%9F%98%80";
        QTest::newRow("empty value") << QList<P>{{"tag", ""}} << "tag=";
    }
    void queryString()
    {
        QFETCH(Pairs, pairs);
        QFETCH(QString, expected);
        QCOMPARE(Extensions::ToDataString(pairs), expected);
    }

    void xmlEscaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ampersand and less") << "Tom & Jerry <3" << "Tom &amp; Jerry &lt;3";
        // An ampersand is escaped even where it seems to begin an entity, because the input is
        // text, not markup. Parsing the result then gives back the literal "&lt;".
        QTest::newRow("entity escaped once") << "&lt;" << "&amp;lt;";
        QTest::newRow("quotes and greater") << "\"it's\" > 1" << "&quot;it&apos;s&quot; &gt; 1";
        QTest::newRow("plain") << "hello" << "hello";
    }
    void xmlEscaping()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Extensions::ToXmlFormattedString(text), expected);
    }

    void xmlTemplateFillsEscapedInvariantTexts()
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE"))); // 1,5 in German: must not show
        QDomDocument doc;
        // Placeholders are filled by index, not by position, so {1} can come first. {{ and }}
        // stand for single braces, which makes the text of the last element "1234567{}".
        Extensions::LoadXml(doc, QStringLiteral("<toast a=\"{1}\"><text>{0}</text><n>{2}{{}}</n></toast>"),
                            {QStringLiteral("Tom & Jerry <3"), 1.5, qint64(1234567)});
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("toast"));
        QCOMPARE(root.attribute(QStringLiteral("a")), QStringLiteral("1.5"));
        QCOMPARE(root.firstChildElement(QStringLiteral("text")).text(), QStringLiteral("Tom & Jerry <3"));
        QCOMPARE(root.firstChildElement(QStringLiteral("n")).text(), QStringLiteral("1234567{}"));
    }

    void xmlTemplateFailures()
    {
        QDomDocument doc;
        // doc starts with content, so that a failed load which emptied it would show in the final
        // comparison. That one check at the end covers the four failures.
        Extensions::LoadXml(doc, QStringLiteral("<badge value=\"{0}\"/>"), {3});
        const QString before = doc.toString();
        // Markup in the template is the caller's: an unclosed element fails and leaves doc alone.
        QVERIFY_THROWS_EXCEPTION(XmlError, Extensions::LoadXml(doc, QStringLiteral("<a>{0}"), {1}));
        QVERIFY_THROWS_EXCEPTION(FormatError, Extensions::LoadXml(doc, QStringLiteral("<a>{1}</a>"), {1}));
        QVERIFY_THROWS_EXCEPTION(FormatError, Extensions::LoadXml(doc, QStringLiteral("<a>{x}</a>"), {1}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 Extensions::LoadXml(doc, QStringLiteral("<a>{0}</a>"), {QVariant()}));
        QCOMPARE(doc.toString(), before);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        // Fully transparent black is the answer for text that holds no colour, so such input gives
        // a value and no error.
        const QColor none(0, 0, 0, 0);
        QTest::newRow("#FF0000") << "#FF0000" << QColor(255, 0, 0, 255);
        QTest::newRow("0xff0000") << "0xff0000" << QColor(255, 0, 0, 255);
        QTest::newRow("80FF0000 alpha") << "80FF0000" << QColor(255, 0, 0, 128);
        QTest::newRow("#80FF0000 alpha") << "#80FF0000" << QColor(255, 0, 0, 128);
        QTest::newRow("mixed case") << "#1a2B3c" << QColor(0x1a, 0x2b, 0x3c, 255);
        // Seven digits are one short of the form with alpha, so the first six are read as red,
        // green and blue and the last is dropped.
        QTest::newRow("trailing ignored") << "1A2B3C4" << QColor(0x1a, 0x2b, 0x3c, 255);
        // The pairs are " F", "00" and "00"; a blank before a digit is accepted, giving 15 for
        // red.
        QTest::newRow("blank in a pair") << "# F0000" << QColor(15, 0, 0, 255);
        QTest::newRow("#FFF too short") << "#FFF" << none;
        QTest::newRow("GG0000 not hex") << "GG0000" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("null") << QString() << none;
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor c = Utils::ColorFromHex(text);
        QCOMPARE(c.rgba(), expected.rgba());
    }

    void collectionHelpers()
    {
        const QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        int asked = 0;
        QCOMPARE(Utils::FirstIndex(items, [&](const QString &s) { ++asked; return s == QLatin1String("b"); }), 1);
        QCOMPARE(asked, 2); // stops at the first match
        QCOMPARE(Utils::FirstIndex(items, [](const QString &s) { return s.isEmpty(); }), -1);
        QCOMPARE(Utils::FirstIndex(QStringList(), [](const QString &) { return true; }), -1);

        Bag bag;
        bag.Add(QStringLiteral("old"));
        Extensions::Repopulate(&bag, items);
        QCOMPARE(bag.items, items);
        // One call for "old" and three from Repopulate, which shows that it doesn't write to items
        // directly.
        QCOMPARE(bag.adds, 4); // through its own Add
        Extensions::Repopulate(static_cast<Bag *>(nullptr), items); // absent: nothing
        QStringList list{QStringLiteral("x")};
        Extensions::AddRange(list, items);
        QCOMPARE(list.size(), 4);
        QCOMPARE(Extensions::ToVisibility(true), Visibility::Visible);
        QCOMPARE(Extensions::ToVisibility(false), Visibility::Collapsed);
    }

    void secondsSinceEpoch()
    {
        QCOMPARE(TimeStampHelper::GetSecondsSinceUnixEpoch(Utc(QStringLiteral("1970-01-01T00:00:01.500Z"))), 1.5);
        QCOMPARE(TimeStampHelper::UnixEpoch().toSecsSinceEpoch(), 0);
        QCOMPARE(TimeStampHelper::UnixEpoch().timeSpec(), Qt::UTC);
    }
};

ZUPO_TEST_MAIN(TestFormatting)
#include "test_formatting.moc"

// Path pieces from untrusted text, HTTP dates and the Kwazo token replies.

#include "support/TempAppData.h"
#include "web/RequestText.h"

#include <QGuiApplication>
#include <QTimeZone>
#include <QtTest>

using namespace zupo;

class TestRequestText : public QObject
{
    Q_OBJECT
private slots:
    void pathSegment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits") << "1234567890123456789" << "1234567890123456789";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        // Dots pass through unchanged. Escaping the slash is what keeps the text a single segment,
        // so it cannot climb to a parent path.
        QTest::newRow("dot dot") << "../admin" << "..%2Fadmin";
        QTest::newRow("query and fragment") << "x?y=1#z" << "x%3Fy%3D1%23z";
        // The percent sign is escaped too, so input is always taken as raw text; passing an
        // already escaped segment would escape it twice.
        QTest::newRow("percent") << "50%" << "50%25";
        QTest::newRow("space and unicode") << "caf\u00e9 tag" << "caf%C3%A9%20tag";
    }
    void pathSegment()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RequestText::PathSegment(text), expected);
    }

    void timelinePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one segment") << "popular" << true << "popular";
        QTest::newRow("several") << "channels/12/popular" << true << "channels/12/popular";
        // Slashes split the path and are kept, while each piece is escaped by itself.
        QTest::newRow("escaped per segment") << "tags/a b?c" << true << "tags/a%20b%3Fc";
        // One bad segment refuses the whole path. Nothing is resolved or trimmed, so a dot
        // segment, a doubled slash and a slash at either end all give no value.
        QTest::newRow("dot dot") << "channels/../../users/me" << false << "";
        QTest::newRow("single dot") << "./popular" << false << "";
        QTest::newRow("empty segment") << "channels//popular" << false << "";
        QTest::newRow("leading slash") << "/popular" << false << "";
        QTest::newRow("trailing slash") << "popular/" << false << "";
        QTest::newRow("empty") << "" << false << "";
        // The input is not decoded before the dot check. Its percent signs become %25, so decoding
        // once on the other side gives the literal text %2E%2E and not two dots.
        QTest::newRow("encoded dots stay a name") << "%2E%2E" << true << "%252E%252E";
    }
    void timelinePath()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        const auto out = RequestText::TimelinePath(path);
        QCOMPARE(out.has_value(), accepted);
        // A refused path has no value to read, so the result is dereferenced only for accepted
        // rows.
        if (accepted) {
            QFETCH(QString, expected);
            QCOMPARE(*out, expected);
        }
    }

    void httpDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime t(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
        QTest::newRow("IMF-fixdate") << "Sun, 06 Nov 1994 08:49:37 GMT" << t;
        QTest::newRow("RFC 850") << "Sunday, 06-Nov-94 08:49:37 GMT" << t;
        // This form pads a one-digit day with a second space and names no zone; it still has to be
        // read as UTC.
        QTest::newRow("asctime") << "Sun Nov  6 08:49:37 1994" << t;
        QTest::newRow("the sign-in pattern, UTC") << "Sun, 06 Nov 1994 08:49:37 UTC" << t;
        // An invalid QDateTime marks a row whose text must be refused; the test turns it into "no
        // value expected".
        QTest::newRow("ISO text") << "1994-11-06T08:49:37Z" << QDateTime();
        QTest::newRow("bad month") << "Sun, 06 Foo 1994 08:49:37 GMT" << QDateTime();
        QTest::newRow("bad day") << "Sun, 31 Feb 1994 08:49:37 GMT" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void httpDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = RequestText::ParseHttpDate(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed) {
            QCOMPARE(*parsed, expected);
            // Equality of two QDateTime values compares the instant only, so a result in local
            // time would pass the line above. The time spec needs its own check.
            QCOMPARE(parsed->timeSpec(), Qt::UTC);
        }
    }

    void clockDiffers_data()
    {
        QTest::addColumn<int>("secondsApart");
        QTest::addColumn<bool>("differs");
        // The limit is inclusive and works in both directions: 1740 seconds apart is still the
        // same clock, 1800 already differs, whichever side is ahead.
        QTest::newRow("29 min behind") << -29 * 60 << false;
        QTest::newRow("exactly 30 min") << -30 * 60 << true;
        QTest::newRow("31 min ahead") << 31 * 60 << true;
        QTest::newRow("same") << 0 << false;
    }
    void clockDiffers()
    {
        QFETCH(int, secondsApart);
        QFETCH(bool, differs);
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(RequestText::ClockDiffers(now.addSecs(secondsApart), now), differs);
    }

    void strictPairs()
    {
        // Values stay encoded here, so %2B is not turned into a plus. Text after a second equals
        // sign is dropped, which makes "x=1=2" yield 1.
        const auto pairs = RequestText::SplitPairsStrict("oauth_token=a%2Bb&x=1=2&screen_name=n");
        QCOMPARE(RequestText::Find(pairs, "oauth_token").value(), QString("a%2Bb"));
        QCOMPARE(RequestText::Find(pairs, "x").value(), QString("1"));
        QVERIFY(!RequestText::Find(pairs, "user_id"));
        // A piece without an equals sign or a repeated name rejects the whole reply, even when the
        // other pairs are sound.
        QVERIFY_THROWS_EXCEPTION(RequestText::MalformedReply, RequestText::SplitPairsStrict("a=1&b"));
        QVERIFY_THROWS_EXCEPTION(RequestText::MalformedReply, RequestText::SplitPairsStrict("a=1&a=2"));
    }

    void decodedForm()
    {
        // The lenient counterpart of SplitPairsStrict: %2B becomes a plus and a plus becomes a
        // space, the first of two equal names wins, and a bare name is present with an empty
        // value.
        const auto pairs = RequestText::DecodeForm("oauth_token=a%2Bb&name=J+Doe&name=second&flag");
        QCOMPARE(RequestText::Find(pairs, "oauth_token").value(), QString("a+b"));
        QCOMPARE(RequestText::Find(pairs, "name").value(), QString("J Doe"));
        QCOMPARE(RequestText::Find(pairs, "flag").value(), QString());
    }
};

// The include below must follow the class: with Q_OBJECT in a .cpp file, the moc output needs the
// full class definition before it.
ZUPO_TEST_MAIN(TestRequestText)
#include "test_request_text.moc"

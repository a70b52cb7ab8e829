// Request parameters and the OAuth 1.0a signer: percent-encoding, parameter
// texts, a published signature vector, and whole headers checked against Qt's
// own OAuth 1 signature.
#include <QGuiApplication>
#include <QOAuth1Signature>
#include <QtTest>

#include "support/TempAppData.h"
#include "web/Exception.h"
#include "web/OAuth.h"
#include "web/ParameterCollection.h"

using namespace zupo;

namespace {
using Pairs = QList<QPair<QString, QString>>;

// name="value" pairs of an OAuth credential, in their order, values decoded.
Pairs ParseCredential(const QString &credential)
{
    Pairs pairs;
    // Splitting on comma and space needs no quote handling, because a comma or space inside a
    // percent-encoded value appears as %2C or %20. No scheme word is stripped, so the credential
    // has to start with its first name.
    for (const QString &part : credential.split(QStringLiteral(", "))) {
        // The first equals sign ends the name. The base64 padding of a signature arrives as %3D,
        // so it cannot be mistaken for the separator.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        QString value = part.mid(eq + 1);
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) value = value.mid(1, value.size() - 2);
        // Decoding follows the removal of the quotes, so a %22 inside the value survives as part
        // of it. fromPercentEncoding leaves a literal plus alone and turns %2B into one.
        pairs.append({part.left(eq), QUrl::fromPercentEncoding(value.toUtf8())});
    }
    return pairs;
}

QStringList Names(const Pairs &pairs)
{
    QStringList names;
    for (const auto &p : pairs) names << p.first;
    return names;
}

// Returns the first match. A missing name gives a null string, which QCOMPARE treats as equal to
// an empty one, so presence has to be checked through Names.
QString ValueOf(const Pairs &pairs, const QString &name)
{
    for (const auto &p : pairs)
        if (p.first == name) return p.second;
    return QString();
}
} // namespace

class TestOAuth : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each test function and each data row, even a failed one. The nonce
    // source and clock are set through static calls and outlive a test, so without the reset a
    // fixed nonce would reach freshNonceEveryCall, which relies on the default source.
    void cleanup()
    {
        OAuth::SetNonceSource({});
        OAuth::SetClock({});
    }

    void urlEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space") << "a b" << "a%20b";
        QTest::newRow("unreserved") << "Az09~_.-" << "Az09~_.-";
        // Text is converted to UTF-8 before it is escaped: U+00E9 becomes the two bytes C3 A9,
        // with upper-case hex digits as OAuth 1.0 requires.
        QTest::newRow("e acute") << "é" << "%C3%A9";
        QTest::newRow("plus slash equals") << "+/=" << "%2B%2F%3D";
        QTest::newRow("at and ampersand") << "a@b&c" << "a%40b%26c";
        // QString holds this character as two UTF-16 units. They must be joined into one code
        // point first, which gives four bytes; encoding each unit alone would give a different
        // text.
        QTest::newRow("emoji") << "😀" << "%F0%9F%98%80";
        // Half a surrogate pair has no UTF-8 form, so the replacement character U+FFFD (EF BF BD)
        // takes its place. The case at the end of the text also checks that the encoder does not
        // read past it in search of the second half.
        QTest::newRow("lone high surrogate at end") << QString(QStringLiteral("x") + QChar(0xD83D)) << "x%EF%BF%BD";
    }
    void urlEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(OAuth::OAuthUrlEncode(text), encoded);
    }

    void parameterTexts()
    {
        ParameterCollection p;
        // Thirteen calls leave ten entries. A bool becomes lower-case text while a given string
        // keeps its case; a whole double loses its fraction, and very large or small ones use an
        // exponent with a sign and at least two digits. AddIfHasValue drops an empty string,
        // AddIfNotNull keeps it and drops only a null one.
        p.Add(QStringLiteral("flag"), true)
            .Add(QStringLiteral("platformTrue"), QStringLiteral("True"))
            .Add(QStringLiteral("three"), 3.0)
            .Add(QStringLiteral("half"), 0.5)
            .Add(QStringLiteral("huge"), 1e20)
            .Add(QStringLiteral("tiny"), 0.00001)
            .Add(QStringLiteral("int"), qint32(1234567))
            .Add(QStringLiteral("long"), qint64(1234567890123456789LL))
            .AddIfHasValue(QStringLiteral("skipped"), QStringLiteral(""))
            .AddIfHasValue(QStringLiteral("none"), std::optional<qint32>())
            .AddIfHasValue(QStringLiteral("some"), std::optional<bool>(false))
            .AddIfNotNull(QStringLiteral("empty"), QStringLiteral(""))
            .AddIfNotNull(QStringLiteral("null"), QString());
        const Pairs expected{{"flag", "true"},        {"platformTrue", "True"}, {"three", "3"},
                             {"half", "0.5"},         {"huge", "1E+20"},        {"tiny", "1E-05"},
                             {"int", "1234567"},      {"long", "1234567890123456789"},
                             {"some", "false"},       {"empty", ""}};
        // Comparing the whole list also pins the insertion order and proves that "skipped", "none"
        // and "null" left no entry behind.
        QCOMPARE(p.Pairs(), expected);
    }

    void nullTextIsRefused()
    {
        ParameterCollection p;
        // A hand-written catch is used because the message is compared too. QFAIL marks the case
        // where Add returns normally.
        try {
            p.Add(QStringLiteral("name"), QString());
            QFAIL("a null value was accepted");
        } catch (const NotSupportedException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Windows.Web.Http doesn't support null parameter values"));
        }
        // The refusal must come before anything is stored, so a failed Add leaves the collection
        // as it was.
        QVERIFY(p.IsEmpty());
    }

    // The worked example of OAuth Core 1.0, appendix A.5.
    void publishedVector()
    {
        // The pairs are deliberately out of order: "size" stands second here but last in the base
        // string, so EncodeParameters has to do the sorting.
        const Pairs pairs{{"file", "vacation.jpg"},
                          {"size", "original"},
                          {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
                          {"oauth_token", "nnpp935s01sl7vtp"},
                          {"oauth_signature_method", "HMAC-SHA1"},
                          {"oauth_timestamp", "1191242096"},
                          {"oauth_nonce", "kllo9940pd9333jh"},
                          {"oauth_version", "1.0"}};
        // The lower-case "get" must come out as GET. The joined parameters are escaped once more
        // as a whole, so their equals signs turn into %3D and their ampersands into %26.
        QCOMPARE(OAuth::CreateSignatureBaseString(QStringLiteral("get"), QStringLiteral("http://photos.example.net/photos"),
                                                  OAuth::EncodeParameters(pairs)),
                 QStringLiteral("GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3D"
                                "dpf43f3p2l4k3l03%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1"
                                "%26oauth_timestamp%3D1191242096%26oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0"
                                "%26size%3Doriginal"));
        // The two secrets are the consumer's and then the token's; swapping them changes the HMAC
        // key. The result is plain base64, with slash and equals sign still unescaped, so escaping
        // it for the header is a separate step.
        QCOMPARE(OAuth::Sign(QStringLiteral("GET"), QStringLiteral("http://photos.example.net/photos"),
                             QStringLiteral("kd94hf93k423kf44"), QStringLiteral("pfkkdhi9sl3r4s00"), pairs),
                 QStringLiteral("tR3+Ty81lMeYAr/Fid0kMTYa/WM="));
    }

    void authorizationHeader_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<Pairs>("data");
        QTest::addColumn<QStringList>("order");
        // The header order is fixed and not alphabetical, unlike the sorted order used for
        // signing. An optional name has its own place: the callback goes right after the nonce,
        // the token at the very end.
        const QStringList base{"oauth_nonce", "oauth_signature_method", "oauth_timestamp", "oauth_consumer_key",
                               "oauth_signature", "oauth_version"};
        QStringList withCallback = base;
        withCallback.insert(1, QStringLiteral("oauth_callback"));
        QTest::newRow("request token") << "https://api.kwazo.test/oauth/request_token" << QString()
                                       << "zupo://kwazo-callback?x=1" << Pairs{} << withCallback;
        // The at sign, plus and space in these values give a different signature if the escaping
        // of body parameters differs from the reference.
        QTest::newRow("xauth sign-in")
            << "https://api.kwazo.test/oauth/access_token" << QString() << QString()
            << Pairs{{"x_auth_username", "ann@example.com"}, {"x_auth_password", "p+ss w@rd"}, {"x_auth_mode", "client_auth"}}
            << base;
        QTest::newRow("access token") << "https://api.kwazo.test/oauth/access_token" << "req-token-123" << QString()
                                      << Pairs{{"oauth_verifier", "verif 9"}}
                                      << base + QStringList{QStringLiteral("oauth_token")};
        // Here the extra signed parameters come from the URL itself, not from the collection, and
        // one of them is already percent-encoded.
        QTest::newRow("url with a query") << "https://api.kwazo.test/1.1/friends.json?cursor=-1&screen_name=a%20b"
                                          << QString() << QString() << Pairs{} << base;
    }
    void authorizationHeader()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, callback);
        QFETCH(Pairs, data);
        QFETCH(QStringList, order);
        // With nonce and time fixed, the header is the same on each run and both values can be
        // checked exactly.
        OAuth::SetNonceSource([] { return QStringLiteral("4572616e48616d6d65724c61686176"); });
        OAuth::SetClock([] { return QDateTime::fromSecsSinceEpoch(1318622958, Qt::UTC); });
        ParameterCollection parameters;
        for (const auto &p : data) parameters.Add(p.first, p.second);
        const QString secret = QStringLiteral("kAzPIfP79Ty20p7aeg5IA8N2EOpkZ0VliBBeS8T7aCc");

        const Pairs header = ParseCredential(OAuth::GenerateAuthorizationHeader(
            QStringLiteral("POST"), url, QStringLiteral("xvz1evFS4wEEPTGEFPHBog"), secret, token, QString(), callback,
            &parameters));
        // The exact list also proves that an empty token or callback is left out altogether, not
        // sent with an empty value.
        QCOMPARE(Names(header), order);
        QCOMPARE(ValueOf(header, "oauth_nonce"), QStringLiteral("4572616e48616d6d65724c61686176"));
        QCOMPARE(ValueOf(header, "oauth_timestamp"), QStringLiteral("1318622958"));
        QCOMPARE(ValueOf(header, "oauth_version"), QStringLiteral("1.0"));
        if (!callback.isEmpty()) QCOMPARE(ValueOf(header, "oauth_callback"), callback);
        for (const auto &p : data) QVERIFY(!Names(header).contains(p.first));  // signed, not repeated

        // The same request signed by Qt's implementation of RFC 5849.
        const QUrl parsed(url);
        // The signature covers three sources: the URL's query, the request data and the OAuth
        // fields of the header. All go in decoded, since the reference does its own escaping;
        // encoded values would be escaped twice.
        QMultiMap<QString, QVariant> signed_;
        for (const auto &p : OAuth::GetQueryParameters(url)) signed_.insert(p.first, p.second);
        for (const auto &p : data) signed_.insert(p.first, p.second);
        // The signature cannot cover itself, so it is the one header field held back.
        for (const auto &p : header)
            if (p.first != QLatin1String("oauth_signature")) signed_.insert(p.first, p.second);
        // The query is removed because its pairs are already in the map. The empty token secret
        // matches the one given to GenerateAuthorizationHeader; both sides must use the same key.
        QOAuth1Signature reference(parsed.adjusted(QUrl::RemoveQuery), secret, QString(),
                                   QOAuth1Signature::HttpRequestMethod::Post, signed_);
        QCOMPARE(ValueOf(header, "oauth_signature"), QString::fromLatin1(reference.hmacSha1().toBase64()));
    }

    void freshNonceEveryCall()
    {
        // The clock is held still so that the nonce is the only input that changes between the two
        // calls. Differing signatures then show that the nonce is really signed.
        OAuth::SetClock([] { return QDateTime::fromSecsSinceEpoch(1318622958, Qt::UTC); });
        const auto sign = [] {
            return ParseCredential(OAuth::GenerateAuthorizationHeader(QStringLiteral("POST"),
                                                                      QStringLiteral("https://k.test/oauth/request_token"),
                                                                      QStringLiteral("key"), QStringLiteral("secret"),
                                                                      QString(), QString(), QString(), nullptr));
        };
        const Pairs a = sign();
        const Pairs b = sign();
        QCOMPARE(ValueOf(a, "oauth_timestamp"), ValueOf(b, "oauth_timestamp"));
        QVERIFY(ValueOf(a, "oauth_nonce") != ValueOf(b, "oauth_nonce"));
        QCOMPARE(ValueOf(a, "oauth_nonce").size(), 32);
        QVERIFY(ValueOf(a, "oauth_signature") != ValueOf(b, "oauth_signature"));
    }

    void timestampRounding_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("timestamp");
        // Milliseconds are rounded to whole seconds, with ties going to the even one: 2500 gives 2
        // and 3500 gives 4. Rounding halves up would give 3 for the first, and cutting off the
        // fraction would give 3 for the second and 1 for 1600.
        QTest::newRow("below half") << qint64(1400) << "1";
        QTest::newRow("half to even down") << qint64(2500) << "2";
        QTest::newRow("half to even up") << qint64(3500) << "4";
        QTest::newRow("above half") << qint64(1600) << "2";
    }
    void timestampRounding()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, timestamp);
        // The value is captured by copy because the stored function outlives this call; cleanup
        // drops it only after the test has returned.
        OAuth::SetClock([msecs] { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); });
        QCOMPARE(OAuth::GenerateTimestamp(), timestamp);
    }

    void malformedInputFailsTheSigning()
    {
        // A query piece without an equals sign and a repeated name both throw, so no signature is
        // made from them. The base address only loses its query; the case of scheme and host is
        // kept.
        QVERIFY_THROWS_EXCEPTION(Exception, OAuth::GetQueryParameters(QStringLiteral("https://k.test/x?novalue")));
        QVERIFY_THROWS_EXCEPTION(Exception, OAuth::EncodeParameters(Pairs{{"a", "1"}, {"a", "2"}}));
        QCOMPARE(OAuth::GetBaseUri(QStringLiteral("HTTPS://K.test/x?y=1")), QStringLiteral("HTTPS://K.test/x"));
    }
};

ZUPO_TEST_MAIN(TestOAuth)
#include "test_oauth.moc"

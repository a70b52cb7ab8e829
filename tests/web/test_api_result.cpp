// How a call's result is classified and which text it shows: the HasError
// and GetErrorMessage tables over HTTP, and the results built by hand.
#include <QGuiApplication>
#include <QtTest>

#include <qcoro/qcorotask.h>

#include "models/BaseZupoResponseModel.h"
#include "models/KwazoErrorModel.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "web/ErrorCodes.h"
#include "web/ServiceExceptions.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

using OptText = std::optional<QString>;
// Test columns carry their cells through Qt's meta-type system. With the optional declared there,
// a row can tell "no message at all" from a message with text.
Q_DECLARE_METATYPE(OptText)

class TestApiResult : public QObject
{
    Q_OBJECT
    StubServer _server;

private slots:
    void initTestCase()
    {
        QVERIFY(_server.Start());
        FakeWebSettings::Install({_server.BaseUrl()});
    }

    // Each row is one HTTP reply with three expectations: whether it counts as an error, the text
    // without a default, and the text with one. Where the second is nullopt the third is
    // "default"; otherwise both are the same text.
    void errorTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<OptText>("message");
        QTest::addColumn<QString>("withDefault");
        const OptText none;
        QTest::newRow("success") << 200 << QByteArray(R"({"code":"","error":"","success":true})") << false << none
                                 << "default";
        // A good status is not enough: with no body there is no model, so the result is an error,
        // but one without a text of its own.
        QTest::newRow("200, empty body") << 200 << QByteArray() << true << none << "default";
        QTest::newRow("401, code 103 with text")
            << 401 << QByteArray(R"({"code":"103","error":"Your session has ended","success":false})") << true
            << OptText("Your session has ended") << "Your session has ended";
        // For a code in the custom table the table's text wins over the reply's own "server
        // words". Code 103 above is not in it, so there the server's text is shown.
        QTest::newRow("code 32 uses the table")
            << 400 << QByteArray(R"({"code":"32","error":"server words","success":false})") << true
            << OptText("text of error_auth_username_pass") << "text of error_auth_username_pass";
        // The code is a JSON number here and a string in the row above; both forms have to find
        // their table entry.
        QTest::newRow("code 187 uses the table")
            << 400 << QByteArray(R"({"code":187,"error":"deactivated","success":false})") << true
            << OptText("text of KwazoDuplicatePost") << "text of KwazoDuplicatePost";
        // Three spaces count as no message, so the caller's default is used instead of a blank
        // caption.
        QTest::newRow("unknown code, blank text")
            << 500 << QByteArray(R"({"code":"999","error":"   ","success":false})") << true << none << "default";
        QTest::newRow("failed status, not JSON") << 502 << QByteArray("<html>Bad gateway</html>") << true << none
                                                 << "default";
        // The HTTP status decides here, not the envelope: "success":false under a 200 gives
        // neither an error nor the text "captcha". A caller has to look at the model itself to
        // notice the refusal.
        QTest::newRow("success status, failed envelope")
            << 200 << QByteArray(R"({"code":"419","error":"captcha","success":false})") << false << none << "default";
    }
    void errorTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasError);
        QFETCH(OptText, message);
        QFETCH(QString, withDefault);
        _server.Enqueue(StubReply::Json(body, status));
        WebDataProvider api;
        const auto r = QCoro::waitFor(
            api.Get<BaseZupoResponseModel<>>(_server.Url("/users/me"), std::nullopt, WebPlatform::Zupo));
        QCOMPARE(r.HasError(), hasError);
        // Holds for failing rows too: a 502 or an empty body is still an answer from the server.
        QVERIFY(!r.HasConnectivityError());
        QCOMPARE(r.GetErrorMessage(), message);
        QCOMPARE(r.GetErrorMessage(QStringLiteral("default")), withDefault);
        // Through the base, as pages hold it.
        const ApiResult<> &base = r;
        QCOMPARE(base.GetErrorMessage(QStringLiteral("default")), withDefault);
    }

    // Replies with an "errors" list. In the second row the first record decides: 89 gives its own
    // message, and the 32 behind it, though a table code, does not take over.
    void kwazoRecordsChooseTheText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<OptText>("message");
        QTest::newRow("231 from the table") << QByteArray(R"({"errors":[{"code":231,"message":"Login verification"}]})")
                                            << OptText("text of Kwazo2FactorLoginError");
        QTest::newRow("other code: its message")
            << QByteArray(R"({"errors":[{"code":89,"message":"Invalid or expired token."},{"code":32,"message":"x"}]})")
            << OptText("Invalid or expired token.");
        QTest::newRow("empty list falls through") << QByteArray(R"({"errors":[]})") << OptText();
    }
    void kwazoRecordsChooseTheText()
    {
        QFETCH(QByteArray, body);
        QFETCH(OptText, message);
        _server.Enqueue(StubReply::Json(body, 401));
        WebDataProvider api;
        const auto r = QCoro::waitFor(
            api.Post<QString>(_server.Url("/oauth/access_token"), std::nullopt, WebPlatform::Kwazo));
        // The cast gives null for another error type or no error, so this also proves that the
        // empty list still arrives as a KwazoException, merely without a message.
        QVERIFY(dynamic_cast<const KwazoException *>(r.Error.get()));
        QCOMPARE(r.GetErrorMessage(), message);
    }

    void builtResults()
    {
        // A network failure that came with a reply is not a connectivity error.
        ApiResult<QString> afterReply;
        afterReply.HttpResponse = HttpResponseMessage{200, "OK", {}, {}};
        // The same error object is used in the three results below, so what differs between them
        // is the state around it, not the error.
        afterReply.Error = std::make_shared<HttpRequestException>(QStringLiteral("reset"),
                                                                  ErrorCodes::WININET_E_CANNOT_CONNECT);
        QVERIFY(afterReply.HasError());
        QVERIFY(!afterReply.HasConnectivityError());
        QCOMPARE(afterReply.GetErrorMessage(), OptText());
        QCOMPARE(afterReply.XUploadKey(), OptText());  // a reply without the header

        ApiResult<QString> noReply;
        // Only the HTTP response is absent compared with afterReply, and that alone turns the
        // failure into a connectivity error.
        noReply.Error = afterReply.Error;
        QVERIFY(noReply.HasConnectivityError());
        QCOMPARE(noReply.XDate(), OptText());

        // The "unexpected error" slot decides, even over a network failure.
        const ApiResult<QString> unexpected = ApiResult<>::UnExpectedError(noReply.Error);
        QVERIFY(unexpected.HasError());
        QVERIFY(!unexpected.HasConnectivityError());
        QCOMPARE(unexpected.GetErrorMessage(QStringLiteral("default")), QStringLiteral("default"));

        ErrorApiResult ready;
        // It is an error as constructed, with nothing assigned to it first.
        QVERIFY(ready.HasError());
        QCOMPARE(ready.GetErrorMessage(QStringLiteral("default")), QString(""));

        ApiResult<BaseZupoResponseModel<>> nothing;
        QVERIFY(nothing.HasError());  // no model yet
        // The keys are text and compare in string order, which puts "231" before "32".
        QCOMPARE(nothing.CustomErrorMessages.keys(), (QList<QString>{"187", "231", "32"}));
    }

    void kwazoExceptionConstructors()
    {
        const KwazoException fromMessage(QStringLiteral("Token reply lacked oauth_token"));
        // An exception built from a message alone still holds one record, under the code "-1", so
        // code that reads the list needs no special case.
        QVERIFY(fromMessage.HasErrorCode(QStringLiteral("-1")));
        QCOMPARE(fromMessage.Errors()->size(), 1);
        QCOMPARE(fromMessage.Errors()->first()->Message(), QStringLiteral("Token reply lacked oauth_token"));

        const KwazoException coded(QStringLiteral("187"), QStringLiteral("Status is a duplicate."));
        QVERIFY(coded.HasErrorCode(QStringLiteral("187")));
        // Codes match whole: "18" is only the start of "187" and must not be found.
        QVERIFY(!coded.HasErrorCode(QStringLiteral("18")));

        const KwazoException empty;
        QVERIFY(empty.Errors());
        QVERIFY(empty.Errors()->isEmpty());

        // The cast selects the constructor taking a response model. A null model leaves the list
        // itself null, unlike the default constructor's empty list, so Errors() needs a null
        // check, while HasErrorCode can be called and answers false.
        const KwazoException none(static_cast<const KwazoErrorResponseModel *>(nullptr));
        QVERIFY(!none.Errors());
        QVERIFY(!none.HasErrorCode(QStringLiteral("-1")));
    }
};

ZUPO_TEST_MAIN(TestApiResult)
#include "test_api_result.moc"

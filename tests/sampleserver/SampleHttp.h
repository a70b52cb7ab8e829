/*
 * Sends one HTTP request at a time, blocking the caller in a local event loop until the reply
 * finishes or a scaled deadline passes, then copies the reply into a plain value. The helpers for
 * forms, JSON and plain reads only pick the body and content type; they share one send path.
 * Signing in stores the returned key, which then goes out with each later request, so it must come
 * before calls that need a session. The result parses its body afresh on each query and falls back
 * to empty values.
 */
#pragma once
// A small blocking HTTP client for the sample server tests: one request, the
// whole reply (status, headers, body, network error), decoded envelope.

#include "support/TimeoutScale.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace zupo::test {

struct HttpResult
{
    int Status = 0;
    QNetworkReply::NetworkError NetworkError = QNetworkReply::NoError;
    QByteArray Body;
    QList<QNetworkReply::RawHeaderPair> Headers;
    qint64 ElapsedMs = 0;

    // Header names match in any letter case and the first match wins; a missing header gives an
    // empty array, just like one sent without a value.
    QByteArray Header(const QByteArray &name) const
    {
        for (const auto &h : Headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    // A body that is not a JSON object gives an empty object, so Success() is then false and
    // Code() empty.
    QJsonObject Json() const { return QJsonDocument::fromJson(Body).object(); }
    QJsonObject Data() const { return Json().value(QStringLiteral("data")).toObject(); }
    QString Code() const { return Json().value(QStringLiteral("code")).toString(); }
    bool Success() const { return Json().value(QStringLiteral("success")).toBool(); }
};

class SampleHttp
{
public:
    explicit SampleHttp(QString base) : _base(std::move(base)) {}

    void SetSession(const QByteArray &key) { _session = key; }

    HttpResult Send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                    const QByteArray &contentType = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        // Addresses the server hands out in its replies may be absolute and are used as they are;
        // other paths are appended to the base.
        QNetworkRequest request(QUrl(path.startsWith(QLatin1String("http")) ? path : _base + path));
        if (!_session.isEmpty())
            request.setRawHeader("zupo-session-id", _session);
        if (!contentType.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = _nam.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A hung server fails the test, not the run; a slow one (many posts,
        // a loaded machine, the sanitizer build) is waited for.
        const int deadlineMs = 60000 * TimeoutScale();
        // Whichever comes first, the reply or this timer, ends the loop, so isFinished() below has
        // to tell the two apart.
        QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
        loop.exec();
        HttpResult r;
        r.ElapsedMs = clock.elapsed();
        if (!reply->isFinished()) {
            qWarning("%s %s: no reply within %d ms", method.constData(), qPrintable(path), deadlineMs);
            reply->abort();
        }
        // Without a response line the attribute is invalid and the status stays 0.
        r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.NetworkError = reply->error();
        r.Body = reply->readAll();
        r.Headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return r;
    }
    HttpResult Get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return Send("GET", path, {}, {}, headers);
    }
    HttpResult Form(const QByteArray &method, const QString &path, const QByteArray &form)
    {
        return Send(method, path, form, "application/x-www-form-urlencoded");
    }
    HttpResult Json(const QByteArray &method, const QString &path, const QJsonObject &body)
    {
        return Send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    }

    // Signs in with a sample account and keeps its session for later requests.
    QJsonObject SignIn(const QString &email, const QString &password = QStringLiteral("sample-pass"))
    {
        const HttpResult r = Form("POST", QStringLiteral("/users/authenticate"),
                                  "username=" + QUrl::toPercentEncoding(email) + "&password="
                                      + QUrl::toPercentEncoding(password));
        const QJsonObject token = r.Data();
        // A refused sign-in has no key, so it clears the earlier session too.
        _session = token.value(QStringLiteral("key")).toString().toUtf8();
        return token;
    }

private:
    QString _base;
    QByteArray _session;
    QNetworkAccessManager _nam;
};

} // namespace zupo::test

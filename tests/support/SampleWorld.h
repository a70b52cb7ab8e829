#pragma once
// The world of a test that runs the whole app in its own process against the
// sample server: the server with its request log, the app's environment
// pointed at it and at its Kwazo and Facebook stand-ins, a memory vault the
// app reads, and the log read back.
//
//   test::SampleWorld world;
//   QVERIFY(world.Start());
//   QVERIFY(world.StartSignedIn(QStringLiteral("ann@example.com")));
//   AppHost host({});
//   QVERIFY2(world.WaitForLine(QStringLiteral("GET /users/me")) >= 0, qPrintable(world.Dump()));

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "platform/security/CredentialVault.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/SampleSignIn.h"
#include "support/TimeoutScale.h"

namespace zupo::test {

struct SampleWorld
{
    QTemporaryDir Dir;
    QString RequestLog;
    std::unique_ptr<SampleServerProcess> Server;
    platform::security::MemoryVault Vault;

    SampleWorld() = default;
    SampleWorld(const SampleWorld &) = delete;
    SampleWorld &operator=(const SampleWorld &) = delete;
    ~SampleWorld() { platform::security::SetVault(nullptr); }

    // The server (with any further arguments) and the app's environment; the
    // vault installed, with no session in it. Why not, in the test's output.
    bool Start(const QStringList &arguments = {})
    {
        if (!Dir.isValid()) return false;
        RequestLog = Dir.filePath(QStringLiteral("requests.log"));
        Server = StartSampleServer(RequestLog, arguments);
        if (!Server) return false;
        Server->ExportEnvironment();
        platform::security::SetVault(&Vault);
        return true;
    }

    // A sample user signed in at the server, the session in the store: the app
    // then starts signed in.
    std::optional<SampleSession> StartSignedIn(const QString &email)
    {
        return test::StartSignedIn(Server->BaseUrl(), email, Vault);
    }

    QString BaseUrl() const { return Server->BaseUrl(); }
    QStringList Lines() const { return LogLines(RequestLog); }
    int LineCount() const { return int(Lines().size()); }
    QStringList LinesFrom(int from, const QString &start) const { return test::LinesFrom(RequestLog, from, start); }
    int WaitForLine(const QString &start, int from = 0, int ms = 30000) const
    {
        return test::WaitForLine(RequestLog, start, from, ms);
    }
    // Faults of the server's control endpoint (a JSON object or a list of
    // them: path, method, status, drop, count…); false when it said no.
    bool AddFault(const QByteArray &json) const { return Control("POST", json); }
    void ClearFaults() const { Control("DELETE", {}); }
    // The request log and the server's own output, for a failure's message.
    QString Dump() const
    {
        return Lines().join(QLatin1Char('\n')) + QStringLiteral("\n--- server:\n") + Server->Log();
    }

private:
    bool Control(const QByteArray &method, const QByteArray &body) const
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(BaseUrl() + QStringLiteral("/_control/faults")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = net.sendCustomRequest(request, method, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        const bool ok = test::WaitForSignal(done, 10000) && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }
};

} // namespace zupo::test

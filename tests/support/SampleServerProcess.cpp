/*
 * Runs the sample server as a child process and learns its addresses from the lines it prints on
 * standard output. Both public ways to start end in the private Start overload, which gets port 0
 * for a new port or the remembered one for a restart. A successful start fills in the addresses
 * that ExportEnvironment and SignIn read, so it has to come before them. Stop clears those
 * addresses but leaves the port and the log folder, which is what lets Restart bring the server
 * back where it was.
 */
#include "support/SampleServerProcess.h"

#include "support/ChildProcess.h"
#include "support/TimeoutScale.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>

namespace zupo::test {

SampleServerProcess::SampleServerProcess(QStringList extraArguments) : _arguments(std::move(extraArguments)) {}

SampleServerProcess::~SampleServerProcess() { Stop(); }

QString SampleServerProcess::Program()
{
    QString dir = qEnvironmentVariable("ZUPO_BIN_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(ZUPO_BINARY_DIR "/bin");
    return dir + QStringLiteral("/zupo-sample-server");
}

bool SampleServerProcess::Restart(int timeoutMs)
{
    // The port stays "0" until a start has succeeded once; Stop does not reset it, so this test
    // passes for a server that ran and was stopped.
    if (_port == QLatin1String("0")) {
        _error = QStringLiteral("the server was never started");
        return false;
    }
    return Start(timeoutMs, _port);
}

bool SampleServerProcess::Start(int timeoutMs) { return Start(timeoutMs, QStringLiteral("0")); }

bool SampleServerProcess::Start(int timeoutMs, const QString &port)
{
    // One QProcess serves each run in turn and cannot be started while it is still running, so an
    // earlier server is ended first.
    Stop();
    _error.clear();
    // A server making many posts, built with the sanitizers, on a busy
    // machine takes longer than the default before it listens.
    timeoutMs *= TimeoutScale();
    // Appending keeps the output of earlier runs, so after a Restart Log() still shows what led up
    // to it.
    _process.setStandardErrorFile(_logDir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    const QString program = Program();
    if (!QFileInfo(program).isExecutable()) {
        _error = QStringLiteral("%1 is missing; build the zupo-sample-server target").arg(program);
        return false;
    }
    EndWithThisProcess(_process, SIGTERM); // it removes its scratch folder then
    _process.setProgram(program);
    _process.setArguments(QStringList{QStringLiteral("--port"), port} + _arguments);
    _process.start();
    // This covers only the launch of the program; that it listens is known once the loop below has
    // read its address.
    if (!_process.waitForStarted(timeoutMs)) {
        _error = _process.errorString();
        return false;
    }
    static const QRegularExpression address(QStringLiteral("zupo-sample-server listening on (http://127\\.0\\.0\\.1:\\d+)"));
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The deadline can pass between the loop's test and this call, so the wait is kept to at
        // least 1 ms.
        if (_process.canReadLine() || _process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            out += _process.readAllStandardOutput();
            const auto m = address.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                _baseUrl = m.captured(1);
                _port = _baseUrl.section(u':', -1);
                // The stand-ins print their lines first.
                static const QRegularExpression standIn(QStringLiteral("(kwazo|facebook) stand-in listening on (http://127\\.0\\.0\\.1:\\d+)"));
                for (auto it = standIn.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
                    const auto s = it.next();
                    (s.captured(1) == QLatin1String("kwazo") ? _kwazoUrl : _facebookUrl) = s.captured(2);
                }
                return true;
            }
        }
        // A server that has ended prints nothing more, so the rest of the deadline is not waited
        // out.
        if (_process.state() != QProcess::Running)
            break;
    }
    // The message is put together before Stop, which would end a server that is still starting and
    // make it look as if it had exited by itself.
    _error = QStringLiteral("the sample server printed no address (%1): %2 %3")
                 .arg(_process.state() == QProcess::Running ? QStringLiteral("still starting after %1 ms").arg(timeoutMs)
                                                            : QStringLiteral("it ended, exit code %1").arg(ExitCode()),
                      QString::fromUtf8(out), Log());
    Stop();
    return false;
}

void SampleServerProcess::Stop()
{
    if (_process.state() != QProcess::NotRunning) {
        // SIGTERM, so the server removes the scratch folder of a run without
        // --data; a kill only for one that does not end.
        _process.terminate();
        if (!_process.waitForFinished(10000 * TimeoutScale())) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    _baseUrl.clear();
    _kwazoUrl.clear();
    _facebookUrl.clear();
}

void SampleServerProcess::ExportEnvironment() const
{
    // These are copies in this process's environment, which child processes started later inherit;
    // stopping the server does not unset them.
    qputenv("ZUPO_API_URL", _baseUrl.toUtf8());
    qputenv("ZUPO_MEDIA_URL", _baseUrl.toUtf8());
    qputenv("ZUPO_KWAZO_API_URL", _kwazoUrl.toUtf8());
    qputenv("ZUPO_FACEBOOK_WEB_URL", _facebookUrl.toUtf8());
    qputenv("ZUPO_FACEBOOK_GRAPH_URL", _facebookUrl.toUtf8());
    qputenv("ZUPO_KWAZO_CONSUMER_KEY", "sample-kwazo-consumer-key");
    qputenv("ZUPO_KWAZO_CONSUMER_SECRET", "sample-kwazo-consumer-secret");
    qputenv("ZUPO_FACEBOOK_APP_ID", "sample-facebook-app");
}

QString SampleServerProcess::Log() const
{
    QFile file(_logDir.filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool SampleServerProcess::SignIn(const QString &email, QString *userId, QString *key) const
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(_baseUrl + QStringLiteral("/users/authenticate")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), email);
    form.addQueryItem(QStringLiteral("password"), QStringLiteral("sample-pass"));
    QNetworkReply *reply = net.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    // The call blocks in an event loop of its own until the reply finishes or the timer quits it,
    // so other events of this thread are handled meanwhile.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000 * TimeoutScale(), &loop, &QEventLoop::quit);
    loop.exec();
    // A timeout, a refusal or a body that is not JSON ends as an empty object here, which then
    // reads as user id "0" and an empty key.
    const QJsonObject data =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toObject();
    reply->deleteLater();
    *userId = QString::number(data.value(QStringLiteral("userId")).toInteger());
    *key = data.value(QStringLiteral("key")).toString();
    // Both outputs have been written by now, also on failure, so the caller must go by the result.
    return !key->isEmpty() && *userId != QLatin1String("0");
}

} // namespace zupo::test

#pragma once
// The base of the sample server's stand-ins for services beside the Zupo API
// (Kwazo, Facebook): a loopback listener of its own, requests in the shared
// request log, replies written like the Zupo API's, small HTML forms for the
// pages a browser shows.

#include "Api.h"

#include <QAbstractHttpServer>
#include <functional>

namespace zupo::sample {

class StandIn : public QAbstractHttpServer
{
public:
    using LogFunction = std::function<void(const QByteArray &line)>;
    StandIn(QString name, LogFunction log, QObject *parent = nullptr);

    // Listens on 127.0.0.1 (port 0: a free one); false when that fails.
    bool Listen(quint16 port = 0);
    QString BaseUrl() const { return _base; }
    QString Name() const { return _name; }

    // Text for an HTML page: escaped.
    static QString Html(const QString &text);
    // A whole HTML page around the body.
    static Reply Page(const QString &title, const QString &body, int status = 200);
    static Reply Redirect(const QString &location);
    static Reply FormReply(const QList<QPair<QString, QString>> &pairs, int status = 200);

protected:
    virtual Reply Handle(const Request &request) = 0;
    // Query parameters whose values the log must not show.
    virtual QStringList SecretQueryNames() const { return {}; }

    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QString _name;
    LogFunction _log;
    QString _base;
};

} // namespace zupo::sample

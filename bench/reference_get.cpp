// The reference for bench_background: a bare QCoreApplication that makes one
// GET and exits, linking Qt Core and Network only.
//   bench_background_reference URL [HEADER VALUE]

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) return 2;
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(args.at(1)));
    if (args.size() >= 4) request.setRawHeader(args.at(2).toUtf8(), args.at(3).toUtf8());
    QNetworkReply *reply = net.get(request);
    int code = 1;
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        code = reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty() ? 0 : 1;
        app.quit();
    });
    app.exec();
    return code;
}

// bench_startup's reference: the least a Qt Quick program does to show a
// timeline's first post. It opens a window, fetches the timeline page given
// on its command line, decodes it, shows the first post's thumbnail, and
// prints "shown" once a frame with the thumbnail in it has been drawn.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

static const char Scene[] =
    "import QtQuick\n"
    "Window {\n"
    "    width: 1024; height: 768; visible: true; color: \"#1E1E1E\"\n"
    "    property alias source: thumbnail.source\n"
    "    property alias status: thumbnail.status\n"
    "    Image {\n"
    "        id: thumbnail\n"
    "        anchors.centerIn: parent\n"
    "        width: 480; height: 480\n"
    "        sourceSize.width: 480; sourceSize.height: 480\n"
    "        asynchronous: true\n"
    "        fillMode: Image.PreserveAspectCrop\n"
    "    }\n"
    "}\n";

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TIMELINE_PAGE_URL\n", argv[0]);
        return 2;
    }
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(Scene));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) return 1;

    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QString::fromLocal8Bit(argv[1]))));
    QObject::connect(reply, &QNetworkReply::finished, window, [reply, window] {
        reply->deleteLater();
        const QJsonArray records = QJsonDocument::fromJson(reply->readAll())
                                       .object()
                                       .value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("records"))
                                       .toArray();
        if (records.isEmpty()) {
            std::fprintf(stderr, "the page holds no post\n");
            QCoreApplication::exit(1);
            return;
        }
        window->setProperty("source", records.first().toObject().value(QStringLiteral("thumbnailUrl")).toString());
    });
    // The frame whose animation step first finds the thumbnail ready draws it.
    bool ready = false;
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&ready, window] {
        if (ready || window->property("status").toInt() != 1) return;
        ready = true;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        }, Qt::SingleShotConnection);
    });
    return app.exec();
}

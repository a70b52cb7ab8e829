// bench_feed --cpu's reference: the least a Qt Quick program does to play a
// clip in a loop. A window of the size given, a MediaPlayer looping the local
// clip through an AudioOutput and a VideoOutput of the size given; prints
// "playing PID" once the first frame has reached the output.
//   feed_reference CLIP WINDOW_WIDTH WINDOW_HEIGHT VIDEO_WIDTH VIDEO_HEIGHT
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstdio>

static const char Scene[] =
    "import QtQuick\n"
    "import QtMultimedia\n"
    "Window {\n"
    "    required property url clip\n"
    "    required property int videoWidth\n"
    "    required property int videoHeight\n"
    "    visible: true; color: \"#1E1E1E\"\n"
    "    MediaPlayer {\n"
    "        source: clip\n"
    "        loops: MediaPlayer.Infinite\n"
    "        audioOutput: AudioOutput {}\n"
    "        videoOutput: output\n"
    "        Component.onCompleted: play()\n"
    "    }\n"
    "    VideoOutput {\n"
    "        id: output\n"
    "        objectName: \"output\"\n"
    "        anchors.centerIn: parent\n"
    "        width: videoWidth; height: videoHeight\n"
    "        fillMode: VideoOutput.PreserveAspectCrop\n"
    "    }\n"
    "}\n";

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s CLIP WINDOW_WIDTH WINDOW_HEIGHT VIDEO_WIDTH VIDEO_HEIGHT\n", argv[0]);
        return 2;
    }
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("clip"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))},
                                 {QStringLiteral("width"), QString::fromLatin1(argv[2]).toInt()},
                                 {QStringLiteral("height"), QString::fromLatin1(argv[3]).toInt()},
                                 {QStringLiteral("videoWidth"), QString::fromLatin1(argv[4]).toInt()},
                                 {QStringLiteral("videoHeight"), QString::fromLatin1(argv[5]).toInt()}});
    engine.loadData(QByteArray(Scene));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    auto *output = window ? window->findChild<QQuickItem *>(QStringLiteral("output")) : nullptr;
    auto *sink = output ? output->property("videoSink").value<QVideoSink *>() : nullptr;
    if (!sink) return 1;
    bool reported = false;
    QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [&reported](const QVideoFrame &frame) {
        if (reported || !frame.isValid()) return;
        reported = true;
        std::printf("playing %lld\n", QCoreApplication::applicationPid());
        std::fflush(stdout);
    });
    return app.exec();
}

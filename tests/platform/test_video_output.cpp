// The player shows itself through a QML VideoOutput item; the item going
// away is the player's "unloaded".
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QVideoSink>
#include <QtTest>

#include "platform/media/MediaPlayer.h"
#include "support/TempAppData.h"

class TestVideoOutput : public QObject
{
    Q_OBJECT
private slots:
    void attachesAndUnloads()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtMultimedia\nVideoOutput { width: 100; height: 100 }", QUrl());
        QObject *item = component.create();
        QVERIFY2(item, qPrintable(component.errorString()));
        platform::media::MediaPlayer player;
        // The spy has to exist before the item is deleted, since it records only signals emitted
        // after it is connected.
        QSignalSpy unloaded(&player, &platform::media::IMediaPlayer::Unloaded);
        player.SetVideoOutput(item);
        QCOMPARE(player.FedSink(), qvariant_cast<QVideoSink *>(item->property("videoSink")));
        // Two null pointers would also compare equal above, so this rules out an item without a
        // sink.
        QVERIFY(player.FedSink());
        QCOMPARE(player.VideoOutput(), item);
        // A plain delete destroys the item at once, so the signal and both cleared pointers are
        // checked without running an event loop.
        delete item;
        QCOMPARE(unloaded.count(), 1);
        QCOMPARE(player.VideoOutput(), nullptr);
        QCOMPARE(player.FedSink(), nullptr);
    }
};

ZUPO_TEST_MAIN(TestVideoOutput)
#include "test_video_output.moc"

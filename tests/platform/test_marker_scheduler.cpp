// Named markers are raised once each, in time order, as the position passes them.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "support/FakeMediaPlayer.h"
#include "support/TempAppData.h"

using platform::media::TimelineMarker;
using zupo::test::FakeMediaPlayer;

namespace {
// Drives FakeMediaPlayer by hand through a list of positions and checks which markers its
// MarkerReached signal reports. The tests share one sequence: open a clip, set markers, attach a
// QSignalSpy, then move the position. Raised turns the spy's records into marker names in the
// order they were emitted, so one list comparison covers both order and repeats. No real time
// passes, since a marker can be raised here only by the calls a test makes.
QStringList Raised(const QSignalSpy &spy)
{
    QStringList names;
    for (const auto &args : spy)
        names << args.at(0).value<TimelineMarker>().Text;
    return names;
}
} // namespace

class TestMarkerScheduler : public QObject
{
    Q_OBJECT
private slots:
    void raisesOnce_data()
    {
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QStringList>("expected");
        // markers: a@0 b@500 c@3000 d@5800
        QTest::newRow("steady playback") << QList<qint64>{0, 250, 500, 2999, 3000, 5000, 5900}
                                         << QStringList{"a", "b", "c", "d"};
        // The step from 0 to 4000 passes 500 and 3000 in one report, so b and c must both come
        // out, sorted by time.
        QTest::newRow("a jump passes several at once, in order") << QList<qint64>{0, 4000}
                                                                 << QStringList{"a", "b", "c"};
        // The first report, 600, already raises a and b. Going back to 100 and then on to 700
        // crosses b again without raising it, and 3100 adds c.
        QTest::newRow("seeking back raises nothing twice") << QList<qint64>{600, 100, 700, 3100}
                                                           << QStringList{"a", "b", "c"};
        // Even the marker at 0 waits for a position report; setting the markers is not enough.
        QTest::newRow("no report reaches a marker") << QList<qint64>{} << QStringList{};
    }
    void raisesOnce()
    {
        QFETCH(QList<qint64>, positions);
        QFETCH(QStringList, expected);
        FakeMediaPlayer player;
        player.SetSource(QUrl::fromLocalFile("/clip.mp4"));
        player.OpenAndPlay(6000);
        // The markers are given out of time order on purpose, so the expected lists show that the
        // player sorts them.
        player.SetMarkers({{"d", 5800}, {"b", 500}, {"a", 0}, {"c", 3000}});
        QSignalSpy spy(&player, &platform::media::IMediaPlayer::MarkerReached);
        for (qint64 p : positions)
            player.SetPosition(p);
        QCOMPARE(Raised(spy), expected);
    }

    void markersBehindThePositionAreNotRaised()
    {
        FakeMediaPlayer player;
        player.SetSource(QUrl::fromLocalFile("/clip.mp4"));
        player.OpenAndPlay(10000);
        // Moving to 4000 before the markers are set puts "early" at 1000 behind the position and
        // leaves "late" at 6000 ahead.
        player.SetPosition(4000);
        QSignalSpy spy(&player, &platform::media::IMediaPlayer::MarkerReached);
        player.SetMarkers({{"early", 1000}, {"late", 6000}});
        player.SetPosition(7000);
        QCOMPARE(Raised(spy), QStringList{"late"});
        QCOMPARE(spy.first().at(0).value<TimelineMarker>().Time, 6000);
    }

    // The feed replaces the markers from inside a handler; the new set starts
    // from the current position and the old one is gone.
    void handlerMayReplaceMarkers()
    {
        FakeMediaPlayer player;
        player.SetSource(QUrl::fromLocalFile("/clip.mp4"));
        player.OpenAndPlay(10000);
        player.SetMarkers({{"first", 100}, {"second", 200}});
        QSignalSpy spy(&player, &platform::media::IMediaPlayer::MarkerReached);
        connect(&player, &platform::media::IMediaPlayer::MarkerReached, this,
                [&player](const TimelineMarker &m) {
                    // This runs inside SetPosition, while the player is still working through the
                    // markers it has passed, so the list changes under it.
                    if (m.Text == "first") player.SetMarkers({{"replacement", 500}});
                });
        player.SetPosition(400);
        // Position 400 has passed 200 too, yet "second" must not appear, because the handler threw
        // its list away after "first".
        QCOMPARE(Raised(spy), QStringList{"first"});
        // The replacement at 500 lies between 400 and 600, so this step raises it.
        player.SetPosition(600);
        QCOMPARE(Raised(spy), (QStringList{"first", "replacement"}));
    }

    void clearedMarkersAreNotRaised()
    {
        FakeMediaPlayer player;
        player.SetSource(QUrl::fromLocalFile("/clip.mp4"));
        player.OpenAndPlay(10000);
        player.AddMarker({"x", 500});
        // Clearing has to drop a marker that is still waiting; otherwise the move to 1000 would
        // raise the one at 500.
        player.ClearMarkers();
        QSignalSpy spy(&player, &platform::media::IMediaPlayer::MarkerReached);
        player.SetPosition(1000);
        QCOMPARE(spy.count(), 0);
    }
};

ZUPO_TEST_MAIN(TestMarkerScheduler)
#include "test_marker_scheduler.moc"

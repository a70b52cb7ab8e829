// Copy counts and marker times of the seamless loop.
#include <QGuiApplication>
#include <QtTest>

#include "feed/SeamlessLoop.h"
#include "support/TempAppData.h"

using platform::media::TimelineMarker;

class TestSeamlessLoop : public QObject
{
    Q_OBJECT
private slots:
    void copies_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("copies");
        QTest::newRow("6 s clip trimmed to 5.9 s") << 5.9 << 27;
        QTest::newRow("3 s clip") << 3.0 << 50;
        QTest::newRow("8 s clip, the minimum") << 7.9 << 25;
        QTest::newRow("just over 6.35 s") << 6.36 << 25;
        QTest::newRow("1 s clip, the maximum") << 0.9 << 50;
        QTest::newRow("3.25 s exactly") << 3.25 << 50;
        QTest::newRow("6.5 s exactly") << 6.5 << 25;
        QTest::newRow("almost no duration overflows to the minimum") << 1e-12 << 25;
        QTest::newRow("zero length overflows to the minimum") << 0.0 << 25;
    }
    void copies()
    {
        QFETCH(double, seconds);
        QFETCH(int, copies);
        QCOMPARE(zupo::SeamlessLoop::CopiesFor(seconds), copies);
    }

    // A 6.0 s clip trimmed to 5.9 s: 27 copies; every copy carries its markers
    // 0.5 s, 3.0 s and 5.8 s after its start.
    void markersOfSixSecondClip()
    {
        const int copies = zupo::SeamlessLoop::CopiesFor(5.9);
        const qint64 natural = 5900LL * copies;
        const auto markers = zupo::SeamlessLoop::MarkersFor(natural, copies);
        QCOMPARE(markers.size(), 3 * 27);
        for (int i = 0; i < copies; ++i) {
            const qint64 start = 5900LL * i;
            QCOMPARE(markers[3 * i], (TimelineMarker{"loopStart", start + 500}));
            QCOMPARE(markers[3 * i + 1], (TimelineMarker{"3sec", start + 3000}));
            QCOMPARE(markers[3 * i + 2], (TimelineMarker{"nearEnd", start + 5800}));
        }
    }

    void markersOfShortClipAndRemote()
    {
        // 1 s clip trimmed to 0.9 s: the "3sec" marker of copy 0 lies in copy 3
        auto markers = zupo::SeamlessLoop::MarkersFor(900 * 50, 50);
        QCOMPARE(markers.size(), 150);
        QCOMPARE(markers[1].Time, 3000);
        QCOMPARE(markers[1].Time / 900, 3);
        QCOMPARE(markers[2], (TimelineMarker{"nearEnd", 800}));
        // a remote address: one copy; integer division of the natural duration
        markers = zupo::SeamlessLoop::MarkersFor(6543, 1);
        QCOMPARE(markers, (QList<TimelineMarker>{{"loopStart", 500}, {"3sec", 3000}, {"nearEnd", 6443}}));
        // nothing to place without a duration
        QVERIFY(zupo::SeamlessLoop::MarkersFor(-1, 1).isEmpty());
    }
};

ZUPO_TEST_MAIN(TestSeamlessLoop)
#include "test_seamless_loop.moc"

// The post's media source on a fake player: what it plays (built loop or the
// address itself), where the markers go, the loading/playing/failed flags,
// the fallback address, and a refresh cancelled by clean-up.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include <QCoroTask>
#include <QCoroTimer>

#include "feed/ZupoMediaSource.h"
#include "support/FakeMediaPlayer.h"
#include "support/TempAppData.h"

using namespace zupo;
using State = platform::media::MediaElementState;
using platform::media::TimelineMarker;

namespace {
// Runs an event loop until the coroutine finishes, so timers awaited inside it can fire while the
// test slot blocks. The task is passed by value and moved on.
template <typename T>
void Wait(QCoro::Task<T> task) { QCoro::waitFor(std::move(task)); }

// The scheme separates the two paths tested below: the http address is expected to reach the
// player unchanged with no build, while the local file goes through the loop builder.
const QUrl kRemote(QStringLiteral("http://127.0.0.1:1/v/1.mp4"));
const QUrl kLocal = QUrl::fromLocalFile(QStringLiteral("/tmp/zupoCache/1"));
} // namespace

// The cases hand a fake player to Refresh, then move the player's state, length and position by
// hand and check what the source reports or did to the player.
class TestZupoMediaSource : public QObject
{
    Q_OBJECT
    int _builds = 0;
    // What the stub builder returns. An empty value stands for a clip that no loop could be built
    // from.
    std::optional<ZupoMediaSource::BuiltLoop> _built;
    int _buildDelayMs = 0;

private slots:
    // Qt Test calls this before every test function and every data row, so a case may change these
    // fields without affecting the next one.
    void init()
    {
        _builds = 0;
        _built = ZupoMediaSource::BuiltLoop{QStringLiteral("/tmp/loops/1.mp4"), 27};
        _buildDelayMs = 0;
        // The captured pointer lives in the stored lambda, not in the coroutine frame, so this
        // builder must not be replaced while a build is still waiting on its timer.
        ZupoMediaSource::DefaultLoopBuilder() = [this](QString) -> QCoro::Task<std::optional<ZupoMediaSource::BuiltLoop>> {
            ++_builds;
            // Without a delay the build never suspends. With one it stays pending until an event
            // loop runs, which gives a test time to act in between.
            if (_buildDelayMs > 0) {
                QTimer t;
                t.setSingleShot(true);
                t.start(_buildDelayMs);
                co_await t;
            }
            co_return _built;
        };
    }

    void remoteAddressPlaysDirectlyWithOneCopy()
    {
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kRemote, false, kRemote);
        Wait(source.Refresh(&player));
        QCOMPARE(player.Source(), kRemote);
        QCOMPARE(_builds, 0);
        // Loading is already reported here, before the player has opened anything.
        QVERIFY(source.IsLoading());
        player.OpenAndPlay(4000);
        QVERIFY(source.IsPlaying());
        QVERIFY(!source.IsLoading());
        // One copy of 4000 ms gives 500, 3000 and 4000 - 100 = 3900.
        const QList<TimelineMarker> expected = {{"loopStart", 500}, {"3sec", 3000}, {"nearEnd", 3900}};
        QCOMPARE(player.Markers(), expected);
    }

    // A cached clip plays as the built loop; markers repeat for every copy.
    void cachedClipPlaysBuiltLoop()
    {
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kLocal, false, kRemote);
        Wait(source.Refresh(&player));
        QCOMPARE(_builds, 1);
        QCOMPARE(player.Source(), QUrl::fromLocalFile(QStringLiteral("/tmp/loops/1.mp4")));
        QCOMPARE(source.LoopsPerClip(), 27);
        // The player reports the length of the whole loop, 27 * 5900 = 159300 ms, so the source
        // has to divide by the number of copies. With three markers per copy that makes 81. Index
        // 3 opens the second copy at 6400, and index 5 closes it at 11800 - 100 = 11700.
        player.OpenAndPlay(5900 * 27);
        const auto markers = player.Markers();
        QCOMPARE(markers.size(), 81);
        QCOMPARE(markers[3], (TimelineMarker{"loopStart", 5900 + 500}));
        QCOMPARE(markers[5], (TimelineMarker{"nearEnd", 2 * 5900 - 100}));
    }

    void durationKnownOnlyAfterPlaying()
    {
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kRemote, false, QUrl());
        Wait(source.Refresh(&player));
        player.SetState(State::Playing); // duration still unknown (-1)
        QVERIFY(player.Markers().isEmpty());
        // The length arrives with no further state change, so this alone must set the markers.
        player.SetNaturalDuration(2000);
        QCOMPARE(player.Markers().size(), 3);
    }

    void unbuildableClipPlaysAsIsThenFallsBack()
    {
        // The builder still runs but gives nothing, so the local file itself is expected to play.
        _built.reset();
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kLocal, false, kRemote);
        Wait(source.Refresh(&player));
        QCOMPARE(player.Source(), kLocal);
        // No event loop runs between the failure and the check, so the switch to the fallback must
        // happen directly in response to it.
        player.Fail();
        QCOMPARE(player.Source(), kRemote);
        QVERIFY(!source.IsFailed());
        player.Fail(); // the fallback fails too: now it is failed
        QVERIFY(source.IsFailed());
        QVERIFY(source.IsLoadingOrFailed());
        QVERIFY(!source.IsPlaying());
    }

    void fallbackEqualToSourceIsNotRetried()
    {
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kRemote, false, kRemote);
        Wait(source.Refresh(&player));
        // Both addresses are equal, so comparing the player's source could not reveal a retry.
        // Counting the assignments does, starting after the one made by Refresh.
        const int sets = player.SourceSets;
        player.Fail();
        QCOMPARE(player.SourceSets, sets);
        QVERIFY(source.IsFailed());
    }

    void cleanUpCancelsABuildInProgress()
    {
        _buildDelayMs = 20;
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kLocal, false, kRemote);
        // The task is kept but not waited for: the refresh is now suspended in the 20 ms build.
        // Waiting only after CleanUp lets the late build result arrive, which must not reach the
        // player.
        auto refresh = source.Refresh(&player);
        source.CleanUp(&player);
        Wait(std::move(refresh));
        QVERIFY(player.Source().isEmpty());
        QVERIFY(!source.IsLoading());
        player.Fail(); // a late failure after clean-up is not ours any more
        QVERIFY(!source.IsFailed());
    }

    // The list's one player goes from post to post: the clip it plays next
    // never raises the markers of the one before (its near end would move the
    // list on), whether that post cleaned up or the next one simply refreshed.
    void nextClipNeverRaisesThePreviousMarkers_data()
    {
        QTest::addColumn<bool>("cleanedUp");
        QTest::newRow("left with clean-up") << true;
        QTest::newRow("replaced by a refresh") << false;
    }
    void nextClipNeverRaisesThePreviousMarkers()
    {
        QFETCH(bool, cleanedUp);
        test::FakeMediaPlayer player;
        ZupoMediaSource first(kRemote, false, QUrl());
        Wait(first.Refresh(&player));
        player.OpenAndPlay(2000);
        QVERIFY(!player.Markers().isEmpty());
        // In the other row the first source stays alive and was never told to let go, so the
        // second Refresh alone has to remove its markers.
        if (cleanedUp) first.CleanUp(&player);
        ZupoMediaSource second(QUrl(QStringLiteral("http://127.0.0.1:1/v/2.mp4")), false, QUrl());
        Wait(second.Refresh(&player));
        // Created after the second Refresh, so markers raised during the first clip are not
        // counted.
        QSignalSpy raised(&player, &platform::media::IMediaPlayer::MarkerReached);
        player.SetNaturalDuration(-1);
        player.SetState(State::Playing); // its length not known yet
        // The first clip's near end was 2000 - 100 = 1900, so a marker left behind would be raised
        // by this move.
        player.SetPosition(1950);        // past the first clip's near end
        QCOMPARE(raised.count(), 0);
        player.SetNaturalDuration(4000);
        // Passes the new near end at 3900. Other markers may be crossed on the way, so only
        // "nearEnd" is counted, and a second one would be a leftover.
        player.SetPosition(3950);
        QStringList texts;
        for (const auto &args : raised) texts << args[0].value<TimelineMarker>().Text;
        QVERIFY2(texts.count(QStringLiteral("nearEnd")) == 1, qPrintable(texts.join(',')));
    }

    void nullElementAndMissingSource()
    {
        ZupoMediaSource source(kRemote, false, kRemote);
        Wait(source.Refresh(nullptr));
        QVERIFY(!source.IsLoading());
        test::FakeMediaPlayer player;
        // Gives the player an address first, so that finding it empty proves the refresh cleared
        // it.
        player.SetSource(kRemote);
        ZupoMediaSource empty(QUrl(), false, QUrl());
        Wait(empty.Refresh(&player));
        QVERIFY(player.Source().isEmpty());
    }

    void stateTable_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("loading");
        // Paused counts as playing, while closed and stopped are neither playing nor loading.
        QTest::newRow("closed") << int(State::Closed) << false << false;
        QTest::newRow("opening") << int(State::Opening) << false << true;
        QTest::newRow("buffering") << int(State::Buffering) << false << true;
        QTest::newRow("playing") << int(State::Playing) << true << false;
        QTest::newRow("paused") << int(State::Paused) << true << false;
        QTest::newRow("stopped") << int(State::Stopped) << false << false;
    }
    void stateTable()
    {
        QFETCH(int, state);
        test::FakeMediaPlayer player;
        ZupoMediaSource source(kRemote, false, kRemote);
        Wait(source.Refresh(&player));
        // Starts from a different state, so that the row's own state is a real change: Playing
        // before the buffering row, Buffering before the others.
        player.SetState(State::Buffering == State(state) ? State::Playing : State::Buffering);
        player.SetState(State(state));
        QTEST(source.IsPlaying(), "playing");
        QTEST(source.IsLoading(), "loading");
    }

    // A source refreshed on a second element (a recycled container) keeps
    // following only the element it was last given.
    void refreshOnAnotherElementIgnoresTheOld()
    {
        test::FakeMediaPlayer a, b;
        ZupoMediaSource source(kRemote, false, QUrl());
        Wait(source.Refresh(&a));
        source.CleanUp(&a);
        Wait(source.Refresh(&b));
        // The old player still exists, so a connection left over from the first Refresh would turn
        // the playing flag on here.
        a.SetState(State::Playing);
        QVERIFY(!source.IsPlaying());
        b.SetState(State::Playing);
        QVERIFY(source.IsPlaying());
    }
};

ZUPO_TEST_MAIN(TestZupoMediaSource)
#include "test_zupo_media_source.moc"

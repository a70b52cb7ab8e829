// The error overlay's commands and defaults, and the memory sampler's
// checkpoints, bands and second start.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "app/controls/ErrorControl.h"
#include "app/application/MemoryDiagnosticsHelper.h"
#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"
#include "support/TempAppData.h"

using namespace zupo;
using namespace std::chrono_literals;

// The memory sampler keeps its state in statics shared by all tests here, so a test that starts it
// also stops it. Otherwise the next Start would be ignored and old checkpoints would remain.
class TestSmallControls : public QObject
{
    Q_OBJECT
private slots:
    // The retry command's condition reads a local by reference, so the test can switch it between
    // two taps. The first tap with a command set must run nothing, the second must run it once;
    // dismiss has no condition and runs straight away.
    void errorControlRunsOnlyRunnableCommands()
    {
        ErrorControl c;
        int retries = 0, dismissals = 0;
        bool allowed = false;
        RelayCommand<void> retry([&] { ++retries; }, [&] { return allowed; });
        RelayCommand<void> dismiss([&] { ++dismissals; });
        c.RetryButton_Tapped(); // no command: nothing
        c.SetRetryCommand(&retry);
        c.SetDismissCommand(&dismiss);
        c.RetryButton_Tapped();
        QCOMPARE(retries, 0);
        allowed = true;
        c.RetryButton_Tapped();
        c.DismissButton_Tapped();
        QCOMPARE(retries, 1);
        QCOMPARE(dismissals, 1);
        QVERIFY(!c.IsActive()); // the commands' owners hide it, not the buttons
    }

    // Both properties fall back to a default while unset, the text coming from the string
    // resources, and a value once set takes its place.
    void errorControlDefaults()
    {
        ErrorControl c;
        QCOMPARE(c.EffectiveBackgroundBrush(), QString::fromLatin1(ErrorControl::DefaultErrorBackgroundBrush));
        QCOMPARE(c.RetryButtonText(), ResourceHelper::GetString(QStringLiteral("TryAgain")));
        c.SetRetryButtonText(QStringLiteral("Reload"));
        c.SetBackgroundBrush(QStringLiteral("#123456"));
        QCOMPARE(c.RetryButtonText(), QStringLiteral("Reload"));
        QCOMPARE(c.EffectiveBackgroundBrush(), QStringLiteral("#123456"));
    }

    void checkpointsKeepTheLastNine()
    {
        // A checkpoint taken while the sampler is not running is dropped, not kept for later. This
        // has to come before the first Start.
        MemoryDiagnosticsHelper::Checkpoint(QStringLiteral("before start"));
        QVERIFY(MemoryDiagnosticsHelper::RecentCheckpoints().isEmpty());
        MemoryDiagnosticsHelper::Start(1000ms, false);
        // Ten go into a list that holds nine, so "1" falls out and the rest run from the oldest,
        // "2", to the newest, "10".
        for (int i = 1; i <= 10; ++i) MemoryDiagnosticsHelper::Checkpoint(QString::number(i));
        const auto cps = MemoryDiagnosticsHelper::RecentCheckpoints();
        QCOMPARE(cps.size(), 9);
        QCOMPARE(cps.first().Text, QStringLiteral("2"));
        QCOMPARE(cps.last().Text, QStringLiteral("10"));
        // a second start changes nothing
        MemoryDiagnosticsHelper::Start(5ms, true);
        // The second call asked for 5 ms and true, both different from the first call's values, so
        // these checks show that it was ignored. The count of nine shows that it did not empty the
        // list either.
        QCOMPARE(MemoryDiagnosticsHelper::Interval(), 1000ms);
        QVERIFY(!MemoryDiagnosticsHelper::ForceGc());
        QCOMPARE(MemoryDiagnosticsHelper::RecentCheckpoints().size(), 9);
        MemoryDiagnosticsHelper::Stop();
        QVERIFY(MemoryDiagnosticsHelper::RecentCheckpoints().isEmpty());
        QVERIFY(MemoryDiagnosticsHelper::CounterPopup()); // the counter stays open
    }

    // The casts are needed because a value streamed into a row must have exactly its column's
    // type. Whole numbers leave nothing between 0 and the limit of 1, so no row reaches the middle
    // band.
    void safetyBands_data()
    {
        QTest::addColumn<qint64>("usage");
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("brush");
        // the limit is 1 once started, so the usage is the ratio
        QTest::newRow("zero") << qint64(0) << 0 << "green";
        QTest::newRow("at limit") << qint64(1) << 2 << "red";
    }
    void safetyBands()
    {
        QFETCH(qint64, usage);
        QFETCH(int, band);
        QFETCH(QString, brush);
        // Started for each row, since the limit of 1 holds only once the sampler has started.
        MemoryDiagnosticsHelper::Start(1000ms, false);
        QCOMPARE(int(MemoryDiagnosticsHelper::GetSafetyBand(usage)), band);
        QCOMPARE(MemoryDiagnosticsHelper::GetBrushForSafetyBand(quint8(band)), brush);
        // The middle band's colour is asked for directly, as no usage in the rows leads to it.
        QCOMPARE(MemoryDiagnosticsHelper::GetBrushForSafetyBand(1), QStringLiteral("orange"));
        MemoryDiagnosticsHelper::Stop();
    }

    // A second CreateDropDown while the list is open must not build the entries again, hence one
    // signal for two calls. Tapping an entry closes the list and shows its count and type as the
    // text.
    void dropDownOpensOnce()
    {
        InstanceCountPopupControl c;
        auto *m = new MemoryObject(QStringLiteral("ZupoViewModel"), &c);
        m->SetInstanceCount(3);
        c.InstanceCounts().insert(m->Type(), m);
        QSignalSpy entries(&c, &InstanceCountPopupControl::EntriesChanged);
        c.CreateDropDown();
        c.CreateDropDown();
        QCOMPARE(entries.count(), 1);
        c.ListItemOnTapped(m);
        QVERIFY(!c.IsDropDownOpen());
        QCOMPARE(c.Text(), QStringLiteral("3 ZupoViewModel"));
        // The namespace goes together with the dot after it, leaving the bare type name.
        QCOMPARE(InstanceCountPopupControl::TrimType(QStringLiteral("Zupo.ViewModels.ZupoViewModel"),
                                                     QStringLiteral("Zupo.ViewModels")),
                 QStringLiteral("ZupoViewModel"));
    }
};

ZUPO_TEST_MAIN(TestSmallControls)
#include "test_small_controls.moc"

// The remote picture: its states, the one fallback to the backup address,
// the fade-in of its target, and events after clean-up.
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "core/BitmapImageSource.h"
#include "support/TempAppData.h"

using zupo::BitmapImageSource;

namespace {
// Drives a BitmapImageSource by hand, with no view and no network: the tests call the opened and
// failed handlers themselves and then check the flags, the current address and the target's
// opacity. State() folds the two visibility flags into one word so that a whole state can be
// compared at once. Each test builds its own source, so their order does not matter.
QString State(const BitmapImageSource &b)
{
    if (b.LoadingVisibility() && !b.FailedVisibility()) return QStringLiteral("Loading");
    if (!b.LoadingVisibility() && !b.FailedVisibility()) return QStringLiteral("Opened");
    if (!b.LoadingVisibility() && b.FailedVisibility()) return QStringLiteral("Failed");
    // Loading and failed at the same time is not a valid state. No row expects this word, so it
    // makes the comparison fail with a readable value.
    return QStringLiteral("both");
}
} // namespace

class TestBitmapImageSource : public QObject
{
    Q_OBJECT
private slots:
    // Each step is "o" (the image opened) or "f" (it failed).
    void fallback_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("finalSource");
        QTest::newRow("opens") << "http://a/1.jpg" << "http://a/b.jpg" << "o" << "Opened" << "http://a/1.jpg";
        // The first failure swaps in the backup address and keeps loading, and the second event
        // then applies to the backup.
        QTest::newRow("backup opens") << "http://a/1.jpg" << "http://a/b.jpg" << "fo" << "Opened" << "http://a/b.jpg";
        QTest::newRow("backup fails too") << "http://a/1.jpg" << "http://a/b.jpg" << "ff" << "Failed" << "http://a/b.jpg";
        // Trying the same address again would be pointless, so a single failure is final here,
        // just as with no backup.
        QTest::newRow("backup equal") << "http://a/1.jpg" << "http://a/1.jpg" << "f" << "Failed" << "http://a/1.jpg";
        QTest::newRow("no backup") << "http://a/1.jpg" << "" << "f" << "Failed" << "http://a/1.jpg";
    }
    void fallback()
    {
        QFETCH(QString, url);
        QFETCH(QString, backup);
        QFETCH(QString, events);
        QFETCH(QString, state);
        QFETCH(QString, finalSource);
        BitmapImageSource b{QUrl(url), QUrl(backup)};
        QCOMPARE(State(b), QStringLiteral("Loading"));
        for (QChar e : events) {
            if (e == QLatin1Char('o')) b.BitmapOnImageOpened();
            else b.BitmapOnImageFailed();
        }
        QCOMPARE(State(b), state);
        QCOMPARE(b.Source().toString(), finalSource);
        // after a switch to the backup, a refresh loads the backup directly
        b.Refresh();
        // Refresh leads back to Loading from both Opened and Failed.
        QCOMPARE(State(b), QStringLiteral("Loading"));
        QCOMPARE(b.Source().toString(), finalSource);
    }

    void refreshReloadsTheSameAddress()
    {
        BitmapImageSource b{QUrl("http://a/1.jpg"), QUrl()};
        b.BitmapOnImageOpened();
        QSignalSpy source(&b, &BitmapImageSource::SourceChanged);
        QSignalSpy either(&b, &BitmapImageSource::LoadingOrFailedVisibilityChanged);
        b.Refresh();
        QCOMPARE(source.count(), 2); // through empty, so the view loads again
        // The address changes twice, but the combined flag changes once, from false to true, so
        // bindings do not flicker.
        QCOMPARE(either.count(), 1);
        QVERIFY(b.LoadingOrFailedVisibility());
        b.BitmapOnImageOpened();
        QCOMPARE(either.count(), 2);
        QVERIFY(!b.LoadingOrFailedVisibility());
    }

    void targetFadesInOnlyWhenTransparent()
    {
        BitmapImageSource b{QUrl("http://a/1.jpg"), QUrl("http://a/b.jpg")};
        QQuickItem image;
        b.Refresh(&image);
        // Passing a target to Refresh makes it transparent at once, ready for the fade.
        QCOMPARE(image.opacity(), 0.0);
        b.BitmapOnImageFailed(); // the fade target stays for the backup
        b.BitmapOnImageOpened();
        QTRY_COMPARE(image.opacity(), 1.0);

        QQuickItem opaque;
        b.Refresh(&opaque);
        // Undoes the transparency that Refresh has just set. The opacity is looked at when the
        // image opens, so an item already visible by then gets no fade.
        opaque.setOpacity(1.0);
        b.BitmapOnImageOpened();
        QVERIFY(!opaque.findChild<QObject *>()); // no animation made
        QCOMPARE(opaque.opacity(), 1.0);
    }

    void failedTargetStaysTransparent()
    {
        BitmapImageSource b{QUrl("http://a/1.jpg"), QUrl()};
        QQuickItem image;
        b.Refresh(&image);
        b.BitmapOnImageFailed();
        // Gives a fade started by mistake time to show. Checking at once would pass even if one
        // were running.
        QTest::qWait(250);
        QCOMPARE(image.opacity(), 0.0);
    }

    void eventsAfterCleanUpAreNotObserved()
    {
        BitmapImageSource b{QUrl("http://a/1.jpg"), QUrl("http://a/b.jpg")};
        b.CleanUp();
        QVERIFY(b.Source().isEmpty());
        // After CleanUp this failure must neither switch to the backup nor mark the picture as
        // failed.
        b.BitmapOnImageFailed();
        QCOMPARE(State(b), QStringLiteral("Loading")); // the last state is kept
        // CleanUp empties the current source but keeps the original address, which is what lets
        // the Refresh below load again.
        QCOMPARE(b.UrlSource, QUrl("http://a/1.jpg"));
        b.Refresh();
        b.BitmapOnImageOpened();
        QCOMPARE(State(b), QStringLiteral("Opened"));
    }

    void withoutAddressItStaysLoading()
    {
        BitmapImageSource b;
        // A source without an address reports loading, not failure, and it has nothing to load.
        QVERIFY(b.IsLoading());
        QVERIFY(b.Source().isEmpty());
    }
};

ZUPO_TEST_MAIN(TestBitmapImageSource)
#include "test_bitmap_image_source.moc"

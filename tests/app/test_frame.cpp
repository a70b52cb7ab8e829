// The navigation frame: stacks per mode, cancel, unknown names, the page
// cache, and the history as text.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "support/TempAppData.h"

using namespace platform::ui;

namespace {
// Drives a Frame through pages registered by name and reads back its stacks, its cache and its
// history text. PlainPage logs the mode of each arrival and can refuse to be left; CachedPage adds
// the wish to be cached. The names are registered once, before the tests, since a frame makes its
// pages from the registry. Each test builds its own Frame, so no history passes from one to the
// next.
class PlainPage : public Page
{
    Q_OBJECT
public:
    QList<NavigationMode> Arrivals;
    // Read at the moment of leaving, so a test can switch it on and off between two navigations.
    bool CancelLeaving = false;

protected:
    void OnNavigatedTo(const NavigationEventArgs &e) override { Arrivals << e.NavigationMode; }
    void OnNavigatingFrom(NavigatingCancelEventArgs &e) override { e.Cancel = CancelLeaving; }
};
class CachedPage : public PlainPage
{
    Q_OBJECT
public:
    CachedPage() { SetCacheMode(NavigationCacheMode::Enabled); }
};

// Turns a stack into "type:parameter" texts. A null parameter prints as "-" and an empty one as
// nothing, so "P.C:-" and "P.C:" tell the two apart.
QStringList Types(const QList<PageStackEntry> &s)
{
    QStringList out;
    for (const auto &e : s) out << e.SourcePageType + QLatin1Char(':') + (e.Parameter.isNull() ? "-" : e.Parameter);
    return out;
}
} // namespace

class TestFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The three names share one class, so the tests tell these pages apart by TypeName and not
        // by C++ type.
        for (const char *n : {"P.A", "P.B", "P.C"}) PageRegistry::Register<PlainPage>(QString::fromLatin1(n), QUrl());
        PageRegistry::Register<CachedPage>(QStringLiteral("P.Cached1"), QUrl());
        PageRegistry::Register<CachedPage>(QStringLiteral("P.Cached2"), QUrl());
        PageRegistry::Register<CachedPage>(QStringLiteral("P.Cached3"), QUrl());
    }

    void stacksFollowEachMode()
    {
        Frame f;
        QSignalSpy navigated(&f, &Frame::Navigated);
        QVERIFY(f.Navigate("P.A"));
        QVERIFY(f.Navigate("P.B", "x"));
        QVERIFY(f.Navigate("P.C"));
        // The oldest entry comes first, and the page shown, P.C, is not part of the stack.
        QCOMPARE(Types(f.BackStack()), (QStringList{"P.A:-", "P.B:x"}));
        f.GoBack();
        QCOMPARE(f.Content()->TypeName(), QStringLiteral("P.B"));
        QCOMPARE(f.CurrentEntry().Parameter, QStringLiteral("x"));
        QCOMPARE(Types(f.ForwardStack()), (QStringList{"P.C:-"}));
        f.GoBack();
        // The forward stack has its nearest page first: P.B, left last, goes in front of P.C.
        QCOMPARE(Types(f.ForwardStack()), (QStringList{"P.B:x", "P.C:-"}));
        f.GoForward();
        QCOMPARE(f.Content()->TypeName(), QStringLiteral("P.B"));
        QCOMPARE(Types(f.BackStack()), (QStringList{"P.A:-"}));
        // a new navigation drops the forward history
        QVERIFY(f.Navigate("P.A"));
        QVERIFY(!f.CanGoForward());
        // Three navigations, two steps back, one step forward and the last navigation make seven.
        QCOMPARE(navigated.count(), 7);
        const auto last = navigated.last().at(0).value<NavigationEventArgs>();
        QCOMPARE(last.NavigationMode, NavigationMode::New);
    }

    void cancelAndUnknownNamesChangeNothing()
    {
        Frame f;
        QVERIFY(f.Navigate("P.A"));
        // The cast holds because P.A is registered as PlainPage.
        static_cast<PlainPage *>(f.Content())->CancelLeaving = true;
        QVERIFY(!f.Navigate("P.B"));
        // The veto has to go first, or the page would refuse P.C and the handler below would prove
        // nothing.
        static_cast<PlainPage *>(f.Content())->CancelLeaving = false;
        connect(&f, &Frame::Navigating, &f, [](NavigatingCancelEventArgs *e) {
            if (e->SourcePageType == QLatin1String("P.C")) e->Cancel = true;
        });
        QVERIFY(!f.Navigate("P.C"));
        // The spy starts after the two cancelled navigations, so the count of one belongs to the
        // unknown name.
        QSignalSpy failed(&f, &Frame::NavigationFailed);
        QVERIFY(!f.Navigate("Not.Registered"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(f.Content()->TypeName(), QStringLiteral("P.A"));
        QCOMPARE(f.BackStackDepth(), 0);
    }

    void cacheKeepsTwoMostRecentCachedPages()
    {
        Frame f;
        f.SetCacheSize(2);
        f.Navigate("P.Cached1");
        // A QPointer turns null when its page is destroyed, which is how the checks below see what
        // the frame let go.
        QPointer<Page> first = f.Content();
        f.Navigate("P.A");
        QPointer<Page> plain = f.Content();
        f.Navigate("P.Cached2");
        f.Navigate("P.Cached3");
        f.Navigate("P.B");
        // Pending deleteLater calls wait for an event loop that this test does not return to, so
        // they are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!plain); // pages that do not ask to be cached are dropped
        QCOMPARE(f.CachedPages().size(), 2);
        QVERIFY(!first); // the oldest cached page fell out
        // The first cached page is the one left most recently, P.Cached3, and also the one that
        // GoBack from P.B must show.
        Page *third = f.CachedPages().first();
        f.GoBack();
        QCOMPARE(f.Content(), third); // reused, not rebuilt
        QCOMPARE(static_cast<PlainPage *>(third)->Arrivals,
                 (QList<NavigationMode>{NavigationMode::New, NavigationMode::Back}));
    }

    void navigationStateIsDeterministicAndRoundTrips()
    {
        Frame f;
        // The parameter is itself JSON with quotes, so the history text has to escape it to bring
        // it back whole.
        f.Navigate("P.A", "{\"$type\":\"X\"}");
        f.Navigate("P.B");
        f.Navigate("P.C", "");
        f.GoBack();
        const QString text = f.GetNavigationState();
        QCOMPARE(f.GetNavigationState(), text);

        Frame g;
        g.SetNavigationState(text);
        QCOMPARE(g.GetNavigationState(), text);
        QCOMPARE(Types(g.BackStack()), Types(f.BackStack()));
        QCOMPARE(Types(g.ForwardStack()), (QStringList{"P.C:"})); // empty text stays text, not "none"
        QCOMPARE(g.Content()->TypeName(), QStringLiteral("P.B"));
        // The restored page gets a single arrival, marked Refresh, not New or Back.
        QCOMPARE(static_cast<PlainPage *>(g.Content())->Arrivals, (QList<NavigationMode>{NavigationMode::Refresh}));
    }

    void badNavigationStateIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "Navigation";
        QTest::newRow("array") << "[]";
        // The other keys are well formed, so the missing version alone must cause the refusal.
        QTest::newRow("no version") << "{\"Back\":[],\"Forward\":[],\"Current\":null}";
        QTest::newRow("entry not object") << "{\"Version\":1,\"Back\":[3],\"Forward\":[],\"Current\":null}";
        QTest::newRow("type not text")
            << "{\"Version\":1,\"Back\":[],\"Forward\":[],\"Current\":{\"Type\":5,\"Parameter\":null}}";
    }
    void badNavigationStateIsRefused()
    {
        QFETCH(QString, text);
        Frame f;
        f.Navigate("P.A");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.SetNavigationState(text));
        QCOMPARE(f.Content()->TypeName(), QStringLiteral("P.A")); // left as it was
    }

    void unknownTypesInSavedStateAreDropped()
    {
        Frame f;
        // Evil.Page is not registered. It stands once in the back list and once as the current
        // page, beside a P.A entry that must survive.
        f.SetNavigationState("{\"Version\":1,\"Back\":[{\"Type\":\"Evil.Page\",\"Parameter\":null},"
                             "{\"Type\":\"P.A\",\"Parameter\":\"1\"}],\"Forward\":[],"
                             "\"Current\":{\"Type\":\"Evil.Page\",\"Parameter\":null}}");
        QCOMPARE(Types(f.BackStack()), (QStringList{"P.A:1"}));
        // With its current entry dropped the frame shows nothing; P.A stays in the back stack and
        // is not moved up to replace it.
        QVERIFY(!f.Content());
    }
};

ZUPO_TEST_MAIN(TestFrame)
#include "test_frame.moc"

// The whole app in this process with an offscreen window, against the sample
// server, signed in: Back (Alt+Left) on the search page after a search's
// results and after the page was opened with a search (a tag timeline's title).
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "platform/ui/Frame.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {
void TypeText(QWindow *window, const QString &text)
{
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}
QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }
using test::Click;
} // namespace

class TestSearchBackEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        QVERIFY(_world.StartSignedIn(QStringLiteral("ann@example.com")));
        test::PrepareAppRun();
    }

    // Back (Alt+Left) after a search's results goes to the explore panel on
    // the same page, and only then off the page. A search the page was opened
    // with (a tag timeline's title) is left at once, back to that timeline.
    void backAfterResultsAndAfterADeepLinkedOpen()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        const auto shownPage = [] {
            platform::ui::Frame *root = App::RootFrame();
            return root && root->Content() ? root->Content()->TypeName() : QString();
        };
        QQuickWindow *window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Search"), &window) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr, 20000);
        window->requestActivate();
        Click(window, FindShown(QStringLiteral("Search"), &window));
        QQuickItem *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = FindShown(QStringLiteral("SearchTextBox"), &window)) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ChannelGridViewItem"), &window) != nullptr, 20000);
        Click(window, box);
        QTRY_VERIFY(box->hasActiveFocus());
        TypeText(window, QStringLiteral("cats"));
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("TagRow"), &window) != nullptr, 20000);
        QTest::keyClick(window, Qt::Key_Return);
        QQuickItem *grid = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((grid = FindShown(QStringLiteral("ZupoThumbnailsGridView"), &window)) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("count").toInt() > 0, 20000);

        // Back: the explore panel, the query gone, still the search page.
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ChannelGridViewItem"), &window) != nullptr, 20000);
        QCOMPARE(shownPage(), QStringLiteral("Zupo.Views.SearchPage"));
        QVERIFY(!FindShown(QStringLiteral("ZupoThumbnailsGridView"), &window));
        QCOMPARE(FindShown(QStringLiteral("SearchTextBox"), &window)->property("text").toString(), QString());
        // Back again leaves the page.
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(), QStringLiteral("Zupo.Views.HomeTimelinePage"), 20000);

        // A tag's timeline from the autocomplete list, its title opens the search of the tag.
        Click(window, FindShown(QStringLiteral("Search"), &window));
        QTRY_VERIFY_WITH_TIMEOUT((box = FindShown(QStringLiteral("SearchTextBox"), &window)) != nullptr, 20000);
        Click(window, box);
        QTRY_VERIFY(box->hasActiveFocus());
        TypeText(window, QStringLiteral("cats"));
        QQuickItem *tag = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tag = FindShown(QStringLiteral("TagRow"), &window)) != nullptr, 20000);
        QTest::qWait(150);
        Click(window, tag);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(), QStringLiteral("Zupo.Views.ZupoTimelinePage"), 20000);
        QQuickItem *title = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((title = FindShown(QStringLiteral("PageTitle"), &window)) != nullptr, 20000);
        QTest::qWait(150);
        Click(window, title);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(), QStringLiteral("Zupo.Views.SearchPage"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((grid = FindShown(QStringLiteral("ZupoThumbnailsGridView"), &window)) != nullptr, 20000);
        QVERIFY(!FindShown(QStringLiteral("SearchTextBox"), &window)->property("text").toString().isEmpty());
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage(), QStringLiteral("Zupo.Views.ZupoTimelinePage"), 20000);
    }
};

ZUPO_TEST_MAIN(TestSearchBackEndToEnd)
#include "test_search_back_end_to_end.moc"

// The whole app in this process with an offscreen window, against the sample
// server, signed in: the pane's Search tab, typing into the box (typing
// searches), Enter (the post search and its grid), then Home and Back bring
// the query and its results back.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QtTest>
#include <QCoroTask>

#include "app/application/AppHost.h"
#include "models/ZupoRecentSearch.h"
#include "platform/ui/Dialogs.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"

using namespace zupo;

namespace {

// Types text into the window's focus item, key by key.
void TypeText(QWindow *window, const QString &text)
{
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

using test::LogLines;

using test::LinesFrom;

QQuickItem *FindShown(const QString &name, QQuickWindow **window) { return test::FindShown(name, window, true); }

using test::Click;

} // namespace

class TestSearchEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _log;

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        _log = _world.RequestLog;
        QVERIFY(_world.StartSignedIn(QStringLiteral("ann@example.com")));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The end-of-service notice at launch is closed as a user would ("close").
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }

    void searchFromThePaneAndBack()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        QQuickWindow *window = nullptr;
        QQuickItem *tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = FindShown(QStringLiteral("Search"), &window)) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList"), &window) != nullptr, 20000);
        window->requestActivate();
        const int before = int(LogLines(_log).size());
        Click(window, FindShown(QStringLiteral("Search"), &window));

        QQuickItem *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = FindShown(QStringLiteral("SearchTextBox"), &window)) != nullptr, 20000);
        // The fresh page shows the explore panel with the featured channels.
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, before, QStringLiteral("GET /channels/featured?all=1")).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ChannelGridViewItem"), &window) != nullptr, 20000);

        Click(window, box);
        QTRY_VERIFY(box->hasActiveFocus());
        TypeText(window, QStringLiteral("cats"));
        // Each key asks again; the last asks for the whole word.
        QTRY_VERIFY_WITH_TIMEOUT(
            LinesFrom(_log, before, QStringLiteral("GET /search/sectioned")).join(' ').contains(QStringLiteral("q=cats")),
            20000);
        for (const QString &line : LinesFrom(_log, before, QStringLiteral("GET /search/sectioned")))
            QVERIFY2(line.contains(QStringLiteral("mode=typing")) && line.contains(QStringLiteral("sort=top")), qPrintable(line));
        // The autocomplete list offers the tag.
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("TagRow"), &window) != nullptr, 20000);
        // docs/search.png: the list while typing (ZUPO_SEARCH_SCREENSHOT=path, under Xvfb).
        if (const QString shot = qEnvironmentVariable("ZUPO_SEARCH_SCREENSHOT"); !shot.isEmpty()) {
            window->resize(1280, 800);
            QTest::qWait(1500); // the avatars arrive
            QVERIFY(window->grabWindow().save(shot));
        }

        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!LinesFrom(_log, before, QStringLiteral("GET /search/posts?")).isEmpty(), 20000);
        QVERIFY(LinesFrom(_log, before, QStringLiteral("GET /search/posts?")).first().contains(QStringLiteral("q=cats")));
        QQuickItem *grid = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((grid = FindShown(QStringLiteral("ZupoThumbnailsGridView"), &window)) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("count").toInt() > 0, 20000);
        const int found = grid->property("count").toInt();

        // Home, then back: the query and the grid come back.
        Click(window, FindShown(QStringLiteral("Home"), &window));
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("SearchTextBox"), &window) == nullptr, 20000);
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT((box = FindShown(QStringLiteral("SearchTextBox"), &window)) != nullptr, 20000);
        QCOMPARE(box->property("text").toString(), QStringLiteral("cats"));
        QTRY_VERIFY_WITH_TIMEOUT((grid = FindShown(QStringLiteral("ZupoThumbnailsGridView"), &window)) != nullptr, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("count").toInt(), found, 20000);
        // Leaving the page kept the query among the recent searches.
        const auto recent = QCoro::waitFor(ApplicationSettings::Current().GetRecentSearches());
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent.first()->Query(), QStringLiteral("cats"));
    }
};

ZUPO_TEST_MAIN(TestSearchEndToEnd)
#include "test_search_end_to_end.moc"

// The real zupo executable on a virtual X display, against the sample
// server, signed in as ann, moved through the home feed with the Down key:
// quit with SIGTERM and started again, it shows the post it was left on,
// with the promoted card only where the feed shows it (over the first
// post), also where the same post comes again further down as a re-post.
// The app's own log says which post is active; the session file written at
// each SIGTERM says what it saved.
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QtTest>

#include "app/application/SuspensionManager.h"
#include "models/ZupoAuthToken.h"
#include "settings/ApplicationSettings.h"
#include "support/AppProcess.h"
#include "support/EndToEnd.h"
#include "support/OnDisplay.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;
using test::AppProcess;

namespace {

// The home page's state in the session file: the object holding the list's keys.
QJsonObject HomeListState()
{
    QFile f(SuspensionManager::SessionStateFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const std::function<QJsonObject(const QJsonValue &)> find = [&](const QJsonValue &v) -> QJsonObject {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            if (o.contains(QStringLiteral("ZupoList.ActiveZupoId"))) return o;
            for (const QJsonValue &child : o)
                if (QJsonObject found = find(child); !found.isEmpty()) return found;
        } else if (v.isArray()) {
            for (const QJsonValue &child : v.toArray())
                if (QJsonObject found = find(child); !found.isEmpty()) return found;
        }
        return {};
    };
    return find(QJsonDocument::fromJson(f.readAll()).object());
}

// The saved value under a key (the file writes numbers and texts as typed objects).
QJsonValue Saved(const QJsonObject &state, const QString &key)
{
    const QJsonValue v = state.value(key);
    if (v.isObject() && v.toObject().contains(QStringLiteral("Value"))) return v.toObject().value(QStringLiteral("Value"));
    return v;
}

// The post ids of the saved list, in order.
QStringList SavedPostIds(const QJsonObject &state)
{
    QStringList ids;
    QJsonValue items = Saved(state, QStringLiteral("ZupoList.Items"));
    if (items.isObject()) items = items.toObject().value(QStringLiteral("$values"));
    for (const QJsonValue &v : items.toArray()) {
        const QJsonValue id = v.toObject().value(QStringLiteral("PostId"));
        ids << (id.isString() ? id.toString() : QString::number(id.toInteger()));
    }
    return ids;
}

// "active post <index> <id>": the posts the app made active, in order.
QStringList ActivePosts(const AppProcess &app)
{
    QStringList out;
    for (const QString &line : app.Output().split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1String("active post "));
        if (at >= 0) out << line.mid(at + 12).trimmed();
    }
    return out;
}

} // namespace

class TestHomeRestartEndToEnd : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SampleServerProcess> _server;
    QTemporaryDir _dir;
    QProcessEnvironment _env = QProcessEnvironment::systemEnvironment();

    std::unique_ptr<AppProcess> Start()
    {
        auto app = std::make_unique<AppProcess>(QStringList{}, _env, AppProcess::Screen::Display);
        if (!app->Started()) return nullptr;
        return app;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")) QSKIP("no X display (xvfb-run is missing)");
        QVERIFY(_dir.isValid());
        _server = test::StartSampleServer(_dir.filePath(QStringLiteral("requests.log")));
        QVERIFY(_server);
        _server->ExportEnvironment();
        const auto session = test::SignInAtServer(_server->BaseUrl(), QStringLiteral("ann@example.com"));
        QVERIFY(session);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(session->UserId);
        token->SetKey(session->Key);
        QVERIFY2(ApplicationSettings::Current().SetZupoSession(token), "no Secret Service here (scripts/test provides one)");
        // The hints of a first start are over: the home feed brings its promoted card.
        ApplicationSettings::Current().SetValue(QStringLiteral("IsNewUser"), false);
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zupo.feed.debug=true"));
    }
    void cleanupTestCase() { ApplicationSettings::Current().SetZupoSession(nullptr); }

    void restartShowsThePostItWasLeftOn_data()
    {
        QTest::addColumn<int>("downs"); // the Down keys from the first post; -1: to the first re-post of a post above it
        QTest::addColumn<QSize>("size");
        const QSize wide(1024, 720), narrow(400, 500);
        QTest::newRow("first post, the card beside it") << 0 << wide;
        QTest::newRow("first post, the card over it") << 0 << narrow;
        QTest::newRow("third post") << 2 << wide;
        QTest::newRow("third post, narrow") << 2 << narrow;
        QTest::newRow("a post shown again further down") << -1 << wide;
    }
    void restartShowsThePostItWasLeftOn()
    {
        QFETCH(int, downs);
        QFETCH(QSize, size);
        QFile::remove(SuspensionManager::SessionStateFilePath());
        QString left; // "<index> <id>" of the post the first run was left on
        {
            auto app = Start();
            QVERIFY(app);
            QVERIFY2(app->WaitFor(QStringLiteral("active post 0 "), 60000), qPrintable(app->Output()));
            QVERIFY2(app->WaitFor(QStringLiteral("promoted card shown"), 20000), qPrintable(app->Output()));
            QVERIFY2(app->WaitFor(QStringLiteral("end-of-service notice"), 20000), qPrintable(app->Output()));
            QVERIFY2(app->Resize(size.width(), size.height()), qPrintable(app->Output()));
            QVERIFY2(app->Key(QStringLiteral("Escape")), qPrintable(app->Output()));
            QVERIFY2(app->WaitFor(QStringLiteral("end-of-service notice closed"), 20000), qPrintable(app->Output()));
            for (int i = 0; downs < 0 || i < downs; ++i) {
                const int before = int(ActivePosts(*app).size());
                QVERIFY2(app->Key(QStringLiteral("Down")), qPrintable(app->Output()));
                QTRY_VERIFY2_WITH_TIMEOUT(ActivePosts(*app).size() > before, qPrintable(app->Output()), 20000);
                const QStringList posts = ActivePosts(*app);
                const QString id = posts.last().section(QLatin1Char(' '), 1);
                if (downs < 0) {
                    bool seen = false;
                    for (const QString &p : posts.mid(0, posts.size() - 1))
                        if (p.section(QLatin1Char(' '), 1) == id) seen = true;
                    if (seen) break;
                    QVERIFY2(i < 60, "no post comes twice in the first 60");
                }
            }
            left = ActivePosts(*app).last();
            QVERIFY(app->Terminate());
        }
        const QJsonObject first = HomeListState();
        QVERIFY2(!first.isEmpty(), "no saved home feed");
        const QString id = left.section(QLatin1Char(' '), 1);
        const int index = left.section(QLatin1Char(' '), 0, 0).toInt();
        QCOMPARE(Saved(first, QStringLiteral("ZupoList.ActiveZupoId")).toString(), id);
        QCOMPARE(SavedPostIds(first).value(index), id);
        QCOMPARE(Saved(first, QStringLiteral("ShowTimelineInjection")).toBool(), index == 0);

        auto app = Start();
        QVERIFY(app);
        QVERIFY2(app->WaitFor(QStringLiteral("session restored"), 60000), qPrintable(app->Output()));
        QVERIFY2(app->Resize(size.width(), size.height()), qPrintable(app->Output()));
        QVERIFY2(app->WaitFor(QStringLiteral("active post "), 60000), qPrintable(app->Output()));
        QCOMPARE(ActivePosts(*app).first(), left);
        // The card comes back over the first post only; the notice closed,
        // the feed has settled: the same post is active still.
        QVERIFY2(app->WaitFor(QStringLiteral("end-of-service notice"), 20000), qPrintable(app->Output()));
        QVERIFY2(app->Key(QStringLiteral("Escape")), qPrintable(app->Output()));
        QVERIFY2(app->WaitFor(QStringLiteral("end-of-service notice closed"), 20000), qPrintable(app->Output()));
        if (index == 0) QVERIFY2(app->WaitFor(QStringLiteral("promoted card shown"), 20000), qPrintable(app->Output()));
        QVERIFY(app->Terminate());
        QCOMPARE(ActivePosts(*app), QStringList{left});
        QCOMPARE(app->Count(QStringLiteral("promoted card shown")), index == 0 ? 1 : 0);
        const QJsonObject second = HomeListState();
        QCOMPARE(Saved(second, QStringLiteral("ZupoList.ActiveZupoId")).toString(), id);
        QCOMPARE(Saved(second, QStringLiteral("ShowTimelineInjection")).toBool(), index == 0);
        QCOMPARE(SavedPostIds(second), SavedPostIds(first));
    }
};

ZUPO_TEST_MAIN(TestHomeRestartEndToEnd)
#include "test_home_restart_end_to_end.moc"

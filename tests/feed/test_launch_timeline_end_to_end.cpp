// The real zupo executable, headless, against the sample server: signed out,
// the launch asks for the home list's first page before the home page is
// built, and the list shows that reply without asking again; signed in the
// page waits for the session as before.
#include <QtTest>

#include "models/ZupoAuthToken.h"
#include "settings/ApplicationSettings.h"
#include "support/AppProcess.h"
#include "support/EndToEnd.h"
#include "support/TempAppData.h"

using namespace zupo;
using test::AppProcess;

class TestLaunchTimelineEndToEnd : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::SampleServerProcess> _server;
    QTemporaryDir _dir;
    QString _log;

    // Requests of the log from line `from` on whose path starts with `start`.
    int Requests(const QString &start, int from) const
    {
        int n = 0;
        const QStringList lines = test::LogLines(_log);
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(start)) ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = test::StartSampleServer(_log);
        QVERIFY(_server);
        _server->ExportEnvironment();
    }
    void cleanup() { ApplicationSettings::Current().SetZupoSession(nullptr); }

    void firstPageAskedForOnceAtLaunch_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("timeline"); // the home list's request
        QTest::newRow("signed out") << false << QStringLiteral("GET /timelines/lists/");
        QTest::newRow("signed in") << true << QStringLiteral("GET /timelines/graph");
    }
    void firstPageAskedForOnceAtLaunch()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, timeline);
        if (signedIn) {
            const auto session = test::SignInAtServer(_server->BaseUrl(), QStringLiteral("ann@example.com"));
            QVERIFY(session);
            auto token = std::make_shared<ZupoAuthToken>();
            token->SetUserId(session->UserId);
            token->SetKey(session->Key);
            QVERIFY2(ApplicationSettings::Current().SetZupoSession(token),
                     "no Secret Service here (scripts/test provides one)");
        }
        const int before = int(test::LogLines(_log).size());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zupo.feed.debug=true"));
        AppProcess app({}, env);
        QVERIFY(app.Started());
        // the list shows its first post: the page's reply reached it
        QVERIFY2(app.WaitFor(QStringLiteral("active post 0 "), 60000), qPrintable(app.Output()));
        const QString asked = QStringLiteral("timeline page asked for at launch");
        const QString opening = QStringLiteral("opening \"Zupo.Views.HomeTimelinePage\"");
        if (signedIn) {
            QCOMPARE(app.Count(asked), 0);
        } else {
            // written before the home page is opened, so read no later
            QVERIFY2(app.When(asked) >= 0, qPrintable(app.Output()));
            QVERIFY2(app.When(opening) >= app.When(asked), qPrintable(app.Output()));
        }
        QCOMPARE(Requests(timeline, before), 1);
        QVERIFY(app.Terminate());
    }
};

ZUPO_TEST_MAIN(TestLaunchTimelineEndToEnd)
#include "test_launch_timeline_end_to_end.moc"

// The app (its real start, AppHost) offscreen in this process against the
// sample server, signed in as ann: the poller's first check at launch, what
// it asks for, the unread count in the navigation pane's badge and the toast
// it raises on the test's private bus; a zupo:// link opened with `gio open`
// through the app's registered entry reaches it and opens its page.

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "app/navigation/ViewContext.h"
#include "background/app/NotificationChecker.h"
#include "models/ZupoAuthToken.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/FakeNotificationServer.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace zupo;

namespace {
QStringList LogLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QQuickItem *FindItem(QQuickItem *item, const QString &name)
{
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = FindItem(child, name)) return found;
    return nullptr;
}

QQuickItem *FindShown(const QString &name)
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        auto *q = qobject_cast<QQuickWindow *>(w);
        if (!q || !q->isVisible()) continue;
        if (QQuickItem *found = FindItem(q->contentItem(), name)) return found;
    }
    return nullptr;
}
// The app's entry installed for this user as the handler of zupo:// links.
bool RegisterEntry()
{
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!QDir().mkpath(apps) || !QDir().mkpath(config)) return false;
    QFile::remove(apps + QStringLiteral("/zupo.desktop"));
    if (!QFile::copy(QStringLiteral(ZUPO_SOURCE_DIR "/resources/zupo.desktop"), apps + QStringLiteral("/zupo.desktop")))
        return false;
    QFile list(config + QStringLiteral("/mimeapps.list"));
    const QByteArray text("[Default Applications]\nx-scheme-handler/zupo=zupo.desktop\n");
    return list.open(QIODevice::WriteOnly | QIODevice::Truncate) && list.write(text) == text.size();
}
} // namespace

class TestPollerEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<test::SampleServerProcess> _server;
    platform::security::MemoryVault _vault;
    QString _userId;
    QString _key;

    QByteArray Get(const QString &path)
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_server->BaseUrl() + path));
        request.setRawHeader("zupo-session-id", _key.toUtf8());
        QNetworkReply *reply = net.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        test::WaitForSignal(done, 10000);
        reply->deleteLater();
        return reply->readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _log = _dir.filePath(QStringLiteral("requests.log"));
        _server = test::StartSampleServer(_log, {QStringLiteral("--request-log-notes")});
        QVERIFY(_server);
        QVERIFY(_server->SignIn(QStringLiteral("ann@example.com"), &_userId, &_key));
        platform::security::SetVault(&_vault);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(_userId);
        token->SetKey(_key);
        ApplicationSettings::Current().SetZupoSession(token);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // the end-of-service notice is closed as a user would
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &) { return 0; });
    }

    void cleanupTestCase() { platform::security::SetVault(nullptr); }

    void launchChecksAndThePaneShowsTheCount()
    {
        const int unread = QJsonDocument::fromJson(Get(QStringLiteral("/users/%1/activityCounts?clear=0").arg(_userId)))
                               .object().value(QStringLiteral("data")).toObject()
                               .value(QStringLiteral("notifications")).toInt();
        QVERIFY(unread > 1);
        test::FakeNotificationServer notifications;
        QVERIFY(notifications.Register());
        const int before = int(LogLines(_log).size());

        AppHost host({});
        QVERIFY(!host.Forwarded());

        // the app's check: its session, never the polling header
        const QString counts =
            QStringLiteral("GET /users/%1/activityCounts [session=ann polling=none]").arg(_userId);
        QTRY_VERIFY2_WITH_TIMEOUT(LogLines(_log).mid(before).contains(counts), qPrintable(LogLines(_log).mid(before).join(u'\n')), 30000);
        // the items are read without marking them read
        const QString page = QStringLiteral("GET /users/%1/notifications/grouped?page=1&size=%2&clear=0 [session=ann polling=none]")
                                 .arg(_userId).arg(unread);
        QTRY_VERIFY2_WITH_TIMEOUT(LogLines(_log).mid(before).contains(page), qPrintable(LogLines(_log).mid(before).join(u'\n')), 30000);

        // the pane's badge shows the count
        QQuickItem *badge = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((badge = FindShown(QStringLiteral("Badge"))) && badge->isVisible(), 30000);
        QQuickItem *text = badge->childItems().value(0);
        QVERIFY(text);
        QTRY_COMPARE_WITH_TIMEOUT(text->property("text").toString(), QString::number(unread), 10000);

        // one toast for the new items: the count text, opening the activity page
        QTRY_COMPARE_WITH_TIMEOUT(notifications.Received().size(), 1, 10000);
        const QString body = notifications.Received().first().Body;
        QVERIFY2(body.startsWith(QLatin1String("You have ")) && body.endsWith(QLatin1String(" new notifications")),
                 qPrintable(body));
        QVERIFY(!ApplicationSettings::Current().LastNotificationToastId().isEmpty());
        QVERIFY(ApplicationSettings::Current().LastNotificationsCheck() > 0);

        // a forced check asks again at once, and raises no second toast
        auto *checker = App::NotificationCheckerInstance();
        QVERIFY(checker);
        const int lines = int(LogLines(_log).size());
        bool done = false;
        auto check = [&]() -> QCoro::Task<> {
            co_await checker->CheckNotifications(true);
            done = true;
        };
        auto task = check();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(LogLines(_log).mid(lines).contains(counts));
        QCOMPARE(notifications.Received().size(), 1);
        // within the minute an ordinary check does nothing
        done = false;
        const int lines2 = int(LogLines(_log).size());
        auto quiet = [&]() -> QCoro::Task<> {
            co_await checker->CheckNotifications(false);
            done = true;
        };
        auto task2 = quiet();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(!LogLines(_log).mid(lines2).contains(counts));

        // a zupo:// link opened on the desktop through the registered entry
        // reaches this app, which opens the activity page it names
        QVERIFY(RegisterEntry());
        const auto shown = [] {
            auto *frame = ViewContext::Main()->RootFrame();
            return frame && frame->Content() ? frame->Content()->TypeName() : QString();
        };
        QCOMPARE(shown(), QStringLiteral("Zupo.Views.HomeTimelinePage"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("PATH"), QStringLiteral(ZUPO_BINARY_DIR "/bin:") + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess gio;
        gio.setProcessEnvironment(env);
        gio.setProcessChannelMode(QProcess::MergedChannels);
        gio.start(QStringLiteral("gio"), {QStringLiteral("open"), QStringLiteral("zupo://activity/")});
        QVERIFY(gio.waitForFinished(30000));
        QVERIFY2(gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0, gio.readAll().constData());
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("Zupo.Views.NotificationsPage"), 30000);
    }
};

ZUPO_TEST_MAIN(TestPollerEndToEnd)
#include "test_poller_end_to_end.moc"

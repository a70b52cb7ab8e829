// A click on a toast of the built zupo-background after its run has ended,
// as a person clicks it (the stand-in notification server sends
// ActionInvoked "default"), against the sample server signed in as ann: the
// app opens what the toast announces. With the app closed the click starts
// it; with the app running (this process's AppHost, its poller stopped as
// when it is minimised) the click reaches that instance. A count toast opens
// the activity page, a single one the post.

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "app/navigation/ViewContext.h"
#include "background/app/NotificationChecker.h"
#include "platform/security/CredentialVault.h"
#include "platform/storage/LocalSettings.h"
#include "platform/ui/Frame.h"
#include "support/EndToEnd.h"
#include "support/FakeNotificationServer.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace zupo;

namespace {
QString HostProgram()
{
    return qEnvironmentVariable("ZUPO_BIN_DIR", QStringLiteral(ZUPO_BINARY_DIR "/bin")) + QStringLiteral("/zupo-background");
}

QString ShownPage()
{
    auto *frame = ViewContext::Main() ? ViewContext::Main()->RootFrame() : nullptr;
    return frame && frame->Content() ? frame->Content()->TypeName() : QString();
}

NotificationChecker *Poller() { return dynamic_cast<NotificationChecker *>(App::NotificationCheckerInstance()); }

QStringList Watchers()
{
    return QDBusConnection::sessionBus().interface()->registeredServiceNames().value().filter(
        QStringLiteral("example.zupo.Zupo.ToastWatcher."));
}
} // namespace

class TestToastClickEndToEnd : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    QString _requests; // the sample server's log
    QString _output;   // what the host, its watcher and the apps they start print
    std::unique_ptr<test::SampleServerProcess> _server;
    QString _ann, _annKey, _bob, _bobKey;
    std::unique_ptr<test::FakeNotificationServer> _notifications;

    QByteArray Call(const QByteArray &method, const QString &path, const QString &key)
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(_server->BaseUrl() + path));
        request.setRawHeader("zupo-session-id", key.toUtf8());
        QNetworkReply *reply = net.sendCustomRequest(request, method);
        QSignalSpy done(reply, &QNetworkReply::finished);
        test::WaitForSignal(done, 10000);
        reply->deleteLater();
        return reply->readAll();
    }

    // Everything ann has is seen; then bob likes each of her posts anew.
    void FreshLikes(const QStringList &posts)
    {
        Call("GET", QStringLiteral("/users/%1/notifications/grouped?page=1&size=200&clear=1").arg(_ann), _annKey);
        for (const QString &post : posts) {
            Call("DELETE", QStringLiteral("/posts/%1/likes").arg(post), _bobKey);
            Call("POST", QStringLiteral("/posts/%1/likes").arg(post), _bobKey);
        }
    }

    QStringList AnnsPosts()
    {
        QStringList out;
        const QJsonArray records =
            QJsonDocument::fromJson(Call("GET", QStringLiteral("/timelines/users/%1?page=1&size=20").arg(_ann), _annKey))
                .object().value(QStringLiteral("data")).toObject().value(QStringLiteral("records")).toArray();
        // her own posts, not the ones she re-posted
        for (const QJsonValue &r : records)
            if (QString::number(r.toObject().value(QStringLiteral("userId")).toInteger()) == _ann && !r.toObject().contains(QStringLiteral("repost")))
                out << QString::number(r.toObject().value(QStringLiteral("postId")).toInteger());
        return out;
    }

    // One run of the host to its end; the toast it raised (null when none).
    std::optional<test::ReceivedNotification> RunHost()
    {
        // the host never skips its run for the app's own check here
        auto &settings = platform::storage::LocalSettings::Current();
        settings.Remove(QStringLiteral("LastNotificationsCheck"));
        settings.Flush();
        const qsizetype before = _notifications->Received().size();
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zupo.splash.info=true;zupo.host.info=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("[%{pid}] %{category}: %{message}"));
        host.setProcessEnvironment(env);
        // the watcher and the apps a click starts write here too
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.setStandardOutputFile(_output, QIODevice::Append);
        host.start(HostProgram(), {QStringLiteral("Zupo.Background.ZupoBackgroundTask")});
        if (!host.waitForStarted(10000)) return std::nullopt;
        QSignalSpy finished(&host, &QProcess::finished);
        if (!test::WaitForSignal(finished, 40000) || host.exitCode() != 0) {
            qWarning("the host did not end well: %d", host.exitCode());
            return std::nullopt;
        }
        QCoreApplication::processEvents();
        if (_notifications->Received().size() != before + 1) {
            qWarning("the host raised %d toasts", int(_notifications->Received().size() - before));
            return std::nullopt;
        }
        return _notifications->Received().last();
    }

    // The host's and the watcher's lines (what a failed run says).
    QString HostLines() const
    {
        QStringList out;
        for (const QString &l : Output().split(u'\n'))
            if (l.contains(QLatin1String("zupo.background")) || l.contains(QLatin1String("toast"))) out << l;
        return out.join(u'\n');
    }

    QString Output() const
    {
        QFile f(_output);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The process id of the app that printed the line, once it has.
    qint64 AppThatPrinted(const QString &line, int from)
    {
        qint64 pid = 0;
        const QRegularExpression pattern(QStringLiteral("\\[(\\d+)\\] ") + QRegularExpression::escape(line));
        (void)test::WaitFor([&] {
            const QRegularExpressionMatch m = pattern.match(Output().mid(from));
            if (m.hasMatch()) pid = m.captured(1).toLongLong();
            return pid > 0;
        }, 60000);
        return pid;
    }

    static bool End(qint64 pid)
    {
        if (pid <= 0 || ::kill(pid_t(pid), SIGTERM) != 0) return false;
        return test::WaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(HostProgram()));
        QVERIFY(_dir.isValid());
        _requests = _dir.filePath(QStringLiteral("requests.log"));
        _output = _dir.filePath(QStringLiteral("output.log"));
        _server = test::StartSampleServer(_requests, {QStringLiteral("--request-log-notes")});
        QVERIFY(_server);
        QVERIFY(_server->SignIn(QStringLiteral("ann@example.com"), &_ann, &_annKey));
        QVERIFY(_server->SignIn(QStringLiteral("bob@example.com"), &_bob, &_bobKey));
        // where the app keeps the session: this test's own Secret Service
        platform::security::SecretServiceVault vault;
        QVERIFY(vault.Add(QStringLiteral("Zupo"), QStringLiteral("ZupoSession"),
                          QStringLiteral("{\"UserId\":\"%1\",\"Key\":\"%2\"}").arg(_ann, _annKey)));
        _notifications = std::make_unique<test::FakeNotificationServer>();
        QVERIFY(_notifications->Register());
        test::PrepareAppRun();
    }

    void withTheAppClosed()
    {
        // ann's unread activity: a count toast
        const auto count = RunHost();
        QVERIFY2(count, qPrintable(HostLines()));
        QVERIFY2(count->Body.startsWith(QLatin1String("You have ")), qPrintable(count->Body));
        // the run has ended; its toast is still clickable
        QTRY_COMPARE(Watchers().size(), 1);
        int from = int(Output().size());
        _notifications->Click(count->Id);
        const qint64 first = AppThatPrinted(QStringLiteral("zupo.splash: opening \"Zupo.Views.NotificationsPage\""), from);
        QVERIFY2(first > 0, qPrintable(Output()));
        // the click was the watcher's last: it has gone
        QTRY_VERIFY_WITH_TIMEOUT(Watchers().isEmpty(), 20000);
        QVERIFY(End(first));

        // one new like of one of ann's posts: the toast names it and opens the post
        const QStringList posts = AnnsPosts();
        QVERIFY(posts.size() >= 3);
        FreshLikes({posts[0]});
        const auto single = RunHost();
        QVERIFY2(single, qPrintable(HostLines()));
        QCOMPARE(single->Body, QStringLiteral("bob liked your post"));
        from = int(Output().size());
        const int asked = int(test::LogLines(_requests).size());
        _notifications->Click(single->Id);
        const qint64 second = AppThatPrinted(QStringLiteral("zupo.splash: opening \"Zupo.Views.ZupoTimelinePage\""), from);
        QVERIFY2(second > 0, qPrintable(Output()));
        // the timeline page shows that post: the app asks for it
        QVERIFY(test::WaitForLine(_requests, QStringLiteral("GET /timelines/posts/%1?").arg(posts[0]), asked) >= 0);
        QVERIFY(End(second));
    }

    void withTheAppRunning()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        // the page the closed app was left on comes back
        QTRY_VERIFY_WITH_TIMEOUT(!ShownPage().isEmpty(), 30000);
        // minimised, the app's poller rests and the host is the one that notifies
        QTRY_VERIFY_WITH_TIMEOUT(Poller() && Poller()->IsPolling(), 30000);
        Poller()->Stop();
        const QStringList posts = AnnsPosts();
        QVERIFY(posts.size() >= 3);

        FreshLikes({posts[1], posts[2]});
        const auto count = RunHost();
        QVERIFY2(count, qPrintable(HostLines()));
        QCOMPARE(count->Body, QStringLiteral("You have 2 new notifications"));
        QTRY_COMPARE(Watchers().size(), 1);
        _notifications->Click(count->Id);
        QTRY_COMPARE_WITH_TIMEOUT(ShownPage(), QStringLiteral("Zupo.Views.NotificationsPage"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(Watchers().isEmpty(), 20000);
        // the launch started the poller again; it rests once more
        QTRY_VERIFY_WITH_TIMEOUT(Poller() && Poller()->IsPolling(), 30000);
        Poller()->Stop();

        FreshLikes({posts[0]});
        const auto single = RunHost();
        QVERIFY2(single, qPrintable(HostLines()));
        QCOMPARE(single->Body, QStringLiteral("bob liked your post"));
        _notifications->Click(single->Id);
        QTRY_COMPARE_WITH_TIMEOUT(ShownPage(), QStringLiteral("Zupo.Views.ZupoTimelinePage"), 30000);
        const QString parameter = ViewContext::Main()->RootFrame()->CurrentEntry().Parameter;
        QVERIFY2(parameter.contains(QStringLiteral("SingleZupo")) && parameter.contains(posts[0]), qPrintable(parameter));
    }
};

ZUPO_TEST_MAIN(TestToastClickEndToEnd)
#include "test_toast_click_end_to_end.moc"

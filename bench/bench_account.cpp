// The sign-in's benchmarks, in one run, in process against the sample server
// (the app's vault a MemoryVault), its window offscreen:
//
// Cycles: 50 times open the sign-in modal, type a sample account, Enter, wait
// for LoggedIn, sign out. After each cycle prints whether the live instances
// of the modal, its form, the pages and the user records are back at the
// count before the first cycle (target: no excess), and the resident memory
// (VmRSS) at cycles 10 and 50 with the growth between (target: under 5%).
//
// Latency: the median time from the Enter key to LoggedIn, beside a
// QNetworkAccessManager doing the same two requests (the sign-in and the
// user read with the new key) in the same run; prints both and the
// difference (target: under 25 ms).
//
//   bench_account           50 cycles
//   bench_account --quick   12 cycles (memory from cycle 4 to 12)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "platform/media/MediaPlayer.h"
#include "platform/security/CredentialVault.h"
#include "platform/system/HeapArenas.h"
#include "support/Await.h"
#include "support/EndToEnd.h"
#include "support/BenchMeasures.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

namespace {

// Live objects of the kinds that a sign-in makes and must give back.
QHash<QString, int> LiveCounts()
{
    return zupo::test::LiveObjects::Count({{QStringLiteral("FullScreenLoginModal"), "zupo::FullScreenLoginModal"},
                                           {QStringLiteral("LoginViewModel"), "zupo::LoginViewModel"},
                                           {QStringLiteral("ZupoUserModel"), "zupo::ZupoUserModel"},
                                           {QStringLiteral("pages"), "zupo::BasePage"}});
}

using zupo::test::Median;
using zupo::test::ResidentMiB;
void Settle() { zupo::test::SettleDeletes(); }

class SignIns : public QObject, public zupo::IEventHandler<zupo::LoggedIn>
{
public:
    int Count = 0;
    QElapsedTimer *Clock = nullptr;
    qint64 At = 0;
    void Handle(const zupo::LoggedIn &) override
    {
        ++Count;
        if (Clock) At = Clock->nsecsElapsed();
    }
};

// The same two requests with a plain QNetworkAccessManager: ms each time.
double ReferenceSignIn(QNetworkAccessManager &net, const QString &base)
{
    QElapsedTimer t;
    t.start();
    QNetworkRequest login(QUrl(base + QStringLiteral("/users/authenticate")));
    login.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = net.post(login, QByteArrayLiteral("username=ann%40example.com&password=sample-pass"));
    while (!reply->isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QString key = QJsonDocument::fromJson(reply->readAll()).object()[QStringLiteral("data")].toObject()[QStringLiteral("key")].toString();
    reply->deleteLater();
    QNetworkRequest me(QUrl(base + QStringLiteral("/users/me")));
    me.setRawHeader("zupo-session-id", key.toUtf8());
    reply = net.get(me);
    while (!reply->isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    reply->readAll();
    reply->deleteLater();
    return double(t.nsecsElapsed()) / 1e6;
}

QQuickItem *Shown(const char *name, QQuickWindow **window) { return zupo::test::FindShown(QString::fromLatin1(name), window, true); }

} // namespace

int main(int argc, char *argv[])
{
    platform::system::LimitHeapArenas();
    // the media back end as the app's entry sets it (the home feed plays remote clips)
    platform::media::PrepareMediaBackend();
    zupo::test::TempAppData appData;
    zupo::test::LiveObjects::Install();
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zupo"));
    QCoreApplication::setOrganizationName(QStringLiteral("zupo"));
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int cycles = quick ? 12 : 50;
    const int early = quick ? 4 : 10;

    zupo::test::SampleServerProcess server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_account: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    server.ExportEnvironment();
    platform::security::MemoryVault vault;
    platform::security::SetVault(&vault);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QElapsedTimer clock;
    clock.start();
    SignIns events;
    events.Clock = &clock;
    QList<double> ours, reference;
    QHash<QString, int> baseline;
    int excessCycles = 0;
    double rssEarly = 0, rssLate = 0;
    {
        zupo::AppHost host({});
        zupo::ViewContext::Main()->Bus()->Subscribe(&events);
        QQuickWindow *window = nullptr;
        if (!zupo::test::WaitFor([&] { return Shown("Login", &window) != nullptr; }, 30000)) {
            std::fprintf(stderr, "bench_account: the signed-out header did not show\n");
            return 1;
        }
        QTest::qWait(300);
        QTest::keyClick(window, Qt::Key_Escape); // the end-of-service notice
        QNetworkAccessManager net;
        for (int cycle = 0; cycle <= cycles; ++cycle) {
            Settle();
            if (cycle == 1) baseline = LiveCounts(); // after one cycle has loaded what stays
            zupo::App::ShowLoginDialog();
            QQuickItem *email = nullptr;
            if (!zupo::test::WaitFor([&] { return (email = Shown("EmailBox", &window)) != nullptr; }, 10000)) {
                std::fprintf(stderr, "bench_account: the modal did not open (cycle %d)\n", cycle);
                return 1;
            }
            email->forceActiveFocus();
            for (QChar c : QStringLiteral("ann@example.com")) QTest::keyClick(window, c.toLatin1());
            Shown("PasswordBox", &window)->forceActiveFocus();
            for (QChar c : QStringLiteral("sample-pass")) QTest::keyClick(window, c.toLatin1());
            const int before = events.Count;
            const qint64 enter = clock.nsecsElapsed();
            QTest::keyClick(window, Qt::Key_Return);
            if (!zupo::test::WaitFor([&] { return events.Count > before; }, 10000)) {
                std::fprintf(stderr, "bench_account: no sign-in (cycle %d)\n", cycle);
                return 1;
            }
            if (cycle > 0) ours << double(events.At - enter) / 1e6;
            (void)zupo::test::WaitFor([&] { return Shown("EmailBox", &window) == nullptr; }, 5000);
            zupo::test::Await(zupo::App::SignOut());
            (void)zupo::test::WaitFor([&] { return Shown("Login", &window) != nullptr; }, 10000);
            if (cycle > 0) reference << ReferenceSignIn(net, server.BaseUrl());
            Settle();
            if (cycle >= 1) {
                const QHash<QString, int> now = LiveCounts();
                bool excess = false;
                for (const QString &kind : {QStringLiteral("FullScreenLoginModal"), QStringLiteral("LoginViewModel"),
                                            QStringLiteral("ZupoUserModel"), QStringLiteral("pages")})
                    excess = excess || now.value(kind) > baseline.value(kind);
                if (excess) {
                    ++excessCycles;
                    std::printf("cycle %d: modal %d, form %d, user records %d, pages %d (baseline %d, %d, %d, %d)\n", cycle,
                                now.value(QStringLiteral("FullScreenLoginModal")), now.value(QStringLiteral("LoginViewModel")),
                                now.value(QStringLiteral("ZupoUserModel")), now.value(QStringLiteral("pages")),
                                baseline.value(QStringLiteral("FullScreenLoginModal")), baseline.value(QStringLiteral("LoginViewModel")),
                                baseline.value(QStringLiteral("ZupoUserModel")), baseline.value(QStringLiteral("pages")));
                }
            }
            if (cycle == early) rssEarly = ResidentMiB();
            if (cycle == cycles) rssLate = ResidentMiB();
        }
    }
    const double growth = rssEarly > 0 ? (rssLate - rssEarly) / rssEarly * 100 : 0;
    std::printf("cycles: %d of open, sign in, sign out\n", cycles);
    std::printf("  cycles with live modal, form, page or user instances above the baseline: %d (target 0)\n", excessCycles);
    std::printf("  resident memory: %.1f MiB at cycle %d, %.1f MiB at cycle %d, growth %.1f%% (target under 5%%)\n", rssEarly,
                early, rssLate, cycles, growth);
    const double a = Median(ours), b = Median(reference);
    std::printf("latency: Enter to LoggedIn, median of %lld\n", static_cast<long long>(ours.size()));
    std::printf("  the app                          %.1f ms\n", a);
    std::printf("  QNetworkAccessManager, same two  %.1f ms (reference)\n", b);
    std::printf("  difference                       %.1f ms (target under 25 ms)\n", a - b);
    platform::security::SetVault(nullptr);
    return 0;
}

// The activity page's cost per loaded item as the list grows: the page and
// its view (offscreen), signed in as ann against the sample server with 5,000
// extra activities, scrolled page by page (40 items each) to the end. Prints
// the process CPU time per item at 500 and at 5,000 items and the ratio of the
// two totals: linear growth gives 10, a rescan of every row per page about
// 100 (target at most 12). The server runs in its own process, so only the
// client's work is counted.
// Then the reference, in the same run: the same pages (the requests the page
// made, from the server's request log) fetched again with
// QNetworkAccessManager, decoded with QJsonDocument and appended to a plain
// list model, one row of a few roles per record. Prints both costs per item
// and their ratio (target: the page under 200 us per item).
// --quick loads 200 and 1,000 items (CTest).
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardItemModel>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/async/DispatcherEx.h"
#include "models/ZupoAuthToken.h"
#include "people/NotificationsPage.h"
#include "people/PeopleWiring.h"
#include "platform/security/CredentialVault.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/Await.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/people/BenchSession.h"

using namespace zupo;

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Scrolls to the end and loads pages until the list holds `target` items (or
// nothing more comes). It waits for each page in the event loop: a loop of
// short waits would add its own CPU time, the longer the slower the server.
bool LoadUntil(NotificationsPage &page, QQuickItem *list, int target)
{
    auto *items = page.Notifications();
    QSignalSpy pages(items, &IncrementalLoadingCollectionBase::PageLoaded);
    while (items->Count() < target && items->HasMoreItems()) {
        const int before = items->Count();
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        if (!items->IsLoadingMore()) items->LoadMoreItemsAsync(0);
        while (items->Count() == before && items->HasMoreItems() && test::WaitForSignal(pages, 30000)) {
        }
        if (items->Count() == before && items->HasMoreItems()) return false;
    }
    return items->Count() >= target;
}

// The reference's model: one row per record with the texts a row shows.
enum ReferenceRole { UserNameRole = Qt::UserRole + 1, BodyRole, AvatarRole, ThumbnailRole, CreatedRole, TypeRole };

// Fetches each page the app asked for, decodes it with QJsonDocument and
// appends its records to `model`; the records appended, -1 on a failed page.
int ReferenceLoad(const QString &baseUrl, const QStringList &targets, const QString &sessionKey, QStandardItemModel &model)
{
    QNetworkAccessManager network;
    int records = 0;
    for (const QString &target : targets) {
        QNetworkRequest request(QUrl(baseUrl + target));
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("zupo-session-id", sessionKey.toUtf8());
        QNetworkReply *reply = network.get(request);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) return -1;
        const QJsonArray page =
            QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("data")).toObject().value(QLatin1String("records")).toArray();
        QList<QStandardItem *> rows;
        for (const QJsonValue &value : page) {
            const QJsonObject record = value.toObject();
            auto *row = new QStandardItem;
            row->setData(record.value(QLatin1String("username")).toString(), UserNameRole);
            row->setData(record.value(QLatin1String("body")).toString(), BodyRole);
            row->setData(record.value(QLatin1String("avatarUrl")).toString(), AvatarRole);
            row->setData(record.value(QLatin1String("thumbnailUrl")).toString(), ThumbnailRole);
            row->setData(record.value(QLatin1String("created")).toString(), CreatedRole);
            row->setData(record.value(QLatin1String("type")).toString(), TypeRole);
            rows << row;
        }
        for (QStandardItem *row : rows) model.appendRow(row);
        records += int(rows.size());
    }
    return records;
}

} // namespace

int main(int argc, char *argv[])
{
    bool quick = false;
    for (int i = 1; i < argc; ++i) quick = quick || QByteArray(argv[i]) == "--quick";
    const int small = quick ? 200 : 500, large = quick ? 1000 : 5000;
    test::TempAppData appData;
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("requests.log"));
    test::SampleServerProcess server({QStringLiteral("--activities"), QString::number(large), QStringLiteral("--request-log"), log});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_activity: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    qputenv("ZUPO_API_URL", server.BaseUrl().toUtf8());
    qputenv("ZUPO_MEDIA_URL", server.BaseUrl().toUtf8());
    const auto session = test::SignInAtServer(server.BaseUrl(), QStringLiteral("ann@example.com"));
    if (!session) {
        std::fprintf(stderr, "bench_activity: cannot sign in at the sample server\n");
        return 1;
    }
    test::BenchSession signedIn(*session);

    int rc = 0;
    {
        NotificationsPage page;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/People/NotificationsPage.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"page", QVariant::fromValue<QObject *>(&page)}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            std::fprintf(stderr, "bench_activity: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        QQuickWindow window;
        window.resize(1200, 800);
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        QQuickItem *list = test::FindItem(item, QStringLiteral("NotificationsList"));

        // frames drawn while the pages load: each costs a pass of the
        // (software) renderer over the list, whatever changed
        int frames = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
        const double start = CpuSeconds();
        test::Await(page.LoadStateAsync(LoadStateEventArgs(QVariant(), std::nullopt, std::nullopt)));
        if (!LoadUntil(page, list, small)) {
            std::fprintf(stderr, "bench_activity: the list stopped at %d items\n", page.Notifications()->Count());
            rc = 1;
        } else {
            const int atSmall = page.Notifications()->Count();
            const double costSmall = CpuSeconds() - start;
            if (!LoadUntil(page, list, large)) {
                std::fprintf(stderr, "bench_activity: the list stopped at %d items\n", page.Notifications()->Count());
                rc = 1;
            } else {
                const int atLarge = page.Notifications()->Count();
                const double costLarge = CpuSeconds() - start;
                const int framesLarge = frames;
                std::printf("bench_activity: pages of 40 against the sample server, view offscreen\n");
                std::printf("  %5d items: %.3f s CPU, %.1f us per item\n", atSmall, costSmall, costSmall * 1e6 / atSmall);
                std::printf("  %5d items: %.3f s CPU, %.1f us per item\n", atLarge, costLarge, costLarge * 1e6 / atLarge);
                std::printf("  cost(%d) / cost(%d) = %.2f (items ratio %.1f; target at most %.0f)\n", atLarge, atSmall,
                            costLarge / costSmall, double(atLarge) / atSmall, 1.2 * large / small);
                std::printf("  %d frames drawn, %.1f per page of 40\n", framesLarge, framesLarge * 40.0 / atLarge);
                // the same pages, as the page asked for them (follow requests and all)
                QStringList targets;
                for (const QString &line : test::LogLines(log))
                    if (line.startsWith(QLatin1String("GET ")) && line.contains(QLatin1String("/notifications/grouped")))
                        targets << line.mid(4).section(QLatin1Char(' '), 0, 0);
                QStandardItemModel reference;
                const double refStart = CpuSeconds();
                const int refItems = ReferenceLoad(server.BaseUrl(), targets, session->Key, reference);
                const double refCost = CpuSeconds() - refStart;
                double load[3] = {};
                ::getloadavg(load, 3);
                if (refItems <= 0) {
                    std::fprintf(stderr, "bench_activity: the reference loaded no page\n");
                    rc = 1;
                } else {
                    const double ours = costLarge * 1e6 / atLarge, theirs = refCost * 1e6 / refItems;
                    std::printf("  reference, %d pages with QJsonDocument into a plain list model: %d items, %.3f s CPU, "
                                "%.1f us per item\n", int(targets.size()), refItems, refCost, theirs);
                    std::printf("  per item: page %.1f us, reference %.1f us, ratio %.1f (target: the page at most "
                                "200 us per item: %s); load average %.2f\n",
                                ours, theirs, ours / theirs, ours <= 200 ? "met" : "NOT met", load[0]);
                }
            }
        }
    }
    return rc;
}

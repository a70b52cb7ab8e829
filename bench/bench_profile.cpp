// The profile grid's memory as it grows: ann's profile seen by bob, the real
// control and its view in an offscreen window, against a sample server that
// gives each user 2,000 posts (--posts 24000; her grid also holds her
// re-posts). The grid is scrolled to its end page by page (80 posts a page). At 500 and at 2,000 loaded posts the
// resident memory (VmRSS) is read a number of times once the grid has settled
// (no page on its way, the tiles laid out), as bench_feed reads it, and the
// medians are printed with the growth between them (targets: under 300 MB,
// growth under 25%), and the thumbnails the grid holds decoded against the
// tiles it keeps (those in view plus its cache buffer).
//
//   bench_profile           2,000 posts
//   bench_profile --quick   100 posts (medians at 80 and at the end)
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "people/ProfileControl.h"
#include "platform/media/MediaPlayer.h"
#include "platform/system/HeapArenas.h"
#include "support/Await.h"
#include "support/EndToEnd.h"
#include "support/SampleServerProcess.h"
#include "support/TempAppData.h"
#include "support/people/BenchSession.h"
#include "support/BenchMeasures.h"

using namespace zupo;

namespace {

template <typename F> bool WaitUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}


struct Held
{
    int Decoded = 0; // tiles whose picture is decoded
    int Loading = 0; // tiles whose picture is on its way
    int Tiles = 0;   // tiles the grid keeps (not in its reuse pool)
};

Held HeldThumbnails(QQuickItem *grid)
{
    Held h;
    for (QQuickItem *tile : test::FindItems(grid, [](QQuickItem *i) {
             return i->objectName() == QLatin1String("ProfileThumbnail") && i->isVisible();
         })) {
        ++h.Tiles;
        QQuickItem *image = test::FindItem(tile, QStringLiteral("ThumbnailImage"));
        const int status = image ? image->property("status").toInt() : 0;
        if (status == 1 /* Image.Ready */) ++h.Decoded;
        if (status == 2 /* Image.Loading */) ++h.Loading;
    }
    return h;
}

} // namespace

int main(int argc, char *argv[])
{
    platform::system::LimitHeapArenas(); // as the app's own entry does
    platform::media::PrepareMediaBackend();
    bool quick = false;
    for (int i = 1; i < argc; ++i) quick = quick || QByteArray(argv[i]) == "--quick";
    const int perUser = quick ? 100 : 2000;
    const int early = quick ? 80 : 500;
    const int samples = quick ? 5 : 15;
    test::TempAppData appData;
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    test::SampleServerProcess server({QStringLiteral("--posts"), QString::number(perUser * 12)});
    if (!server.Start()) {
        std::fprintf(stderr, "bench_profile: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    qputenv("ZUPO_API_URL", server.BaseUrl().toUtf8());
    qputenv("ZUPO_MEDIA_URL", server.BaseUrl().toUtf8());
    const auto ann = test::SignInAtServer(server.BaseUrl(), QStringLiteral("ann@example.com"));
    const auto bob = test::SignInAtServer(server.BaseUrl(), QStringLiteral("bob@example.com"));
    if (!ann || !bob) {
        std::fprintf(stderr, "bench_profile: cannot sign in at the sample server\n");
        return 1;
    }
    test::BenchSession signedIn(*bob);

    int rc = 0;
    {
        ProfileControl control;
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zupo/People/ProfileControl.qml")));
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{QStringLiteral("control"), QVariant::fromValue<QObject *>(&control)}}));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            std::fprintf(stderr, "bench_profile: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        QQuickWindow window;
        window.resize(1024, 720);
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        QElapsedTimer clock;
        clock.start();
        test::Await(control.OnActivate(ann->UserId, false, nullptr, nullptr, false));
        QQuickItem *grid = test::FindItem(item, QStringLiteral("ZupoThumbnailsGridView"));
        if (!grid || !control.PostsList() || control.ActiveThumbnails() != control.PostsList()) {
            std::fprintf(stderr, "bench_profile: the grid did not load\n");
            return 1;
        }
        auto *posts = control.PostsList()->Zupos();
        // the wheel at the grid's end: the view lays out what arrived, then moves to its end
        auto toEnd = [grid] {
            QTest::qWait(20);
            QMetaObject::invokeMethod(grid, "positionViewAtEnd");
        };
        toEnd();
        // settled: no page on its way and the kept tiles' pictures decoded
        auto settled = [&] {
            QList<double> v;
            for (int i = 0; i < samples; ++i) {
                WaitUntil([&] { return !posts->IsLoadingMore() && HeldThumbnails(grid).Loading == 0; }, 20000);
                QTest::qWait(40);
                v << zupo::test::ResidentMiB();
            }
            return zupo::test::Median(v);
        };
        double atEarly = 0;
        int loadedEarly = 0;
        Held heldEarly;
        // each page arrives when the grid's end comes into view
        while (true) {
            const int loaded = posts->Count();
            if (!loadedEarly && loaded >= early) {
                atEarly = settled();
                loadedEarly = loaded;
                heldEarly = HeldThumbnails(grid);
            }
            if (!posts->HasMoreItems()) break;
            // scrolled on while the end shows and nothing comes, as a user would
            if (!WaitUntil(
                    [&] {
                        if (posts->Count() > loaded || !posts->HasMoreItems()) return true;
                        if (!posts->IsLoadingMore()) toEnd();
                        return false;
                    },
                    // the sample server takes about half a minute a page with 24,000 posts
                    120000)) {
                std::fprintf(stderr, "bench_profile: stuck at %d posts\n", loaded);
                return 1;
            }
        }
        toEnd();
        const double atEnd = settled();
        const Held heldEnd = HeldThumbnails(grid);
        const int loaded = posts->Count();
        const double growth = atEarly > 0 ? (atEnd / atEarly - 1.0) * 100.0 : 0;
        std::printf("bench_profile: one profile's grid scrolled to its end (%d posts, %.0f s), view offscreen\n", loaded,
                    clock.elapsed() / 1000.0);
        std::printf("  %4d posts: median %.1f MiB resident (settled); %d thumbnails decoded, %d tiles kept\n",
                    loadedEarly, atEarly, heldEarly.Decoded, heldEarly.Tiles);
        std::printf("  %4d posts: median %.1f MiB resident (settled); %d thumbnails decoded, %d tiles kept\n", loaded,
                    atEnd, heldEnd.Decoded, heldEnd.Tiles);
        std::printf("  growth %.1f%% (targets: under 300 MB at the end, growth under 25%%)\n", growth);
        if (loaded < perUser || loadedEarly == 0) {
            std::fprintf(stderr, "bench_profile: only %d of %d posts loaded\n", loaded, perUser);
            rc = 1;
        }
    }
    return rc;
}

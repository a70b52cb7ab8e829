// What the post list shows over its posts, through the home page's view (a
// scripted first page whose first record is a mosaic): the new-user hints,
// once per installation; the timeline-injection card, shown to a user past
// the first hints only, its strip of thumbnails laid out to the strip's
// width, the grid variant's arrangement, dismissal (gone at once and told to
// the server even when it fails), and the watch link (a "zupo://" link
// only). And the blurred background: its geometry, and that it shows the
// active post's picture.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTemporaryDir>
#include <QtTest>
#include <QCoroTask>
#include <optional>

#include "app/navigation/ViewContext.h"
#include "feed/FeedServices.h"
#include "feed/HomeTimelinePage.h"
#include "feed/ZupoMediaSource.h"
#include "support/EndToEnd.h"
#include "support/FakeMediaPlayer.h"
#include "support/FakeWebSettings.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/feed/FakeRecords.h"
#include "support/feed/HomeView.h"
#include "web/EndpointHosts.h"
#include "web/WebDataProvider.h"

using namespace zupo;
using namespace zupo::test;

namespace {
// A post's picture as its download would deliver it, from a local file; the
// posts' videos are not downloaded.
QCoro::Task<FeedServices::Download> OpenPicture(QString address)
{
    const QUrl url(address);
    auto file = std::make_shared<QFile>(url.toLocalFile());
    FeedServices::Download download;
    download.Ok = url.isLocalFile() && file->open(QIODevice::ReadOnly);
    if (download.Ok) download.Stream = file;
    co_return download;
}
} // namespace

class TestListOverlays : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    StubServer _server;
    std::unique_ptr<WebDataProvider> _api;
    QString _thumbnail; // a picture file the thumbnails show
    int _thumbnails = 5;
    bool _isNewUser = false;
    QString _link = QStringLiteral("zupo://popular-now");
    QStringList _opened;
    int _feedbackStatus = 200;

    QObject *Mosaic() const
    {
        QVariantList posts;
        for (int i = 0; i < _thumbnails; ++i)
            posts.append(QVariantMap{{"PostId", QString::number(900 + i)}, {"ThumbnailUrl", QUrl::fromLocalFile(_thumbnail).toString()}});
        return MakeRecord<ZupoModel>({{"Type", "postMosaic"}, {"PostId", "0"}, {"Description", "Popular right now"},
                           {"Reference", "ref-1"}, {"Link", _link}, {"Records", posts}});
    }
    QList<QByteArray> Feedback() const
    {
        QList<QByteArray> out;
        for (const StubRequest &r : _server.Requests())
            if (r.Method == "POST" && r.Path().endsWith("/feedback")) out << r.Body;
        return out;
    }

    // Shows the home page with its first page loaded; the shown item named `name`, or none.
    static QQuickItem *ShowLoaded(HomeView &home, const char *name, QSize size = QSize(1024, 720))
    {
        if (!home.Show(size) || !home.Load()) return nullptr;
        return home.Shown(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _thumbnail = _dir.filePath("thumb.png");
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(_thumbnail));
        QVERIFY(_server.Start());
        const QString b = _server.BaseUrl().toString();
        EndpointHosts::Set(EndpointHosts{b + "/api", b + "/media", b + "/kwazo", b + "/graph", b + "/live"});
        _server.SetHandler([this](const StubRequest &) {
            return StubReply::Json(_feedbackStatus == 200 ? "{\"code\":\"\",\"success\":true}" : "{\"code\":\"500\",\"success\":false}",
                                   _feedbackStatus);
        });
    }
    void cleanupTestCase() { EndpointHosts::Set(std::nullopt); }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        auto settings = FakeWebSettings::Install({_server.BaseUrl()});
        settings->SignIn("42", "key");
        _api = std::make_unique<WebDataProvider>();
        _server.ClearRequests();
        _thumbnails = 5;
        _isNewUser = false;
        _link = QStringLiteral("zupo://popular-now");
        _opened.clear();
        _feedbackStatus = 200;
        FeedServices::Reset();
        auto &s = FeedServices::Current();
        s.Session = [] { return std::optional<FeedSession>(FeedSession{"42", "key"}); };
        s.Api = [this] { return _api.get(); };
        s.GetBool = [this](const QString &key, bool d) { return key == "IsNewUser" ? _isNewUser : d; };
        s.SetBool = [this](const QString &key, bool v) {
            if (key == "IsNewUser") _isNewUser = v;
        };
        s.NavigateDeepLink = [this](const QString &link) { _opened << link; };
        s.FetchTimeline = [this](TimelineQuery) -> QCoro::Task<TimelineFetch> {
            TimelineFetch f;
            f.HasError = false;
            f.Records.append(Mosaic());
            for (int i = 0; i < 6; ++i) f.Records.append(MakePost(QString::number(i + 1), {{"ThumbnailUrl", QString()}}));
            co_return f;
        };
        ZupoListControl::DefaultPlayerFactory() = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new FakeMediaPlayer(parent);
        };
        ZupoMediaSource::DefaultLoopBuilder() = nullptr;
    }
    void cleanup() { ViewContext::ResetForTest(); }

    // The strip's thumbnails are square: they tile a strip with room for all
    // at 120, else keep 120 and overlap so that the last ends at the edge.
    void stripFollowsItsWidth_data()
    {
        QTest::addColumn<int>("thumbnails");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("rowHeight");
        QTest::newRow("five in 600: tiled at 120") << 5 << 600 << 120.0 << 120.0;
        QTest::newRow("five in 400: overlapping") << 5 << 400 << 70.0 << 120.0;
        QTest::newRow("three in 900: tiled at 300") << 3 << 900 << 300.0 << 300.0;
        QTest::newRow("one in 100: at the start") << 1 << 100 << 0.0 << 120.0;
    }
    void stripFollowsItsWidth()
    {
        QFETCH(int, thumbnails);
        QFETCH(int, width);
        QFETCH(double, offset);
        QFETCH(double, rowHeight);
        _thumbnails = thumbnails;
        HomeView home;
        QQuickItem *card = ShowLoaded(home, "TimelineInjectionCard");
        QVERIFY2(card, qPrintable(home.Error()));
        QQuickItem *strip = FindItem(card, "MosaicStrip");
        QVERIFY(strip);
        strip->setWidth(width); // the strip's place in its container
        QTRY_COMPARE(strip->height(), rowHeight);
        QQuickItem *last = FindItem(card, QStringLiteral("MosaicBorder%1").arg(thumbnails));
        QVERIFY(last);
        QCOMPARE(last->x(), offset * (thumbnails - 1));
        QCOMPARE(last->width(), rowHeight);
        // a change of one pixel or less leaves the strip as it is
        strip->setWidth(width + 1);
        QCOMPARE(last->x(), offset * (thumbnails - 1));
    }

    // The first hint, Next, the follow hint, Done: the setting is cleared and
    // the hints never come again.
    void hintsOncePerInstallation()
    {
        _isNewUser = true;
        {
            HomeView home;
            QQuickItem *next = ShowLoaded(home, "NextHintButton");
            QVERIFY2(next, qPrintable(home.Error()));
            QVERIFY(home.Shown("Hint1"));
            QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(next));
            QTRY_VERIFY(home.Shown("Hint2"));
            QVERIFY(!home.Shown("Hint1"));
            QQuickItem *done = home.Shown("DoneHintButton");
            QVERIFY(done);
            QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(done));
            QTRY_VERIFY(!home.Shown("NewUserHints"));
            QCOMPARE(_isNewUser, false);
        }
        HomeView again;
        QVERIFY2(ShowLoaded(again, "ZupoMainList"), qPrintable(again.Error()));
        QVERIFY(!again.Shown("NewUserHints"));
    }

    // A new user gets no card; scrolling on hides it, the first post shows it again.
    void cardOnlyPastTheFirstHintsAndAtTheFirstPost()
    {
        {
            _isNewUser = true;
            HomeView home;
            QVERIFY2(home.Show(), qPrintable(home.Error()));
            QVERIFY(home.Load());
            QVERIFY(!home.page.ZupoList()->TimelineInjection);
            QVERIFY(!home.Shown("TimelineInjectionCard"));
        }
        _isNewUser = false;
        HomeView home;
        QVERIFY2(ShowLoaded(home, "TimelineInjectionCard"), qPrintable(home.Error()));
        home.window.requestActivate();
        QTest::keyClick(&home.window, Qt::Key_Down);
        QTRY_COMPARE(home.page.ZupoList()->ActiveIndex(), 1);
        QTRY_VERIFY(!home.Shown("TimelineInjectionCard"));
        QTest::keyClick(&home.window, Qt::Key_Up);
        QTRY_COMPARE(home.page.ZupoList()->ActiveIndex(), 0);
        QTRY_VERIFY(home.Shown("TimelineInjectionCard"));
    }

    // Dismissing hides the card at once and tells the server, even when it refuses.
    void dismissal_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << 200;
        QTest::newRow("refused") << 500;
    }
    void dismissal()
    {
        QFETCH(int, status);
        _feedbackStatus = status;
        HomeView home;
        QQuickItem *dismiss = ShowLoaded(home, "DismissInjectionButton");
        QVERIFY2(dismiss, qPrintable(home.Error()));
        QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(dismiss));
        QVERIFY(!home.Shown("TimelineInjectionCard"));
        QTRY_COMPARE(Feedback().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(Feedback().first()).toJson(QJsonDocument::Compact),
                 QByteArray("{\"action\":\"close\",\"reference\":\"ref-1\"}"));
        QTRY_VERIFY(!home.page.ZupoList()->TimelineInjection);
        // the next reload may bring a card again
        QCoro::waitFor(home.page.ZupoList()->PullToRefresh());
        QTRY_VERIFY(home.Shown("TimelineInjectionCard"));
    }

    // The watch button follows only a link the app knows.
    void watchLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("followed");
        QTest::newRow("deep link") << "zupo://popular-now" << true;
        QTest::newRow("web address") << "https://example.com/x" << false;
        QTest::newRow("none") << "" << false;
    }
    void watchLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, followed);
        _link = link;
        HomeView home;
        QQuickItem *watch = ShowLoaded(home, "WatchInjectionButton");
        QVERIFY2(watch, qPrintable(home.Error()));
        QTest::mouseClick(&home.window, Qt::LeftButton, {}, home.CenterOf(watch));
        QCOMPARE(_opened, followed ? QStringList{link} : QStringList{});
    }

    // Over the grid the card goes side by side once it is wider than 630.
    void gridCardArrangement()
    {
        HomeView home;
        QVERIFY2(home.Show(QSize(600, 700)), qPrintable(home.Error()));
        QVERIFY(home.Load());
        ZupoListControl *list = home.page.ZupoList();
        QVERIFY(home.ShowGrid());
        QTRY_VERIFY(home.Shown("TimelineInjectionCard"));
        QVERIFY(!list->IsInjectionSideBySide());
        QSignalSpy changes(list, &ZupoListControl::TimelineInjectionChanged);
        home.Resize(QSize(700, 700));
        QTRY_VERIFY(list->IsInjectionSideBySide());
        const int afterSwitch = int(changes.size());
        home.Resize(QSize(900, 700));
        QTest::qWait(50);
        QVERIFY(list->IsInjectionSideBySide());
        QCOMPARE(int(changes.size()), afterSwitch);
    }

    // The background covers the canvas with the square of its larger side:
    // cropped at the left in a tall canvas, centred in a wide one; darkened.
    void blurredBackgroundGeometry_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QColor>("middle"); // the bitmap's half that shows in the canvas's middle
        QTest::newRow("tall 400x800: the right half") << 400 << 800 << QColor(Qt::blue);
        QTest::newRow("wide 800x400: both halves, centred") << 800 << 400 << QColor(Qt::red);
    }
    void blurredBackgroundGeometry()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QColor, middle);
        // left half red, right half blue
        QImage bitmap(100, 100, QImage::Format_RGB32);
        bitmap.fill(Qt::red);
        for (int y = 0; y < 100; ++y)
            for (int x = 50; x < 100; ++x) bitmap.setPixelColor(x, y, Qt::blue);
        const QImage drawn = ZupoListControl::DrawBlurredBackground(bitmap, w, h, 0.125);
        QCOMPARE(drawn.size(), QSize(w / 8, h / 8));
        // opaque, so the scene graph draws it as such: not blended at every video frame
        QVERIFY(!drawn.hasAlphaChannel());
        // A third of the way in, away from where the halves meet.
        const QColor at = drawn.pixelColor(w == 400 ? drawn.width() / 2 : drawn.width() / 3, drawn.height() / 2);
        const bool blue = at.blue() > at.red();
        QCOMPARE(blue, middle == QColor(Qt::blue));
        // black at alpha 200 over it: about 22 % of the colour is left
        QVERIFY2(std::max(at.red(), at.blue()) < 70 && std::max(at.red(), at.blue()) > 40,
                 qPrintable(at.name()));
    }

    // The background is drawn off the GUI thread: it still arrives, shows the
    // active post's picture, and follows the next post.
    void backgroundShowsTheActivePostsPicture()
    {
        QStringList pictures;
        for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
            pictures << _dir.filePath(colour.name().mid(1) + QStringLiteral(".png"));
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(pictures.last()));
        }
        auto &s = FeedServices::Current();
        s.FetchTimeline = [pictures](TimelineQuery) -> QCoro::Task<TimelineFetch> {
            TimelineFetch f;
            f.HasError = false;
            for (int i = 0; i < 4; ++i)
                f.Records.append(MakePost(QString::number(i + 1), {{"ThumbnailUrl", QUrl::fromLocalFile(pictures[i % 2]).toString()}}));
            co_return f;
        };
        s.DownloadVideo = [](QString address) { return OpenPicture(address); };
        HomeView home;
        QVERIFY2(home.Show() && home.Load(), qPrintable(home.Error()));
        // red > blue: the first post's picture; blue > red: the second's
        const auto shownIsRed = [&]() -> std::optional<bool> {
            QQuickItem *background = home.Shown(QStringLiteral("CanvasControlContainer"));
            if (!background) return std::nullopt;
            const QUrl source = background->property("source").toUrl();
            auto *provider = static_cast<QQuickImageProvider *>(qmlEngine(background)->imageProvider(source.host()));
            if (!provider) return std::nullopt;
            QSize size;
            const QImage image = provider->requestImage(source.path().mid(1), &size, QSize());
            if (image.isNull()) return std::nullopt;
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            return middle.red() > middle.blue();
        };
        QVERIFY(test::WaitFor([&] { return shownIsRed() == std::optional<bool>(true); }));
        QTest::keyClick(&home.window, Qt::Key_Down);
        QVERIFY(test::WaitFor([&] { return home.page.ZupoList()->ActiveIndex() == 1; }));
        QVERIFY(test::WaitFor([&] { return shownIsRed() == std::optional<bool>(false); }));
    }
};

ZUPO_TEST_MAIN(TestListOverlays)
#include "test_list_overlays.moc"

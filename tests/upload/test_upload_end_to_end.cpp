// The posting road in the whole app (AppHost, an offscreen window) against
// the sample server, signed in as ann@example.com: the Upload tab, a picked
// counting clip (one shorter than 6 s, one longer), the trim page with its
// slider and strip moved with the mouse, a caption typed into the details page
// with a mention picked from its suggestions by the keyboard, a channel picked on the share page, Share; the first video upload fails and
// the job is retried from its bar over the home feed; then the channel list,
// both uploads and the post creation in the server's request log, and the
// post in the server's home and profile timelines; the posted video is the
// chosen window (its length and first frame) and its thumbnail that frame.
// The posting views must load and run without a QML warning.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/AppHost.h"
#include "platform/storage/FilePicker.h"
#include "support/TempAppData.h"
#include "support/upload/UploadFixture.h"
#include "platform/media/Media.h"
#include "support/upload/TrimGestures.h"
#include "upload/UploadEditPage.h"
#include "upload/UploadJobsViewModel.h"

using namespace zupo;

using test::Click;
using test::FindShown;

class TestUploadEndToEnd : public QObject
{
    Q_OBJECT
    test::WholeAppFixture _world;
    QString _clip;

private slots:
    void initTestCase()
    {
        QVERIFY2(_world.Start(), _world.Server ? qPrintable(_world.Server->ErrorString()) : "no server");
        platform::storage::FilePicker::SetTestResponder(
            [this](const QStringList &types) -> std::optional<QString> {
                if (!types.contains(QStringLiteral(".mp4"))) return std::nullopt;
                return _clip;
            });
    }
    void cleanupTestCase()
    {
        platform::storage::FilePicker::SetTestResponder(nullptr);
    }

private:
    // From home, the pane's Upload and then "Choose a file": the picker
    // answers with the clip at _clip.
    void ChooseTheClip()
    {
        QQuickItem *upload = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((upload = FindShown(QStringLiteral("Upload"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList")) != nullptr, 20000);
        Click(upload);
        QQuickItem *choose = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choose = FindShown(QStringLiteral("ChooseAFileButton"))) != nullptr, 10000);
        Click(choose);
    }

    // One clip posted from the Upload tab: the slider dragged to `slider` of its width,
    // the strip dragged by `stripDx`.
    void PostOne(double seconds, double slider, double stripDx)
    {
        _clip = _world.Dir.filePath(QStringLiteral("counting-%1.mp4").arg(seconds));
        QVERIFY(test::MakeClip(_clip, test::CountingClip(320, 240, seconds)));
        const int channelsBefore = _world.LogLinesStartingWith(QStringLiteral("GET /channels/featured"));
        const int videosBefore = _world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos/"));
        const int thumbsBefore = _world.LogLinesStartingWith(QStringLiteral("PUT /upload/thumbs/"));
        const int postsBefore = _world.LogLinesStartingWith(QStringLiteral("POST /posts"));
        ChooseTheClip();
        if (QTest::currentTestFailed()) return;

        // The trim page: the strip fills with frames, the crop starts centred.
        QQuickItem *strip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((strip = FindShown(QStringLiteral("ThumbnailListView"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(strip->property("count").toInt() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!FindShown(QStringLiteral("TrimSlider"))->property("to").isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Next"))->isEnabled(), 20000);
        // The window shortened with the slider and placed with the strip, by the mouse.
        auto *trim = qobject_cast<UploadEditPage *>(FindShown(QStringLiteral("FilmStripGrid"))->property("page").value<QObject *>());
        QVERIFY(trim);
        QQuickItem *trimSlider = FindShown(QStringLiteral("TrimSlider"));
        QVERIFY(test::DragSliderHandle(trimSlider, trimSlider->width() * slider));
        QTRY_VERIFY(trim->TrimSliderValue() < trim->SliderMaximum() - 5);
        QVERIFY(test::DragStrip(strip, stripDx));
        QTRY_VERIFY(!strip->property("moving").toBool());
        QTRY_VERIFY(trim->TrimStartSeconds() > 0.5);
        const double start = trim->TrimStartSeconds(), length = trim->TrimEndSeconds() - trim->TrimStartSeconds();
        if (stripDx < -1000) QVERIFY(qAbs(double(trim->TrimEndTime() - trim->Trim().ImportDuration)) < 1e4);
        QVERIFY(length >= 2.0 - 1e-6 && length <= 6.0);
        Click(FindShown(QStringLiteral("Next")));

        // The details page: a caption typed into the box, a mention picked
        // from its suggestions with Down and Enter; then Enter goes on.
        // Held weakly: a key that left the page takes the box with it.
        QPointer<QQuickItem> box;
        QTRY_VERIFY_WITH_TIMEOUT((box = FindShown(QStringLiteral("TextInputBox"))) != nullptr, 10000);
        box->forceActiveFocus();
        const QString prefix = QStringLiteral("made on the desktop %1 with ").arg(QDateTime::currentMSecsSinceEpoch());
        for (const QChar c : prefix + QStringLiteral("@bo")) QTest::keyClick(box->window(), c.toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("Suggestion0")) != nullptr, 10000);
        QTest::keyClick(box->window(), Qt::Key_Down);
        QTest::keyClick(box->window(), Qt::Key_Return);
        const QString caption = prefix + QStringLiteral("bob ");
        QTRY_VERIFY2_WITH_TIMEOUT(box && box->property("text").toString() == caption,
                                  box ? qPrintable(box->property("text").toString()) : "the details page was left", 5000);
        QVERIFY(FindShown(QStringLiteral("TextInputBox")) == box.data()); // the Enter that picked stays
        QTest::keyClick(box->window(), Qt::Key_Return);

        // The share page: the channels arrive; the first one is picked; Share.
        QQuickItem *grid = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((grid = FindShown(QStringLiteral("ChannelGridView"))) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("count").toInt() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(grid->property("contentItem").value<QQuickItem *>()->childItems().size() > 0, 5000);
        QQuickItem *firstChannel = grid->property("contentItem").value<QQuickItem *>()->childItems().first();
        Click(firstChannel);
        QQuickItem *share = FindShown(QStringLiteral("Share"));
        QVERIFY(share);
        QTRY_VERIFY_WITH_TIMEOUT(share->isEnabled(), 10000);
        // The first video upload fails: the job waits over the home feed for a retry.
        QVERIFY(_world.AddFault("{\"path\":\"/upload/videos/*\",\"method\":\"PUT\",\"status\":503,\"count\":1}"));
        Click(share);

        QQuickItem *retry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((retry = FindShown(QStringLiteral("UploadRetry"))) != nullptr, 60000);
        QVERIFY(FindShown(QStringLiteral("ZupoMainList")));
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("POST /posts")), postsBefore);
        QTest::qWait(100);
        Click(retry);

        // Retried from its progress bar, until it has posted.
        QTRY_VERIFY2_WITH_TIMEOUT(_world.LogLinesStartingWith(QStringLiteral("POST /posts")) == postsBefore + 1,
                                  qPrintable(_world.LogText()), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(FindShown(QStringLiteral("ZupoMainList")) != nullptr, 20000);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("GET /channels/featured")), channelsBefore + 1);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos/")), videosBefore + 2);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/thumbs/")), thumbsBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(UploadJobsViewModel::Current().Count(), 0, 20000);

        QCOMPARE(_world.PostsWithCaption(caption), 1);
        // The mention went from the details page through the share page into the post.
        const QString posted = _world.LogText().section(QStringLiteral("\nPOST /posts "), -1).section(u'\n', 0, 0);
        const QJsonArray entities = QJsonDocument::fromJson(posted.section(QStringLiteral(" [session="), 0, 0).toUtf8())
                                        .object()
                                        .value(QStringLiteral("entities"))
                                        .toArray();
        QCOMPARE(entities.size(), 1);
        QCOMPARE(entities.first().toObject().value(QStringLiteral("text")).toString(), QStringLiteral("bob"));
        const QJsonArray range = entities.first().toObject().value(QStringLiteral("range")).toArray();
        QCOMPARE((QList<int>{range.at(0).toInt(), range.at(1).toInt()}), (QList<int>{int(prefix.size()), int(prefix.size()) + 3}));
        const auto home = _world.Send("GET", QStringLiteral("/timelines/graph?size=80"));
        bool onHome = false;
        for (const auto &r : home.Data().value(QStringLiteral("records")).toArray())
            onHome = onHome || r.toObject().value(QStringLiteral("description")).toString() == caption;
        QVERIFY2(onHome, "the new post is on the home timeline");

        // What was posted is the chosen window, framed square; the thumbnail is its first frame.
        const QString video = _world.PostedFile(caption, QStringLiteral("videoUrl"));
        const auto info = platform::media::Probe(video);
        QVERIFY(info.Ok());
        QCOMPARE(info.Value().Width, 480);
        QCOMPARE(info.Value().Height, 480);
        QVERIFY2(qAbs(info.Value().DurationSeconds() - length) < 0.15,
                 qPrintable(QStringLiteral("posted %1 s of a %2 s window").arg(info.Value().DurationSeconds()).arg(length)));
        const auto first = test::Await(platform::media::FrameAtAsync(video, 0));
        QVERIFY(first.Ok());
        const double gray = qGray(first.Value().pixel(240, 240));
        const double expected = test::CountingGray(test::NearestFrame(qint64(start * 1e6)));
        QVERIFY2(qAbs(gray - expected) < 6,
                 qPrintable(QStringLiteral("first frame grey %1, the window's start %2 s is %3").arg(gray).arg(start).arg(expected)));
        const QImage thumb(_world.PostedFile(caption, QStringLiteral("thumbnailUrl")));
        QCOMPARE(thumb.size(), QSize(480, 480));
        QVERIFY(qAbs(qGray(thumb.pixel(240, 240)) - expected) < 8);
    }

private slots:
    // A clip shorter than 6 s, its window shortened to 3 s and placed at its end; then one
    // longer, a shorter window part way along.
    void postsAVideo()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Zupo/Upload/")));
        AppHost host({});
        QVERIFY(!host.Forwarded());
        PostOne(4.0, 0.75, -3000.0);
        if (QTest::currentTestFailed()) return;
        PostOne(10.0, 0.7, -90.0);
    }

    // The window minimized on the trim page (the app saves its session, and the
    // page lets go of its strip and stops its rendering) and shown again: the
    // strip fills with its frames again.
    void trimStripFillsAgainAfterTheWindowCameBack()
    {
        AppHost host({});
        QVERIFY(!host.Forwarded());
        _clip = _world.Dir.filePath(QStringLiteral("counting-strip.mp4"));
        QVERIFY(test::MakeClip(_clip, test::CountingClip(320, 240, 10.0)));
        ChooseTheClip();
        if (QTest::currentTestFailed()) return;

        QPointer<QQuickItem> strip;
        QTRY_VERIFY_WITH_TIMEOUT((strip = FindShown(QStringLiteral("ThumbnailListView"))) != nullptr, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(test::FramesShown(strip), 30000);
        auto *trim = qobject_cast<UploadEditPage *>(FindShown(QStringLiteral("FilmStripGrid"))->property("page").value<QObject *>());
        QVERIFY(trim);
        QSignalSpy letGo(trim->Thumbnails(), &QAbstractItemModel::modelReset);
        QQuickWindow *window = strip->window();
        window->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(letGo.count() > 0, 20000);
        window->showNormal();
        QTRY_VERIFY(window->isVisible() && window->visibility() != QWindow::Minimized);
        QTRY_VERIFY2_WITH_TIMEOUT(test::FramesShown(strip), "the strip shows no frames after the window came back", 30000);
        QVERIFY(FindShown(QStringLiteral("ThumbnailListView")) == strip.data());
    }
};

ZUPO_TEST_MAIN(TestUploadEndToEnd)
#include "test_upload_end_to_end.moc"

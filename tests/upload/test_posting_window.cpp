// The posting pages in a real window with the app's own player, on a
// display (the offscreen platform draws no video): the trim window placed
// with the mouse over the frames of the times it names, on a clip shorter
// than 6 s and one longer; previews that show the video (not black) on every
// page and after going back; a reopened draft previews the square it posts;
// the page waits while a draft renders; edits made after a first save reach
// the post; a trimmed clip is not thrown away unasked. What is posted is read back from the sample server with the
// media layer: duration and the first frame of counting clips.
#include <QDir>
#include <QQuickItem>
#include <QtTest>

#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "platform/media/Media.h"
#include "platform/storage/FilePicker.h"
#include "settings/ApplicationSettings.h"
#include "support/OnDisplay.h"
#include "support/TestPages.h"
#include "support/TimeoutScale.h"
#include "support/upload/PostingWindow.h"
#include "support/upload/TrimGestures.h"
#include "upload/DraftViewModel.h"
#include "upload/DraftsPage.h"
#include "upload/UploadJobsViewModel.h"
#include "upload/UploadStartPage.h"

using namespace zupo;
using zupo::test::Await;

namespace {
QString Text(const char *key) { return test::PostingWindow::Text(key); }
} // namespace

class TestPostingWindow : public QObject
{
    Q_OBJECT
    test::PostingWindow _window;
    test::UploadFixture &_world = _window.World;
    platform::ui::Frame &_root = _window.Root;
    test::FrameWindow &_frames = _window.Frames;
    QString &_picked = _window.Picked;

    QString Current() const { return _root.CurrentEntry().SourcePageType; }
    platform::ui::DialogHost *Dialogs() const { return _window.Dialogs(); }
    QQuickItem *Shown(const char *name) const { return _frames.Item(name, true); }

    // A counting clip of that length (320 by 240) the picker then answers with; with
    // `numbered`, ffmpeg's test pattern with its burnt-in seconds counter instead.
    QString PickCounting(double seconds, bool numbered = false)
    {
        const QString path = _world.Dir.filePath(QStringLiteral("%1-%2.mp4").arg(numbered ? "numbered" : "counting").arg(seconds));
        test::ClipSpec spec = test::CountingClip(320, 240, seconds);
        if (numbered) spec.Pattern = QStringLiteral("testsrc=size=%1:rate=%2:duration=%3");
        if (!QFile::exists(path) && !test::MakeClip(path, spec)) return {};
        _picked = path;
        return path;
    }

    // The trim window's edges over the strip agree with the times the page names.
    QString WindowMismatch(UploadEditPage *trim) const
    {
        QQuickItem *strip = Shown("ThumbnailListView");
        QQuickItem *window = Shown("TrimWindow");
        if (!strip || !window) return QStringLiteral("no strip");
        const auto [start, end] = test::TimesUnderWindow(strip, window, trim->PreviewWindowWidth());
        const QString named = Shown("TrimTimes")->property("text").toString();
        static const QRegularExpression times(QStringLiteral("^([0-9.]+) s to ([0-9.]+) s$"));
        const auto m = times.match(named);
        const bool says = m.hasMatch() && qAbs(m.captured(1).toDouble() - trim->TrimStartSeconds()) < 0.051
                          && qAbs(m.captured(2).toDouble() - trim->TrimEndSeconds()) < 0.051;
        // one layout unit of the strip is 15 ms of video
        if (qAbs(start - trim->TrimStartSeconds()) > 0.05 || qAbs(end - trim->TrimEndSeconds()) > 0.05 || !says)
            return QStringLiteral("the page names %1 (%2 to %3 s), the window lies over %4 to %5 s")
                .arg(named)
                .arg(trim->TrimStartSeconds())
                .arg(trim->TrimEndSeconds())
                .arg(start)
                .arg(end);
        return {};
    }

    bool StripAtRest() const
    {
        QQuickItem *strip = Shown("ThumbnailListView");
        return strip && !strip->property("moving").toBool();
    }

    // The post with this caption, once the queue has posted it: its video's length and the
    // counting frame its first picture shows.
    QString CheckPosted(const QString &caption, double seconds, double startSeconds)
    {
        if (!test::WaitFor([&] { return _world.PostsWithCaption(caption) == 1; }, 90000)) return QStringLiteral("not posted");
        const QString video = _world.PostedFile(caption, QStringLiteral("videoUrl"));
        const auto info = platform::media::Probe(video);
        if (!info.Ok()) return QStringLiteral("the posted video cannot be read");
        if (info.Value().Width != 480 || info.Value().Height != 480) return QStringLiteral("not 480 by 480");
        if (qAbs(info.Value().DurationSeconds() - seconds) > 0.15)
            return QStringLiteral("posted %1 s, not %2 s").arg(info.Value().DurationSeconds()).arg(seconds);
        const auto first = Await(platform::media::FrameAtAsync(video, 0));
        if (!first.Ok()) return QStringLiteral("no first frame");
        const QImage img = first.Value();
        const double gray = qGray(img.pixel(img.width() / 2, img.height() / 2));
        const double expected = test::CountingGray(test::NearestFrame(qint64(startSeconds * 1e6)));
        if (qAbs(gray - expected) > 6)
            return QStringLiteral("the first frame's grey is %1, not %2 (frame at %3 s)").arg(gray).arg(expected).arg(startSeconds);
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("ZUPO_ON_DISPLAY") || qgetenv("QT_QPA_PLATFORM") != "offscreen",
                 "the video checks need a display (xvfb-run)");
        _window.RealPlayers = true;
        const QString started = _window.StartCase(this, QSize(1000, 800));
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void init()
    {
        _window.StartTest(QSize(1000, 800));
        _picked = _world.Clip;
    }
    void cleanup() { _window.ClearFrame(); }
    void cleanupTestCase() { _window.StopCase(); }

    // The strip scrolls the video's pixels less the window's: on a 4 s clip
    // the window shortened to 2 s reaches the clip's end, on a 10 s clip the
    // window always lies over the frames of the times the page names; the
    // slider let go below 2 s shows the 2-second floor.
    void trimWindowCoversItsFrames_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("numbered");
        QTest::newRow("4 s, wide") << 4.0 << QSize(1000, 800) << false;
        QTest::newRow("4 s, narrow") << 4.0 << QSize(400, 800) << false;
        QTest::newRow("10 s, wide") << 10.0 << QSize(1000, 800) << false;
        QTest::newRow("10 s, narrow") << 10.0 << QSize(400, 800) << false;
        // docs/upload-trim.png: ZUPO_UPLOAD_TRIM_SCREENSHOT=path, the window part way along
        QTest::newRow("10 s test pattern, 1024 by 720") << 10.0 << QSize(1024, 720) << true;
    }
    void trimWindowCoversItsFrames()
    {
        QFETCH(double, seconds);
        QFETCH(QSize, size);
        QFETCH(bool, numbered);
        _frames.Window.resize(size);
        QVERIFY(!PickCounting(seconds, numbered).isEmpty());
        auto *trim = qobject_cast<UploadEditPage *>(_window.Walk(PageTypes::UploadEditPage));
        QVERIFY(trim);
        QQuickItem *strip = Shown("ThumbnailListView");
        QQuickItem *slider = Shown("TrimSlider");
        QVERIFY(strip && slider);
        QTRY_VERIFY(strip->property("count").toInt() > 0);
        const double length = double(trim->Trim().ImportDuration) / TrimController::TicksPerSecond;
        QVERIFY(qAbs(length - seconds) < 0.1);
        QCOMPARE(trim->TrimStartSeconds(), 0.0);
        QVERIFY(qAbs(trim->TrimEndSeconds() - std::min(length, 6.0)) < 1e-6);
        QTRY_VERIFY2(WindowMismatch(trim).isEmpty(), qPrintable(WindowMismatch(trim)));

        // The slider let go far left of its floor: window and handle at 2 s.
        QVERIFY(test::DragSliderHandle(slider, -60));
        QTRY_COMPARE(trim->TrimSliderValue(), 100.0 / 3);
        QTRY_VERIFY2(qAbs(slider->property("value").toDouble() - 100.0 / 3) < 1e-6,
                     qPrintable(QStringLiteral("the handle shows %1").arg(slider->property("value").toDouble())));
        QTRY_VERIFY2(WindowMismatch(trim).isEmpty(), qPrintable(WindowMismatch(trim)));

        // A little way along, and then to the end, dragged with the mouse.
        QVERIFY(test::DragStrip(strip, -60));
        QTRY_VERIFY(StripAtRest());
        QTRY_VERIFY(trim->TrimStartSeconds() > 0.3);
        QTRY_VERIFY2(WindowMismatch(trim).isEmpty(), qPrintable(WindowMismatch(trim)));
        if (const QString shot = qEnvironmentVariable("ZUPO_UPLOAD_TRIM_SCREENSHOT"); numbered && !shot.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(test::MeanGrey(Shown("PreviewContainer")) > 25, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(strip->property("contentItem").value<QQuickItem *>()->childItems().size() > 2, 10000);
            QVERIFY(test::DragSliderHandle(slider, slider->width() * 0.8)); // a longer window for the picture
            QTRY_VERIFY(StripAtRest());
            QTRY_VERIFY2(WindowMismatch(trim).isEmpty(), qPrintable(WindowMismatch(trim)));
            // the strip's frames are rendered on the pool: every frame in view has its picture
            QTRY_VERIFY_WITH_TIMEOUT(test::FramesShown(strip), 20000);
            QVERIFY(_frames.Window.grabWindow().save(shot));
            QVERIFY(test::DragSliderHandle(slider, -60));
            QTRY_COMPARE(trim->TrimSliderValue(), 100.0 / 3);
        }
        QVERIFY(test::DragStrip(strip, -3000));
        QTRY_VERIFY(StripAtRest());
        QTRY_VERIFY2(qAbs(trim->TrimEndSeconds() - length) < 0.001,
                     qPrintable(QStringLiteral("the window ends at %1 s").arg(trim->TrimEndSeconds())));
        QVERIFY(qAbs(trim->TrimEndSeconds() - trim->TrimStartSeconds() - 2.0) < 0.001);
        QTRY_VERIFY2(WindowMismatch(trim).isEmpty(), qPrintable(WindowMismatch(trim)));
        // the strip shows no frame past the video's end
        const double videoEnd = trim->ThumbnailListViewClipBounds().width();
        QVERIFY(qAbs(videoEnd - length * trim->PreviewWindowWidth() / 6) < 1.0);
        QQuickItem *window = Shown("TrimWindow");
        QVERIFY(qAbs(test::StripPixelAt(strip, window->mapToScene(QPointF(window->width(), 0)).x()) - videoEnd) < 1.0);

        // Back to the start of the strip.
        QVERIFY(test::DragStrip(strip, 3000));
        QTRY_VERIFY(StripAtRest());
        QTRY_COMPARE(trim->TrimStartSeconds(), 0.0);
        QTRY_VERIFY2(WindowMismatch(trim).isEmpty(), qPrintable(WindowMismatch(trim)));
    }

    // The preview shows the video on the trim, details and share pages, and
    // again on the trim page after going back to it.
    void previewsShowTheVideo()
    {
        auto notBlack = [this] {
            QQuickItem *preview = Shown("PreviewContainer");
            return preview && test::MeanGrey(preview) > 25;
        };
        QVERIFY(_window.Walk(PageTypes::UploadEditPage));
        QTRY_VERIFY_WITH_TIMEOUT(notBlack(), 10000);
        QVERIFY(_frames.Click("Next"));
        QTRY_VERIFY(qobject_cast<UploadDetailsPage *>(_root.Content()));
        QTRY_VERIFY_WITH_TIMEOUT(notBlack(), 10000);
        QVERIFY(_frames.Click("Next"));
        QTRY_VERIFY(qobject_cast<UploadSharePage *>(_root.Content()));
        QTRY_VERIFY2_WITH_TIMEOUT(notBlack(), "the share page's preview is black", 10000);
        QVERIFY(_frames.Click("Back"));
        QTRY_VERIFY(qobject_cast<UploadDetailsPage *>(_root.Content()));
        QTRY_VERIFY_WITH_TIMEOUT(notBlack(), 10000);
        QVERIFY(_frames.Click("Back"));
        QTRY_VERIFY(qobject_cast<UploadEditPage *>(_root.Content()));
        QTRY_VERIFY2_WITH_TIMEOUT(notBlack(), "the trim page's preview is black after going back", 10000);
    }

    // A draft reopened from the drafts page previews all of its render, the
    // square its post is made of.
    void reopenedDraftPreviewsWhatIsPosted()
    {
        QVERIFY(_window.Walk(PageTypes::UploadDetailsPage));
        QVERIFY(_window.SaveForLater(QStringLiteral("Test.A")));
        QTRY_COMPARE_WITH_TIMEOUT(Current(), QStringLiteral("Test.A"), 30000);
        QVERIFY(_window.ReopenFirstDraft());
        QQuickItem *preview = Shown("PreviewContainer");
        QQuickItem *picture = _frames.Item("PreviewElement");
        QVERIFY(preview && picture);
        QTRY_VERIFY_WITH_TIMEOUT(test::MeanGrey(preview) > 25, 10000);
        QTRY_COMPARE(picture->width(), 480.0);
        // the part of the render inside the preview's square
        const QRectF shown = picture->mapRectFromItem(preview, QRectF(0, 0, preview->width(), preview->height()))
                                 .intersected(QRectF(0, 0, picture->width(), picture->height()));
        const auto model = Await(ApplicationSettings::Current().GetEditingActiveZupo());
        QVERIFY(model);
        const QRect posted = model->CropFor(480, 480);
        QVERIFY2(qAbs(shown.left() - posted.left()) < 2 && qAbs(shown.top() - posted.top()) < 2
                     && qAbs(shown.width() - posted.width()) < 2 && qAbs(shown.height() - posted.height()) < 2,
                 qPrintable(QStringLiteral("shown %1,%2 %3x%4; posted %5,%6 %7x%8")
                                .arg(shown.left()).arg(shown.top()).arg(shown.width()).arg(shown.height())
                                .arg(posted.left()).arg(posted.top()).arg(posted.width()).arg(posted.height())));
        QCOMPARE(posted, QRect(0, 0, 480, 480));
    }

    // A draft saved from the details page (the prompt's target the start page
    // goes back to the trim page), then a later window chosen: the post is
    // that window, not the first save's render.
    void editsAfterASavedDraftArePosted()
    {
        QVERIFY(!PickCounting(10).isEmpty());
        QVERIFY(_window.Walk(PageTypes::UploadDetailsPage));
        QVERIFY(_window.SaveForLater(QString::fromLatin1(PageTypes::UploadStartPage)));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<UploadEditPage *>(_root.Content()), 30000);
        auto *trim = qobject_cast<UploadEditPage *>(_root.Content());
        Await(trim->Loaded());
        QVERIFY(!trim->ActiveZupo()->DraftId().isEmpty());
        QQuickItem *strip = Shown("ThumbnailListView");
        QTRY_VERIFY(strip && strip->property("count").toInt() > 0);
        QVERIFY(test::DragStrip(strip, -3000));
        QTRY_VERIFY(StripAtRest());
        QTRY_VERIFY(trim->TrimStartSeconds() > 3.9);
        const double start = trim->TrimStartSeconds();
        QVERIFY(_frames.Click("Next"));
        QTRY_VERIFY(qobject_cast<UploadDetailsPage *>(_root.Content()));
        Await(qobject_cast<UploadDetailsPage *>(_root.Content())->Loaded());
        const QString caption = test::PostingWindow::Caption("edited after saving");
        QVERIFY(_window.TypeCaption(caption));
        QVERIFY(_window.Share());
        const QString wrong = CheckPosted(caption, 6.0, start);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QTRY_COMPARE_WITH_TIMEOUT(UploadJobsViewModel::Current().Count(), 0, 20000);
    }

    // "SaveForLater" on the trim page: while the draft renders the page
    // shows that it waits, and another departure meanwhile is held; the save
    // then goes where it was asked to.
    void savingHoldsThePage()
    {
        QVERIFY(!PickCounting(10).isEmpty());
        auto *trim = qobject_cast<UploadEditPage *>(_window.Walk(PageTypes::UploadEditPage));
        QVERIFY(trim);
        QVERIFY(_window.SaveForLater(QStringLiteral("Test.A")));
        QTRY_VERIFY(Shown("SavingOverlay"));
        QVERIFY(trim->IsSaving());
        _root.Navigate(QStringLiteral("Test.B"));
        QCOMPARE(_root.Content(), trim);
        QVERIFY(!Dialogs()->IsOpen() || Dialogs()->Content() != Text("SaveForLaterPrompt"));
        QTRY_COMPARE_WITH_TIMEOUT(Current(), QStringLiteral("Test.A"), 30000);
        QCOMPARE(int(Await(ApplicationSettings::Current().GetEditingDrafts()).size()), 1);
    }

    // Back from the trim page to the start page, then Close: the trimmed
    // clip is not thrown away unasked.
    void closingATrimmedClipAsks_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("Cancel") << QByteArray("Cancel");
        QTest::newRow("SaveForLater") << QByteArray("SaveForLater");
        QTest::newRow("delete") << QByteArray("delete");
    }
    void closingATrimmedClipAsks()
    {
        QFETCH(QByteArray, button);
        _root.Navigate(QStringLiteral("Test.C")); // what Close goes back to
        QVERIFY(_window.Walk(PageTypes::UploadEditPage));
        QVERIFY(_frames.Click("Back"));
        QTRY_COMPARE(Current(), QString::fromLatin1(PageTypes::UploadStartPage));
        QVERIFY(_frames.Click("Close"));
        QTRY_VERIFY(Dialogs()->IsOpen());
        QCOMPARE(Dialogs()->Content(), Text("SaveForLaterPrompt"));
        QVERIFY(_window.ClickDialogButton(Text(button.constData())));
        const auto drafts = [] { return int(Await(ApplicationSettings::Current().GetEditingDrafts()).size()); };
        if (button == "Cancel") {
            QTRY_VERIFY(!Dialogs()->IsOpen());
            QCOMPARE(Current(), QString::fromLatin1(PageTypes::UploadStartPage));
            const auto kept = Await(ApplicationSettings::Current().GetEditingActiveZupo());
            QVERIFY(kept && kept->TrimEndTime() > 0);
            QCOMPARE(drafts(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(Current(), QStringLiteral("Test.C"), 30000);
        QCOMPARE(drafts(), button == "SaveForLater" ? 1 : 0);
        if (button == "delete") QVERIFY(!Await(ApplicationSettings::Current().GetEditingActiveZupo()));
        QVERIFY(QFileInfo(_picked).size() > 0); // the chosen video itself is never touched
    }
};

ZUPO_TEST_MAIN(TestPostingWindow)
#include "test_posting_window.moc"

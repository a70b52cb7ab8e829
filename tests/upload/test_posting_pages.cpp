// The posting pages as the user walks them in a real window's root frame,
// signed in to the sample server: a clip chosen on the start page, Next on
// the trim and caption pages. Each view loads without a QML warning and keeps
// its buttons in view in wide, narrow and short windows; leaving the flow
// asks first (the prompt's buttons clicked in the window's dialog layer); the
// caption's tags and mentions reach the post, also through a reopened draft;
// a preview that cannot play says so once and returns to the start page.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "platform/storage/FilePicker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/BenchMeasures.h"
#include "support/Await.h"
#include "support/FakeMediaPlayer.h"
#include "support/MediaFixtures.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"
#include "support/upload/PostingWindow.h"
#include "support/upload/TrimGestures.h"
#include "upload/DraftViewModel.h"
#include "upload/RandomAccessLoadingCollection.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadEditPage.h"
#include "upload/UploadJobsViewModel.h"
#include "upload/UploadServices.h"
#include "upload/UploadSharePage.h"
#include "upload/UploadStartPage.h"
#include "upload/UploadWiring.h"

using namespace zupo;
using zupo::test::Await;

namespace {
QString Text(const char *key) { return test::PostingWindow::Text(key); }
} // namespace

class TestPostingPages : public QObject
{
    Q_OBJECT
    test::PostingWindow _window;
    test::UploadFixture &_world = _window.World;
    platform::ui::Frame &_root = _window.Root;
    test::FrameWindow &_frames = _window.Frames;
    QString &_picked = _window.Picked;

    platform::ui::DialogHost *Dialogs() const { return ViewContext::Main()->Dialogs(); }
    QString Current() const { return _root.CurrentEntry().SourcePageType; }
    test::FakeMediaPlayer *PlayerOf(QObject *page) const
    {
        auto *flow = qobject_cast<UploadFlowPage *>(page);
        return flow ? qobject_cast<test::FakeMediaPlayer *>(flow->Player()) : nullptr;
    }

    // The shown item's rectangle lies inside the window.
    bool InView(const char *name) const
    {
        QQuickItem *item = _frames.Item(name, true);
        if (!item) return false;
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRectF(0, 0, _frames.Window.width(), _frames.Window.height()).contains(r);
    }

    bool ClickDialogButton(const QString &label) { return _window.ClickDialogButton(label); }
    QObject *Walk(const char *target) { return _window.Walk(target); }

    int DraftCount() const { return int(Await(ApplicationSettings::Current().GetEditingDrafts()).size()); }

private slots:
    void initTestCase()
    {
        test::LiveObjects::Install(); // before the window's first item
        const QString started = _window.StartCase(this, QSize(1000, 800));
        QVERIFY2(started.isEmpty(), qPrintable(started));
        _picked = _world.Dir.filePath(QStringLiteral("picked.mp4"));
        QVERIFY(QFile::copy(_world.Clip, _picked));
    }
    void init() { _window.StartTest(QSize(1000, 800)); }
    void cleanup() { _window.ClearFrame(); }
    void cleanupTestCase() { _window.StopCase(); }

    // Each posting view in wide, narrow and short windows (the smallest the
    // main window allows, less its navigation pane and title bar): the
    // preview at the layout's size, the page's buttons inside the window and
    // working. The share page's preview waits paused in the narrow states.
    void layouts_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("preview");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("playing");
        const QSize wide(1000, 800), shortWide(900, 468), narrow(400, 800), shortNarrow(328, 468);
        const QByteArray trim = PageTypes::UploadEditPage, details = PageTypes::UploadDetailsPage,
                         share = PageTypes::UploadSharePage;
        QTest::newRow("trim, wide") << trim << wide << 400.0 << QByteArray("Next") << true;
        QTest::newRow("trim, short wide") << trim << shortWide << 400.0 << QByteArray("Next") << true;
        QTest::newRow("trim, narrow") << trim << narrow << 318.0 << QByteArray("Next") << true;
        QTest::newRow("trim, short narrow") << trim << shortNarrow << 318.0 << QByteArray("Next") << true;
        QTest::newRow("details, wide") << details << wide << 400.0 << QByteArray("Next") << true;
        QTest::newRow("details, short wide") << details << shortWide << 400.0 << QByteArray("Next") << true;
        QTest::newRow("details, short narrow") << details << shortNarrow << 318.0 << QByteArray("Next") << true;
        QTest::newRow("share, wide") << share << wide << 400.0 << QByteArray("Share") << true;
        QTest::newRow("share, short wide") << share << shortWide << 350.0 << QByteArray("Share") << true;
        QTest::newRow("share, narrow") << share << narrow << 350.0 << QByteArray("Share") << false;
        // The page's column is narrower than the preview's 350 here: the preview takes the column's width.
        QTest::newRow("share, short narrow") << share << shortNarrow << 296.0 << QByteArray("Share") << false;
    }
    void layouts()
    {
        QFETCH(QByteArray, page);
        QFETCH(QSize, size);
        QFETCH(double, preview);
        QFETCH(QByteArray, button);
        QFETCH(bool, playing);
        _frames.Window.resize(size);
        QObject *shown = Walk(page.constData());
        QVERIFY(shown);
        QTRY_COMPARE(_frames.Item("PreviewContainer", true)->width(), preview);
        QTRY_VERIFY2(InView(button.constData()), "the page's button is out of the window");
        QVERIFY(InView("Back"));
        test::FakeMediaPlayer *player = PlayerOf(shown);
        QVERIFY(player);
        if (page == PageTypes::UploadSharePage) {
            QCOMPARE(player->AutoPlay(), playing);
            if (playing) return;
            // Wide again: the preview plays.
            _frames.Window.resize(1000, 800);
            QTRY_COMPARE(player->CurrentState(), test::FakeMediaPlayer::State::Playing);
            QVERIFY(player->AutoPlay());
            return;
        }
        // The button works where it is.
        const QString before = Current();
        QVERIFY(_frames.Click(button.constData()));
        QTRY_VERIFY(Current() != before);
    }

    // The caption page scrolled down in a short narrow window: a window that
    // leaves that state shows the content from its top again, one that stays
    // short and narrow keeps the user's place. Either way the suggestions get
    // the room under the caption, never less than 150.
    void detailsScrollAndSuggestionRoom_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("backToTop");
        QTest::newRow("narrow") << QSize(400, 800) << true;
        QTest::newRow("wide, 1024 by 720") << QSize(1024, 720) << true;
        QTest::newRow("wide and short, still scrolling") << QSize(900, 468) << true;
        QTest::newRow("still short and narrow") << QSize(380, 480) << false;
    }
    void detailsScrollAndSuggestionRoom()
    {
        QFETCH(QSize, size);
        QFETCH(bool, backToTop);
        _frames.Window.resize(400, 500);
        auto *details = qobject_cast<UploadDetailsPage *>(Walk(PageTypes::UploadDetailsPage));
        QVERIFY(details);
        QCOMPARE(details->LayoutState(), QStringLiteral("ShortNarrowState"));
        QQuickItem *content = _frames.Item("MainScrollViewer", true);
        QVERIFY(content);
        QTRY_VERIFY(content->property("interactive").toBool());
        QVERIFY(_window.TypeCaption(QStringLiteral("hi #c"), QStringLiteral("hi #c"), true));
        QTRY_VERIFY(details->Editor()->IsAutoCompleteListOpen());
        // The open list lies wholly in the window.
        auto listInPlace = [this]() -> QString {
            QQuickItem *list = test::FindItem(_frames.Window.contentItem(), QStringLiteral("TextInputBoxAutoCompleteListView"), true);
            if (!list || list->height() <= 0) return QStringLiteral("no list");
            if (const QString why = test::WhyNotInWindow(list); !why.isEmpty()) return QStringLiteral("the list: ") + why;
            // nor over the box it completes
            QQuickItem *box = _frames.Item("TextInputBox", true);
            const QRectF typed = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
            if (list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).intersected(typed).height() > 1)
                return QStringLiteral("the list covers the caption");
            return {};
        };
        QTRY_VERIFY2(listInPlace().isEmpty(), qPrintable(listInPlace()));
        // dragged up beside the caption, where nothing else takes the press
        const QPointF from = content->mapToScene(QPointF(8, content->height() - 20));
        QVERIFY(test::WhyNotInWindow(content).isEmpty());
        test::MouseDrag(&_frames.Window, from, from - QPointF(0, content->height() / 2));
        QTRY_VERIFY(!content->property("moving").toBool());
        const double scrolled = content->property("contentY").toDouble();
        QVERIFY2(scrolled > 20, qPrintable(QString::number(scrolled)));

        _frames.Window.resize(size);
        QTRY_COMPARE(_frames.Window.size(), size);
        if (backToTop) {
            QTRY_COMPARE(content->property("contentY").toDouble(), 0.0);
            QVERIFY(details->LayoutState() != QStringLiteral("ShortNarrowState"));
        } else {
            QCOMPARE(details->LayoutState(), QStringLiteral("ShortNarrowState"));
            QVERIFY(content->property("contentY").toDouble() > 0);
        }
        // the list's room: what is left between the caption's box and the page's buttons
        QQuickItem *caption = _frames.Item("CaptionGrid", true);
        QQuickItem *back = _frames.Item("Back", true);
        QVERIFY(caption && back);
        QTRY_VERIFY(details->AutoCompleteHeight() >= 150);
        QTRY_VERIFY2(listInPlace().isEmpty(), qPrintable(listInPlace()));
        // opened again at this size, then the window made the smallest
        QTest::keyClick(&_frames.Window, Qt::Key_Escape);
        QTRY_VERIFY(!details->Editor()->IsAutoCompleteListOpen());
        QTest::keyClick(&_frames.Window, Qt::Key_Backspace);
        QVERIFY(_window.TypeCaption(QStringLiteral("c"), QStringLiteral("hi #c"), true));
        QTRY_VERIFY(details->Editor()->IsAutoCompleteListOpen());
        QTRY_VERIFY2(listInPlace().isEmpty(), qPrintable(listInPlace()));
        _frames.Window.resize(400, 500);
        QTRY_VERIFY2(listInPlace().isEmpty(), qPrintable(listInPlace()));
        _frames.Window.resize(size);
        QTRY_VERIFY2(listInPlace().isEmpty(), qPrintable(listInPlace()));
        if (backToTop) {
            const double below = back->mapToScene(QPointF(0, 0)).y() - caption->mapToScene(QPointF(0, caption->height())).y();
            QTRY_VERIFY2(details->AutoCompleteHeight() <= std::max(150.0, below),
                         qPrintable(QStringLiteral("%1 for %2 under the caption").arg(details->AutoCompleteHeight()).arg(below)));
        }
    }

    // Leaving the flow for another page asks first. "SaveForLater" keeps the
    // post as a draft and goes on, dropping the page from the history;
    // "delete" removes the import's files (never the chosen video) and goes
    // on; "Cancel" stays, and the next attempt asks again.
    void leavePrompt_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("button");
        for (const char *page : {PageTypes::UploadEditPage, PageTypes::UploadDetailsPage, PageTypes::UploadSharePage})
            for (const char *button : {"SaveForLater", "delete", "Cancel"})
                QTest::addRow("%s, %s", QString::fromLatin1(page).section(QLatin1Char('.'), -1).toLatin1().constData(), button)
                    << QByteArray(page) << QByteArray(button);
    }
    void leavePrompt()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, button);
        QObject *shown = Walk(page.constData());
        QVERIFY(shown);
        auto *details = qobject_cast<UploadDetailsPage *>(shown);
        if (details) {
            QQuickItem *box = _frames.Item("TextInputBox", true);
            QVERIFY(box);
            box->forceActiveFocus();
            _frames.Type(QStringLiteral("kept for later"));
            QTRY_COMPARE(details->CaptionText(), QStringLiteral("kept for later"));
        }
        const QString active = FolderHelper::GetActiveRecordingFolder();

        _root.Navigate(QStringLiteral("Test.A"));
        QTRY_VERIFY(Dialogs()->IsOpen());
        QCOMPARE(Dialogs()->Title(), Text("Drafts"));
        QCOMPARE(Dialogs()->Content(), Text("SaveForLaterPrompt"));
        QCOMPARE(Current(), QString::fromLatin1(page));
        QVERIFY(ClickDialogButton(Text(button.constData())));

        if (button == "Cancel") {
            QTRY_VERIFY(!Dialogs()->IsOpen());
            QTest::qWait(50);
            QCOMPARE(_root.Content(), shown);
            _root.Navigate(QStringLiteral("Test.A"));
            QTRY_VERIFY(Dialogs()->IsOpen());
            QVERIFY(ClickDialogButton(Text("Cancel")));
            QTRY_VERIFY(!Dialogs()->IsOpen());
            QCOMPARE(_root.Content(), shown);
            QCOMPARE(DraftCount(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(Current(), QStringLiteral("Test.A"), 20000);
        QVERIFY(!Dialogs()->IsOpen());
        for (const auto &entry : _root.BackStack())
            QVERIFY2(entry.SourcePageType != QLatin1String(page), "the page left stays in the history");
        QVERIFY(QFileInfo(_picked).size() > 0);
        const auto drafts = Await(ApplicationSettings::Current().GetEditingDrafts());
        if (button == "SaveForLater") {
            QCOMPARE(drafts.size(), qsizetype(1));
            QVERIFY(EditingZupoModel::IsValidDraftId(drafts.first()->DraftId()));
            const QString folder = QDir(FolderHelper::GetDraftsFolder()).filePath(drafts.first()->DraftId());
            QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("draft.mp4"))).size() > 0);
            QCOMPARE(drafts.first()->Description(), details ? QStringLiteral("kept for later") : QString());
        } else {
            QCOMPARE(drafts.size(), qsizetype(0));
            QVERIFY(!Await(ApplicationSettings::Current().GetEditingActiveZupo()));
            QVERIFY(QDir(active).isEmpty() || !QDir(active).exists());
        }
    }

    // The caption's tags and mentions reach the post, posted at once or first
    // kept as a draft and reopened from the drafts page, with more typed after
    // them: a picked mention or tag with the id its suggestion gave, a tag
    // typed and never picked (it has no id) by its title.
    void captionEntitiesArePosted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reopened");
        for (const bool reopened : {false, true})
            for (const char *kind : {"typed tag", "picked tag", "mention"})
                QTest::addRow("%s, %s", kind, reopened ? "reopened draft" : "fresh post") << QString::fromLatin1(kind) << reopened;
    }
    void captionEntitiesArePosted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reopened);
        auto *details = qobject_cast<UploadDetailsPage *>(Walk(PageTypes::UploadDetailsPage));
        QVERIFY(details);
        const QString head = test::PostingWindow::Caption("entities");
        const int start = int(head.size()) + 1;
        // what the server's suggestions carry, asked as the editor asks
        auto idOf = [this](const QString &path, const char *nameKey, const QString &name, const char *idKey) {
            for (const auto &r : _world.Send("GET", path).Data().value(QStringLiteral("records")).toArray())
                if (r.toObject().value(QLatin1String(nameKey)).toString() == name)
                    return r.toObject().value(QLatin1String(idKey)).toVariant().toString();
            return QString();
        };
        QString caption, type, id, title;
        int end = 0;
        if (kind == QLatin1String("typed tag")) {
            caption = head + QStringLiteral(" #loop after");
            QVERIFY(_window.TypeCaption(caption));
            type = QStringLiteral("tag");
            title = QStringLiteral("loop");
            end = start + 5;
        } else {
            const bool tag = kind == QLatin1String("picked tag");
            const QString typed = head + (tag ? QStringLiteral(" #mus") : QStringLiteral(" @bo"));
            QVERIFY(_window.TypeCaption(typed, typed, true));
            QVERIFY(_window.PickSuggestion(tag ? QStringLiteral("#music") : QStringLiteral("bob")));
            const QString picked = head + (tag ? QStringLiteral(" #music ") : QStringLiteral(" bob "));
            QTRY_COMPARE(details->CaptionText(), picked);
            caption = picked + QStringLiteral("after");
            QVERIFY(_window.TypeCaption(QStringLiteral("after"), caption));
            type = tag ? QStringLiteral("tag") : QStringLiteral("mention");
            id = tag ? idOf(QStringLiteral("/tags/search/mus"), "tag", QStringLiteral("music"), "tagId")
                     : idOf(QStringLiteral("/users/search/bo?st=mention"), "username", QStringLiteral("bob"), "userId");
            QVERIFY(!id.isEmpty());
            if (tag) title = QStringLiteral("music");
            end = start + (tag ? 6 : 3);
        }
        if (reopened) {
            QVERIFY(_window.SaveForLater(QStringLiteral("Test.A")));
            QTRY_COMPARE_WITH_TIMEOUT(Current(), QStringLiteral("Test.A"), 30000);
            details = _window.ReopenFirstDraft();
            QVERIFY(details);
            QTRY_COMPARE(details->CaptionText(), caption);
        }
        QVERIFY(_window.Share());
        QJsonObject posted;
        QTRY_VERIFY_WITH_TIMEOUT(!(posted = _world.PostedRequest(caption)).isEmpty(), 60000);
        const QJsonArray entities = posted.value(QStringLiteral("entities")).toArray();
        QCOMPARE(entities.size(), 1);
        const QJsonObject e = entities.first().toObject();
        QCOMPARE(e.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(e.value(QStringLiteral("id")).toVariant().toString(), id);
        if (!title.isEmpty()) QCOMPARE(e.value(QStringLiteral("title")).toString(), title);
        QCOMPARE(e.value(QStringLiteral("range")).toArray(), (QJsonArray{start, end}));
        QTRY_COMPARE_WITH_TIMEOUT(UploadJobsViewModel::Current().Count(), 0, 30000);
    }

    // The trim page's strip over a long clip, dragged with the mouse from its
    // first frame to its last: what it passes is given back as it goes. After
    // each stroke, once the frames asked for are in, no more frames are alive
    // than the strip keeps realized, and no frame element the list let go of
    // is still alive (each holds its picture, and its texture where drawn).
    void stripGivesBackWhatItPasses()
    {
        const QString clip = _world.Dir.filePath(QStringLiteral("long-strip.mp4"));
        test::ClipSpec spec;
        spec.Width = 160;
        spec.Height = 90;
        spec.FrameRate = 1;
        spec.Audio = false;
        spec.Seconds = 320; // about 200 positions at the default preview width
        if (!QFile::exists(clip)) QVERIFY(test::MakeClip(clip, spec));
        const QString picked = std::exchange(_picked, clip);
        const auto restore = qScopeGuard([&] { _picked = picked; });

        auto *trim = qobject_cast<UploadEditPage *>(Walk(PageTypes::UploadEditPage));
        QVERIFY(trim);
        RandomAccessLoadingCollection *frames = trim->Thumbnails();
        QVERIFY(frames->Count() > 3 * RandomAccessLoadingCollection::MaxRealizedItemCount);
        QList<std::weak_ptr<ThumbnailStreamViewModel>> made;
        connect(frames, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &from, const QModelIndex &to) {
            for (int row = from.row(); row <= to.row(); ++row) made << frames->At(row); // in place: no new request
        });
        const auto drained = [&] {
            return frames->ItemsLoading().isEmpty() && frames->ItemsUnLoading().isEmpty() && !trim->StripLoader()->IsPaging();
        };
        const auto alive = [&] {
            return int(std::count_if(made.cbegin(), made.cend(), [](const auto &w) { return !w.expired(); }));
        };
        // Image elements alive but in no window: let go of by a view and not deleted.
        const auto unshownImages = [&] {
            const int live = test::LiveObjects::Count({{QStringLiteral("image"), "QQuickImage"}}).value(QStringLiteral("image"));
            const auto shown = test::FindItems(_frames.Window.contentItem(), [](QQuickItem *i) { return i->inherits("QQuickImage"); });
            return live - int(shown.size());
        };
        QQuickItem *strip = _frames.Item("ThumbnailListView", true);
        QVERIFY(strip);
        QTRY_VERIFY_WITH_TIMEOUT(drained() && test::FramesShown(strip), 30000);
        test::SettleDeletes();
        const int unshownAtStart = unshownImages();

        int strokes = 0;
        while (!strip->property("atXEnd").toBool()) {
            QVERIFY2(++strokes <= 100, "the strip did not reach its end");
            QVERIFY(test::DragStrip(strip, -(strip->width() - 40)));
            QTRY_VERIFY_WITH_TIMEOUT(drained() && test::FramesShown(strip), 30000);
            QVERIFY2(alive() <= RandomAccessLoadingCollection::MaxRealizedItemCount,
                     qPrintable(QStringLiteral("%1 frames alive after %2 strokes").arg(alive()).arg(strokes)));
            QTRY_COMPARE(unshownImages(), unshownAtStart);
        }
        // the strip went by far more frames than it keeps
        QVERIFY2(made.size() >= 3 * RandomAccessLoadingCollection::MaxRealizedItemCount,
                 qPrintable(QStringLiteral("%1 frames made").arg(made.size())));
        QVERIFY(frames->RealizedPositions().contains(frames->Count() - 1));
    }

    // A preview that cannot play, on the caption and share pages: one message
    // however often it fails, then the start page without a prompt; the trim
    // page lets it pass.
    void mediaFailed_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("tellsTheUser");
        QTest::newRow("trim") << QByteArray(PageTypes::UploadEditPage) << false;
        QTest::newRow("details") << QByteArray(PageTypes::UploadDetailsPage) << true;
        QTest::newRow("share") << QByteArray(PageTypes::UploadSharePage) << true;
    }
    void mediaFailed()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, tellsTheUser);
        QObject *shown = Walk(page.constData());
        QVERIFY(shown);
        test::FakeMediaPlayer *player = PlayerOf(shown);
        QVERIFY(player);
        player->Fail();
        player->Fail();
        if (!tellsTheUser) {
            QTest::qWait(100);
            QVERIFY(!Dialogs()->IsOpen());
            QCOMPARE(_root.Content(), shown);
            return;
        }
        QTRY_VERIFY(Dialogs()->IsOpen());
        QCOMPARE(Dialogs()->Title(), Text("ErrorCaption"));
        QCOMPARE(Dialogs()->Content(), Text("error_import_video_unknown_error"));
        QCOMPARE(Dialogs()->Buttons().size(), 1);
        QVERIFY(ClickDialogButton(Dialogs()->Buttons().first()));
        QTRY_COMPARE(Current(), QString::fromLatin1(PageTypes::UploadStartPage));
        QTest::qWait(100);
        QVERIFY2(!Dialogs()->IsOpen(), qPrintable(Dialogs()->Content())); // no second message, no prompt
        QCOMPARE(_root.BackStackDepth(), 0);
    }
};

ZUPO_TEST_MAIN(TestPostingPages)
#include "test_posting_pages.moc"

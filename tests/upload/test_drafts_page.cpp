// The drafts grid as the user meets it: reached from the start page's drafts
// entry in the root frame of a real window; hovered, right-clicked and tapped
// with the mouse. Drafts are folders and an "EditingDrafts" list made the way
// a draft save leaves them.
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/storage/Files.h"
#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "platform/storage/FutureAccessList.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "support/AccountFixture.h"
#include "support/Await.h"
#include "support/FakeMediaPlayer.h"
#include "support/MediaFixtures.h"
#include "support/StubServer.h"
#include "support/TempAppData.h"
#include "upload/DraftsPage.h"
#include "upload/EditingZupoModel.h"
#include "upload/UploadServices.h"
#include "upload/UploadWiring.h"

using namespace zupo;
using zupo::test::Await;

class TestDraftsPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<App> _app;
    platform::ui::Frame _root;
    test::FrameWindow _frames;
    QString _clip;
    QList<test::FakeMediaPlayer *> _players;

    DraftsPage *Page() const { return qobject_cast<DraftsPage *>(_root.Content()); }
    QList<QQuickItem *> Cells() const
    {
        auto cells = test::FindItems(_frames.View(), [](QQuickItem *i) { return i->objectName() == QLatin1String("Draft"); });
        std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        return cells;
    }
    QPoint Centre(QQuickItem *item, double fy = 0.3) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() * fy)).toPoint();
    }

    // A draft as a save leaves it: its folder with "draft.mp4" and "thumb.jpg", and its record.
    std::shared_ptr<DraftViewModel> MakeDraft(const QString &id, const QString &caption)
    {
        const QString drafts = FolderHelper::GetDraftsFolder();
        const QString folder = QDir(drafts).filePath(id);
        QDir().mkpath(folder);
        const QString video = QDir(folder).filePath(QStringLiteral("draft.mp4"));
        QFile::copy(_clip, video);
        const QString thumb = QDir(folder).filePath(QStringLiteral("thumb.jpg"));
        QImage t(64, 64, QImage::Format_RGB32);
        t.fill(Qt::darkCyan);
        t.save(thumb);
        auto d = std::make_shared<DraftViewModel>();
        d->SetDraftId(id);
        d->SetDescription(caption);
        d->SetVideoPath(QUrl::fromLocalFile(video).toString());
        d->SetThumbnailUri(QUrl::fromLocalFile(thumb).toString());
        d->SetDuration(2 * EditingZupoModel::TicksPerSecond);
        return d;
    }
    void Store(RecordList<DraftViewModel> list) { Await(ApplicationSettings::Current().SetEditingDrafts(std::move(list))); }

    // Start page, then its drafts entry.
    void OpenDrafts()
    {
        _root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
        QVERIFY(_frames.Click("DraftGrid"));
        QTRY_VERIFY(Page());
        QTRY_VERIFY(!Page()->IsEmpty());
        QTRY_COMPARE(Cells().size(), Page()->Drafts()->rowCount());
    }

private slots:
    void initTestCase()
    {
        _app = test::StartAccountApp(test::StubServer::ClosedPortUrl().toString(), this);
        UploadServices::Current().CreatePlayer = [this](QObject *parent) -> platform::media::IMediaPlayer * {
            auto *p = new test::FakeMediaPlayer(parent);
            _players << p;
            return p;
        };
        InitializeUpload();
        ViewContext::Main()->SetRootFrame(&_root);
        _clip = QDir(QDir::tempPath()).filePath(QStringLiteral("drafts-clip-%1.mp4").arg(QCoreApplication::applicationPid()));
        QVERIFY(test::MakeClip(_clip));
        const QString shown = _frames.Show(&_root, QSize(1000, 800));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }
    void init()
    {
        // Any warning fails, but the client-events uploader's: its batches go
        // out on their own timer, to an endpoint this test does not serve.
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("^(?!server refused a batch of |a batch of \\d+ client events could not be sent).*")));
        _frames.Window.resize(1000, 800);
        QDir(FolderHelper::GetDraftsFolder()).removeRecursively();
        Store({MakeDraft(QStringLiteral("D100"), QStringLiteral("first <b>draft</b>")),
               MakeDraft(QStringLiteral("D200"), QStringLiteral("second")),
               MakeDraft(QStringLiteral("D300"), QStringLiteral("third"))});
    }
    void cleanup()
    {
        QTest::mouseMove(&_frames.Window, QPoint(999, 799));
        // Dropped without leaving: a posting page left by navigation would ask about its draft.
        _root.Clear();
    }
    void cleanupTestCase()
    {
        _frames.Reset();
        ViewContext::Main()->SetRootFrame(nullptr);
        QFile::remove(_clip);
        _app.reset();
    }

    // Items fill a narrow window in one column, else are 292 wide; the panel
    // keeps its least width; a change of height alone changes nothing.
    void itemSizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("itemWidth");
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<double>("panel");
        QTest::newRow("narrow") << 500 << 500.0 << 624.0 << 500.0;
        QTest::newRow("wide") << 1000 << 292.0 << 416.0 << 876.0;
        QTest::newRow("very narrow") << 300 << 300.0 << 424.0 << 350.0;
    }
    void itemSizes()
    {
        QFETCH(int, width);
        QFETCH(double, itemWidth);
        QFETCH(double, itemHeight);
        QFETCH(double, panel);
        OpenDrafts();
        _frames.Window.resize(width, 800);
        QTRY_COMPARE(Cells().first()->width(), itemWidth);
        QCOMPARE(Cells().first()->height(), itemHeight);
        QCOMPARE(Page()->PanelMinWidth(), panel);
        // the caption shows as text, not markup
        QVERIFY(Page()->Drafts()->Items().first()->Caption().contains(QStringLiteral("&lt;b&gt;")));

        Page()->SetItemWidth(1); // a height-only change must not recompute it
        _frames.Window.resize(width, 600);
        QTest::qWait(50);
        QCOMPARE(Page()->ItemWidth(), 1.0);
    }

    // One draft previews at a time: entering a second stops the first before
    // the second's own file plays; leaving stops it.
    void hoverPreview()
    {
        OpenDrafts();
        auto *player = qobject_cast<test::FakeMediaPlayer *>(Page()->Player());
        QVERIFY(player);
        const auto items = Page()->Drafts()->Items();
        const auto cells = Cells();
        QTest::mouseMove(&_frames.Window, Centre(cells[0]));
        QTRY_VERIFY(items[0]->IsPlaying());
        QTRY_COMPARE(player->Source().toLocalFile(), DraftViewModel::LocalPath(items[0]->VideoPath()));
        QTest::mouseMove(&_frames.Window, Centre(cells[1]));
        QTRY_VERIFY(items[1]->IsPlaying());
        QVERIFY(!items[0]->IsPlaying());
        QTRY_COMPARE(player->Source().toLocalFile(), DraftViewModel::LocalPath(items[1]->VideoPath()));
        QCOMPARE(Page()->GridActiveDraft(), items[1].get());
        QTest::mouseMove(&_frames.Window, QPoint(999, 5));
        QTRY_VERIFY(!items[1]->IsPlaying());
        QVERIFY(!Page()->GridActiveDraft());
    }

    // The menu of a right click deletes that draft: its folder, its entry in
    // the stored list; the others stay. A stored id that is not a draft
    // folder's deletes no folder at all.
    void deleteDraft_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("draft") << "D200";
        QTest::newRow("parent folder") << "..";
        QTest::newRow("path") << "D1/../../video";
    }
    void deleteDraft()
    {
        QFETCH(QString, id);
        auto drafts = Await(ApplicationSettings::Current().GetEditingDrafts());
        drafts[1]->SetDraftId(id);
        Store(drafts);
        const QString outside = QDir(FolderHelper::GetVideoFolder()).filePath(QStringLiteral("keep.txt"));
        QFile(outside).open(QIODevice::WriteOnly);

        OpenDrafts();
        QTest::mouseClick(&_frames.Window, Qt::RightButton, {}, Centre(Cells()[1]));
        // the menu lies in the window's overlay, beside the page
        QQuickItem *item = nullptr;
        QTRY_VERIFY((item = test::FindItem(_frames.Window.contentItem(), QStringLiteral("DeleteDraftItem"), true)) != nullptr);
        QTest::qWait(50);
        QTest::mouseClick(&_frames.Window, Qt::LeftButton, {}, Centre(item, 0.5));
        QTRY_COMPARE(Page()->Drafts()->rowCount(), 2);
        Await(Page()->LastAction());
        QTRY_COMPARE(Cells().size(), 2);
        const auto stored = Await(ApplicationSettings::Current().GetEditingDrafts());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0]->DraftId(), QStringLiteral("D100"));
        QCOMPARE(stored[1]->DraftId(), QStringLiteral("D300"));
        const QDir folder(FolderHelper::GetDraftsFolder());
        QCOMPARE(folder.exists(QStringLiteral("D200")), id != QLatin1String("D200"));
        QVERIFY(folder.exists(QStringLiteral("D100")));
        QVERIFY(folder.exists(QStringLiteral("D300")));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QDir(FolderHelper::GetDraftsFolder()).exists());
    }

    // A tap reopens the draft on the details page: its render is the source,
    // whole and unframed, its caption kept; the drafts page leaves the back
    // stack. A draft whose files are gone still opens (with an empty render).
    void reopen_data()
    {
        QTest::addColumn<bool>("filesGone");
        QTest::newRow("draft") << false;
        QTest::newRow("files gone") << true;
    }
    void reopen()
    {
        QFETCH(bool, filesGone);
        if (filesGone) QDir(QDir(FolderHelper::GetDraftsFolder()).filePath(QStringLiteral("D200"))).removeRecursively();
        OpenDrafts();
        const auto draft = Page()->Drafts()->Items()[1];
        // what the frame showed, and its back stack then
        QStringList shown;
        QList<QStringList> backStacks;
        auto watch = connect(&_root, &platform::ui::Frame::Navigated, this, [&] {
            shown << _root.CurrentEntry().SourcePageType;
            QStringList back;
            for (const auto &entry : _root.BackStack()) back << entry.SourcePageType;
            backStacks << back;
        });
        QTest::mouseClick(&_frames.Window, Qt::LeftButton, {}, Centre(Cells()[1]));
        QTRY_VERIFY(shown.contains(QString::fromLatin1(PageTypes::UploadDetailsPage)));
        disconnect(watch);
        const QStringList back = backStacks[shown.indexOf(QString::fromLatin1(PageTypes::UploadDetailsPage))];
        QVERIFY(!back.contains(QString::fromLatin1(DraftsPage::TypeName)));
        QCOMPARE(back.last(), QString::fromLatin1(PageTypes::UploadStartPage));

        const auto model = Await(ApplicationSettings::Current().GetEditingActiveZupo());
        QVERIFY(model);
        QCOMPARE(model->DraftId(), QStringLiteral("D200"));
        QCOMPARE(model->CaptionText(), QStringLiteral("second"));
        QCOMPARE(model->TrimStartTime(), 0);
        QCOMPARE(model->TrimEndTime(), draft->Duration());
        // all of the render shows, as all of it is posted
        QCOMPARE(model->TransformMatrix(), EditingZupoModel::DraftRenderFraming());
        const QString render = QDir(QDir(FolderHelper::GetDraftsFolder()).filePath(QStringLiteral("D200"))).filePath(QStringLiteral("draft.mp4"));
        QCOMPARE(platform::storage::FutureAccessList::GetFile(model->VideoAccessToken()), render);
        QCOMPARE(model->DraftVideoFilePath(), render);
        QVERIFY(QFileInfo::exists(render));
        // the draft stays a draft until it is posted or deleted
        QCOMPARE(Await(ApplicationSettings::Current().GetEditingDrafts()).size(), 3);
    }

    // No drafts, or a list that cannot be read: the empty state, no crash.
    void empty_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("{not json");
    }
    void empty()
    {
        QFETCH(QByteArray, stored);
        Store({});
        platform::storage::FlushFileWrites(); // the app's own writes land before the test writes behind it
        const QString file = QDir(FolderHelper::GetSettingsExtFolder()).filePath(QStringLiteral("EditingDrafts"));
        QFile::remove(file);
        if (!stored.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(stored);
        }
        _root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
        _root.Navigate(QString::fromLatin1(DraftsPage::TypeName));
        QTRY_VERIFY(Page());
        Await(Page()->LastAction());
        QVERIFY(Page()->IsEmpty());
        QTRY_VERIFY(_frames.Item("EmptyText", true));
        QVERIFY(_frames.Click("GoBackButton"));
        QTRY_COMPARE(_root.CurrentEntry().SourcePageType, QString::fromLatin1(PageTypes::UploadStartPage));
    }
};

ZUPO_TEST_MAIN(TestDraftsPage)
#include "test_drafts_page.moc"

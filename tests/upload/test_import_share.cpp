// The share window's page as a share reaches it: a share operation with the
// files another program handed over, the page in a real window's root frame,
// signed in to the sample server; Share clicked, the report read from the
// operation.
#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/FolderHelper.h"
#include "core/ResourceHelper.h"
#include "platform/appmodel/ShareTarget.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"
#include "support/AccountFixture.h"
#include "support/FakeMediaPlayer.h"
#include "support/TempAppData.h"
#include "support/upload/PostingWindow.h"
#include "upload/ImportSharePage.h"
#include "upload/UploadServices.h"
#include "upload/UploadWiring.h"

using namespace zupo;
using platform::appmodel::ShareOperation;

class TestImportShare : public QObject
{
    Q_OBJECT
    test::PostingWindow _window;
    test::UploadFixture &_world = _window.World;
    platform::ui::Frame &_root = _window.Root;
    test::FrameWindow &_frames = _window.Frames;
    std::unique_ptr<ShareOperation> _share;
    std::unique_ptr<QSignalSpy> _completed;
    std::unique_ptr<QSignalSpy> _failed;

    ImportSharePage *Page() const { return qobject_cast<ImportSharePage *>(_root.Content()); }

    // Opens the page for a share of these files, and waits for its arrival.
    ImportSharePage *Open(const QStringList &files)
    {
        _share = std::make_unique<ShareOperation>(files);
        _completed = std::make_unique<QSignalSpy>(_share.get(), &ShareOperation::Completed);
        _failed = std::make_unique<QSignalSpy>(_share.get(), &ShareOperation::Failed);
        App::SetShareTargetActivatedArgs(_share.get());
        _root.Navigate(QString::fromLatin1(ImportSharePage::TypeName));
        ImportSharePage *page = Page();
        if (page) test::Await(page->Arrived());
        return page;
    }
    QString Copy(const QString &name) const
    {
        const QString path = _world.Dir.filePath(name);
        QFile::remove(path);
        QFile::copy(_world.Clip, path);
        return path;
    }
    int JobFolders() const
    {
        return QDir(FolderHelper::GetVideoFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

private slots:
    void initTestCase()
    {
        const QString started = _window.Start(this, QSize(700, 900));
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:|QML|qml")));
        _world.ClearFaults();
    }
    void cleanup()
    {
        _root.Clear();
        App::SetShareTargetActivatedArgs(nullptr);
    }
    void cleanupTestCase() { _window.Stop(); }

    // What a share may hold: the first file among the items, of an accepted
    // type in any case, that can be opened as a video; anything else shows
    // the error state and asks the server nothing.
    void sharedItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow(".MOV in capitals") << "caps" << true;
        QTest::newRow("a folder, then the clip") << "folder first" << true;
        QTest::newRow("the clip, then another file") << "two files" << true;
        QTest::newRow("another type") << "text" << false;
        QTest::newRow("deleted file") << "deleted" << false;
        QTest::newRow("nothing shared") << "none" << false;
        QTest::newRow("not a video inside") << "corrupt" << false;
    }
    void sharedItems()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QStringList files;
        if (kind == QLatin1String("caps")) files << Copy(QStringLiteral("HOLIDAY.MOV"));
        else if (kind == QLatin1String("folder first")) files << _world.Dir.path() << Copy(QStringLiteral("a.mp4"));
        else if (kind == QLatin1String("two files")) files << Copy(QStringLiteral("b.mp4")) << _world.RequestLog;
        else if (kind == QLatin1String("text")) files << _world.RequestLog;
        else if (kind == QLatin1String("deleted")) {
            files << Copy(QStringLiteral("gone.mp4"));
            QFile::remove(files.first());
        } else if (kind == QLatin1String("corrupt")) {
            files << _world.Dir.filePath(QStringLiteral("broken.mp4"));
            QFile f(files.first());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        const int usersBefore = _world.LogLinesStartingWith(QStringLiteral("GET /users/me"));
        ImportSharePage *page = Open(files);
        QVERIFY(page);
        QCOMPARE(page->HasError(), !usable);
        QVERIFY(!page->IsLoading());
        QCOMPARE(_frames.Item("ErrorState", true) != nullptr, !usable);
        const int usersRead = _world.LogLinesStartingWith(QStringLiteral("GET /users/me")) - usersBefore;
        QCOMPARE(usersRead, usable ? 1 : 0);
        if (usable) {
            QVERIFY(page->User());
            QVERIFY(!page->Channels().isEmpty());
            QVERIFY(page->VideoWidth() > 0);
        }
        // An unusable share does not post: Share stays without effect.
        if (!usable) {
            page->Share_OnClick();
            test::Await(page->LastPost());
            QCOMPARE(_completed->count() + _failed->count(), 0);
        }
    }

    // Share renders and uploads here, reports completed once and forgets the
    // share; its job folder goes. A failed upload reports one error with the
    // string table's text; nothing is left behind either.
    void post_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("posted") << QByteArray();
        QTest::newRow("video upload refused")
            << QByteArray("{\"path\":\"/upload/videos/*\",\"method\":\"PUT\",\"status\":503,\"count\":1}");
        QTest::newRow("post creation not JSON")
            << QByteArray("{\"path\":\"/posts\",\"method\":\"POST\",\"status\":502,\"body\":\"notJson\",\"count\":1}");
    }
    void post()
    {
        QFETCH(QByteArray, fault);
        if (!fault.isEmpty()) QVERIFY(_world.AddFault(fault));
        ImportSharePage *page = Open({Copy(QStringLiteral("post.mp4"))});
        QVERIFY(page && !page->HasError());
        const int foldersBefore = JobFolders();
        const QString caption = QStringLiteral("shared %1 %2").arg(QString::fromUtf8(QTest::currentDataTag())).arg(QDateTime::currentMSecsSinceEpoch());
        QQuickItem *box = _frames.Item("TextInputBox", true);
        QVERIFY(box);
        box->forceActiveFocus();
        _frames.Type(caption);
        QTRY_COMPARE(page->CaptionText(), caption);
        QVERIFY(_frames.Click("Share"));
        QVERIFY(page->IsSharing());
        _frames.Click("Share"); // a second tap while it posts does nothing
        QTRY_COMPARE_WITH_TIMEOUT(_completed->count() + _failed->count(), 1, 60000);
        test::Await(page->LastPost());
        QTest::qWait(50);
        QCOMPARE(_completed->count() + _failed->count(), 1);
        QVERIFY(!App::ShareTargetActivatedArgs());
        QCOMPARE(JobFolders(), foldersBefore);
        if (fault.isEmpty()) {
            QCOMPARE(_completed->count(), 1);
            QCOMPARE(_world.PostsWithCaption(caption), 1);
            QVERIFY(!page->IsSharing());
        } else {
            QCOMPARE(_failed->count(), 1);
            QCOMPARE(_failed->first().first().toString(), ResourceHelper::GetString(QStringLiteral("error_unknown")));
            QCOMPARE(_world.PostsWithCaption(caption), 0);
            QVERIFY(page->IsSharing()); // the reported share is not posted again
            page->Share_OnClick();
            test::Await(page->LastPost());
            QCOMPARE(_failed->count(), 1);
        }
    }

    // With Zupo unticked neither Share nor Enter posts.
    void zupoUnticked()
    {
        ImportSharePage *page = Open({Copy(QStringLiteral("unticked.mp4"))});
        QVERIFY(page && !page->HasError());
        page->SetShareToZupo(false);
        QTRY_VERIFY(!_frames.Item("ShareToZupo")->property("checked").toBool());
        const int uploads = _world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos"));
        QQuickItem *box = _frames.Item("TextInputBox", true);
        box->forceActiveFocus();
        QTest::keyClick(&_frames.Window, Qt::Key_Return);
        _frames.Click("Share", false);
        test::Await(page->LastPost());
        QVERIFY(!page->IsSharing());
        QCOMPARE(_completed->count() + _failed->count(), 0);
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos")), uploads);
    }

    // The window hides while frames are rendered: the preview stops, the
    // pass ends without touching the strip, and nothing is posted.
    void hidingMidPass()
    {
        platform::ui::WindowService *window = ViewContext::Main()->Window();
        window->SetVisible(true);
        const int uploads = _world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos"));
        ImportSharePage *page = Open({Copy(QStringLiteral("hide.mp4"))});
        QVERIFY(page && !page->HasError());
        auto *player = qobject_cast<test::FakeMediaPlayer *>(page->Player());
        QVERIFY(player);
        QTRY_VERIFY(page->StripLoader()->IsPaging());
        window->SetVisible(false);
        QVERIFY(player->Source().isEmpty());
        const QList<int> realized = page->Thumbnails()->RealizedPositions();
        QTest::qWait(1500);
        QCOMPARE(page->Thumbnails()->RealizedPositions(), realized);
        page->Share_OnClick();
        test::Await(page->LastPost());
        QCOMPARE(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos")), uploads);
        window->SetVisible(true);
    }
};

ZUPO_TEST_MAIN(TestImportShare)
#include "test_import_share.moc"

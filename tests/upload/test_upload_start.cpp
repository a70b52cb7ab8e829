// The upload start page in a real window's root frame: files dragged over
// and dropped on the window (accepted types in any case, by content; a
// folder, another type or a text file named ".mp4" refused), the picker's
// filter offering mixed-case extensions, a picked file that is no video and
// its error caption, Close deleting an unsaved import (and keeping a
// draft), a video picked while the disk is slow, and the message another
// page returns here with.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QQuickItem>
#include <QtTest>

#include "app/navigation/NavigationExtensions.h"
#include "core/FolderHelper.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "platform/storage/FilePicker.h"
#include "platform/storage/FutureAccessList.h"
#include "settings/ApplicationSettings.h"
#include "support/SlowDisk.h"
#include "support/TempAppData.h"
#include "support/TestPages.h"
#include "support/TimeoutScale.h"
#include "support/upload/PostingWindow.h"
#include "upload/DraftViewModel.h"
#include "upload/UploadStartPage.h"
#include "upload/UploadStartPageNav.h"

using namespace zupo;
using zupo::test::Await;

namespace {
QString Text(const char *key) { return ResourceHelper::GetString(QString::fromLatin1(key)); }
} // namespace

class TestUploadStart : public QObject
{
    Q_OBJECT
    test::PostingWindow _window;
    test::UploadFixture &_world = _window.World;
    platform::ui::Frame &_root = _window.Root;
    test::FrameWindow &_frames = _window.Frames;
    std::optional<QString> _picked;

    UploadStartPage *Page() const { return qobject_cast<UploadStartPage *>(_root.Content()); }
    QString Current() const { return _root.CurrentEntry().SourcePageType; }

    // A file in the fixture's folder: a copy of the clip, or the text given.
    QString File(const QString &name, const QByteArray &text = {})
    {
        const QString path = _world.Dir.filePath(QStringLiteral("files/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        if (text.isNull()) {
            QFile::copy(_world.Clip, path);
        } else {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) f.write(text);
        }
        return path;
    }

    // The start page shown (after another page, which Close goes back to).
    UploadStartPage *ShowStart()
    {
        _root.Navigate(QStringLiteral("Test.A"));
        _root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage));
        if (!test::WaitFor([&] { return Page() && _frames.Item("DropTarget", true); })) return nullptr;
        return Page();
    }

    // Drags urls over the drop area (and drops them); whether the window took the drag.
    bool DragOver(const QList<QUrl> &urls, bool drop)
    {
        QQuickItem *target = _frames.Item("DropTarget", true);
        if (!target) return false;
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&_frames.Window, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&_frames.Window, &move);
        const bool accepted = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
        if (drop) {
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&_frames.Window, &dropped);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&_frames.Window, &leave);
        }
        return accepted;
    }

private slots:
    void initTestCase()
    {
        const QString started = _window.Start(this, QSize(1000, 800));
        QVERIFY2(started.isEmpty(), qPrintable(started));
        test::RegisterTestPages();
        platform::storage::FilePicker::SetTestResponder([this](const QStringList &) { return _picked; });
        const QString layer = _window.AddDialogLayer();
        QVERIFY2(layer.isEmpty(), qPrintable(layer));
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:|QML|qml")));
        _window.ResetPosting();
        _picked = std::nullopt;
    }
    void cleanup() { _window.ClearFrame(); }
    void cleanupTestCase()
    {
        platform::storage::FilePicker::SetTestResponder(nullptr);
        _window.Stop();
    }

    // What the window takes when dragged over it, and what a drop of it does:
    // a video of an accepted type in any case goes on to the trim page;
    // anything else leaves the page as it was, not busy.
    void dragAndDrop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text"); // null: a video
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("mp4") << "clip.mp4" << QByteArray() << false << true;
        QTest::newRow("MOV in capitals") << "CLIP.MOV" << QByteArray() << false << true;
        QTest::newRow("Mov mixed") << "clip.Mov" << QByteArray() << false << true;
        QTest::newRow("avi") << "clip.avi" << QByteArray() << false << true;
        QTest::newRow("a video named mkv") << "clip.mkv" << QByteArray() << false << false;
        QTest::newRow("a text file named mp4") << "notes.mp4" << QByteArray("just some words\n") << false << false;
        QTest::newRow("a folder named mp4") << "folder.mp4" << QByteArray() << true << false;
    }
    void dragAndDrop()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(bool, folder);
        QFETCH(bool, accepted);
        UploadStartPage *page = ShowStart();
        QVERIFY(page);
        QString path;
        if (folder) {
            path = _world.Dir.filePath(QStringLiteral("files/") + name);
            QVERIFY(QDir().mkpath(path));
        } else {
            path = File(name, text);
        }
        QCOMPARE(DragOver({QUrl::fromLocalFile(path)}, false), accepted);
        QCOMPARE(page->IsDragOver(), false); // the drag left
        // several items: the first acceptable one is taken
        const QString other = File(QStringLiteral("other.mp4"));
        QCOMPARE(DragOver({QUrl::fromLocalFile(path), QUrl::fromLocalFile(other)}, false), true);

        DragOver({QUrl::fromLocalFile(path)}, true);
        if (accepted) {
            QTRY_COMPARE_WITH_TIMEOUT(Current(), QString::fromLatin1(PageTypes::UploadEditPage), 20000);
            const auto model = Await(ApplicationSettings::Current().GetEditingActiveZupo());
            QVERIFY(model);
            QCOMPARE(platform::storage::FutureAccessList::GetFile(model->VideoAccessToken()), path);
            return;
        }
        QTRY_VERIFY(!page->IsLoading());
        QCOMPARE(_root.Content(), page);
        QVERIFY(!Await(ApplicationSettings::Current().GetEditingActiveZupo()));
        QVERIFY(page->ErrorMsg().isEmpty());
    }

    // The dialog's filter lets every accepted type be chosen whatever its case.
    void pickerOffersMixedCase()
    {
        platform::storage::FilePicker::SetTestResponder(nullptr);
        UploadStartPage *page = ShowStart();
        QVERIFY(page);
        QVERIFY(_frames.Click("ChooseAFileButton"));
        QObject *dialog = _frames.View()->findChild<QObject *>(QStringLiteral("FilePicker"));
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->property("nameFilters").toStringList().isEmpty());
        const QString filter = dialog->property("nameFilters").toStringList().first();
        const QStringList patterns = filter.section(u'(', 1).section(u')', 0, 0).split(u' ', Qt::SkipEmptyParts);
        auto offered = [&](const QString &file) {
            for (const QString &p : patterns)
                if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(file).hasMatch()) return true;
            return false;
        };
        for (const char *file : {"clip.mp4", "clip.MP4", "clip.Mov", "clip.mOV", "CLIP.AVI", "clip.Avi"})
            QVERIFY2(offered(QString::fromLatin1(file)), file);
        for (const char *file : {"clip.mkv", "clip.mp4.txt", "clipmov"}) QVERIFY2(!offered(QString::fromLatin1(file)), file);
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!page->Picker()->property("IsOpen").toBool());
        platform::storage::FilePicker::SetTestResponder([this](const QStringList &) { return _picked; });
    }

    // A picked file that is no video: the page stays and says so; Close then
    // deletes that unsaved import (no prompt: nothing was trimmed) and goes back.
    void aPickedFileThatIsNoVideo()
    {
        UploadStartPage *page = ShowStart();
        QVERIFY(page);
        _picked = File(QStringLiteral("words.mp4"), "no video at all\n");
        QVERIFY(_frames.Click("ChooseAFileButton"));
        QTRY_COMPARE(page->ErrorMsg(), Text("error_import_video_unknown_error"));
        QQuickItem *error = _frames.Item("ErrorMsg", true);
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(), Text("error_import_video_unknown_error"));
        QCOMPARE(page->LoadingProgress(), 0.0);
        QCOMPARE(_root.Content(), page);
        QVERIFY(Await(ApplicationSettings::Current().GetEditingActiveZupo()));

        QVERIFY(_frames.Click("Close"));
        QTRY_COMPARE(Current(), QStringLiteral("Test.A"));
        QVERIFY(!_window.Dialogs()->IsOpen());
        QVERIFY(!Await(ApplicationSettings::Current().GetEditingActiveZupo()));
        QVERIFY(QFileInfo::exists(*_picked)); // the file itself stays
    }

    // On a disk so busy that a sync takes minutes, a picked video still goes
    // on to the trim page, its access token good at once; the token list
    // reaches the disk once the disk lets it.
    void aPickedVideoOnASlowDisk()
    {
        UploadStartPage *page = ShowStart();
        QVERIFY(page);
        _picked = File(QStringLiteral("slow disk.mp4"));
        test::SlowDisk disk;
        QVERIFY(_frames.Click("ChooseAFileButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Current(), QString::fromLatin1(PageTypes::UploadEditPage), 20000);
        QVERIFY(disk.Holding()); // the page came while a write was still in its sync
        QVERIFY(!disk.Expired());
        const auto model = Await(ApplicationSettings::Current().GetEditingActiveZupo());
        QVERIFY(model);
        QCOMPARE(platform::storage::FutureAccessList::GetFile(model->VideoAccessToken()), *_picked);

        disk.Open();
        platform::storage::FlushFileWrites();
        QFile list(platform::storage::LocalFolder() + QStringLiteral("/futureAccessList.json"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QJsonObject tokens = QJsonDocument::fromJson(list.readAll()).object();
        QCOMPARE(tokens.value(model->VideoAccessToken()).toString(), *_picked);
    }

    // Close with a saved draft as the active post keeps it.
    void closeKeepsADraft()
    {
        UploadStartPage *page = ShowStart();
        QVERIFY(page);
        auto model = _world.MakeModel(QStringLiteral("a draft"));
        Await(model->SaveToDrafts());
        Await(ApplicationSettings::Current().SetEditingActiveZupo(model));
        const QString folder = model->GetFolder();
        QVERIFY(_frames.Click("Close"));
        QTRY_COMPARE(Current(), QStringLiteral("Test.A"));
        QVERIFY(!_window.Dialogs()->IsOpen());
        QVERIFY(QFileInfo::exists(folder));
        QVERIFY(Await(ApplicationSettings::Current().GetEditingActiveZupo()));
    }

    // Another page returns here with a message, shown on the page; arriving
    // with another kind of parameter clears it.
    void theMessageOfTheNavigation()
    {
        _root.Navigate(QStringLiteral("Test.A"));
        UploadStartPageNav nav;
        nav.SetErrorMsg(QStringLiteral("That video could not be used."));
        QVERIFY(NavigationExtensions::NavigateWithObject(&_root, QString::fromLatin1(PageTypes::UploadStartPage), &nav));
        QTRY_VERIFY(_frames.Item("ErrorMsg", true));
        QCOMPARE(_frames.Item("ErrorMsg", true)->property("text").toString(), QStringLiteral("That video could not be used."));
        _root.Navigate(QString::fromLatin1(PageTypes::UploadStartPage), QStringLiteral("something else"));
        QTRY_VERIFY(Page() && Page()->ErrorMsg().isEmpty());
        QTRY_VERIFY(!_frames.Item("ErrorMsg", true));
    }
};

ZUPO_TEST_MAIN(TestUploadStart)
#include "test_upload_start.moc"

// The editing model on disk: which folder a model lives in, saving a draft
// twice (and again after a new window), discarding an unknown draft, a job
// made from a reopened draft or from a draft edited further (and one whose
// thumbnail cannot be written), the framed thumbnail, and the render path
// rewriting.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QtTest>

#include "core/FolderHelper.h"
#include "platform/media/Media.h"
#include "platform/storage/FutureAccessList.h"
#include "settings/ApplicationSettings.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"
#include "support/TempAppData.h"
#include "upload/DraftViewModel.h"
#include "upload/DraftsPage.h"
#include "upload/EditingZupoModel.h"
#include "upload/UploadJob.h"

using namespace zupo;
using platform::storage::FutureAccessList;

namespace {
// The ids come in stored order, which savingADraftTwice relies on: a draft that is saved again
// moves to the end.
QStringList DraftIds()
{
    QStringList ids;
    for (const auto &d : test::Await(ApplicationSettings::Current().GetEditingDrafts())) ids << d->DraftId();
    return ids;
}
} // namespace

// The saved drafts are shared by all the tests. savingADraftTwice compares the whole list, so no
// test before it may leave a draft behind; later ones look for one id or take the last record.
class TestEditingModel : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    // Made once, since encoding is slow. Each model gets its own copy, so no test works on this
    // file itself.
    QString _clip;

    // Builds the model as it stands after a user has imported, trimmed and framed a video, with no
    // draft or upload id yet. Calling it also empties the active recording folder, which matters
    // to a test that holds another unsaved model.
    std::shared_ptr<EditingZupoModel> Imported(const QString &caption = QStringLiteral("a caption"))
    {
        // Counts across all the tests, because QFile::copy refuses to overwrite and a repeated
        // name would leave the older file in place.
        static int n = 0;
        const QString copy = _dir.filePath(QStringLiteral("import-%1.mp4").arg(++n));
        QFile::copy(_clip, copy);
        QDir(FolderHelper::GetActiveRecordingFolder()).removeRecursively();
        auto model = std::make_shared<EditingZupoModel>();
        model->SetVideoAccessToken(FutureAccessList::Add(copy));
        // Times are in units of 100 ns, so 10,000,000 is one second. The window runs from 0.5 s to
        // 2.5 s, which is why a saved draft must last 2.0 s.
        model->SetTrimStartTime(5'000'000);
        model->SetTrimEndTime(25'000'000);
        // Scales the 240 high picture to fill a square of 400. The width becomes 320 * 400 / 240 =
        // 533.3, and moving it left by half of the extra 133.3, about 66.7, centres it.
        model->SetTransformMatrix(AffineMatrix{400.0 / 240, 0, 0, 400.0 / 240, -(320 * 400.0 / 240 - 400) / 2, 0});
        model->SetCaptionText(caption);
        return model;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _clip = _dir.filePath(QStringLiteral("clip.mp4"));
        test::ClipSpec spec;
        spec.Width = 320;
        spec.Height = 240;
        // Three seconds leave room for the latest trim end used here, 30,000,000 or 3.0 s.
        spec.Seconds = 3.0;
        QVERIFY(test::MakeClip(_clip, spec));
    }

    void folderPrecedence_data()
    {
        QTest::addColumn<QString>("draftId");
        QTest::addColumn<QString>("uploadId");
        QTest::addColumn<QString>("folder"); // relative to the local folder; empty: refused
        QTest::newRow("neither: the active folder") << QString() << QString() << QStringLiteral("drafts/active");
        QTest::newRow("a draft") << QStringLiteral("D42") << QString() << QStringLiteral("drafts/D42");
        QTest::newRow("an upload wins over its draft") << QStringLiteral("D42") << QStringLiteral("U7") << QStringLiteral("video/U7");
        // The id becomes part of a path, so one with ".." in it has to be refused before a folder
        // outside the drafts is reached.
        QTest::newRow("a draft id that climbs out") << QStringLiteral("../../x") << QString() << QString();
        QTest::newRow("an upload id that is not U and digits") << QString() << QStringLiteral("Uabc") << QString();
    }
    void folderPrecedence()
    {
        QFETCH(QString, draftId);
        QFETCH(QString, uploadId);
        QFETCH(QString, folder);
        EditingZupoModel model;
        model.SetDraftId(draftId);
        model.SetUploadId(uploadId);
        if (folder.isEmpty()) {
            // A bad id must throw. Falling back to the active folder would mix this model's files
            // with those of another.
            QVERIFY_THROWS_EXCEPTION(EditingError, model.GetFolder());
            return;
        }
        // The drafts folder's parent is the local folder that the expected paths start from.
        const QString local = QFileInfo(FolderHelper::GetDraftsFolder()).absolutePath();
        QCOMPARE(model.GetFolder(), QDir(local).filePath(folder));
        // The test makes none of these folders itself, so GetFolder has to return one that exists,
        // ready to be written to.
        QVERIFY(QFileInfo(model.GetFolder()).isDir());
    }

    void jsonReadsBackWhatItWrites()
    {
        auto model = Imported(QStringLiteral("with @ann"));
        auto *e = new Entity;
        e->SetType(QStringLiteral("mention"));
        e->SetId(QStringLiteral("1166000000000000000"));
        // In "with @ann" the "@" is at 5 and the end is 9. Just the indices are set here, yet the
        // copy is asked for its range, so the one has to be carried over to the other.
        e->SetIndices({5, 9});
        model->SetCaptionEntities({e});
        EditingZupoModel::PrepareEntities(model->CaptionEntities());
        const auto copy = Serialization::DeepCopy(model.get());
        QCOMPARE(copy->TransformMatrix(), model->TransformMatrix());
        QCOMPARE(copy->TrimEndTime(), model->TrimEndTime());
        QCOMPARE(copy->CaptionEntities().size(), 1);
        QCOMPARE(copy->CaptionEntities().first()->Range(), (QList<int>{5, 9}));
        // Comparing the whole text also catches a written field that the copy lost and that no
        // line above names.
        QCOMPARE(Serialization::Serialize(copy.get()), Serialization::Serialize(model.get()));
    }

    void savingADraftTwice()
    {
        auto model = Imported(QStringLiteral("first"));
        test::Await(model->SaveThumbAsync()); // something rendered before the first save
        // This empties the active folder again before the first model is saved, so that save can't
        // count on files rendered there earlier.
        auto other = Imported(QStringLiteral("other"));
        test::Await(model->SaveToDrafts());
        const QString id = model->DraftId();
        QVERIFY(EditingZupoModel::IsValidDraftId(id));
        const QString folder = model->GetFolder();
        QVERIFY(QFileInfo(folder + QStringLiteral("/draft.mp4")).size() > 0);
        QVERIFY(QFileInfo(folder + QStringLiteral("/thumb.jpg")).size() > 0);
        QVERIFY(QFileInfo(folder + QStringLiteral("/model.json")).size() > 0);
        // The path has to follow the thumbnail into the draft's folder; the old one would point at
        // a file that has moved.
        QCOMPARE(model->LastRenderedThumbFilePath(), folder + QStringLiteral("/thumb.jpg"));
        const auto info = platform::media::Probe(folder + QStringLiteral("/draft.mp4"));
        QVERIFY(info.Ok());
        // The source is 320x240 but the render is the framed square, so both sides are 480.
        QCOMPARE(info.Value().Width, 480);
        QCOMPARE(info.Value().Height, 480);
        // Frames do not fall exactly on the trim points, hence the tolerance around 2.0 s.
        QVERIFY(qAbs(info.Value().DurationSeconds() - 2.0) < 0.2);

        test::Await(other->SaveToDrafts());
        // Nothing but these two drafts may be stored, in the order they were saved.
        QCOMPARE(DraftIds(), (QStringList{id, other->DraftId()}));
        // Kept to compare after the next save: a changed caption does not alter the picture, so
        // the file must keep its time.
        const QDateTime rendered = QFileInfo(folder + QStringLiteral("/draft.mp4")).lastModified();
        model->SetCaptionText(QStringLiteral("second"));
        test::Await(model->SaveToDrafts());
        // not rendered again, no second video; the record moves to the end
        QCOMPARE(QFileInfo(folder + QStringLiteral("/draft.mp4")).lastModified(), rendered);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("draft*.mp4")}, QDir::Files).size(), 1);
        QCOMPARE(DraftIds(), (QStringList{other->DraftId(), id}));
        QCOMPARE(test::Await(ApplicationSettings::Current().GetEditingDrafts()).last()->Description(), QStringLiteral("second"));

        // Another window chosen after the save: the next save renders it, over the old render.
        model->SetTrimStartTime(10'000'000);
        // The window is now 1.0 s to 2.0 s. The duration tells the new render from the old one,
        // which lasted 2.0 s.
        model->SetTrimEndTime(20'000'000);
        test::Await(model->SaveToDrafts());
        QCOMPARE(QDir(folder).entryList({QStringLiteral("draft*.mp4")}, QDir::Files).size(), 1);
        const auto again = platform::media::Probe(folder + QStringLiteral("/draft.mp4"));
        QVERIFY(again.Ok());
        QVERIFY2(qAbs(again.Value().DurationSeconds() - 1.0) < 0.15, qPrintable(QString::number(again.Value().DurationSeconds())));
        // The record is updated along with the file: 20,000,000 - 10,000,000 is one second.
        QCOMPARE(test::Await(ApplicationSettings::Current().GetEditingDrafts()).last()->Duration(), 10'000'000);
    }

    void discardingAnUnknownDraftDeletesNothing()
    {
        auto model = Imported();
        test::Await(model->SaveToDrafts());
        const QString folder = model->GetFolder();
        EditingZupoModel stranger;
        // The id is a real one with a digit added, so a lookup that matched just the start of an
        // id would hit the real draft.
        stranger.SetDraftId(model->DraftId() + QStringLiteral("9"));
        // The folder exists but no record names it. Discarding must go by the record and leave the
        // folder alone.
        QDir().mkpath(QDir(FolderHelper::GetDraftsFolder()).filePath(stranger.DraftId()));
        test::Await(stranger.DiscardDraftChanges());
        QVERIFY(QFileInfo::exists(QDir(FolderHelper::GetDraftsFolder()).filePath(stranger.DraftId())));
        QVERIFY(QFileInfo::exists(folder));
        // The same call on the known draft removes both folder and record, which shows that the
        // check above did not pass because discarding does nothing.
        test::Await(model->DiscardDraftChanges());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!DraftIds().contains(model->DraftId()));
    }

    // A draft reopened from the drafts page plays its own render: the job renders all of it.
    void aJobFromADraft()
    {
        auto saved = Imported(QStringLiteral("from a draft"));
        const QString source = FutureAccessList::GetFile(saved->VideoAccessToken());
        test::Await(saved->SaveToDrafts());
        // A new record goes to the end of the list, so last() is the draft just saved, even with
        // drafts of earlier tests before it.
        const auto record = test::Await(ApplicationSettings::Current().GetEditingDrafts()).last();
        auto model = DraftsPage::ModelForDraft(*record);
        QVERIFY(model);
        QVERIFY(model->SourceIsDraftVideo());
        // Taken before the job is made. GetFolder gives back a folder that exists, so asking for
        // it afterwards could not show that the draft's folder is gone.
        const QString draftFolder = model->GetFolder();
        // The "5" and the first true come back below as the channel id and PostToKwazo.
        const auto job = test::Await(model->CreateUploadJobAsync(QStringLiteral("5"), true, false, false));
        QVERIFY(EditingZupoModel::IsValidUploadId(job->Id()));
        const QString jobFolder = QDir(FolderHelper::GetVideoFolder()).filePath(job->Id());
        // the draft's copies are in the job's folder before the draft goes
        QVERIFY(QFileInfo(jobFolder + QStringLiteral("/draft.mp4")).size() > 0);
        // The token must lead to the job's own copy, because the draft's file is deleted.
        QCOMPARE(FutureAccessList::GetFile(job->VideoAccessToken()), jobFolder + QStringLiteral("/draft.mp4"));
        QCOMPARE(job->ThumbPath(), jobFolder + QStringLiteral("/thumb.jpg"));
        QVERIFY(!QFileInfo::exists(draftFolder));
        QVERIFY(!DraftIds().contains(model->DraftId()));
        // the rendering is trimmed and cropped already: the job renders all of it
        QCOMPARE(job->Zupo()->TrimStartTime(), 0);
        const QRect crop = job->Zupo()->CropFor(480, 480);
        // The whole 480x480 picture is kept. Applying the first framing a second time would crop a
        // square that was cropped already.
        QCOMPARE(crop, QRect(0, 0, 480, 480));
        QCOMPARE(job->ChannelId(), QStringLiteral("5"));
        QVERIFY(job->PostToKwazo());
        QVERIFY(QFileInfo::exists(source)); // the imported video is never touched
    }

    // A draft saved and then edited further (still the imported video): the job renders
    // the imported video with the model's window and framing, and the draft goes.
    void aJobFromADraftEditedFurther()
    {
        auto model = Imported(QStringLiteral("edited further"));
        const QString source = FutureAccessList::GetFile(model->VideoAccessToken());
        test::Await(model->SaveToDrafts());
        // Saving does not switch this model over to the rendered draft, so the times set below
        // still count from the start of the imported video.
        QVERIFY(!model->SourceIsDraftVideo());
        const QString draftFolder = model->GetFolder();
        // The new window, 1.5 s to 3.0 s, reaches past the saved draft's end at 2.5 s, so the job
        // could not be made from the draft's render.
        model->SetTrimStartTime(15'000'000);
        model->SetTrimEndTime(30'000'000);
        const auto job = test::Await(model->CreateUploadJobAsync(QString(), false, false, false));
        // The job reads the imported file itself, so that file has to stay after the draft is
        // removed.
        QCOMPARE(FutureAccessList::GetFile(job->VideoAccessToken()), source);
        QCOMPARE(job->Zupo()->TrimStartTime(), 15'000'000);
        QCOMPARE(job->Zupo()->TrimEndTime(), 30'000'000);
        QCOMPARE(job->Zupo()->TransformMatrix(), model->TransformMatrix());
        QVERIFY(!QFileInfo::exists(draftFolder));
        QVERIFY(!DraftIds().contains(model->DraftId()));
        QVERIFY(QFileInfo::exists(source));
    }

    // The post's thumbnail is the framed square (here the source's right edge), as
    // the post shows it: the first frame of the render, not the source's whole frame.
    void thumbnailIsTheFramedSquare()
    {
        auto model = Imported();
        // the 320x240 picture scaled to fill the square, its right edge in view
        model->SetTransformMatrix(AffineMatrix{400.0 / 240, 0, 0, 400.0 / 240, -(320 * 400.0 / 240 - 400), 0});
        // The matrix above moves the picture left by the full extra width of 133.3 instead of half
        // of it. An off-centre view makes a thumbnail that ignores the framing stand out.
        test::Await(model->SaveThumbAsync());
        const QImage thumb(model->LastRenderedThumbFilePath());
        QCOMPARE(thumb.size(), QSize(480, 480));
        // This call yields the path and the next one fills the file.
        const QString render = test::Await(model->CreateVideoRenderFileAsync());
        test::Await(model->TranscodeToFileAsync(render));
        const auto first = test::Await(platform::media::FrameAtAsync(render, 0));
        QVERIFY(first.Ok());
        // Both pictures are brought to one pixel format and 60x60 so that they can be compared
        // point by point.
        const QImage posted = first.Value().convertToFormat(QImage::Format_RGB32).scaled(60, 60);
        // Gives the mean grey difference from the posted frame per pixel, from 0 for equal
        // pictures to 255. The sum runs over 60 * 60 = 3600 pixels.
        auto difference = [&](const QImage &image) {
            const QImage small = image.convertToFormat(QImage::Format_RGB32).scaled(60, 60);
            double sum = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x) sum += qAbs(qGray(small.pixel(x, y)) - qGray(posted.pixel(x, y)));
            return sum / 3600;
        };
        // the whole source frame, squeezed into the square, for contrast
        const auto whole = test::Await(platform::media::FrameAtAsync(FutureAccessList::GetFile(model->VideoAccessToken()), 500000));
        QVERIFY(whole.Ok());
        // Video and JPEG compression change pixels a little, so the two can't be equal; a mean
        // below 12 counts as the same picture.
        QVERIFY2(difference(thumb) < 12, qPrintable(QString::number(difference(thumb))));
        // A relative check: the unframed picture must be more than twice as far off, or the limit
        // above would prove little.
        QVERIFY(difference(whole.Value()) > 2 * difference(thumb));
    }

    void aJobWhoseThumbnailFails()
    {
        // a "video" the media layer cannot read: no frame, no thumbnail
        const QString fake = _dir.filePath(QStringLiteral("not-a-video.mp4"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is text");
        f.close();
        // A plain model with no draft id, so the failed job has no draft to fall back on.
        EditingZupoModel model;
        model.SetVideoAccessToken(FutureAccessList::Add(fake));
        // Listed beforehand so that a job folder left behind by the failure shows up as an extra
        // name, whatever earlier tests have put there.
        const QStringList before = QDir(FolderHelper::GetVideoFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        bool failed = false;
        try {
            test::Await(model.CreateUploadJobAsync(QString(), false, false, false));
        } catch (const std::exception &) {
            // The error has to reach the caller through Await; a job returned without a thumbnail
            // would not do.
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(QDir(FolderHelper::GetVideoFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), before);
        QVERIFY(QFileInfo::exists(fake));
    }

    void renamePropertiesReplacesTheLeadingFolderOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The path starts with "/d/active" followed by a slash, so that part becomes "/d/D1" and
        // "/thumb.jpg" stays.
        QTest::newRow("inside the folder") << QStringLiteral("/d/active/thumb.jpg") << QStringLiteral("/d/D1/thumb.jpg");
        QTest::newRow("the name elsewhere in the path") << QStringLiteral("/x/d/active/y/d/active/zupo.mp4")
                                                        << QStringLiteral("/x/d/active/y/d/active/zupo.mp4");
        // "/d/active2" begins with the same characters but is another folder, so the match has to
        // end at a separator.
        QTest::newRow("a sibling with the same start") << QStringLiteral("/d/active2/zupo.mp4") << QStringLiteral("/d/active2/zupo.mp4");
        QTest::newRow("null stays null") << QString() << QString();
    }
    void renamePropertiesReplacesTheLeadingFolderOnly()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        EditingZupoModel model;
        model.SetLastRenderedThumbFilePath(path);
        model.SetDraftVideoFilePath(path);
        model.RenameProperties(QStringLiteral("/d/active"), QStringLiteral("/d/D1"));
        QCOMPARE(model.LastRenderedThumbFilePath(), expected);
        // QString counts null and empty as equal, so the comparison above can't tell them apart
        // and this one is needed.
        QCOMPARE(model.LastRenderedThumbFilePath().isNull(), expected.isNull());
        QCOMPARE(model.DraftVideoFilePath(), path); // not changed
    }

    void secondRenderGetsANumberedFile()
    {
        auto model = Imported();
        // Nothing is rendered between the two calls, so the first one must already claim its name
        // for the second to be numbered.
        const QString a = test::Await(model->CreateVideoRenderFileAsync());
        const QString b = test::Await(model->CreateVideoRenderFileAsync());
        QCOMPARE(QFileInfo(a).fileName(), QStringLiteral("zupo.mp4"));
        QCOMPARE(QFileInfo(b).fileName(), QStringLiteral("zupo (2).mp4"));
        // The model remembers the newest path, not the first.
        QCOMPARE(model->LastRenderedVideoFilePath(), b);
    }
};

ZUPO_TEST_MAIN(TestEditingModel)
#include "test_editing_model.moc"

// Upload jobs against the sample server: each stage failed in turn (the
// render, both uploads, the post creation, a stalled upload), the failed job
// left inactive with its folder, then a retry that posts exactly once with
// progress that only rises; the queue stores a job before its run ends; and a
// queue whose process was killed mid-upload comes back with the job inactive
// and publishes it on retry.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

#include "platform/storage/Files.h"
#include "core/FolderHelper.h"
#include "core/ResourceHelper.h"
#include "support/ChildProcess.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/upload/UploadFixture.h"
#include "upload/UploadJobsViewModel.h"

using namespace zupo;

namespace {
QString JobFolder(const UploadJob &job) { return QDir(FolderHelper::GetVideoFolder()).filePath(job.Id()); }

QString StoredJobsText()
{
    platform::storage::FlushFileWrites(); // what is on disk once the writes queued so far land
    QFile f(QDir(FolderHelper::GetSettingsExtFolder()).filePath(QStringLiteral("UploadJobs")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

class TestUploadJobs : public QObject
{
    Q_OBJECT
    test::UploadFixture _world;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("ZUPO_UPLOAD_CHILD")) return;
        QVERIFY2(_world.Start(), _world.Server ? qPrintable(_world.Server->ErrorString()) : "no server");
    }
    void cleanup()
    {
        if (!qEnvironmentVariableIsSet("ZUPO_UPLOAD_CHILD")) _world.ClearFaults();
        UploadJob::StallTimeout = std::chrono::milliseconds(60000);
    }

    // Runs first: this process has not read the stored queue yet, as a freshly started app has not.
    // The child half of the restart test: queues a job and waits to be killed.
    void childQueuesAndWaits()
    {
        if (!qEnvironmentVariableIsSet("ZUPO_UPLOAD_CHILD")) QSKIP("run by restartKeepsTheJob");
        // The parent's folders, not the fresh ones this test run was given.
        for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(v, qgetenv((QByteArray("ZUPO_UPLOAD_CHILD_") + v).constData()));
        platform::security::MemoryVault vault;
        platform::security::SetVault(&vault);
        auto token = std::make_shared<ZupoAuthToken>();
        token->SetUserId(qEnvironmentVariable("ZUPO_UPLOAD_CHILD_USER"));
        token->SetKey(qEnvironmentVariable("ZUPO_UPLOAD_CHILD_KEY"));
        ApplicationSettings::Current().SetZupoSession(token);
        WebDataProvider api;
        UploadJob::Api() = [&api] { return &api; };
        auto model = std::make_shared<EditingZupoModel>();
        model->SetVideoAccessToken(platform::storage::FutureAccessList::Add(qEnvironmentVariable("ZUPO_UPLOAD_CHILD_CLIP")));
        model->SetCaptionText(QStringLiteral("survives a restart"));
        auto job = test::Await(model->CreateUploadJobAsync(QString(), false, false, false));
        test::Await(UploadJobsViewModel::Current().Add(job));
        QTest::qWait(120000); // killed long before
    }

    void restartKeepsTheJob()
    {
        if (qEnvironmentVariableIsSet("ZUPO_UPLOAD_CHILD")) QSKIP("the parent's half");
        QVERIFY(_world.AddFault("{\"path\":\"/upload/videos/*\",\"method\":\"PUT\",\"delayMs\":120000,\"count\":1}"));
        const int before = _world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos"));
        QProcess child;
        test::EndWithThisProcess(child);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZUPO_UPLOAD_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("ZUPO_UPLOAD_CHILD_USER"), _world.UserId);
        env.insert(QStringLiteral("ZUPO_UPLOAD_CHILD_KEY"), _world.Key);
        env.insert(QStringLiteral("ZUPO_UPLOAD_CHILD_CLIP"), _world.Clip);
        // the child keeps its files where this process looks for them
        for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.insert(QStringLiteral("ZUPO_UPLOAD_CHILD_") + QString::fromLatin1(v), qEnvironmentVariable(v));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childQueuesAndWaits")});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(_world.LogLinesStartingWith(QStringLiteral("PUT /upload/videos")) > before, 60000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        // A new queue on the same folders: the job is there, not running.
        UploadJobsViewModel queue;
        test::Await(queue.WhenLoaded());
        QCOMPARE(queue.Count(), 1);
        UploadJob *job = queue.FirstItem();
        QVERIFY(job);
        QVERIFY(!job->IsActive());
        QVERIFY(!job->IsRunning());
        QVERIFY(QFileInfo::exists(JobFolder(*job)));
        _world.ClearFaults();
        QSignalSpy finished(&queue, &UploadJobsViewModel::RunFinished);
        test::Await(queue.Run(job));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(queue.Count(), 0);
        QCOMPARE(_world.PostsWithCaption(QStringLiteral("survives a restart")), 1);
    }
    void failedStageThenRetryPostsOnce_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<bool>("sourceGone");
        QTest::newRow("render: the source video is gone") << QByteArray() << true;
        QTest::newRow("video upload: 503")
            << QByteArray("{\"path\":\"/upload/videos/*\",\"method\":\"PUT\",\"status\":503,\"count\":1}") << false;
        QTest::newRow("video upload: stalls")
            << QByteArray("{\"path\":\"/upload/videos/*\",\"method\":\"PUT\",\"delayMs\":5000,\"count\":1}") << false;
        QTest::newRow("thumbnail upload: error envelope")
            << QByteArray("{\"path\":\"/upload/thumbs/*\",\"method\":\"PUT\",\"status\":500,\"code\":\"500\",\"count\":1}") << false;
        QTest::newRow("post creation: not JSON")
            << QByteArray("{\"path\":\"/posts\",\"method\":\"POST\",\"status\":502,\"body\":\"notJson\",\"count\":1}") << false;
        QTest::newRow("post creation: error envelope")
            << QByteArray("{\"path\":\"/posts\",\"method\":\"POST\",\"status\":400,\"code\":\"400\",\"error\":\"nope\",\"count\":1}") << false;
    }

    void failedStageThenRetryPostsOnce()
    {
        QFETCH(QByteArray, fault);
        QFETCH(bool, sourceGone);
        const QString caption = QStringLiteral("job ") + QString::fromUtf8(QTest::currentDataTag());
        auto job = _world.MakeJob(caption);
        QVERIFY(QFileInfo(job->ThumbPath()).size() > 0);
        const QString source = platform::storage::FutureAccessList::GetFile(job->VideoAccessToken());
        if (sourceGone) QVERIFY(QFile::rename(source, source + QStringLiteral(".away")));
        if (!fault.isEmpty()) QVERIFY(_world.AddFault(fault));
        UploadJob::StallTimeout = std::chrono::milliseconds(1500);

        const auto failed = test::Await(job->Execute(true));
        QVERIFY(failed && failed->HasError());
        QVERIFY(!job->IsActive());
        QVERIFY(!job->IsRunning());
        QCOMPARE(job->StatusText(), ResourceHelper::GetString(QStringLiteral("upload_failed")));
        QVERIFY2(QFileInfo::exists(JobFolder(*job)), "a failed job keeps its folder");
        QCOMPARE(_world.PostsWithCaption(caption), 0);

        _world.ClearFaults();
        UploadJob::StallTimeout = std::chrono::milliseconds(60000);
        if (sourceGone) QVERIFY(QFile::rename(source + QStringLiteral(".away"), source));
        QList<double> progress;
        connect(job.get(), &UploadJob::ProgressChanged, this, [&] { progress << job->Progress(); });
        const auto ok = test::Await(job->Execute(true));
        QVERIFY2(ok && !ok->HasError(), ok ? qPrintable(ok->GetErrorMessage(QStringLiteral("?"))) : "no result");
        QCOMPARE(_world.PostsWithCaption(caption), 1);
        QVERIFY(!job->PostId().isEmpty());
        QVERIFY2(!QFileInfo::exists(JobFolder(*job)), "a published job's folder goes");
        QVERIFY(!progress.isEmpty());
        // From the restart at 0 on, progress only rises, through each stage's bounds, to 100.
        const qsizetype start = progress.lastIndexOf(0.0);
        for (qsizetype i = std::max<qsizetype>(start, 0) + 1; i < progress.size(); ++i)
            QVERIFY2(progress[i] >= progress[i - 1], qPrintable(QStringLiteral("%1 after %2").arg(progress[i]).arg(progress[i - 1])));
        QCOMPARE(progress.last(), 100.0);
        QVERIFY(progress.contains(25.0) || std::any_of(progress.begin(), progress.end(), [](double p) { return p > 25 && p <= 75; }));
    }

    // Retrying a job that runs already starts nothing: one post, not two.
    void retryWhileRunningPostsOnce()
    {
        const QString caption = QStringLiteral("job retried while running");
        auto job = _world.MakeJob(caption);
        auto first = job->Execute(true);
        QVERIFY(job->IsRunning());
        const auto second = test::Await(job->Execute(true));
        QVERIFY(second->HasError());
        const auto result = test::Await(std::move(first));
        QVERIFY(!result->HasError());
        QCOMPARE(_world.PostsWithCaption(caption), 1);
    }

    // Add shows the job first and stores the queue at once; the run removes it when it posted.
    void addStoresBeforeTheRunEnds()
    {
        UploadJobsViewModel queue;
        test::Await(queue.WhenLoaded());
        const QString caption = QStringLiteral("queued job");
        auto job = _world.MakeJob(caption);
        QVERIFY(_world.AddFault("{\"path\":\"/upload/videos/*\",\"method\":\"PUT\",\"delayMs\":1500,\"count\":1}"));
        QSignalSpy finished(&queue, &UploadJobsViewModel::RunFinished);
        QSignalSpy first(&queue, &UploadJobsViewModel::FirstItemChanged);
        test::Await(queue.Add(job));
        QCOMPARE(queue.FirstItem(), job.get());
        QVERIFY(queue.Visibility());
        QCOMPARE(first.count(), 1);
        QVERIFY(StoredJobsText().contains(job->Id()));
        QVERIFY(job->IsRunning());
        QVERIFY(test::WaitForSignal(finished, 60000));
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(queue.Count(), 0);
        QVERIFY(!queue.Visibility());
        QVERIFY(!StoredJobsText().contains(job->Id()));
        QCOMPARE(_world.PostsWithCaption(caption), 1);
    }

    // A job of another account is neither shown nor run.
    void jobsOfAnotherAccountStayAside()
    {
        UploadJobsViewModel queue;
        test::Await(queue.WhenLoaded());
        auto job = _world.MakeJob(QStringLiteral("someone else's"));
        job->SetOwnerUserId(QStringLiteral("999"));
        test::Await(queue.Add(job));
        QCOMPARE(queue.Count(), 0);
        QVERIFY(!job->IsRunning());
        test::Await(queue.Run(job.get()));
        QVERIFY(job->PostId().isEmpty());
        QCOMPARE(_world.PostsWithCaption(QStringLiteral("someone else's")), 0);
        queue.Delete(job.get());
    }

};

ZUPO_TEST_MAIN(TestUploadJobs)
#include "test_upload_jobs.moc"

#include "feed/FeedWiring.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/AsyncSemaphore.h"
#include "feed/FeedServices.h"
#include "feed/FeedWeb.h"
#include "web/DataConsistencyProvider.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPointer>
#include "feed/HomeTimelinePage.h"
#include "feed/ZupoTimelinePage.h"
#include "feed/ZupoViewModel.h"
#include "feed/SeamlessLoop.h"
#include "feed/ZupoMediaSource.h"
#include "core/json/Serialization.h"
#include "models/ZupoAuthToken.h"
#include "models/ZupoModel.h"
#include "models/ZupoUserModel.h"
#include "web/SkrivoService.h"
#include "app/application/LaunchParameters.h"
#include "account/LoggedInSuccessActionParam.h"
#include "platform/ui/Frame.h"

#include "platform/media/Media.h"
#include "upload/CustomEffects.h"

namespace zupo {

Q_LOGGING_CATEGORY(lcFeedWiring, "zupo.feed.wiring")

namespace {

// Built loops live beside the media cache; a few are kept for going back and forth.
constexpr int kKeptLoops = 8;
// A loop is built in the background while the post already plays: a few codec
// threads leave the cores to playback and the window; with a frame thread per
// core the codecs' buffers peaked about 50 MiB higher.
constexpr int kLoopBuildThreads = 4;

QString LoopFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/zupoLoops");
    QDir().mkpath(dir);
    return dir;
}

void TrimLoopFolder(const QString &keep)
{
    QDir dir(LoopFolder());
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
    for (int i = kKeptLoops; i < files.size(); ++i) {
        const QString path = files[i].absoluteFilePath();
        if (path == keep) continue;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".copies")); // its copy count goes with it
    }
    // A count whose loop is gone (removed by hand, or kept by an earlier version).
    for (const QFileInfo &count : dir.entryInfoList({QStringLiteral("*.mp4.copies")}, QDir::Files))
        if (!QFileInfo::exists(count.absolutePath() + QLatin1Char('/') + count.completeBaseName()))
            QFile::remove(count.absoluteFilePath());
}

// One build at a time, and only for the newest request: every activated post
// asks for its loop, and a user moving on quickly would otherwise leave one
// build (an H.264 encoder with its frame threads) running per post passed.
AsyncSemaphore &BuildGate()
{
    static AsyncSemaphore gate(1);
    return gate;
}
quint64 &LatestBuild()
{
    static quint64 latest = 0;
    return latest;
}
int &BuildsInFlight()
{
    static int count = 0;
    return count;
}
struct InFlight
{
    InFlight() { ++BuildsInFlight(); }
    ~InFlight() { --BuildsInFlight(); }
};
struct BuildTurn
{
    // The encoder's frames leave the process as they are freed (large blocks
    // are mapped: platform/system/HeapArenas), so nothing is trimmed here.
    ~BuildTurn() { BuildGate().Release(); }
};

QCoro::Task<std::optional<ZupoMediaSource::BuiltLoop>> BuildLoop(QString localPath)
{
    using namespace platform::media;
    const QFileInfo source(localPath);
    if (!source.exists()) co_return std::nullopt;
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(localPath.toUtf8() + QByteArray::number(source.lastModified().toMSecsSinceEpoch()),
                                 QCryptographicHash::Sha1).toHex());
    const QString target = LoopFolder() + QLatin1Char('/') + key + QStringLiteral(".mp4");
    const QString copiesFile = target + QStringLiteral(".copies");
    if (QFileInfo::exists(target) && QFileInfo::exists(copiesFile)) {
        QFile f(copiesFile);
        if (f.open(QIODevice::ReadOnly)) {
            const int copies = f.readAll().toInt();
            if (copies > 0) co_return ZupoMediaSource::BuiltLoop{target, copies};
        }
    }
    InFlight inFlight;
    const quint64 ticket = ++LatestBuild();
    if (!co_await BuildGate().WaitAsync()) co_return std::nullopt;
    BuildTurn turn;
    if (ticket != LatestBuild()) co_return std::nullopt; // another post asked since
    const auto info = co_await ProbeAsync(localPath);
    if (!info.Ok()) co_return std::nullopt;
    const double trimmed = info.Value().DurationSeconds() - 0.1;
    LoopRequest request;
    request.Source = localPath;
    request.Target = target;
    request.CopiesFor = SeamlessLoop::CopiesFor;
    request.Profile.Threads = kLoopBuildThreads;
    if (trimmed > 0)
        request.AudioEffects << FadeAudioEffectDefinition(
            std::chrono::duration_cast<Ticks>(std::chrono::duration<double>(trimmed)), std::chrono::milliseconds(10));
    const auto built = co_await BuildLoopAsync(request);
    if (!built.Ok()) {
        qCInfo(lcFeedWiring) << "loop not built:" << built.Error().Message;
        co_return std::nullopt;
    }
    if (built.Value().PlayedAsIs) co_return ZupoMediaSource::BuiltLoop{localPath, 1};
    QFile f(copiesFile);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(built.Value().Copies));
    TrimLoopFolder(target);
    co_return ZupoMediaSource::BuiltLoop{built.Value().Path, built.Value().Copies};
}

} // namespace

int LoopBuildsInFlight() { return BuildsInFlight(); }

void InitializeFeed()
{
    CustomEffects::Register();
    RegisterFeedPages();
    RegisterTimelinePage();
    FeedServices &s = FeedServices::Current();
    s.Session = []() -> std::optional<FeedSession> {
        const auto token = ApplicationSettings::Current().ZupoSession();
        if (!token) return std::nullopt;
        return FeedSession{token->UserId(), token->Key()};
    };
    s.GetBool = [](const QString &key, bool d) { return ApplicationSettings::Current().GetValue(key, d); };
    s.SetBool = [](const QString &key, bool v) { ApplicationSettings::Current().SetValue(key, v); };
    s.GeographicCode = [] { return ApplicationSettings::Current().GeographicCode(); };
    ZupoMediaSource::DefaultLoopBuilder() = BuildLoop;
    s.CopyRecord = [](const QObject *record) -> QObject * {
        if (const auto *post = qobject_cast<const ZupoModel *>(record)) return Serialization::DeepCopy(post).release();
        if (const auto *user = qobject_cast<const ZupoUserModel *>(record)) return Serialization::DeepCopy(user).release();
        return nullptr;
    };
    // The app's one web client (it signs the user out on a revoked session).
    s.Api = []() -> WebDataProvider * { return &App::Api(); };
    s.FetchTimeline = [](TimelineQuery q) { return FeedWeb::FetchTimeline(FeedServices::Current().Api(), q); };
    s.UpdateLoops = [](QList<LoopCount> loops) { return FeedWeb::UpdateLoops(FeedServices::Current().Api(), loops); };
    s.DownloadVideo = [](QString url) { return FeedWeb::DownloadVideo(FeedServices::Current().Api(), url); };
    s.GetZupoCacheFilepath = [](QString postId) { return ApplicationSettings::Current().GetZupoCacheFilepath(postId); };
    s.SetZupoCacheFile = [](QString postId, QIODevice *content) {
        return ApplicationSettings::Current().SetZupoCacheFile(postId, content);
    };
    s.HasUserToProcess = [](const QString &userId) { return DataConsistencyProvider::Current().HasUserToProcess(userId); };
    s.ProcessZupoList = [](const QList<ZupoViewModel *> &posts) {
        DataConsistencyProvider::Current().ProcessZupoList(posts);
        DataConsistencyProvider::Current().ProcessZupoUserList(posts);
    };
    // A zupo:// target navigates as a deep link; a web address opens in the browser.
    s.OpenLink = [](const QUrl &url) {
        if (url.scheme() == QLatin1String("zupo")) {
            LaunchParameters target;
            target.SetLaunchString(url.toString());
            target.SetDataFromLaunchString();
            target.TryNavigate();
        } else {
            App::Launch(url);
        }
    };
    s.NavigateDeepLink = [](const QString &link) {
        LaunchParameters target;
        target.SetLaunchString(link);
        target.SetDataFromLaunchString();
        target.Navigate();
    };
    // Client events go to the app's event queue, which uploads them in batches.
    s.LogEvent = [](ClientEvent *skrivoEvent) { App::SkrivoService().Log(skrivoEvent); };
    // The sign-in and sign-up modals of the app.
    s.ShowSignIn = [](std::shared_ptr<LoggedInSuccessActionParam> onSuccess) { App::ShowLoginDialog(std::move(onSuccess)); };
    s.Navigate = [](const QString &pageType, const QString &parameter) {
        platform::ui::Frame *frame = App::RootFrame();
        return frame && frame->Navigate(pageType, parameter);
    };
    s.StoredUser = [] { return ApplicationSettings::Current().User(); };
    s.ShowSignupDialog = [] { App::ShowSignupDialog(); };
}

} // namespace zupo

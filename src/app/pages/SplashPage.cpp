/*
 * Holds a window on its first page until a sample list can be read from JSON and the view is up,
 * then hands over to the launch target. LoadState starts Run as a detached coroutine, which awaits
 * the warm-up, then the view, and only afterwards touches settings and navigation. The retry
 * interval and the reader are shared by all splash pages of the process, so they must be set
 * before LoadState to affect the first read.
 */
#include "app/pages/SplashPage.h"

#include "app/application/App.h"
#include "settings/ApplicationSettings.h"
#include "core/async/Async.h"
#include "app/application/LaunchParameters.h"
#include "app/navigation/ViewContext.h"
#include "models/ZupoModel.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"
#include "platform/system/NextSignal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSplash, "zupo.splash")

namespace zupo {

namespace {
std::chrono::milliseconds g_retry{1000};
// Empty means the warm-up parses the sample through Serialization.
std::function<void(const QString &)> g_reader;

// Sixteen posts in the reply form, as sample values for the warm-up read.
QString MakeZupoListJson()
{
    QJsonArray posts;
    for (int i = 0; i < 16; ++i) {
        const QString id = QString::number(1262843000000000000LL + i);
        // Both ids lie above 2^53, where a double can no longer hold every integer, so they go in
        // as 64-bit values. The last round, i = 15, gives created seconds 10 + 15 = 25, still two
        // digits.
        posts.append(QJsonObject{
            {"postId", QJsonValue::fromVariant(QVariant::fromValue(1262843000000000000LL + i))},
            {"userId", 906345798374506496LL + i},
            {"username", QStringLiteral("sample%1").arg(i)},
            {"description", QStringLiteral("Sample post %1 #loop").arg(i)},
            {"created", QStringLiteral("2016-03-07T18:42:%1.123456").arg(10 + i)},
            {"videoUrl", QStringLiteral("https://media.invalid/v/%1.mp4").arg(id)},
            {"thumbnailUrl", QStringLiteral("https://media.invalid/t/%1.jpg").arg(id)},
            {"liked", i % 2},
            {"loops", QJsonObject{{"count", 1000 + i}, {"velocity", 0.5}}},
            {"likes", QJsonObject{{"count", 10 + i}}},
        });
    }
    return QString::fromUtf8(QJsonDocument(posts).toJson(QJsonDocument::Compact));
}
} // namespace

const QString &SplashPage::ZupoListJson()
{
    // Built on the first call and kept, so the returned reference stays valid and retries reuse
    // the text.
    static const QString json = MakeZupoListJson();
    return json;
}

void SplashPage::SetRetryInterval(std::chrono::milliseconds interval) { g_retry = interval; }
void SplashPage::SetWarmUpReader(std::function<void(const QString &)> reader) { g_reader = std::move(reader); }

SplashPage::SplashPage(QObject *parent) : BasePage(parent) { SetAlwaysClearBackStack(true); }

LaunchParameters *SplashPage::Param() const { return NavigationObjectAs<LaunchParameters>(); }

QCoro::Task<> SplashPage::WaitTilCanDeserialize()
{
    QPointer<SplashPage> self(this);
    for (;;) {
        try {
            // The parsed list is dropped: only whether the read throws matters.
            if (g_reader) g_reader(ZupoListJson());
            else Serialization::DeserializeList<ZupoModel>(ZupoListJson());
            co_return;
        } catch (const std::exception &e) {
            qCInfo(lcSplash) << "JSON not ready, retrying:" << e.what();
        }
        // The wait stands after the handler because C++ forbids co_await inside a catch block.
        DelayFor retry(this, int(g_retry.count()));
        co_await retry;
        if (!self) co_return;
    }
}

void SplashPage::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(Run(), "splash page");
}

QCoro::Task<> SplashPage::Run()
{
    QPointer<SplashPage> self(this);
    co_await WaitTilCanDeserialize();
    if (!self) co_return;
    // Without a window (headless runs of the logic) there is no view to wait for.
    auto *frame = Frame();
    auto *ctx = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
    const bool hasWindow = ctx && ctx->Window()->Window();
    // ViewLoaded may already have run during the warm-up, so the flag is checked first; NextSignal
    // waits for a change still to come.
    if (hasWindow && !IsViewLoaded()) {
        // Resumes also when the page goes away first (its window closed).
        platform::system::NextSignal loaded(this, &SplashPage::IsViewLoadedChanged);
        co_await loaded;
    }
    if (!self) co_return;

    auto &settings = ApplicationSettings::Current();
    if (settings.MigrationVersion() != settings.ClientVersion()) settings.SetMigrationVersion(settings.ClientVersion());
    // The target opens in this page's window, whichever window is served now.
    frame = Frame();
    ViewContext::Serving serving(frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr);
    // Set before Navigate so that the opening of the target finds it. Without a target nothing is
    // opened here, and the flag is taken back.
    App::SetClearBackStack(true);
    if (LaunchParameters *target = Param()) {
        qCInfo(lcSplash) << "opening" << target->Type();
        target->Navigate();
    } else {
        App::SetClearBackStack(false);
    }
    // Navigate can lead to the end of this page, so the guard is asked before the signal.
    if (self) emit Finished();
}

} // namespace zupo

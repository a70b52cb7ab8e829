/*
 * Connects the posting pages to the rest of the app. InitializeUpload registers page names with
 * their QML views and fills the hooks of UploadServices, through which the pages reach the web
 * client, the event log and the preview player. The image provider is added by a separate call,
 * because it needs a QML engine.
 */
#include "upload/UploadWiring.h"

#include "app/application/App.h"
#include "core/PageTypes.h"
#include "web/SkrivoService.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/PageRegistry.h"
#include "account/SignupPage.h"
#include "upload/AvatarCropControl.h"
#include "upload/DraftsPage.h"
#include "upload/EditCaptionPage.h"
#include "upload/FullScreenEditAvatarModal.h"
#include "upload/ImportSharePage.h"
#include "upload/RandomAccessLoadingCollection.h"
#include "upload/UploadDetailsPage.h"
#include "upload/UploadEditPage.h"
#include "upload/UploadJob.h"
#include "upload/UploadServices.h"
#include "upload/UploadSharePage.h"
#include "upload/UploadStartPage.h"

#include <QQmlEngine>

namespace zupo {

void InitializeUpload()
{
    using platform::ui::PageRegistry;
    PageRegistry::Register<UploadStartPage>(QString::fromLatin1(PageTypes::UploadStartPage),
                                            QUrl(QStringLiteral("qrc:/Zupo/Upload/UploadStartPage.qml")));
    PageRegistry::Register<UploadEditPage>(QString::fromLatin1(PageTypes::UploadEditPage),
                                           QUrl(QStringLiteral("qrc:/Zupo/Upload/UploadEditPage.qml")));
    PageRegistry::Register<UploadDetailsPage>(QString::fromLatin1(PageTypes::UploadDetailsPage),
                                              QUrl(QStringLiteral("qrc:/Zupo/Upload/UploadDetailsPage.qml")));
    PageRegistry::Register<UploadSharePage>(QString::fromLatin1(PageTypes::UploadSharePage),
                                            QUrl(QStringLiteral("qrc:/Zupo/Upload/UploadSharePage.qml")));

    DraftsPage::Register();
    EditCaptionPage::Register();
    ImportSharePage::Register();
    FullScreenEditAvatarModal::Register();
    RegisterUploadQmlTypes();
    // The sign-up page frames its avatar with the crop control.
    SignupPage::SetCropControlFactory([] { return std::make_unique<AvatarCropControl>(); });

    auto &s = UploadServices::Current();
    // App::Api() is asked when the hook is called, not while it is being set here.
    s.Api = []() -> WebDataProvider * { return &App::Api(); };
    s.Log = [](ClientEvent *event) { App::SkrivoService().Log(event); };
    // A player factory that was set before this call stays in place.
    if (!s.CreatePlayer)
        s.CreatePlayer = [](QObject *parent) -> platform::media::IMediaPlayer * {
            return new platform::media::MediaPlayer(parent);
        };
    // Must follow the assignment of s.Api above, since the job is given the value it has at this
    // point.
    UploadJob::Api() = s.Api;
}

void RegisterUploadQmlTypes()
{
    // The initializer of a function-local static runs once, so repeated calls do not register the
    // type again.
    static const bool registered = [] {
        qmlRegisterType<AvatarCanvas>("Zupo.UploadCanvas", 1, 0, "AvatarCanvas");
        return true;
    }();
    Q_UNUSED(registered);
}

void RegisterUploadImageProviders(QQmlEngine *engine)
{
    // The check is made for each engine, so a repeated call keeps the provider already there. The
    // engine takes ownership of the new one.
    if (engine && !engine->imageProvider(ThumbnailImageProvider::Id))
        engine->addImageProvider(ThumbnailImageProvider::Id, new ThumbnailImageProvider);
}

} // namespace zupo

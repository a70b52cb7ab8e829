/*
 * Runs the pop-up page where the user frames a new avatar and sends it. Submit gets the framed
 * picture as a file from the crop control, and UploadAvatar turns it into a JPEG, sends it in two
 * calls and puts the new address on the current user. The page then closes, whether or not the
 * upload worked. The click handlers start this work as tracked tasks and keep the latest in
 * _lastAction, which LastAction waits for.
 */
#include "upload/FullScreenEditAvatarModal.h"

#include "core/ResourceHelper.h"
#include "core/async/RunTracked.h"
#include "models/ZupoUserModel.h"
#include "platform/imaging/Bitmap.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "settings/ApplicationSettings.h"
#include "upload/AvatarCropControl.h"
#include "upload/UploadServices.h"
#include "web/EndpointRecords.h"
#include "web/Exception.h"
#include "web/WebDataProvider.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAvatarModal, "zupo.upload.avatar")

namespace zupo {

FullScreenEditAvatarModal::FullScreenEditAvatarModal(QObject *parent)
    : BasePage(parent), _cropControl(new AvatarCropControl(this))
{
    if (const auto user = ApplicationSettings::Current().User()) SetSecondaryBrush(user->ProfileBgBrush());
}

FullScreenEditAvatarModal::~FullScreenEditAvatarModal() = default;

QObject *FullScreenEditAvatarModal::CropControlObject() const { return _cropControl; }

void FullScreenEditAvatarModal::Open()
{
    auto *popups = PopupPageManager::Current();
    if (!popups) return;
    // Navigation goes by the type name, so Register must have run before the first Open. The page
    // is placed in the frame before the pop-up is shown.
    popups->Frame()->Navigate(QString::fromLatin1(TypeName));
    popups->Show();
}

void FullScreenEditAvatarModal::Register()
{
    platform::ui::PageRegistry::Register<FullScreenEditAvatarModal>(
        QString::fromLatin1(TypeName), QUrl(QStringLiteral("qrc:/Zupo/Upload/FullScreenEditAvatarModal.qml")));
}

QString FullScreenEditAvatarModal::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void FullScreenEditAvatarModal::SizeChanged(double width)
{
    // A width exactly at the limit counts as desktop.
    SetVisualState(width < PhoneStateWidth ? QStringLiteral("PhoneState") : QStringLiteral("DesktopState"));
}

QCoro::Task<> FullScreenEditAvatarModal::LastAction()
{
    // The local copy keeps the wait on one action even if a click replaces _lastAction meanwhile.
    auto done = _lastAction;
    if (done) co_await done->Task();
}

void FullScreenEditAvatarModal::Submit_Click()
{
    if (IsBusy()) return; // one submit at a time: a second would upload and close twice
    _lastAction = RunTracked(Submit(), QStringLiteral("avatar: submit"));
}

void FullScreenEditAvatarModal::Cancel_Click() { _lastAction = RunTracked(Close(), QStringLiteral("avatar: cancel")); }

bool FullScreenEditAvatarModal::RootGrid_OnPointerPressed(const QString &elementName)
{
    // Only a press on the backdrop itself closes the page; a press reported for another element
    // returns false and does nothing.
    if (elementName != QLatin1String("RootGridFullScreenModal")) return false;
    _lastAction = RunTracked(Close(), QStringLiteral("avatar: backdrop"));
    return true;
}

QCoro::Task<> FullScreenEditAvatarModal::Submit()
{
    if (IsBusy()) co_return;
    QPointer<FullScreenEditAvatarModal> self(this);
    // Set before the first wait, so a second click during the upload finds the page busy and is
    // ignored.
    SetIsBusy(true);
    auto crop = _cropControl->GetCroppedImageAsync();
    const QString file = co_await crop;
    // The page can be deleted during any wait, so self is checked before members are used again.
    // An empty file name means there is no picture to send, and the page just closes.
    if (!self) co_return;
    if (!file.isEmpty()) {
        WebDataProvider *api = UploadServices::Current().Api ? UploadServices::Current().Api() : nullptr;
        auto upload = UploadAvatar(api, file);
        co_await upload; // a failure keeps the old avatar; nothing is shown
        if (!self) co_return;
    }
    auto close = Close();
    co_await close;
    if (self) SetIsBusy(false);
}

QCoro::Task<> FullScreenEditAvatarModal::Close()
{
    auto *popups = PopupPageManager::Current();
    if (popups && popups->IsOpen()) co_await popups->Close(false);
}

// Only signals that the exit transition should start; the task ends at once and does not wait for
// the animation.
QCoro::Task<> FullScreenEditAvatarModal::AnimateAway()
{
    emit exitTransitionRequested();
    co_return;
}

// Each std::exception thrown here is logged and comes back as an error result, so Submit goes on
// to close the page. The first call sends the picture and yields an upload key; the second uses
// that key to set the avatar.
QCoro::Task<std::shared_ptr<ApiResult<void>>> FullScreenEditAvatarModal::UploadAvatar(WebDataProvider *api,
                                                                                      QString file)
{
    try {
        if (!api) throw Exception(QStringLiteral("no web client"));
        const auto decoded = platform::imaging::BitmapDecoder::FromFile(file);
        if (decoded.Pixels().isNull()) throw Exception(QStringLiteral("the avatar is not a picture"));
        platform::imaging::BitmapEncoder encoder;
        encoder.Transform().ScaledWidth = AvatarSize;
        encoder.Transform().ScaledHeight = AvatarSize;
        // JPEG whatever the framed file's format: the upload declares "image/jpeg".
        QByteArray jpeg = platform::imaging::BitmapEncoder::EncodeJpeg(encoder.Apply(decoded.Pixels()));
        if (jpeg.isEmpty()) throw Exception(QStringLiteral("the avatar could not be encoded"));
        // The buffer reads straight from jpeg without copying it, so both must live until the
        // upload has finished; as locals of this coroutine they do.
        QBuffer stream(&jpeg);
        stream.open(QIODevice::ReadOnly);
        auto upload = api->UploadAvatar(&stream);
        auto uploaded = std::make_shared<ApiResult<QString>>(co_await upload);
        // Without a successful first upload the second call is not made, and the current avatar
        // stays.
        if (uploaded->HasError()) co_return uploaded;
        const QString key = uploaded->XUploadKey().value_or(QString());
        auto setAvatar = api->UploadAvatar(key);
        auto set = std::make_shared<ApiResult<BaseZupoResponseModel<AvatarResponseModel>>>(co_await setAvatar);
        // The user is changed only when the reply really carries avatar data; otherwise the result
        // is returned and the old address stays.
        if (!set->HasError() && set->Model && set->Model->Data) {
            auto &settings = ApplicationSettings::Current();
            if (auto user = settings.User()) {
                user->SetAvatarUrl(set->Model->Data->AvatarUrl());
                settings.SetUser(user);
            }
        }
        co_return set;
    } catch (const std::exception &e) {
        qCInfo(lcAvatarModal) << "avatar not sent:" << e.what();
        co_return std::make_shared<ApiResult<QString>>(
            ApiResult<void>::UnExpectedError(std::make_shared<Exception>(QString::fromUtf8(e.what()))));
    }
}

} // namespace zupo

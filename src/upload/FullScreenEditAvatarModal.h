#pragma once
// The full-window modal that changes the signed-in user's avatar: a crop
// control in edit mode (it loads the current avatar), submit and cancel.
// Submit sends the framed picture in two steps (the picture to the media
// host, then the user's avatar address) and closes; a tap on the backdrop
// closes. The settings page opens it with Open().

#include "app/navigation/BasePage.h"
#include "core/async/Async.h"
#include "app/navigation/PopupPageManager.h"

#include <QColor>
#include <QCoroTask>
#include <memory>

namespace zupo {

template <typename T>
class ApiResult;
class AvatarCropControl;
class WebDataProvider;

class FullScreenEditAvatarModal : public BasePage, public IAnimateAway
{
    Q_OBJECT
    ZUPO_PROPERTY(QColor, SecondaryBrush)
    // A submit is running; a second one does nothing.
    ZUPO_PROPERTY(bool, IsBusy)
    // "DesktopState" or "PhoneState".
    ZUPO_PROPERTY_INIT(QString, VisualState, QStringLiteral("DesktopState"))
    Q_PROPERTY(QObject *CropControl READ CropControlObject CONSTANT)

public:
    static constexpr const char *TypeName = "Zupo.Views.FullScreenEditAvatarModal";
    // The side of the square avatar sent to the server.
    static constexpr int AvatarSize = 200;
    // Below this width the modal takes the phone layout.
    static constexpr double PhoneStateWidth = 600;

    explicit FullScreenEditAvatarModal(QObject *parent = nullptr);
    ~FullScreenEditAvatarModal() override;

    // Opens the modal in the current view's popup layer.
    static void Open();
    static void Register();

    AvatarCropControl *CropControl() const { return _cropControl; }
    QObject *CropControlObject() const;

    // ---- element events
    Q_INVOKABLE void Submit_Click();
    Q_INVOKABLE void Cancel_Click();
    // True (handled) when the press was on the backdrop itself.
    Q_INVOKABLE bool RootGrid_OnPointerPressed(const QString &elementName);
    Q_INVOKABLE void SizeChanged(double width);
    Q_INVOKABLE QString Text(const QString &key) const;

    // ---- operations
    QCoro::Task<> Submit();
    QCoro::Task<> Close();
    QCoro::Task<> AnimateAway() override;
    // The last started submit or close (tests await it).
    QCoro::Task<> LastAction();

    // Sends the picture as the signed-in user's 200 by 200 JPEG avatar, then
    // sets it as the user's avatar; the stored "User" takes the new address
    // only when both steps succeeded. The last result; never throws.
    static QCoro::Task<std::shared_ptr<ApiResult<void>>> UploadAvatar(WebDataProvider *api, QString file);

signals:
    // The view plays its exit transition.
    void exitTransitionRequested();

private:
    AvatarCropControl *_cropControl;
    std::shared_ptr<TaskCompletionSource<>> _lastAction;
};

} // namespace zupo

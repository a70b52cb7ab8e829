#pragma once
// The profile shown in the activity page's pane: the user's picture, name,
// counts and follow button, and, while the user asks to follow the
// signed-in user, the accept and decline buttons. It stands where the full
// profile control goes and answers the same calls the page makes of it.

#include "app/controls/NotifyControl.h"
#include "models/ZupoUserModel.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace zupo {

class ProfilePreviewControl : public NotifyControl
{
    Q_OBJECT
    ZUPO_PROPERTY(bool, IsLoading)
    // "GeneralErrorTemplate" or "ConnectivityErrorTemplate" after a failed load; empty otherwise.
    ZUPO_PROPERTY(QString, ErrorTemplate)
    ZUPO_PROPERTY(bool, IsAnswering)
    Q_PROPERTY(QObject *User READ UserObject NOTIFY UserChanged)
public:
    explicit ProfilePreviewControl(QObject *parent = nullptr);
    ~ProfilePreviewControl() override;

    bool IsActive = false;
    QString UserId;
    ZupoUserModel *User() const { return _user.get(); }
    QObject *UserObject() const { return _user.get(); }

    // Loads the user; nothing when that user is already shown.
    QCoro::Task<> OnActivate(QString userId);
    void OnDeactivate() { IsActive = false; }
    void Clear();

    QCoro::Task<> AcceptFollow();
    QCoro::Task<> RejectFollow();
    Q_INVOKABLE void AcceptFollow_Clicked();
    Q_INVOKABLE void RejectFollow_Clicked();
    // The user's own page.
    Q_INVOKABLE void OpenProfile();

signals:
    void UserChanged();

private:
    QCoro::Task<> Answer(bool accept);
    std::unique_ptr<ZupoUserModel> _user;
};

} // namespace zupo

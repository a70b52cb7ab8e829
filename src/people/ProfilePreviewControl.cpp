/*
 * Loads one user for a small pane and lets the signed-in user answer that user's follow request.
 * OnActivate fetches the user and hands it to the control, which owns it until the next load or
 * Clear. Both answer buttons run through Answer, which updates the shown user and publishes the
 * result on the event bus. Replies are matched against the id they were asked for, since the pane
 * can change users while a call is under way.
 */
#include "people/ProfilePreviewControl.h"

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/async/Async.h"
#include "models/EntityHelper.h"
#include "settings/ApplicationSettings.h"
#include "web/WebDataProvider.h"

namespace zupo {

ProfilePreviewControl::ProfilePreviewControl(QObject *parent) : NotifyControl(parent) {}
ProfilePreviewControl::~ProfilePreviewControl() = default;

QCoro::Task<> ProfilePreviewControl::OnActivate(QString userId)
{
    if (IsActive && userId == UserId) co_return;
    // Set before the wait, so that a late reply for an earlier user can be told apart.
    UserId = userId;
    IsActive = true;
    SetErrorTemplate(QString());
    SetIsLoading(true);
    QPointer<ProfilePreviewControl> self(this);
    auto reply = co_await App::Api().GetUser(userId);
    if (!self) co_return;
    if (UserId != userId) co_return; // another user was asked for meanwhile
    SetIsLoading(false);
    if (reply.HasError() || !reply.Model || !reply.Model->Data) {
        SetErrorTemplate(reply.HasConnectivityError() ? QStringLiteral("ConnectivityErrorTemplate")
                                                      : QStringLiteral("GeneralErrorTemplate"));
        co_return;
    }
    ZupoUserModel *user = reply.Model->Data;
    // The user is taken from its parent because the unique pointer below becomes its single owner.
    user->setParent(nullptr);
    _user.reset(user);
    emit UserChanged();
}

// Resetting the id also makes a load still under way drop its reply. The user is deleted later,
// after UserChanged has let the view go of it.
void ProfilePreviewControl::Clear()
{
    UserId = QString();
    SetErrorTemplate(QString());
    SetIsLoading(false);
    if (_user) {
        _user.release()->deleteLater();
        emit UserChanged();
    }
}

QCoro::Task<> ProfilePreviewControl::Answer(bool accept)
{
    // One answer at a time: further clicks are ignored until the running call returns.
    if (!_user || IsAnswering()) co_return;
    const QString me = ApplicationSettings::Current().UserId();
    if (me.isEmpty()) co_return; // only the signed-in user answers requests
    const QString id = _user->UserId();
    SetIsAnswering(true);
    QPointer<ProfilePreviewControl> self(this);
    WebDataProvider &api = App::Api();
    bool ok = false;
    if (accept) ok = !(co_await api.AcceptFollowerRequest(me, id)).HasError();
    else ok = !(co_await api.DeclineFollowerRequest(me, id)).HasError();
    if (!self) co_return;
    SetIsAnswering(false);
    if (!ok) co_return; // nothing changes
    // The flag changes only if the same user is still shown; the event goes out either way, with
    // the id that was answered.
    if (_user && _user->UserId() == id) _user->SetFollowApprovalPending(false);
    if (auto bus = ViewContext::Current()->Bus()) bus->Publish(FollowRequestResponse{id});
}

QCoro::Task<> ProfilePreviewControl::AcceptFollow() { return Answer(true); }
QCoro::Task<> ProfilePreviewControl::RejectFollow() { return Answer(false); }
void ProfilePreviewControl::AcceptFollow_Clicked() { RunDetached(AcceptFollow(), "accept follow request"); }
void ProfilePreviewControl::RejectFollow_Clicked() { RunDetached(RejectFollow(), "decline follow request"); }

void ProfilePreviewControl::OpenProfile()
{
    if (_user) EntityHelper::tbUser_Tapped(_user->UserId(), App::RootFrame());
}

} // namespace zupo

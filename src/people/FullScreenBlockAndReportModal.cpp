/*
 * Shows the block-and-report choices in a popup and sends the ones the user ticked. Open writes
 * the parameter as text and navigates the popup frame, after which the page reads it back, fetches
 * the report menu and builds the view model. Submit then sends the requests one after another,
 * using the ids that loading copied from the parameter. The popup closes when every request sent
 * has succeeded and otherwise stays open with an error text.
 */
#include "people/FullScreenBlockAndReportModal.h"

#include "app/application/App.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "platform/ui/Frame.h"
#include "settings/ApplicationSettings.h"
#include "models/ReportMenuModel.h"
#include "web/WebDataProvider.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBlockAndReport, "zupo.people.blockandreport")

namespace zupo {

FullScreenBlockAndReportModal::FullScreenBlockAndReportModal(QObject *parent) : BasePage(parent) {}

bool FullScreenBlockAndReportModal::Open(const BlockAndReportParam &param)
{
    PopupPageManager *popups = PopupPageManager::Current();
    // False from Open means the popup was not shown: there is no frame, the parameter could not be
    // written, or the navigation was refused.
    if (!popups || !popups->Frame()) return false;
    QString text;
    try {
        text = Serialization::SerializeType(&param);
    } catch (const JsonError &e) {
        qCWarning(lcBlockAndReport) << "parameter not written:" << e.what();
        return false;
    }
    // Navigation comes before Show, so a refused navigation does not leave an empty popup on
    // screen.
    if (!popups->Frame()->Navigate(QString::fromLatin1(TypeName), text)) return false;
    popups->Show();
    return true;
}

void FullScreenBlockAndReportModal::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    RunDetached(LoadStateAsync(), "block and report modal");
}

QCoro::Task<> FullScreenBlockAndReportModal::LoadStateAsync()
{
    SetIsLoading(true);
    QPointer<FullScreenBlockAndReportModal> self(this);
    const auto *param = NavigationObjectAs<BlockAndReportParam>();
    // Nothing to act on, or a comment report (no call sends one): nothing to show.
    if (!param || param->ReportType() == ReportTypes::Comment) {
        SetIsLoading(false);
        Close();
        co_return;
    }
    // Copied into members before the first co_await, because Submit needs them long after this
    // coroutine has ended.
    UserId = param->UserId();
    UserName = param->UserName();
    ReportType = param->ReportType();
    ZupoId = param->ZupoId();
    RezupoUserId = param->RezupoUserId();
    const QString rezupoUserName = param->RezupoUserName();
    auto reply = co_await App::Api().GetReportMenu();
    if (!self) co_return;
    if (reply.HasError() || !reply.Model || !reply.Model->Data) {
        SetIsLoading(false);
        Close();
        co_return;
    }
    ReportMenuModel *menu = reply.Model->Data;
    // Detached from any parent so that the unique_ptr given to the view model is the only owner.
    menu->setParent(nullptr);
    // Deleted later rather than at once, as the view may still be bound to the old model until the
    // change signal below has been handled.
    if (_viewModel) _viewModel->deleteLater();
    _viewModel = new zupo::BlockAndReportViewModel(UserName, std::unique_ptr<ReportMenuModel>(menu), ReportType, this);
    _viewModel->SetRezupodByUsername(rezupoUserName);
    // Hiding needs somebody to hide and applies to posts only: a post with a RezupoUserId offers
    // the option, while a user report with the same id does not.
    _viewModel->SetIsHideRezuposOptionVisible(!RezupoUserId.isEmpty() && ReportType == ReportTypes::Post);
    emit BlockAndReportViewModelChanged();
    SetIsLoading(false);
    emit EnterTransition();
}

void FullScreenBlockAndReportModal::SubmitButton_Tapped() { RunDetached(Submit(), "block and report"); }

QCoro::Task<> FullScreenBlockAndReportModal::Submit()
{
    // A second tap during a running submit ends here, so no request is sent twice.
    if (!_viewModel || IsSubmitting() || !_viewModel->IsSubmitEnabled()) co_return;
    QPointer<FullScreenBlockAndReportModal> self(this);
    QPointer<zupo::BlockAndReportViewModel> vm(_viewModel);
    vm->SetErrorMessage(QString(""));
    // The choices are read once, before any request, so ticking or clearing a box while requests
    // run does not change what is sent.
    const bool block = vm->IsBlockChecked(), report = vm->IsReportChecked();
    const bool removeComments = vm->IsRemoveCommentsChecked(), hideRezupos = vm->IsHideRezuposChecked();
    const QString me = ApplicationSettings::Current().UserId();
    // Every action acts for the signed-in user: without one, none is sent.
    if (me.isEmpty() && (block || report || removeComments || hideRezupos)) {
        vm->SetErrorMessage(ResourceHelper::GetString(QStringLiteral("BlockAndReportSignedOut")));
        co_return;
    }
    SetIsSubmitting(true);
    WebDataProvider &api = App::Api();
    // A failed step does not stop the ones after it. Each failure overwrites this text, so if the
    // block and the comment removal both fail, the message about comments is shown.
    QString error;
    if (!UserId.isEmpty() && block) {
        auto r = co_await api.BlockUser(me, UserId);
        // The page and its view model are tested after each reply; if either is gone, the
        // remaining requests are not sent.
        if (!self || !vm) co_return;
        if (r.HasError()) {
            error = ResourceHelper::GetString(QStringLiteral("UserBlockFailed"));
        } else if (auto bus = ViewContext::Current()->Bus()) {
            // Published only after the block has succeeded. A report on a user announces
            // UserBlocked, and one on a post announces ZupoBlocked, both with the blocked user's
            // id.
            if (ReportType == ReportTypes::User) bus->Publish(UserBlocked{UserId});
            else bus->Publish(ZupoBlocked{UserId});
        }
    }
    if (!UserId.isEmpty() && report) {
        if (ReportType == ReportTypes::User) {
            // The menu or its user section may be missing; the report is then sent with an empty
            // code instead of being dropped.
            const QString code = vm->ReportMenu() && vm->ReportMenu()->User() ? vm->ReportMenu()->User()->SelectedChoice() : QString();
            auto r = co_await api.ReportUser(UserId, code);
            if (!self || !vm) co_return;
            if (r.HasError()) error = ResourceHelper::GetString(QStringLiteral("UserReportedFailed"));
        } else {
            const QString code = vm->ReportMenu() && vm->ReportMenu()->Post() ? vm->ReportMenu()->Post()->SelectedChoice() : QString();
            auto r = co_await api.ReportZupo(ZupoId, code);
            if (!self || !vm) co_return;
            if (r.HasError()) error = ResourceHelper::GetString(QStringLiteral("ReportZupoError"));
        }
    }
    if (!UserId.isEmpty() && removeComments) {
        auto r = co_await api.DeleteCommentsByUser(UserId);
        if (!self || !vm) co_return;
        if (r.HasError()) error = ResourceHelper::GetString(QStringLiteral("RemoveCommentsFailed"));
    }
    // Depends on RezupoUserId and not on UserId, so it can run even when the three steps above
    // were skipped.
    if (!RezupoUserId.isEmpty() && hideRezupos) {
        auto r = co_await api.HideRezuposByUser(RezupoUserId);
        if (!self || !vm) co_return;
        if (r.HasError()) error = ResourceHelper::GetString(QStringLiteral("HideRezuposFailed"));
    }
    SetIsSubmitting(false);
    vm->SetErrorMessage(error.isEmpty() ? QString("") : error);
    // Also reached when nothing was ticked but submitting was enabled: no request is sent, no
    // error is set, and the popup closes.
    if (error.isEmpty()) Close();
}

void FullScreenBlockAndReportModal::Close()
{
    PopupPageManager *popups = PopupPageManager::Current();
    // Does nothing without a popup manager or when the popup is not open.
    if (popups && popups->IsOpen()) popups->CloseAndForget(false);
}

} // namespace zupo

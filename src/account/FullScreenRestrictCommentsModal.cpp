/*
 * Translates between the post's comment setting as text and three check flags. LoadState sets the
 * flag that matches the navigation parameter, and Submit turns the checked flag back into text,
 * sends it and announces it on the bus. Submit closes the popup whether the server accepted the
 * setting or not.
 */
#include "account/FullScreenRestrictCommentsModal.h"

#include "account/AccountServices.h"
#include "app/navigation/PopupPageManager.h"
#include "app/navigation/ViewContext.h"
#include "core/EventAggregator.h"
#include "core/Events.h"
#include "core/ResourceHelper.h"
#include "core/async/Async.h"
#include "core/json/Serialization.h"
#include "core/json/TypeTable.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "web/EndpointRecords.h"
#include "web/WebDataProvider.h"

ZUPO_REGISTER_TYPE(zupo::RestrictCommentsParam, "Zupo.Models.RestrictCommentsParam, Zupo.Windows")

namespace zupo {

FullScreenRestrictCommentsModal::FullScreenRestrictCommentsModal(QObject *parent)
    : BasePage(parent), _viewModel(new zupo::RestrictCommentsViewModel(this))
{
}

void FullScreenRestrictCommentsModal::Open(const RestrictCommentsParam &param)
{
    auto *popups = PopupPageManager::Current();
    if (!popups) return;
    popups->Frame()->Navigate(QString::fromLatin1(TypeName), Serialization::SerializeType(&param));
    popups->Show();
}

void FullScreenRestrictCommentsModal::Register()
{
    platform::ui::PageRegistry::Register<FullScreenRestrictCommentsModal>(
        QString::fromLatin1(TypeName), QUrl(QStringLiteral("qrc:/Zupo/Account/FullScreenRestrictCommentsModal.qml")));
}

QString FullScreenRestrictCommentsModal::Text(const QString &key) const { return ResourceHelper::GetString(key); }

void FullScreenRestrictCommentsModal::SizeChanged(double width)
{
    // The limit belongs to the desktop side: 649 gives PhoneState, 650 gives DesktopState.
    SetVisualState(width < 650 ? QStringLiteral("PhoneState") : QStringLiteral("DesktopState"));
}

void FullScreenRestrictCommentsModal::LoadState(QObject *sender, LoadStateEventArgs &e)
{
    BasePage::LoadState(sender, e);
    SetIsLoading(true);
    if (const RestrictCommentsParam *param = PageParam()) {
        SetZupoId(param->ZupoId());
        SetActiveSetting(param->ActiveSetting());
    }
    // The texts must match those in Submit. Any other setting checks nothing here, and submitting
    // without a choice then sends nothing.
    if (ActiveSetting() == QLatin1String("enabled")) _viewModel->SetIsAnyoneCanCommentChecked(true);
    else if (ActiveSetting() == QLatin1String("private")) _viewModel->SetIsOnlyFollowingChecked(true);
    else if (ActiveSetting() == QLatin1String("disabled")) _viewModel->SetIsOnlyMeChecked(true);
    SetIsLoading(false);
}

void FullScreenRestrictCommentsModal::Submit_Click() { RunDetached(Submit(), "restrict comments"); }
void FullScreenRestrictCommentsModal::Cancel_Click() { RunDetached(Close(), "restrict comments: cancel"); }

bool FullScreenRestrictCommentsModal::RootGrid_OnPointerPressed(const QString &elementName)
{
    if (elementName != QLatin1String("RootGridFullScreenModal")) return false;
    RunDetached(Close(), "restrict comments: backdrop");
    return true;
}

QCoro::Task<> FullScreenRestrictCommentsModal::Submit()
{
    // Stays empty when no flag is checked; the request is then skipped and the popup just closes.
    // If several are checked, the first in this order wins, so "enabled" goes before "private".
    QString value;
    if (_viewModel->IsAnyoneCanCommentChecked()) value = QStringLiteral("enabled");
    else if (_viewModel->IsOnlyFollowingChecked()) value = QStringLiteral("private");
    else if (_viewModel->IsOnlyMeChecked()) value = QStringLiteral("disabled");
    QPointer<FullScreenRestrictCommentsModal> self(this);
    // Taken before the request, so that the error dialog and the event go to the view where the
    // user submitted, whichever view is current when the reply arrives.
    auto *view = ViewContext::Current();
    if (!value.isEmpty() && AccountServices::Current().Api) {
        auto result = co_await AccountServices::Current().Api()->UpdateCommentSettings(ZupoId(), value);
        // A refusal is shown and waited for, and nothing is published: listeners hear only of
        // settings the server took.
        if (result.HasError()) {
            platform::ui::MessageDialog dialog(
                result.GetErrorMessage(ResourceHelper::GetString(QStringLiteral("API_ERROR_UNKNOWN_ERROR"))),
                ResourceHelper::GetString(QStringLiteral("ErrorCaption")));
            dialog.AddCommand(ResourceHelper::GetString(QStringLiteral("Ok")), 0);
            co_await dialog.ShowAsync(view->Dialogs());
        } else if (auto bus = view->Bus()) {
            bus->Publish(CommentSettingsChange{value});
        }
    }
    // Close acts on the current view's popup and not on this page in particular, so once the page
    // is gone it could close a popup opened since.
    if (!self) co_return;
    co_await Close();
}

QCoro::Task<> FullScreenRestrictCommentsModal::Close()
{
    auto *popups = PopupPageManager::Current();
    if (popups && popups->IsOpen()) co_await popups->Close(false);
}

} // namespace zupo

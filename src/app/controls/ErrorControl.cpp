/*
 * Runs the error overlay's two buttons: a tap reaches the owner's command only when one is set and
 * its CanExecute accepts the current CommandParameter.
 */
#include "app/controls/ErrorControl.h"

#include "core/RelayCommand.h"
#include "core/ResourceHelper.h"

namespace zupo {

QString ErrorControl::RetryButtonText() const
{
    // The fallback is looked up on each read and not stored, so setting an empty text brings the
    // string table's wording back.
    return _retryButtonText.isEmpty() ? ResourceHelper::GetString(QStringLiteral("TryAgain")) : _retryButtonText;
}

void ErrorControl::SetRetryButtonText(const QString &text)
{
    if (SetProperty(_retryButtonText, text, "RetryButtonText")) emit RetryButtonTextChanged();
}

void ErrorControl::SetRetryCommand(Command *c)
{
    _retry = c;
    emit CommandsChanged();
}

void ErrorControl::SetDismissCommand(Command *c)
{
    _dismiss = c;
    emit CommandsChanged();
}

QObject *ErrorControl::RetryCommandObject() const { return _retry; }
QObject *ErrorControl::DismissCommandObject() const { return _dismiss; }

void ErrorControl::RetryButton_Tapped()
{
    if (_retry && _retry->CanExecute(CommandParameter())) _retry->Execute(CommandParameter());
}

void ErrorControl::DismissButton_Tapped()
{
    if (_dismiss && _dismiss->CanExecute(CommandParameter())) _dismiss->Execute(CommandParameter());
}

} // namespace zupo

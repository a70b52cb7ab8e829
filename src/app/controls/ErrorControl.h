/*
 * Holds the state that a QML error overlay binds to and passes its button taps on to two commands.
 * An empty background or retry text is replaced by a default when read, so the stored value stays
 * empty.
 */
#pragma once
// An overlay with an error message and retry and dismiss buttons; its owner
// shows and hides it through IsActive.

#include "app/controls/NotifyControl.h"

#include <QPointer>
#include <QVariant>

namespace zupo {

class Command;

class ErrorControl : public NotifyControl
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, ErrorMessage)
    ZUPO_PROPERTY(bool, IsActive)
    ZUPO_PROPERTY(QString, BackgroundBrush) // empty: the control's default
    ZUPO_PROPERTY(QVariant, CommandParameter)
    Q_PROPERTY(QString EffectiveBackgroundBrush READ EffectiveBackgroundBrush NOTIFY BackgroundBrushChanged)
    Q_PROPERTY(QString RetryButtonText READ RetryButtonText WRITE SetRetryButtonText NOTIFY RetryButtonTextChanged)
    Q_PROPERTY(QObject *RetryCommand READ RetryCommandObject NOTIFY CommandsChanged)
    Q_PROPERTY(QObject *DismissCommand READ DismissCommandObject NOTIFY CommandsChanged)
public:
    static constexpr const char *DefaultErrorBackgroundBrush = "#E6101010";

    explicit ErrorControl(QObject *parent = nullptr) : NotifyControl(parent) {}

    QString EffectiveBackgroundBrush() const
    {
        return BackgroundBrush().isEmpty() ? QString::fromLatin1(DefaultErrorBackgroundBrush) : BackgroundBrush();
    }
    // Unset: the string table's "TryAgain".
    QString RetryButtonText() const;
    void SetRetryButtonText(const QString &text);

    Command *RetryCommand() const { return _retry; }
    void SetRetryCommand(Command *c);
    Command *DismissCommand() const { return _dismiss; }
    void SetDismissCommand(Command *c);
    // Defined in the .cpp file because Command is only forward-declared here, and converting it to
    // QObject needs the full type.
    QObject *RetryCommandObject() const;
    QObject *DismissCommandObject() const;

    Q_INVOKABLE void RetryButton_Tapped();
    Q_INVOKABLE void DismissButton_Tapped();

signals:
    void RetryButtonTextChanged();
    // One signal serves both commands, so setting either makes bindings to both read again.
    void CommandsChanged();

private:
    QString _retryButtonText;
    // Not owned: whoever sets a command must keep it alive. Once destroyed it reads as null, and
    // its button does nothing.
    QPointer<Command> _retry;
    QPointer<Command> _dismiss;
};

} // namespace zupo

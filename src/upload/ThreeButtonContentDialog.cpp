/*
 * Puts a three-way question to the user and routes the answer to one stored handler. ShowAsync
 * builds a request from the content, waits for the host, turns the returned index into a button
 * number and hands it to Tap. The content must be set before ShowAsync, while the handlers are
 * looked up after the wait.
 */
#include "upload/ThreeButtonContentDialog.h"

#include "platform/ui/Dialogs.h"

#include <QPointer>

namespace zupo {

ThreeButtonContent::ThreeButtonContent(const QString &description, const QString &button1Text,
                                       const QString &button2Text, const QString &button3Text, QObject *parent)
    : NotifyObject(parent)
{
    SetDescription(description);
    SetButton1Text(button1Text);
    SetButton2Text(button2Text);
    SetButton3Text(button3Text);
}

void ThreeButtonContentDialog::SetThreeButtonContent(zupo::ThreeButtonContent *content)
{
    if (content == _content) return;
    // Deletes the old content only if this dialog is still its parent, and through the event loop,
    // so code running on it can finish first.
    if (_content && _content->parent() == this) _content->deleteLater();
    _content = content;
    if (_content) _content->setParent(this);
    emit ThreeButtonContentChanged();
    emit PropertyChanged(QStringLiteral("ThreeButtonContent"));
}

void ThreeButtonContentDialog::CleanUp()
{
    _button1Event = nullptr;
    _button2Event = nullptr;
    _button3Event = nullptr;
}

void ThreeButtonContentDialog::Tap(int button)
{
    // a copy: the handler may clean the dialog up
    const TapHandler handler = button == 1 ? _button1Event : button == 2 ? _button2Event : button == 3 ? _button3Event
                                                                                                        : TapHandler();
    if (handler) handler();
}

QCoro::Task<int> ThreeButtonContentDialog::ShowAsync(platform::ui::DialogHost *host, QString title)
{
    if (!host || !_content) co_return 3;
    platform::ui::DialogRequest request;
    request.Title = title;
    request.Content = _content->Description();
    request.Commands = {{_content->Button1Text(), 1}, {_content->Button2Text(), 2}, {_content->Button3Text(), 3}};
    request.DefaultCommandIndex = 0;
    request.CancelCommandIndex = 2;
    // The dialog may be destroyed during the wait; the handler is then skipped, but the button is
    // still returned.
    QPointer<ThreeButtonContentDialog> self(this);
    const int index = co_await host->ShowAsync(request);
    // Indices 0 to 2 become buttons 1 to 3; any other index, such as -1, becomes 3.
    const int button = index >= 0 && index <= 2 ? index + 1 : 3;
    if (self) Tap(button);
    co_return button;
}

} // namespace zupo

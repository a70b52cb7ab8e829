/*
 * Offers a text in a three-button dialog and, once the awaited answer arrives, puts it on the
 * clipboard or opens a mail address built from it. Share() returns the object given to SetShare(),
 * or a built-in desktop one while none is set.
 */
#include "platform/system/ShareSheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "platform/ui/Dialogs.h"

namespace platform::system {

namespace {
// Not owned: whoever sets it keeps it alive until it is replaced.
IShare *g_share = nullptr;
enum Choice { Copy = 0, Mail = 1, Cancel = 2 };
} // namespace

QString DesktopShare::MailtoUrl(const QString &subject, const QString &body)
{
    // Every reserved character encoded (spaces as %20: mail programs show a "+" as it stands).
    return QStringLiteral("mailto:?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject))
           + QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

QCoro::Task<> DesktopShare::ShowShareSheet(platform::ui::DialogHost *dialogs, QString title, QString text)
{
    if (!dialogs) co_return;
    platform::ui::DialogRequest request;
    request.Title = title;
    request.Content = text;
    // ShowAsync returns a button's index, not its id, so this order must match the values of
    // Choice.
    request.Commands = {{QStringLiteral("Copy"), Copy}, {QStringLiteral("E-mail"), Mail}, {QStringLiteral("Cancel"), Cancel}};
    request.DefaultCommandIndex = Copy;
    request.CancelCommandIndex = Cancel;
    const int chosen = co_await dialogs->ShowAsync(request);
    // Cancel and a dismissal (-1) match neither branch.
    if (chosen == Copy) SetClipboardText(text);
    else if (chosen == Mail) QDesktopServices::openUrl(QUrl(MailtoUrl(title, text), QUrl::StrictMode));
}

void DesktopShare::SetClipboardText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

IShare &Share()
{
    static DesktopShare desktop;
    return g_share ? *g_share : desktop;
}

void SetShare(IShare *share) { g_share = share; }

} // namespace platform::system

#pragma once
// Sharing a text from the app: a small sheet with the text and three
// choices (copy it to the clipboard, send it by e-mail through the desktop's
// mail program, or cancel), and the clipboard itself. Callers reach both
// through Share(), which tests replace.

#include <QCoro/QCoroTask>
#include <QString>

namespace platform::ui {
class DialogHost;
}

namespace platform::system {

class IShare
{
public:
    virtual ~IShare() = default;
    // Shows the sheet on the window of `dialogs` and completes once the user
    // chose; a cancelled sheet changes nothing.
    virtual QCoro::Task<> ShowShareSheet(platform::ui::DialogHost *dialogs, QString title, QString text) = 0;
    virtual void SetClipboardText(const QString &text) = 0;
};

// The sheet over the window's dialogs, the system clipboard and "mailto:".
class DesktopShare : public IShare
{
public:
    QCoro::Task<> ShowShareSheet(platform::ui::DialogHost *dialogs, QString title, QString text) override;
    void SetClipboardText(const QString &text) override;
    // The address that opens a new mail with the subject and body.
    static QString MailtoUrl(const QString &subject, const QString &body);
};

IShare &Share();
// Replaces the share service (null: the desktop's again); tests install fakes.
void SetShare(IShare *share);

} // namespace platform::system

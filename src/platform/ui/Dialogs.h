#pragma once
// Awaitable message and content dialogs. A DialogHost belongs to one window;
// its QML view shows the dialog it holds and calls Choose() with the button
// picked. Tests install a responder that answers every dialog at once.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform::ui {

struct DialogCommand
{
    QString Label;
    int Id = 0;
};

// What a dialog asks: title, text, buttons in order, which button Escape picks.
struct DialogRequest
{
    QString Title;
    QString Content; // plain text
    QList<DialogCommand> Commands;
    int DefaultCommandIndex = 0;
    int CancelCommandIndex = -1; // -1: Escape dismisses with no command
};

class DialogHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY Changed)
    Q_PROPERTY(QString Title READ Title NOTIFY Changed)
    Q_PROPERTY(QString Content READ Content NOTIFY Changed)
    Q_PROPERTY(QStringList Buttons READ Buttons NOTIFY Changed)
    Q_PROPERTY(int DefaultIndex READ DefaultIndex NOTIFY Changed)
public:
    explicit DialogHost(QObject *parent = nullptr) : QObject(parent) {}
    ~DialogHost() override;

    // Shows the request (after any dialog already showing) and completes with
    // the index of the button chosen, or -1 when dismissed without one.
    QCoro::Task<int> ShowAsync(DialogRequest request);

    bool IsOpen() const { return _current.has_value(); }
    QString Title() const { return _current ? _current->Title : QString(); }
    QString Content() const { return _current ? _current->Content : QString(); }
    QStringList Buttons() const;
    int DefaultIndex() const { return _current ? _current->DefaultCommandIndex : -1; }
    std::optional<DialogRequest> Current() const { return _current; }
    // True from the start of its destruction: what awaits it resumes at once.
    bool IsClosing() const { return _closing; }

    // The view's answer: a button index, or -1 for dismissal.
    Q_INVOKABLE void Choose(int index);
    // Escape: the cancel command, or dismissal.
    Q_INVOKABLE void Cancel();

    // Test hook: when set, every dialog is answered with its result (button
    // index or -1) without showing; the requests are still recorded.
    using Responder = std::function<int(const DialogRequest &)>;
    static void SetTestResponder(Responder r);
    static QList<DialogRequest> &TestLog();

signals:
    void Changed();
    void Finished(int index);

private:
    std::optional<DialogRequest> _current;
    bool _busy = false;
    bool _closing = false;
};

// A message dialog: text, up to three commands with ids.
class MessageDialog
{
public:
    explicit MessageDialog(QString content, QString title = QString())
    {
        _request.Content = std::move(content);
        _request.Title = std::move(title);
    }
    void AddCommand(const QString &label, int id) { _request.Commands.append({label, id}); }
    void SetDefaultCommandIndex(int i) { _request.DefaultCommandIndex = i; }
    void SetCancelCommandIndex(int i) { _request.CancelCommandIndex = i; }
    const DialogRequest &Request() const { return _request; }
    // The chosen command's id; nullopt when dismissed with no command.
    QCoro::Task<std::optional<int>> ShowAsync(DialogHost *host) const;

private:
    DialogRequest _request;
};

enum class ContentDialogResult { None = 0, Primary = 1, Secondary = 2 };

// A content dialog: title, text, primary, secondary and close buttons.
class ContentDialog
{
public:
    QString Title, Content, PrimaryButtonText, SecondaryButtonText, CloseButtonText;
    QCoro::Task<ContentDialogResult> ShowAsync(DialogHost *host) const;
};

} // namespace platform::ui

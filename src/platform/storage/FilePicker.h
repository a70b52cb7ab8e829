#pragma once
// The file-open picker: a request a view's QML FileDialog answers (its
// "Picker" object), awaited by the page. Cancel is no file. Tests install a
// responder that answers every request without a dialog.

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform::storage {

class FilePicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY Changed)
    // Name filters for the dialog ("Videos (*.mp4 *.avi *.mov)").
    Q_PROPERTY(QStringList NameFilters READ NameFilters NOTIFY Changed)
    // The suggested start folder (the user's videos or pictures folder).
    Q_PROPERTY(QUrl StartFolder READ StartFolder CONSTANT)
public:
    // The kind of file asked for: it names the dialog's filter and its start folder.
    enum class Library { Videos, Pictures };
    explicit FilePicker(QObject *parent = nullptr, Library library = Library::Videos)
        : QObject(parent), _library(library)
    {
    }
    ~FilePicker() override;

    // Lets the user pick one file of the types (".mp4", ...); the path, or
    // none when cancelled.
    QCoro::Task<std::optional<QString>> PickSingleFileAsync(QStringList fileTypes);

    bool IsOpen() const { return _open; }
    QStringList NameFilters() const { return _filters; }
    QUrl StartFolder() const;

    // The view's answers.
    Q_INVOKABLE void Picked(const QUrl &file);
    Q_INVOKABLE void Cancelled();

    using Responder = std::function<std::optional<QString>(const QStringList &fileTypes)>;
    static void SetTestResponder(Responder r);

signals:
    void Changed();
    void Finished(const QString &path); // empty: cancelled

private:
    bool _open = false;
    QStringList _filters;
    Library _library;
};

} // namespace platform::storage

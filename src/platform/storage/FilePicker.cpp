/*
 * Turns a dialog in the view into an awaitable call. A request publishes its filters and open
 * state through Changed, then sleeps until Finished brings a path, with an empty one standing for
 * cancel. The view's answers and the destructor only emit Finished; the resumed coroutine clears
 * the open state.
 */
#include "platform/storage/FilePicker.h"

#include <QPointer>
#include <QStandardPaths>

#include "platform/system/NextSignal.h"

namespace platform::storage {

namespace {
FilePicker::Responder &TheResponder()
{
    static FilePicker::Responder responder;
    return responder;
}
} // namespace

FilePicker::~FilePicker()
{
    if (_open) emit Finished(QString());
}

void FilePicker::SetTestResponder(Responder r) { TheResponder() = std::move(r); }

QUrl FilePicker::StartFolder() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(
        _library == Library::Pictures ? QStandardPaths::PicturesLocation : QStandardPaths::MoviesLocation));
}

QCoro::Task<std::optional<QString>> FilePicker::PickSingleFileAsync(QStringList fileTypes)
{
    // A responder answers before any state changes, so the view never sees the request.
    if (TheResponder()) {
        const auto answer = TheResponder()(fileTypes);
        co_return answer;
    }
    // The second caller gets the same answer as for a cancel, and the first request goes on
    // undisturbed.
    if (_open) co_return std::nullopt; // one dialog at a time
    QStringList patterns;
    // Each type in any case ("clip.Mov" as well as "clip.mov"): the dialogs match patterns case-sensitively.
    for (const QString &t : fileTypes) {
        QString pattern = QStringLiteral("*");
        // ".mp4" becomes "*.[mM][pP]4": letters turn into a pair, other characters stay.
        for (const QChar c : t)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper()) : QString(c);
        patterns << pattern;
    }
    const QString label = _library == Library::Pictures ? QStringLiteral("Pictures") : QStringLiteral("Videos");
    _filters = {QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '))};
    _open = true;
    // Sent once filters and flag are both set, so the view reads a matching pair.
    emit Changed();
    QPointer<FilePicker> self(this);
    // Resumes also when the picker goes away with its dialog open (its page closed).
    platform::system::NextSignal finished(this, &FilePicker::Finished);
    const QString path = (co_await finished).value_or(QString());
    // The picker may be gone by now; the path is a local and can still be returned.
    if (self) {
        _open = false;
        emit Changed();
    }
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
}

void FilePicker::Picked(const QUrl &file)
{
    if (!_open) return;
    // A URL that is not a local file has no path to give and ends the request like a cancel.
    emit Finished(file.isLocalFile() ? file.toLocalFile() : QString());
}

void FilePicker::Cancelled()
{
    if (_open) emit Finished(QString());
}

} // namespace platform::storage

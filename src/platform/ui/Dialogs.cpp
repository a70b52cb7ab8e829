/*
 * Runs a window's dialogs as coroutines, one at a time, around a single Finished signal that
 * delivers the answer and wakes those waiting their turn. ShowAsync() stores the request and
 * suspends; Choose() clears it and emits the index, which the two dialog classes turn into an id
 * or a result.
 */
#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <QTimer>

#include "platform/system/NextSignal.h"

namespace platform::ui {

namespace {
DialogHost::Responder &TheResponder()
{
    static DialogHost::Responder r;
    return r;
}
} // namespace

void DialogHost::SetTestResponder(Responder r) { TheResponder() = std::move(r); }

QList<DialogRequest> &DialogHost::TestLog()
{
    static QList<DialogRequest> log;
    return log;
}

DialogHost::~DialogHost()
{
    // Pending awaiters (the one showing, those queued behind it) resume with
    // "dismissed" rather than hang.
    _closing = true;
    // _busy outlasts _current: Choose() clears the request at once, but the flag drops only when
    // the coroutine resumes.
    if (_busy || _current) emit Finished(-1);
}

QStringList DialogHost::Buttons() const
{
    QStringList out;
    if (_current)
        for (const auto &c : _current->Commands) out << c.Label;
    return out;
}

QCoro::Task<int> DialogHost::ShowAsync(DialogRequest request)
{
    QPointer<DialogHost> self(this);
    if (TheResponder()) {
        TestLog().append(request);
        const int answer = TheResponder()(request);
        co_return answer;
    }
    // One dialog at a time: wait for the one showing to finish.
    while (self && _busy && !_closing) {
        // Finished wakes every waiter, so the loop checks again: with B and C waiting, B shows its
        // dialog and C finds _busy set and waits on.
        platform::system::NextSignal next(this, &DialogHost::Finished);
        co_await next;
    }
    if (!self || _closing) co_return -1;
    _busy = true;
    _current = std::move(request);
    emit Changed();
    platform::system::NextSignal answer(this, &DialogHost::Finished);
    // No value means the host was destroyed without emitting.
    const int index = (co_await answer).value_or(-1);
    if (self && !_closing) _busy = false;
    co_return index;
}

void DialogHost::Choose(int index)
{
    if (!_current) return;
    // With two buttons, 0, 1 and -1 pass; 2 becomes -1.
    if (index < -1 || index >= _current->Commands.size()) index = -1;
    // Cleared before the signals, so a second Choose() for the same dialog returns early.
    _current.reset();
    emit Changed();
    emit Finished(index);
}

void DialogHost::Cancel()
{
    if (!_current) return;
    Choose(_current->CancelCommandIndex);
}

QCoro::Task<std::optional<int>> MessageDialog::ShowAsync(DialogHost *host) const
{
    DialogRequest req = _request;
    if (req.Commands.isEmpty()) {
        req.Commands.append({QStringLiteral("Close"), 0});
        req.CancelCommandIndex = 0;
    }
    const int index = co_await host->ShowAsync(req);
    // A test responder's answer arrives unchecked, so the range is tested here too.
    if (index < 0 || index >= req.Commands.size()) co_return std::nullopt;
    co_return req.Commands.at(index).Id;
}

QCoro::Task<ContentDialogResult> ContentDialog::ShowAsync(DialogHost *host) const
{
    DialogRequest req;
    req.Title = Title;
    req.Content = Content;
    // Kept parallel to Commands: with only primary and close texts, index 1 is None, not
    // Secondary.
    QList<ContentDialogResult> results;
    if (!PrimaryButtonText.isEmpty()) {
        req.Commands.append({PrimaryButtonText, 1});
        results << ContentDialogResult::Primary;
    }
    if (!SecondaryButtonText.isEmpty()) {
        req.Commands.append({SecondaryButtonText, 2});
        results << ContentDialogResult::Secondary;
    }
    if (!CloseButtonText.isEmpty()) {
        req.Commands.append({CloseButtonText, 0});
        results << ContentDialogResult::None;
        req.CancelCommandIndex = int(req.Commands.size()) - 1;
    }
    const int index = co_await host->ShowAsync(req);
    if (index < 0 || index >= results.size()) co_return ContentDialogResult::None;
    co_return results.at(index);
}

} // namespace platform::ui

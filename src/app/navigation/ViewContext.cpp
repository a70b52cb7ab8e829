/*
 * Keeps one context for the main view and at most one for the share view, and decides which of
 * them is current. An application-wide event filter notes the view that receives input, while
 * Serving guards override that for a stretch of work, including frame navigation. Current asks the
 * guard first, then the input view, then the main view. The globals are weak pointers, so a
 * destroyed context reads as null.
 */
#include "app/navigation/ViewContext.h"

#include "core/EventAggregator.h"
#include "core/ThemeResources.h"
#include "app/navigation/PopupPageManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace zupo {

namespace {
QPointer<ViewContext> g_main;
QPointer<ViewContext> g_share;
QPointer<ViewContext> g_current;
// The view whose window delivers the input event being handled, until the
// event loop turns to the next thing.
QPointer<ViewContext> g_input;
// Counts input events so that a queued reset can tell whether a newer one has arrived.
quint64 g_inputTurn = 0;

class InputViewTracker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!event->isInputEvent()) return false;
        const QObject *window = watched;
        // Input can also be delivered to an item inside the window, so it is traced to its window,
        // which is null outside a scene.
        if (auto *item = qobject_cast<QQuickItem *>(watched)) window = item->window();
        if (!window || !window->isWindowType()) return false;
        ViewContext *view = ViewContext::OfWindow(window);
        if (!view) return false;
        g_input = view;
        const quint64 turn = ++g_inputTurn;
        QMetaObject::invokeMethod(
            this, [turn] {
                // If event 5 is followed by event 6 before this runs, the reset for 5 sees 6 and
                // leaves the newer view in place.
                if (g_inputTurn == turn) g_input = nullptr;
            },
            Qt::QueuedConnection);
        // The filter only observes; returning true would swallow the input.
        return false;
    }
};

void InstallViewTracking()
{
    static bool done = false;
    // Without an application object the flag stays false, so a context made later tries again.
    if (done || !qApp) return;
    done = true;
    qApp->installEventFilter(new InputViewTracker(qApp));
    platform::ui::Frame::SetNavigationScope([](platform::ui::Frame *frame) -> std::shared_ptr<void> {
        auto *view = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
        if (!view) return nullptr;
        // The frame gets the guard as an opaque pointer; dropping the last copy runs the Serving
        // destructor and restores the previous view.
        return std::make_shared<ViewContext::Serving>(view);
    });
}
} // namespace

ViewContext::ViewContext(bool isShareView, QObject *parent) : QObject(parent), _isShareView(isShareView)
{
    InstallViewTracking();
}

ViewContext::~ViewContext() = default;

platform::ui::Frame *ViewContext::RootFrame() const { return _rootFrame; }

std::shared_ptr<EventAggregator> ViewContext::Bus() const { return EventAggregator::Current(Kind()); }

void ViewContext::SetRootFrame(platform::ui::Frame *f)
{
    if (_rootFrame == f) return;
    _rootFrame = f;
    if (f) f->SetContext(this);
    emit RootFrameChanged();
}

PopupPageManager *ViewContext::Popups()
{
    if (!_popups) _popups = new PopupPageManager(this, this);
    return _popups;
}

QObject *ViewContext::PopupsObject() { return Popups(); }
QObject *ViewContext::DialogsObject() { return Dialogs(); }
QObject *ViewContext::WindowObject() { return Window(); }

platform::ui::DialogHost *ViewContext::Dialogs()
{
    if (!_dialogs) _dialogs = new platform::ui::DialogHost(this);
    return _dialogs;
}

platform::ui::WindowService *ViewContext::Window()
{
    if (!_window) _window = new platform::ui::WindowService(this);
    return _window;
}

ViewContext *ViewContext::Main()
{
    if (!g_main) g_main = new ViewContext(false, qApp);
    return g_main;
}

ViewContext *ViewContext::Share() { return g_share; }

ViewContext *ViewContext::NewShare()
{
    ClearShare();
    EventAggregator::ClearSecondary();
    g_share = new ViewContext(true, qApp);
    return g_share;
}

void ViewContext::ClearShare()
{
    if (g_current == g_share) g_current = nullptr;
    // Deletion waits for the event loop, so code of the old view still on the stack can finish,
    // while Share returns null at once.
    if (g_share) g_share->deleteLater();
    g_share = nullptr;
}

ViewContext *ViewContext::Current()
{
    if (g_current) return g_current;
    if (g_input) return g_input;
    return Main();
}

ViewContext *ViewContext::OfWindow(const QObject *window)
{
    // Reads _window directly, since calling Window on the view would create a service merely by
    // looking.
    for (ViewContext *view : {g_main.data(), g_share.data()})
        if (view && window && view->_window && view->_window->Window() == window) return view;
    return nullptr;
}

ViewContext::Serving::Serving(ViewContext *view)
{
    if (!view) return;
    _active = true;
    _previousWasSet = !g_current.isNull();
    // Guards nest: if main is served and a share guard opens, its end brings main back. They must
    // end in reverse order of creation.
    _previous = g_current;
    g_current = view;
}

ViewContext::Serving::~Serving()
{
    if (!_active) return;
    // A view that went away meanwhile is not brought back.
    g_current = _previousWasSet ? _previous : QPointer<ViewContext>();
}

void ViewContext::ResetForTest()
{
    ClearShare();
    // The main context is deleted at once, along with its child popups, dialogs and window
    // service, unlike the share context above.
    delete g_main.data();
    g_main = nullptr;
    g_current = nullptr;
}

QVariantMap ViewContext::Palette() { return ThemeResources::ControlPalette(); }

} // namespace zupo

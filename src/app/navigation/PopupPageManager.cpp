/*
 * Shows pages in a popup above one view and takes them down again. Show sizes the popup, follows
 * window changes and opens it; Close waits for the page's exit animation, empties the frame,
 * optionally reloads the page underneath and then tells the listeners. The layout connections last
 * from Show to Close.
 */
#include "app/navigation/PopupPageManager.h"

#include "app/navigation/BasePage.h"
#include "app/window/CustomTitleBarControl.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Popup.h"
#include "platform/ui/WindowService.h"

namespace zupo {

PopupPageManager::PopupPageManager(ViewContext *context, QObject *parent)
    : QObject(parent), _context(context), _frame(new platform::ui::Frame(this)), _popup(new platform::ui::Popup(this))
{
    // Lets code that starts from this frame, such as the back navigation of a hosted page, find
    // this view and its popups.
    _frame->SetContext(context);
    _popup->SetChild(_frame);
    connect(_popup, &platform::ui::Popup::IsOpenChanged, this, &PopupPageManager::IsOpenChanged);
}

PopupPageManager *PopupPageManager::Current() { return ViewContext::Current()->Popups(); }

void PopupPageManager::ClearSecondary()
{
    // The share view's manager belongs to its view context; a new share
    // activation makes a new context and with it a new manager.
    ViewContext::ClearShare();
}

QObject *PopupPageManager::FrameObject() const { return _frame; }
QObject *PopupPageManager::PopupObject() const { return _popup; }
bool PopupPageManager::IsOpen() const { return _popup->IsOpen(); }

void PopupPageManager::Layout()
{
    if (!_context) return;
    auto *w = _context->Window();
    double offset = 0;
    double height = w->Height();
    if (w->IsTitleBarVisible() && !_context->IsShareView()) {
        CustomTitleBarControl *bar = CustomTitleBarControl::Current();
        const double barHeight = bar ? bar->ActualHeight() : 0;
        offset = barHeight;
        // With a window 800 high and a bar of 40, the popup starts at 40 and is 760 high.
        height = w->Height() - barHeight;
    }
    _popup->SetLayout(offset, w->Width(), height);
}

void PopupPageManager::Show()
{
    Layout();
    // The flag keeps a second Show without a Close from connecting the same signals twice.
    if (!_hooked && _context) {
        auto *w = _context->Window();
        _layoutHooks << connect(w, &platform::ui::WindowService::SizeChanged, this, &PopupPageManager::Layout);
        _layoutHooks << connect(w, &platform::ui::WindowService::TitleBarChanged, this, &PopupPageManager::Layout);
        _hooked = true;
    }
    _popup->Open();
}

QCoro::Task<> PopupPageManager::Close(bool reloadUnderlyingPage)
{
    QPointer<PopupPageManager> self(this);
    if (auto *animated = dynamic_cast<IAnimateAway *>(_frame->Content())) co_await animated->AnimateAway();
    // The manager may have been destroyed during the animation, so no member may be touched before
    // this check.
    if (!self) co_return;
    _popup->Close();
    _frame->Clear();
    for (const auto &c : _layoutHooks) disconnect(c);
    _layoutHooks.clear();
    _hooked = false;
    _isClosing = true;
    if (reloadUnderlyingPage && _context) {
        if (auto *root = _context->RootFrame())
            if (auto *page = qobject_cast<BasePage *>(root->Content())) page->LoadState();
    }
    // The list is emptied before the calls, so a handler that registers again is kept for the next
    // Close and not run now.
    auto handlers = std::move(_closing);
    _closing.clear();
    for (auto &h : handlers)
        if (h.second) h.second(this);
    emit OnClosing(this);
    _isClosing = false;
}

void PopupPageManager::CloseAndForget(bool reloadUnderlyingPage)
{
    // A QCoro task starts at once and runs on after its Task object is dropped, so the close still
    // completes.
    auto t = Close(reloadUnderlyingPage);
    Q_UNUSED(t);
}

int PopupPageManager::add_OnClosing(ClosingHandler h)
{
    const int token = _nextToken++;
    _closing.append({token, std::move(h)});
    return token;
}

void PopupPageManager::remove_OnClosing(int token)
{
    // A token that is unknown or has already fired matches nothing and is ignored.
    for (int i = 0; i < _closing.size(); ++i)
        if (_closing[i].first == token) {
            _closing.removeAt(i);
            return;
        }
}

} // namespace zupo

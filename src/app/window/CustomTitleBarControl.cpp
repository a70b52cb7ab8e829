/*
 * Keeps the state of a custom caption in step with its window and root frame, and turns back and
 * forward input into navigation commands. Window signals drive width, height and visibility, while
 * each root frame navigation decides between back button and icon. Keys, mouse buttons and the
 * system back request all go through CommandTarget, which picks the page whose NavigationHelper
 * acts. The current bar is one per process, and Show replaces it. The context is held weakly, so
 * the input methods do nothing once it is gone.
 */
#include "app/window/CustomTitleBarControl.h"

#include "app/application/App.h"
#include "app/navigation/BasePage.h"
#include "app/navigation/PopupPageManager.h"
#include "core/RelayCommand.h"
#include "app/navigation/RootVisual.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"

namespace zupo {

namespace {
// Weak, so it turns null by itself when the bar is deleted along with the context that is its
// parent.
QPointer<CustomTitleBarControl> g_current;
}

// The context must not be null: its window is read at once for the first values.
CustomTitleBarControl::CustomTitleBarControl(ViewContext *context, QObject *parent)
    : NotifyControl(parent), _context(context)
{
    auto *w = context->Window();
    SetWidth(w->Width());
    connect(w, &platform::ui::WindowService::SizeChanged, this, [this, w] { SetWidth(w->Width()); });
    connect(w, &platform::ui::WindowService::TitleBarChanged, this, &CustomTitleBarControl::OnTitleBarChanged);
    // The root frame may be missing now or be replaced later, so this runs here and again on each
    // RootFrameChanged. UniqueConnection keeps a frame that is met twice from updating the button
    // twice per navigation; it needs a member function as the slot, as a lambda would not be
    // recognised as the same one.
    auto hookFrame = [this] {
        if (auto *f = _context ? _context->RootFrame() : nullptr)
            connect(f, &platform::ui::Frame::Navigated, this, &CustomTitleBarControl::UpdateBackButtonVisual,
                    Qt::UniqueConnection);
    };
    hookFrame();
    connect(context, &ViewContext::RootFrameChanged, this, hookFrame);
    // TitleBarChanged reports only later changes, so the starting state is read here. A hidden bar
    // has height 0.
    SetIsVisible(w->IsTitleBarVisible());
    SetActualHeight(w->IsTitleBarVisible() ? w->TitleBarHeight() : 0);
}

void CustomTitleBarControl::Show(ViewContext *context)
{
    if (!context) context = ViewContext::Main();
    // Only the main window has a title bar of ours.
    if (context->IsShareView()) return;
    // The context becomes the parent and so owns the bar.
    auto *bar = new CustomTitleBarControl(context, context);
    bar->SetIsRightToLeft(App::PageFlowIsRightToLeft());
    auto *window = context->Window();
    window->SetTitleBarColors(CaptionColors());
    window->SetExtendsViewIntoTitleBar(true);
    // The old bar is deleted from the event loop, not here, so a call still running in it can
    // finish.
    if (g_current && g_current != bar) g_current->deleteLater();
    g_current = bar;
    context->SetTitleBar(bar);
}

platform::ui::TitleBarColors CustomTitleBarControl::CaptionColors()
{
    // Pressed buttons keep the window's default colours.
    platform::ui::TitleBarColors c;
    const QColor dark(0x22, 0x22, 0x22), grey(0x7F, 0x7F, 0x7F), white(Qt::white);
    c.BackgroundColor = c.InactiveBackgroundColor = c.ButtonBackgroundColor = c.ButtonInactiveBackgroundColor = dark;
    c.ForegroundColor = c.ButtonForegroundColor = c.ButtonHoverForegroundColor = white;
    c.InactiveForegroundColor = c.ButtonInactiveForegroundColor = grey;
    c.ButtonHoverBackgroundColor = QColor(0x38, 0x38, 0x38);
    return c;
}

// Null once the context has been destroyed; the caption methods below make the same check.
QObject *CustomTitleBarControl::WindowObject() const { return _context ? _context->Window() : nullptr; }

void CustomTitleBarControl::CaptionDragStarted()
{
    if (_context) _context->Window()->StartSystemMove();
}

void CustomTitleBarControl::CaptionDoubleClicked()
{
    if (_context) _context->Window()->ToggleMaximize();
}

void CustomTitleBarControl::MinimizeClicked()
{
    if (_context) _context->Window()->Minimize();
}

void CustomTitleBarControl::MaximizeClicked()
{
    if (_context) _context->Window()->ToggleMaximize();
}

void CustomTitleBarControl::CloseClicked()
{
    if (_context) _context->Window()->Close();
}

CustomTitleBarControl *CustomTitleBarControl::Current() { return g_current; }

void CustomTitleBarControl::ResetForTest()
{
    if (g_current) g_current->deleteLater();
    // Cleared at once, since the deleted bar lives on until the event loop runs and Current would
    // still return it.
    g_current = nullptr;
}

void CustomTitleBarControl::OnTitleBarChanged()
{
    auto *w = _context->Window();
    SetIsVisible(w->IsTitleBarVisible());
    SetActualHeight(w->IsTitleBarVisible() ? w->TitleBarHeight() : 0);
    // Published after the new height is set, so a listener that reads ActualHeight gets the
    // current value.
    App::PublishTitleBarChanged();
}

void CustomTitleBarControl::UpdateBackButtonVisual()
{
    SetIsBackAndBrandingVisible(true);
    platform::ui::Frame *root = _context ? _context->RootFrame() : nullptr;
    bool canGoBack = root && root->CanGoBack();
    // The page's own command overrides the frame's history: with entries to go back to but a
    // command that cannot execute, the icon shows instead of the button. Content that is not a
    // BasePage leaves the frame's answer standing.
    if (root)
        if (auto *page = qobject_cast<BasePage *>(root->Content()))
            canGoBack = page->NavigationHelper()->GoBackCommand()->CanExecute();
    SetIsBackButtonVisible(canGoBack);
    SetIsIconVisible(!canGoBack);
}

NavigationHelper *CustomTitleBarControl::CommandTarget() const
{
    if (!_context) return nullptr;
    if (auto *rv = RootVisual::Of(_context)) {
        platform::ui::Frame *secondary = rv->SecondaryFrame();
        // Below 1100 the secondary frame takes the input if it has content: at width 1099 its page
        // goes back, at 1100 the root page does. Secondary content that is not a BasePage gives
        // null and does not fall through to the root.
        if (secondary && secondary->Content() && _context->Window()->Width() < 1100) {
            auto *page = qobject_cast<BasePage *>(secondary->Content());
            return page ? page->NavigationHelper() : nullptr;
        }
    }
    platform::ui::Frame *root = _context->RootFrame();
    auto *page = root ? qobject_cast<BasePage *>(root->Content()) : nullptr;
    return page ? page->NavigationHelper() : nullptr;
}

// The keyboard and mouse inputs run the command without asking it first;
// the command itself decides.
void CustomTitleBarControl::GoBackCommand()
{
    if (auto *h = CommandTarget()) h->GoBackCommand()->Execute();
}

void CustomTitleBarControl::GoForwardCommand()
{
    if (auto *h = CommandTarget()) h->GoForwardCommand()->Execute();
}

void CustomTitleBarControl::Back_Click()
{
    if (auto *h = CommandTarget(); h && h->GoBackCommand()->CanExecute()) h->GoBackCommand()->Execute();
}

bool CustomTitleBarControl::SystemBackRequested(bool alreadyHandled)
{
    if (alreadyHandled) return false;
    auto *h = CommandTarget();
    // False tells the caller that nothing was done here, so the request is still open.
    if (!h || !h->GoBackCommand()->CanExecute()) return false;
    h->GoBackCommand()->Execute();
    return true;
}

// Alt, Ctrl and Shift must match exactly: Alt+Left goes back, Ctrl+Alt+Left is left alone. A
// matching key counts as handled even when there is no target to run the command.
bool CustomTitleBarControl::KeyDown(int key, int modifiers)
{
    const bool alt = modifiers & Qt::AltModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_Back && !alt && !ctrl && !shift) {
        GoBackCommand();
        return true;
    }
    if (key == Qt::Key_Left && alt && !ctrl && !shift) {
        GoBackCommand();
        return true;
    }
    if (key == Qt::Key_Forward && !alt && !ctrl && !shift) {
        GoForwardCommand();
        return true;
    }
    if (key == Qt::Key_Right && alt && !ctrl && !shift) {
        GoForwardCommand();
        return true;
    }
    return false;
}

bool CustomTitleBarControl::KeyUp(int key, int, bool focusIsTextInput, bool isAutoRepeat)
{
    // A held key repeats its releases: only the real one goes back, once.
    if (isAutoRepeat) return key == Qt::Key_Backspace && !focusIsTextInput;
    // Backspace acts on release, whatever the modifiers. Its repeats are reported as handled
    // without navigating, and in a text input it stays with the text.
    if (key == Qt::Key_Backspace && !focusIsTextInput) {
        GoBackCommand();
        return true;
    }
    if (key == Qt::Key_Escape && _context && _context->Popups()->IsOpen()) {
        _context->Popups()->CloseAndForget(true);
        return true;
    }
    return false;
}

bool CustomTitleBarControl::PointerPressed(int buttons)
{
    if (buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) return false;
    // Stored as bool so the two can be compared: the raw bits, 0x8 and 0x10, would differ even
    // with both buttons held. Both or neither gives false; Back alone goes back.
    const bool first = buttons & Qt::BackButton;
    const bool second = buttons & Qt::ForwardButton;
    if (first == second) return false;
    if (first) GoBackCommand();
    else GoForwardCommand();
    return true;
}

} // namespace zupo

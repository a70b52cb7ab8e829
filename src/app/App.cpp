/*
 * Keeps the process-wide navigation flags and gives static access to the current view. The flags
 * are plain globals that hold their value until a setter changes them. The other accessors look up
 * ViewContext on each call, so their answer follows whichever view is current.
 */
#include "app/App.h"

#include "app/BasePage.h"
#include "app/EventAggregator.h"
#include "app/Events.h"
#include "app/NavigationExtensions.h"
#include "app/ViewContext.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"

#include <QPointer>

namespace zupo {

namespace {
// QPointer turns null when the App is destroyed, so Instance() then returns null instead of a
// dangling pointer.
QPointer<App> g_app;
bool g_clearBackStack = false;
bool g_clearLastPage = false;
bool g_isSigningOut = false;
} // namespace

App::App(QObject *parent) : QObject(parent) { g_app = this; }

App::~App() = default;

App *App::Instance() { return g_app; }

bool App::ClearBackStack() { return g_clearBackStack; }
void App::SetClearBackStack(bool v) { g_clearBackStack = v; }
bool App::ClearLastPage() { return g_clearLastPage; }
void App::SetClearLastPage(bool v) { g_clearLastPage = v; }
bool App::IsSigningOut() { return g_isSigningOut; }

platform::ui::Frame *App::RootFrame() { return ViewContext::Current()->RootFrame(); }

bool App::IsInShareWindow() { return ViewContext::Current()->IsShareView(); }

double App::WindowHeight() { return ViewContext::Current()->Window()->Height(); }

bool App::IsActivePage(const platform::ui::Page *page) { return NavigationExtensions::IsActivePage(page); }

bool App::PageFlowIsRightToLeft() { return false; }

void App::SubscribeToResuming(BasePage *page) { ViewContext::Current()->Bus()->Subscribe(page); }

namespace {
// Finds the view a page belongs to through its frame. A null page, a page without a frame, or a
// frame whose context is no ViewContext falls back to the current view.
ViewContext *ContextOf(platform::ui::Page *page)
{
    auto *frame = page ? page->Frame() : nullptr;
    auto *ctx = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
    return ctx ? ctx : ViewContext::Current();
}
} // namespace

void App::PublishPinState(platform::ui::Page *page, bool isPinVisible, bool isPinPressed)
{
    ContextOf(page)->Bus()->Publish(PinStateChanged{isPinVisible, isPinPressed});
}

// Goes to the main view's bus, whichever view is current.
void App::PublishTitleBarChanged() { ViewContext::Main()->Bus()->Publish(TitleBarChanged{}); }

} // namespace zupo

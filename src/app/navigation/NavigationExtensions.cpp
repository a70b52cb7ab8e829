/*
 * Navigates with records written as text, and goes back to a given page type. The app has to set
 * the writer before records are sent, since WriteObject relies on it for anything but null.
 */
#include "app/navigation/NavigationExtensions.h"

#include "app/application/App.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"

namespace zupo {

namespace {
// A function static is made on first use, so the writer can be set at any point of startup.
NavigationExtensions::ObjectWriter &Writer()
{
    static NavigationExtensions::ObjectWriter w;
    return w;
}
} // namespace

void NavigationExtensions::SetObjectWriter(ObjectWriter w) { Writer() = std::move(w); }

QString NavigationExtensions::WriteObject(const QObject *param)
{
    if (!param) return QStringLiteral("null");
    // With no writer set the result is a null string.
    return Writer() ? Writer()(param) : QString();
}

bool NavigationExtensions::NavigateWithObject(platform::ui::Frame *frame, const QString &sourcePageType,
                                              const QString &param)
{
    if (!frame) return false;
    // Only a null string becomes "null"; an empty but non-null one is sent as it is.
    if (param.isNull()) return frame->Navigate(sourcePageType, QStringLiteral("null"));
    return frame->Navigate(sourcePageType, param);
}

bool NavigationExtensions::NavigateWithObject(platform::ui::Frame *frame, const QString &sourcePageType,
                                              const QObject *param)
{
    if (!frame) return false;
    return frame->Navigate(sourcePageType, WriteObject(param));
}

void NavigationExtensions::GoBackTo(platform::ui::Frame *frame, const QString &sourcePageType)
{
    // The root frame of the window the caller's frame belongs to.
    auto *view = frame ? qobject_cast<ViewContext *>(frame->Context()) : nullptr;
    platform::ui::Frame *root = view ? view->RootFrame() : App::RootFrame();
    // With nothing behind the page there is nowhere to go; stay.
    if (!root || root->BackStackDepth() == 0) return;
    // The newest entry is last. With A, B, C behind the page and A asked for, C and B are removed
    // and GoBack lands on A.
    int index = root->BackStackDepth() - 1;
    while (index >= 0) {
        if (root->BackStack().at(index).SourcePageType == sourcePageType) break;
        // The oldest entry is kept even if its type differs, so GoBack still has somewhere to go.
        if (index == 0) break;
        root->RemoveBackStackEntry(index);
        --index;
    }
    root->GoBack();
}

bool NavigationExtensions::IsActivePage(const platform::ui::Page *page)
{
    platform::ui::Frame *root = App::RootFrame();
    // False when there is no root frame, no content or no page.
    return root && root->Content() && page && root->Content() == page;
}

} // namespace zupo

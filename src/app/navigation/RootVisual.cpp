/*
 * Builds the two frames of a window and keeps the title bar row in step with the system title bar.
 * Both frames get the view context, which must be non-null at construction. HideNavPanel ends the
 * tracking for good, as nothing here connects it again.
 */
#include "app/navigation/RootVisual.h"

#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "platform/ui/WindowService.h"

namespace zupo {

RootVisual::RootVisual(ViewContext *context, QObject *parent)
    : NotifyControl(parent), _context(context), _rootFrame(new platform::ui::Frame(this)),
      _secondaryFrame(new platform::ui::Frame(this))
{
    _rootFrame->setObjectName(QStringLiteral("RootFrame"));
    _secondaryFrame->setObjectName(QStringLiteral("SecondaryFrame"));
    _rootFrame->SetContext(context);
    _secondaryFrame->SetContext(context);
    auto *w = context->Window();
    _titleBarHook = connect(w, &platform::ui::WindowService::TitleBarChanged, this, &RootVisual::FollowTitleBar);
    // The signal reports later changes only, so the starting height is set here.
    FollowTitleBar();
}

RootVisual::~RootVisual() = default;

RootVisual *RootVisual::Of(ViewContext *context)
{
    // Content of another type gives null, just like a missing context.
    return context ? qobject_cast<RootVisual *>(context->Content()) : nullptr;
}

QObject *RootVisual::RootFrameObject() const { return _rootFrame; }
QObject *RootVisual::SecondaryFrameObject() const { return _secondaryFrame; }
LeftNavPaneControl *RootVisual::LeftNavPane() const
{
    return nullptr;
}

void RootVisual::SetLeftNavPane(QObject *pane)
{
    _leftNavPane = pane;
    emit LeftNavPaneChanged();
}

void RootVisual::FollowTitleBar()
{
    if (!_context) return;
    SetTitleBarRowHeight(_context->Window()->IsTitleBarVisible() ? 32 : 0);
}

void RootVisual::HideNavPanel()
{
    SetLeftColumnWidth(0);
    SetIsLeftNavPaneVisible(false);
    SetIsNavHidden(true);
    // Disconnected first, or a later title bar change could set the row back to 32.
    disconnect(_titleBarHook);
    SetTitleBarRowHeight(0);
}

} // namespace zupo

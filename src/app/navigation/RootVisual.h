#pragma once
// The content of a window: the left navigation pane, the root frame every
// page is shown in, a second frame beside it, and a top row kept free for the
// custom title bar (32 pixels while the system title bar shows, else 0).

#include "app/controls/NotifyControl.h"

#include <QPointer>

namespace platform::ui {
class Frame;
}

namespace zupo {

class LeftNavPaneControl;
class ViewContext;

class RootVisual : public NotifyControl
{
    Q_OBJECT
    Q_PROPERTY(QObject *RootFrame READ RootFrameObject CONSTANT)
    Q_PROPERTY(QObject *SecondaryFrame READ SecondaryFrameObject CONSTANT)
    Q_PROPERTY(QObject *LeftNavPane READ LeftNavPaneObject NOTIFY LeftNavPaneChanged)
    ZUPO_PROPERTY_INIT(bool, IsNavHidden, false)
    ZUPO_PROPERTY_INIT(double, TitleBarRowHeight, 32)
    ZUPO_PROPERTY_INIT(double, LeftColumnWidth, 72)
    ZUPO_PROPERTY_INIT(bool, IsLeftNavPaneVisible, true)
public:
    explicit RootVisual(ViewContext *context, QObject *parent = nullptr);
    ~RootVisual() override;

    static RootVisual *Of(ViewContext *context);

    platform::ui::Frame *RootFrame() const { return _rootFrame; }
    platform::ui::Frame *SecondaryFrame() const { return _secondaryFrame; }
    QObject *RootFrameObject() const;
    QObject *SecondaryFrameObject() const;
    LeftNavPaneControl *LeftNavPane() const;
    QObject *LeftNavPaneObject() const { return _leftNavPane; }
    void SetLeftNavPane(QObject *pane);

    // Share view: no pane, no title-bar row, whatever the system title bar does.
    void HideNavPanel();

signals:
    void LeftNavPaneChanged();

private:
    void FollowTitleBar();
    QPointer<ViewContext> _context;
    platform::ui::Frame *_rootFrame;
    platform::ui::Frame *_secondaryFrame;
    QPointer<QObject> _leftNavPane;
    QMetaObject::Connection _titleBarHook;
};

} // namespace zupo

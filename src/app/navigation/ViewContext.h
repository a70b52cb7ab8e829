#pragma once
// Everything the app ties to "the current view": the main window and the
// share window live on the same GUI thread, so code that needs the view's
// root frame, popup layer, dialogs or window asks the view context instead of
// the thread.

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "core/ViewKind.h"

namespace platform::ui {
class Frame;
class DialogHost;
class WindowService;
} // namespace platform::ui

namespace zupo {

class PopupPageManager;
class EventAggregator;

class ViewContext : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *TitleBar READ TitleBar NOTIFY TitleBarChanged)
    Q_PROPERTY(QObject *Popups READ PopupsObject CONSTANT)
    Q_PROPERTY(QObject *Dialogs READ DialogsObject CONSTANT)
    Q_PROPERTY(QObject *Window READ WindowObject CONSTANT)
    Q_PROPERTY(bool IsShareView READ IsShareView CONSTANT)
    Q_PROPERTY(QObject *MemoryCounter READ MemoryCounter NOTIFY MemoryCounterChanged)
    // The Quick Controls palette the view's window sets for all its controls.
    Q_PROPERTY(QVariantMap Palette READ Palette CONSTANT)
public:
    explicit ViewContext(bool isShareView, QObject *parent = nullptr);
    ~ViewContext() override;

    bool IsShareView() const { return _isShareView; }
    static QVariantMap Palette();
    ViewKind Kind() const { return _isShareView ? ViewKind::Share : ViewKind::Main; }
    // The view's event bus.
    std::shared_ptr<EventAggregator> Bus() const;

    platform::ui::Frame *RootFrame() const;
    void SetRootFrame(platform::ui::Frame *f);

    // The window's content (the RootVisual); null until the window is set up.
    QObject *Content() const { return _content; }
    void SetContent(QObject *c) { _content = c; }

    // The custom title bar shown in this view (the main view only), or null.
    QObject *TitleBar() const { return _titleBar; }
    void SetTitleBar(QObject *bar)
    {
        _titleBar = bar;
        emit TitleBarChanged();
    }
    // The memory counter shown over the window while a developer samples (or null).
    QObject *MemoryCounter() const { return _memoryCounter; }
    void SetMemoryCounter(QObject *counter)
    {
        if (_memoryCounter == counter) return;
        _memoryCounter = counter;
        emit MemoryCounterChanged();
    }
    QObject *PopupsObject();
    QObject *DialogsObject();
    QObject *WindowObject();

    // Created on first use, one per view.
    PopupPageManager *Popups();
    platform::ui::DialogHost *Dialogs();
    platform::ui::WindowService *Window();

    // The main view's context (created on first use) and the share view's (or null).
    static ViewContext *Main();
    static ViewContext *Share();
    // Creates a fresh share context (dropping the previous one) / forgets it.
    static ViewContext *NewShare();
    static void ClearShare();
    // The view being served: the one a Serving guard names (the work of one
    // window: its activation, its frames' navigation), else the window whose
    // input is being handled, else the main view. The share window never
    // becomes the current view for everything else while it is open.
    static ViewContext *Current();
    // The context whose window is this one (or null).
    static ViewContext *OfWindow(const QObject *window);
    // Drops both views' contexts (tests that start the app more than once).
    static void ResetForTest();

    // Serves `view` as the current view until the guard ends: for work done
    // on behalf of one window (its activation, its pages' navigation) while
    // the other is the one being served. Null leaves the current view as is.
    class Serving
    {
    public:
        explicit Serving(ViewContext *view);
        ~Serving();
        Serving(const Serving &) = delete;
        Serving &operator=(const Serving &) = delete;

    private:
        bool _active = false;
        QPointer<ViewContext> _previous;
        bool _previousWasSet = false;
    };

signals:
    void RootFrameChanged();
    void TitleBarChanged();
    void MemoryCounterChanged();

private:
    bool _isShareView;
    QPointer<platform::ui::Frame> _rootFrame;
    QPointer<QObject> _content;
    QPointer<QObject> _titleBar;
    QPointer<QObject> _memoryCounter;
    PopupPageManager *_popups = nullptr;
    platform::ui::DialogHost *_dialogs = nullptr;
    platform::ui::WindowService *_window = nullptr;
};

} // namespace zupo

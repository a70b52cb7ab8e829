#pragma once
// The modal layer of one view: a full-window popup hosting its own frame
// above the root visual. Dialog pages are navigated into Frame, then Show().

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

namespace platform::ui {
class Frame;
class Popup;
} // namespace platform::ui

namespace zupo {

class ViewContext;

// Optional contract of a page shown in the popup: awaited before it closes.
class IAnimateAway
{
public:
    virtual ~IAnimateAway() = default;
    virtual QCoro::Task<> AnimateAway() = 0;
};

class PopupPageManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY IsOpenChanged)
    Q_PROPERTY(QObject *Frame READ FrameObject CONSTANT)
    Q_PROPERTY(QObject *Popup READ PopupObject CONSTANT)
public:
    PopupPageManager(ViewContext *context, QObject *parent = nullptr);

    // The manager of the view being served (main or share view).
    static PopupPageManager *Current();
    // Forgets the share view's manager (each share activation starts fresh).
    static void ClearSecondary();

    platform::ui::Frame *Frame() const { return _frame; }
    QObject *FrameObject() const;
    QObject *PopupObject() const;
    bool IsOpen() const;
    bool IsClosing() const { return _isClosing; }

    void Show();
    QCoro::Task<> Close(bool reloadUnderlyingPage);
    // Fire-and-forget form for input handlers.
    Q_INVOKABLE void CloseAndForget(bool reloadUnderlyingPage);

    // One-shot closing handlers: all are removed after the next Close raises them.
    using ClosingHandler = std::function<void(PopupPageManager *sender)>;
    int add_OnClosing(ClosingHandler h);
    void remove_OnClosing(int token);

    // Lays the popup out over the window (below the custom title bar while the
    // system title bar shows).
    void Layout();

signals:
    void IsOpenChanged();
    void OnClosing(zupo::PopupPageManager *sender);

private:
    QPointer<ViewContext> _context;
    platform::ui::Frame *_frame;
    platform::ui::Popup *_popup;
    bool _isClosing = false;
    bool _hooked = false;
    QList<QMetaObject::Connection> _layoutHooks;
    QList<std::pair<int, ClosingHandler>> _closing;
    int _nextToken = 1;
};

} // namespace zupo

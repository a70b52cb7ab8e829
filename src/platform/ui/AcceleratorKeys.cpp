#include "platform/ui/AcceleratorKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace platform::ui {

namespace {
// Text fields of Qt Quick (and of widgets) take typed keys themselves.
bool TakesText(const QObject *focus)
{
    return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit")
                     || focus->inherits("QLineEdit") || focus->inherits("QTextEdit"));
}
// Qt Quick's buttons take Space only; Enter on one presses it the same way
// (the window's own keys do not see it), unless the button has a use of its
// own for Enter.
bool PressWithEnter(QObject *focus, QKeyEvent *key)
{
    if (!focus || !focus->inherits("QQuickAbstractButton") || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    QKeyEvent own(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
    QCoreApplication::sendEvent(focus, &own);
    if (own.isAccepted()) return true;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat());
    QCoreApplication::sendEvent(focus, &space);
    return true;
}
} // namespace

AcceleratorKeys::AcceleratorKeys(QWindow *window) : QObject(window), _window(window)
{
    window->installEventFilter(this);
}

AcceleratorKeys *AcceleratorKeys::For(QWindow *window)
{
    if (!window) return nullptr;
    if (auto *existing = window->findChild<AcceleratorKeys *>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new AcceleratorKeys(window);
}

bool AcceleratorKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    AcceleratorKeyEventArgs args;
    args.VirtualKey = key->key();
    args.IsKeyUp = event->type() == QEvent::KeyRelease;
    args.IsRepeat = key->isAutoRepeat();
    // A focused button's Enter is the button's, press and release alike.
    if (PressWithEnter(_window->focusObject(), key)) return true;
    args.FocusIsTextInput = TakesText(_window->focusObject());
    emit AcceleratorKeyActivated(&args);
    return args.Handled;
}

} // namespace platform::ui

#include "platform/ui/AcceleratorKeys.h"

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
    args.FocusIsTextInput = TakesText(_window->focusObject());
    emit AcceleratorKeyActivated(&args);
    return args.Handled;
}

} // namespace platform::ui

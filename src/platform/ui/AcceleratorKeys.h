#pragma once
// The window's accelerator keys: every key press and release of a window, seen
// before the item that has the keyboard focus gets it. A handler that marks a
// key handled keeps it from the focused item; one that does not lets it go on.
// Enter on a focused button presses it, as Space does. One source
// per window, made on first use (the app makes its windows' at once) and
// owned by the window.

#include <QObject>
#include <QPointer>

class QWindow;

namespace platform::ui {

struct AcceleratorKeyEventArgs
{
    int VirtualKey = 0;         // Qt::Key
    bool IsKeyUp = false;       // a release; false for a press
    bool IsRepeat = false;      // produced by holding the key down
    bool FocusIsTextInput = false; // the focused item takes typed text
    bool Handled = false;
};

class AcceleratorKeys : public QObject
{
    Q_OBJECT
public:
    // The source of a window; null for no window.
    static AcceleratorKeys *For(QWindow *window);

signals:
    // Raised on the GUI thread for each key of the window.
    void AcceleratorKeyActivated(platform::ui::AcceleratorKeyEventArgs *args);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AcceleratorKeys(QWindow *window);
    QPointer<QWindow> _window;
};

} // namespace platform::ui

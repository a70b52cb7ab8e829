/*
 * Mirrors a window's size, visibility and full-screen state in its own fields and passes requests
 * on to the window if one is attached. Changes arrive from two sides, the setters here and the
 * signals connected in AttachWindow, and both compare with the stored value first so that
 * listeners hear of a change once. The frameless choice and the minimum size are remembered
 * without a window and applied when one is attached. Caption colours are stored as given and
 * merged with the defaults on reading.
 */
#include "platform/ui/WindowService.h"

#include <QKeyEvent>

namespace platform::ui {

TitleBarColors DefaultTitleBarColors()
{
    TitleBarColors c;
    c.BackgroundColor = c.ButtonBackgroundColor = QColor(0xFF, 0xFF, 0xFF);
    c.InactiveBackgroundColor = c.ButtonInactiveBackgroundColor = QColor(0xFF, 0xFF, 0xFF);
    c.ForegroundColor = c.ButtonForegroundColor = c.ButtonHoverForegroundColor = c.ButtonPressedForegroundColor =
        QColor(0, 0, 0);
    c.InactiveForegroundColor = c.ButtonInactiveForegroundColor = QColor(0x99, 0x99, 0x99);
    c.ButtonHoverBackgroundColor = QColor(0xE5, 0xE5, 0xE5);
    c.ButtonPressedBackgroundColor = QColor(0xCC, 0xCC, 0xCC);
    return c;
}

TitleBarColors WindowService::Colors() const
{
    TitleBarColors out = DefaultTitleBarColors();
    // An invalid colour means "not set". If only BackgroundColor is set, the buttons keep their
    // white default rather than following it.
    auto pick = [](QColor &target, const QColor &set) {
        if (set.isValid()) target = set;
    };
    pick(out.BackgroundColor, _colors.BackgroundColor);
    pick(out.ForegroundColor, _colors.ForegroundColor);
    pick(out.InactiveBackgroundColor, _colors.InactiveBackgroundColor);
    pick(out.InactiveForegroundColor, _colors.InactiveForegroundColor);
    pick(out.ButtonBackgroundColor, _colors.ButtonBackgroundColor);
    pick(out.ButtonForegroundColor, _colors.ButtonForegroundColor);
    pick(out.ButtonInactiveBackgroundColor, _colors.ButtonInactiveBackgroundColor);
    pick(out.ButtonInactiveForegroundColor, _colors.ButtonInactiveForegroundColor);
    pick(out.ButtonHoverBackgroundColor, _colors.ButtonHoverBackgroundColor);
    pick(out.ButtonHoverForegroundColor, _colors.ButtonHoverForegroundColor);
    pick(out.ButtonPressedBackgroundColor, _colors.ButtonPressedBackgroundColor);
    pick(out.ButtonPressedForegroundColor, _colors.ButtonPressedForegroundColor);
    return out;
}

void WindowService::SetTitleBarColors(const TitleBarColors &colors)
{
    if (colors == _colors) return;
    _colors = colors;
    emit TitleBarColorsChanged();
}

void WindowService::SetExtendsViewIntoTitleBar(bool on)
{
    if (on == _extendsIntoTitleBar) return;
    _extendsIntoTitleBar = on;
    ApplyFrame();
    emit ExtendsViewIntoTitleBarChanged();
}

// Called both when the setting changes and when a window is attached, so a choice made before
// there is a window still takes effect.
void WindowService::ApplyFrame()
{
    if (_window) _window->setFlag(Qt::FramelessWindowHint, _extendsIntoTitleBar);
}

bool WindowService::StartSystemMove() { return _window && _window->startSystemMove(); }

bool WindowService::StartSystemResize(int edges)
{
    // Unknown bits are masked off. Two adjacent edges make a corner, so 3 (top and left) resizes
    // from the top left, while 16 leaves no edge and returns false.
    const Qt::Edges e = Qt::Edges(edges) & (Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    if (!_window || !e || IsMaximized() || _fullScreen) return false;
    return _window->startSystemResize(e);
}

void WindowService::Minimize()
{
    if (_window) _window->showMinimized();
}

void WindowService::ToggleMaximize()
{
    if (!_window || _fullScreen) return;
    if (IsMaximized()) _window->showNormal();
    else _window->showMaximized();
}

void WindowService::Close()
{
    if (_window) _window->close();
}

void WindowService::AttachWindow(QWindow *window)
{
    // A window handed over before (a test's, or a replaced one) no longer reports here.
    if (_window) {
        // Also keeps a repeated attach of the same window from doubling its connections. Passing
        // null only detaches.
        disconnect(_window, nullptr, this, nullptr);
        _window->removeEventFilter(this);
    }
    _window = window;
    if (!window) return;
    window->installEventFilter(this);
    ApplyFrame();
    connect(window, &QWindow::windowStateChanged, this, &WindowService::WindowStateChanged);
    SetSize(window->width(), window->height());
    connect(window, &QWindow::widthChanged, this, [this] { SetSize(_window->width(), _window->height()); });
    connect(window, &QWindow::heightChanged, this, [this] { SetSize(_window->width(), _window->height()); });
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
        const bool full = v == QWindow::FullScreen;
        if (full != _fullScreen) {
            _fullScreen = full;
            emit TitleBarChanged();
        }
        // A minimised window counts as not visible, although it has not been hidden.
        SetVisible(v != QWindow::Hidden && v != QWindow::Minimized);
    });
    // The initial QSize is -1 by -1 and counts as empty, so the window keeps its own minimum until
    // a preferred one is set.
    if (!_minSize.isEmpty()) window->setMinimumSize(_minSize);
    // Assigned directly, so attaching a window does not emit VisibilityChanged.
    _visible = window->isVisible();
}

bool WindowService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::KeyPress) {
        bool handled = false;
        // The flag is a local variable, so a handler must be connected directly and set it during
        // the emit. Returning true then stops the key event here.
        emit KeyDown(static_cast<QKeyEvent *>(event)->key(), &handled);
        if (handled) return true;
    }
    return QObject::eventFilter(watched, event);
}

void WindowService::SetSize(double w, double h)
{
    if (w == _width && h == _height) return;
    _width = w;
    _height = h;
    emit SizeChanged();
}

void WindowService::SetPreferredMinSize(int w, int h)
{
    _minSize = QSize(w, h);
    if (_window) _window->setMinimumSize(_minSize);
}

void WindowService::SetFullScreen(bool on)
{
    if (_window) {
        if (on) _window->showFullScreen();
        else _window->showNormal();
    }
    // The calls above may already have updated the flag through visibilityChanged; this check then
    // avoids a second TitleBarChanged. Without a window it is what records the state.
    if (on != _fullScreen) {
        _fullScreen = on;
        emit TitleBarChanged();
    }
}

void WindowService::SetVisible(bool v)
{
    if (v == _visible) return;
    _visible = v;
    emit VisibilityChanged(v);
}

void WindowService::Activate()
{
    if (_window) {
        if (!_window->isVisible()) _window->show();
        _window->raise();
        _window->requestActivate();
    }
    // Needed when there is no window to report its visibility, and ignored if show() has already
    // led to it. Activated is emitted on each call, even for a window already visible.
    SetVisible(true);
    emit Activated();
}

} // namespace platform::ui

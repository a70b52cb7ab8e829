#include "platform/ui/WindowService.h"

namespace platform::ui {

void WindowService::AttachWindow(QWindow *window)
{
    _window = window;
    if (!window) return;
    SetSize(window->width(), window->height());
    connect(window, &QWindow::widthChanged, this, [this] { SetSize(_window->width(), _window->height()); });
    connect(window, &QWindow::heightChanged, this, [this] { SetSize(_window->width(), _window->height()); });
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility v) {
        const bool full = v == QWindow::FullScreen;
        if (full != _fullScreen) {
            _fullScreen = full;
            emit TitleBarChanged();
        }
        SetVisible(v != QWindow::Hidden && v != QWindow::Minimized);
    });
    if (!_minSize.isEmpty()) window->setMinimumSize(_minSize);
    _visible = window->isVisible();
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
    SetVisible(true);
    emit Activated();
}

} // namespace platform::ui

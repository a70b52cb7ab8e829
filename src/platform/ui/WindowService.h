#pragma once
// The window as the app sees it: bounds, preferred minimum size, whether the
// system title bar is shown (not in full screen), full screen, visibility.
// Works without a real window (tests set the size themselves).

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace platform::ui {

class WindowService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double Width READ Width NOTIFY SizeChanged)
    Q_PROPERTY(double Height READ Height NOTIFY SizeChanged)
    Q_PROPERTY(bool IsTitleBarVisible READ IsTitleBarVisible NOTIFY TitleBarChanged)
    Q_PROPERTY(double TitleBarHeight READ TitleBarHeight NOTIFY TitleBarChanged)
    Q_PROPERTY(bool IsFullScreen READ IsFullScreen NOTIFY TitleBarChanged)
public:
    explicit WindowService(QObject *parent = nullptr) : QObject(parent) {}

    void AttachWindow(QWindow *window);
    QWindow *Window() const { return _window; }

    double Width() const { return _width; }
    double Height() const { return _height; }
    void SetSize(double w, double h);

    void SetPreferredMinSize(int w, int h);
    QSize PreferredMinSize() const { return _minSize; }

    // The system title bar is visible except in full screen.
    bool IsTitleBarVisible() const { return !_fullScreen; }
    double TitleBarHeight() const { return 32; }
    bool IsFullScreen() const { return _fullScreen; }
    Q_INVOKABLE void SetFullScreen(bool on);

    bool IsVisible() const { return _visible; }
    void SetVisible(bool v);
    void Activate();

signals:
    void SizeChanged();
    void TitleBarChanged();
    void VisibilityChanged(bool visible);
    void Activated();

private:
    QPointer<QWindow> _window;
    double _width = 0, _height = 0;
    QSize _minSize;
    bool _fullScreen = false;
    bool _visible = false;
};

} // namespace platform::ui

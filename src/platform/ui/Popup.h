#pragma once
// A window-wide layer above the window's content: open or closed, with a
// vertical offset and a size the owner lays out. The QML host of the window
// shows the child while the popup is open.

#include <QObject>
#include <QPointer>

namespace platform::ui {

class Popup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY IsOpenChanged)
    Q_PROPERTY(QObject *Child READ Child NOTIFY ChildChanged)
    Q_PROPERTY(double VerticalOffset READ VerticalOffset NOTIFY LayoutChanged)
    Q_PROPERTY(double Width READ Width NOTIFY LayoutChanged)
    Q_PROPERTY(double Height READ Height NOTIFY LayoutChanged)
public:
    explicit Popup(QObject *parent = nullptr) : QObject(parent) {}

    bool IsOpen() const { return _open; }
    void Open()
    {
        if (_open) return;
        _open = true;
        emit IsOpenChanged();
    }
    void Close()
    {
        if (!_open) return;
        _open = false;
        emit IsOpenChanged();
    }
    QObject *Child() const { return _child; }
    void SetChild(QObject *c)
    {
        if (_child == c) return;
        _child = c;
        emit ChildChanged();
    }
    double VerticalOffset() const { return _offset; }
    double Width() const { return _width; }
    double Height() const { return _height; }
    void SetLayout(double verticalOffset, double width, double height)
    {
        if (_offset == verticalOffset && _width == width && _height == height) return;
        _offset = verticalOffset;
        _width = width;
        _height = height;
        emit LayoutChanged();
    }

signals:
    void IsOpenChanged();
    void ChildChanged();
    void LayoutChanged();

private:
    bool _open = false;
    QPointer<QObject> _child;
    double _offset = 0, _width = 0, _height = 0;
};

} // namespace platform::ui

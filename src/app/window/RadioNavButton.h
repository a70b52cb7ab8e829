#pragma once
// A radio-styled navigation button with a count label, for the markup of any
// view (RadioNavButton.qml binds to it). Its values come from the markup's
// owner; a click of the inner radio button runs the Click handler.

#include "app/controls/NotifyControl.h"

#include <QColor>
#include <QVariant>
#include <functional>

namespace zupo {

class RadioNavButton : public NotifyControl
{
    Q_OBJECT
    ZUPO_PROPERTY(QColor, FillColor)
    // Optional: null (no value), true or false; shown as the radio's checked state.
    ZUPO_PROPERTY(QVariant, IsChecked)
    ZUPO_PROPERTY(QString, CountLabel)
    // 64-bit, so the view shows its decimal text (QML numbers lose digits past 2^53).
    Q_PROPERTY(qint64 Count READ Count WRITE SetCount NOTIFY CountChanged)
    Q_PROPERTY(QString CountText READ CountText NOTIFY CountChanged)
    Q_PROPERTY(bool IsCheckedState READ IsCheckedState NOTIFY IsCheckedChanged)
public:
    // sender: the inner radio button; args: what its click carried (nothing here).
    using ClickHandler = std::function<void(QObject *sender, const QVariant &args)>;

    explicit RadioNavButton(QObject *parent = nullptr) : NotifyControl(parent) {}

    qint64 Count() const { return _count; }
    void SetCount(qint64 v)
    {
        if (_count == v) return;
        _count = v;
        emit CountChanged();
        emit PropertyChanged(QStringLiteral("Count"));
    }
    QString CountText() const { return QString::number(_count); }
    bool IsCheckedState() const { return _IsChecked.isValid() && _IsChecked.toBool(); }

    ClickHandler Click() const { return _click; }
    void SetClick(ClickHandler handler) { _click = std::move(handler); }

    // The inner button was clicked.
    Q_INVOKABLE void InnerButton_Click(QObject *sender)
    {
        if (_click) _click(sender, QVariant());
    }

signals:
    void CountChanged();

private:
    qint64 _count = 0;
    ClickHandler _click;
};

} // namespace zupo

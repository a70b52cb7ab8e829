#pragma once
// The leave prompt of the posting pages: a description and three buttons
// (keep as a draft, delete, stay), shown as a content dialog of the window's
// dialog host. The page hooks a handler to each button; the chosen button's
// handler runs once the user picks it. Dismissing the dialog (Escape) counts
// as the third button.

#include "core/NotifyObject.h"

#include <QCoroTask>
#include <functional>

namespace platform::ui {
class DialogHost;
}

namespace zupo {

class ThreeButtonContent : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QString, Button1Text)
    ZUPO_PROPERTY(QString, Button2Text)
    ZUPO_PROPERTY(QString, Button3Text)
public:
    ThreeButtonContent(const QString &description, const QString &button1Text, const QString &button2Text,
                       const QString &button3Text, QObject *parent = nullptr);
};

class ThreeButtonContentDialog : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *ThreeButtonContent READ ContentObject NOTIFY ThreeButtonContentChanged)
public:
    using TapHandler = std::function<void()>;
    explicit ThreeButtonContentDialog(QObject *parent = nullptr) : NotifyObject(parent) {}

    zupo::ThreeButtonContent *Content() const { return _content; }
    QObject *ContentObject() const { return _content; }
    // Stores the content (taking it over) and notifies when it is another one.
    void SetThreeButtonContent(zupo::ThreeButtonContent *content);

    // A null handler hooks nothing and is stored as null.
    void SetButton1TapEvent(TapHandler evt) { _button1Event = std::move(evt); }
    void SetButton2TapEvent(TapHandler evt) { _button2Event = std::move(evt); }
    void SetButton3TapEvent(TapHandler evt) { _button3Event = std::move(evt); }
    const TapHandler &Button1Event() const { return _button1Event; }
    const TapHandler &Button2Event() const { return _button2Event; }
    const TapHandler &Button3Event() const { return _button3Event; }
    // Unhooks the three handlers, so the dialog keeps nothing of the page alive.
    void CleanUp();

    // A tap on button 1, 2 or 3: runs its handler, if one is hooked.
    Q_INVOKABLE void Tap(int button);
    // Shows the prompt titled `title` in host and runs the chosen button's
    // handler; the button (1 to 3) is the result.
    QCoro::Task<int> ShowAsync(platform::ui::DialogHost *host, QString title);

signals:
    void ThreeButtonContentChanged();

private:
    zupo::ThreeButtonContent *_content = nullptr;
    TapHandler _button1Event, _button2Event, _button3Event;
};

} // namespace zupo

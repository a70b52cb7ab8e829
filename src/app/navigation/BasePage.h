#pragma once
// Base of every page: decodes the navigation parameter once, keeps the page's
// state across navigation and suspension, reloads on resumption, and applies
// the back-stack requests of App (ClearBackStack, ClearLastPage).

#include "core/EventAggregator.h"
#include "core/Events.h"
#include "app/navigation/NavigationHelper.h"
#include "app/navigation/NotifyPage.h"

#include <QVariant>
#include <memory>

namespace zupo {

class BasePage : public NotifyPage, public IEventHandler<AppResuming>
{
    Q_OBJECT
    Q_PROPERTY(QObject *NavigationHelper READ NavigationHelperObject CONSTANT)
    Q_PROPERTY(QString NavigationParam READ NavigationParamText NOTIFY NavigationParamChanged)
    Q_PROPERTY(bool IsRightToLeft READ IsRightToLeft CONSTANT)
public:
    explicit BasePage(QObject *parent = nullptr);
    ~BasePage() override;

    zupo::NavigationHelper *NavigationHelper() const { return _navigationHelper; }
    QObject *NavigationHelperObject() const { return _navigationHelper; }

    // The raw parameter of the last load (a QString, or invalid for none).
    QVariant NavigationParam() const { return _navigationParam; }
    QString NavigationParamText() const { return _navigationParam.toString(); }
    // The record rebuilt from a "{" parameter, or null; owned by the page.
    QObject *NavigationObject() const { return _navigationObject.get(); }
    template <typename T>
    T *NavigationObjectAs() const { return qobject_cast<T *>(_navigationObject.get()); }

    // Asks the next arriving page to empty the root frame's back stack, or to
    // drop its newest entry (App.ClearBackStack, App.ClearLastPage).
    static void RequestClearBackStack();
    static void RequestClearLastPage();

    bool AlwaysClearBackStack() const { return _alwaysClearBackStack; }
    void SetAlwaysClearBackStack(bool v) { _alwaysClearBackStack = v; }
    bool IsRightToLeft() const { return _rightToLeft; }

    // Reload with the current parameter and saved state, no navigation event.
    void LoadState();
    void PageResuming() { LoadState(); }
    void ClearPageState();

    // Parameter decoding of "{" texts; set once by the app to the type-named
    // JSON reader (an allow-list of record types). Returns null on bad text.
    using ParameterDecoder = std::function<std::unique_ptr<QObject>(const QString &)>;
    static void SetParameterDecoder(ParameterDecoder d);

protected:
    void OnNavigatedTo(const platform::ui::NavigationEventArgs &e) override;
    void OnNavigatedFrom(const platform::ui::NavigationEventArgs &e) override;

    virtual void LoadState(QObject *sender, LoadStateEventArgs &e);
    virtual void SaveState(QObject *sender, SaveStateEventArgs &e) {}
    // Forgets the navigation parameter and its object, so that a reload of
    // the page (resumption) does not act on them again.
    void ClearNavigationParameter();
    // Replaces the navigation parameter and its record, as a page does that
    // changes what a later reload of it shows (the search page's query).
    void SetNavigationObject(const QString &parameter, std::unique_ptr<QObject> object);

public:
    // Resumption of the app: reloads when this page is the one shown.
    void Handle(const AppResuming &) override;

protected:

signals:
    void NavigationParamChanged();

private:
    zupo::NavigationHelper *_navigationHelper;
    QVariant _navigationParam;
    std::unique_ptr<QObject> _navigationObject;
    bool _alwaysClearBackStack = false;
    bool _rightToLeft = false;
};

} // namespace zupo

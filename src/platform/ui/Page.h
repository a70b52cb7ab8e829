#pragma once
// A page shown in a Frame: a QObject that holds the page's state and logic.
// Its view is a QML file named by the page registry; the frame hands the page
// object to that view.

#include <QObject>
#include <QPointer>
#include <QString>

namespace platform::ui {

class Frame;

enum class NavigationMode { New = 0, Back = 1, Forward = 2, Refresh = 3 };

// Whether the frame keeps a page object for reuse after it is left.
enum class NavigationCacheMode { Disabled = 0, Required = 1, Enabled = 2 };

struct NavigationEventArgs
{
    QString SourcePageType;   // registered type name of the page navigated to
    QString Parameter;        // null when navigated without a parameter
    ui::NavigationMode NavigationMode = ui::NavigationMode::New;
    QObject *Content = nullptr; // the page navigated to
};

struct NavigatingCancelEventArgs
{
    QString SourcePageType;
    QString Parameter;
    ui::NavigationMode NavigationMode = ui::NavigationMode::New;
    bool Cancel = false;
};

class Page : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString TypeName READ TypeName CONSTANT)
public:
    explicit Page(QObject *parent = nullptr) : QObject(parent) {}

    // The registered full type name ("Zupo.Views.HomeTimelinePage"); set by the registry.
    QString TypeName() const { return _typeName; }
    // The frame showing or caching this page; null while it is in none.
    ui::Frame *Frame() const;

    ui::NavigationCacheMode CacheMode() const { return _cacheMode; }
    void SetCacheMode(ui::NavigationCacheMode m) { _cacheMode = m; }

protected:
    virtual void OnNavigatedTo(const NavigationEventArgs &) {}
    virtual void OnNavigatedFrom(const NavigationEventArgs &) {}
    virtual void OnNavigatingFrom(NavigatingCancelEventArgs &) {}

private:
    friend class ui::Frame;
    friend class PageRegistry;
    QString _typeName;
    QPointer<QObject> _frame; // a ui::Frame
    ui::NavigationCacheMode _cacheMode = ui::NavigationCacheMode::Disabled;
};

} // namespace platform::ui

Q_DECLARE_METATYPE(platform::ui::NavigationEventArgs)
Q_DECLARE_METATYPE(platform::ui::NavigatingCancelEventArgs *)

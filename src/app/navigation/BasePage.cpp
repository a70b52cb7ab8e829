#include "app/navigation/BasePage.h"

#include "app/application/App.h"
#include "app/window/CustomTitleBarControl.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPage, "zupo.page")

namespace zupo {

void BasePage::RequestClearBackStack() { App::SetClearBackStack(true); }
void BasePage::RequestClearLastPage() { App::SetClearLastPage(true); }

namespace {
BasePage::ParameterDecoder &Decoder()
{
    static BasePage::ParameterDecoder d;
    return d;
}
} // namespace

void BasePage::SetParameterDecoder(ParameterDecoder d) { Decoder() = std::move(d); }

BasePage::BasePage(QObject *parent) : NotifyPage(parent), _navigationHelper(new zupo::NavigationHelper(this))
{
    _rightToLeft = App::PageFlowIsRightToLeft();
    _navigationHelper->LoadState = [this](QObject *sender, LoadStateEventArgs &e) { LoadState(sender, e); };
    _navigationHelper->SaveState = [this](QObject *sender, SaveStateEventArgs &e) { SaveState(sender, e); };
    App::SubscribeToResuming(this);
}

BasePage::~BasePage() = default;

void BasePage::OnNavigatedTo(const platform::ui::NavigationEventArgs &e)
{
    // The page arrives in its own window's frame: that window is the current view meanwhile.
    platform::ui::Frame *own = Frame();
    ViewContext::Serving serving(own ? qobject_cast<ViewContext *>(own->Context()) : nullptr);
    // The back-stack requests always act on the root frame of the current view,
    // also when this page arrives in another frame (the popup layer's).
    platform::ui::Frame *root = App::RootFrame();
    if (_alwaysClearBackStack || App::ClearBackStack()) {
        App::SetClearBackStack(false);
        if (root) root->ClearBackStack();
        if (!App::IsInShareWindow())
            if (auto *bar = CustomTitleBarControl::Current()) bar->UpdateBackButtonVisual();
    } else if (App::ClearLastPage()) {
        App::SetClearLastPage(false);
        if (root && root->BackStackDepth() > 0) root->RemoveBackStackEntry(root->BackStackDepth() - 1);
    }
    _navigationHelper->OnNavigatedTo(e);
}

void BasePage::OnNavigatedFrom(const platform::ui::NavigationEventArgs &e) { _navigationHelper->SavePageState(e); }

void BasePage::LoadState(QObject *, LoadStateEventArgs &e)
{
    _navigationParam = e.NavigationParameter;
    emit NavigationParamChanged();
    if (_navigationParam.metaType() == QMetaType::fromType<QString>()) {
        const QString text = _navigationParam.toString();
        if (text.startsWith(QLatin1Char('{'))) {
            // Only records of the type table come back; anything else loads
            // the page with no parameter rather than failing it.
            std::unique_ptr<QObject> decoded;
            if (Decoder()) {
                try {
                    decoded = Decoder()(text);
                } catch (const std::exception &ex) {
                    qCWarning(lcPage) << "navigation parameter refused:" << ex.what();
                }
            }
            _navigationObject = std::move(decoded);
        } else if (text == QLatin1String("null")) {
            // What a navigation with a null object sends: the page has no object now.
            _navigationObject.reset();
        }
    } else {
        _navigationObject.reset();
    }
}

void BasePage::LoadState()
{
    LoadStateEventArgs args(_navigationParam, _navigationHelper->PageState(), std::nullopt);
    LoadState(this, args);
}

void BasePage::ClearPageState() { _navigationHelper->ClearPageState(); }

void BasePage::ClearNavigationParameter()
{
    _navigationParam = QVariant();
    _navigationObject.reset();
    emit NavigationParamChanged();
}

void BasePage::SetNavigationObject(const QString &parameter, std::unique_ptr<QObject> object)
{
    _navigationParam = parameter;
    _navigationObject = std::move(object);
    emit NavigationParamChanged();
}

void BasePage::Handle(const AppResuming &)
{
    if (App::IsActivePage(this)) LoadState();
}

} // namespace zupo

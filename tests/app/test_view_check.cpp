// The view check: every registered page and modal opened in the app's real
// window and frame (the whole app in this process against the sample server),
// signed in and, where the page allows it, signed out, at the smallest, the
// default and a large window. Each visible, enabled control must lie inside
// the window, be the item that takes the pointer at its centre, carry an
// accessible name, and draw its text at a contrast of at least 4.5:1 (its
// icons at 3:1) against what the frame shows behind it (read from a grab with
// the text hidden).
//
// A control is what a person can press or type into: a Quick Controls button,
// slider or editable text, a MouseArea taking the left button, or the item of
// an enabled TapHandler. Its name is the accessible name of that item or of
// the item it sits in (the usual `Item { Accessible.name; MouseArea {} }`).
// An item marked `Accessible.ignored` (a modal's backdrop, a tap beside a
// text box that closes its list) is no control; the items in it may be.
//
// The keyboard: on the main pages Tab, pressed with real key events, reaches
// every control a person sees (by its role: button, tab, check box, entry)
// in reading order and comes round; Space and Enter on a control reached
// that way do what a click does. ZUPO_KEYS_DEBUG=1 lists the stops of Tab.
//
// ZUPO_VIEW_CHECK_SHOTS=DIR saves each row's frame as DIR/<row>.png.
#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "account/FullScreenLoginModal.h"
#include "account/LoginModalParam.h"
#include "account/SearchPage.h"
#include "account/SettingsPage.h"
#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "app/navigation/PopupPageManager.h"
#include "core/PageTypes.h"
#include "core/ResourceHelper.h"
#include "core/json/JsonWriter.h"
#include "core/json/Serialization.h"
#include "models/EntityHelper.h"
#include "people/BlockAndReportParam.h"
#include "people/FullFindFriendsPage.h"
#include "people/UserListNavModel.h"
#include "account/RestrictCommentsParam.h"
#include "platform/storage/FilePicker.h"
#include "platform/ui/Frame.h"
#include "platform/ui/PageRegistry.h"
#include "support/Await.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"
#include "support/upload/UploadFixture.h"

using namespace zupo;
using test::AccessibleOf;
using test::FindItem;

namespace {

enum class Host { SignedIn, SignedOut, Share };

// How a row reaches its page: what opens it and the item that says it is shown.
struct PageSpec
{
    const char *Name;
    const char *TypeName; // the registered type it shows
    QList<Host> Hosts;
    std::function<bool(const test::UploadFixture &)> Open;
    const char *Ready = nullptr; // the visible item that shows the page is there
    bool Modal = false;
    std::function<bool()> Then = nullptr; // what a person does on the page first (once it is ready)
};

platform::ui::Frame *Root() { return App::RootFrame(); }

// The newest shown window of ours: a window of an app that ended may linger
// until its deferred deletions ran.
QQuickWindow *AppWindow()
{
    QQuickWindow *found = nullptr;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *q = qobject_cast<QQuickWindow *>(w); q && q->isVisible() && FindItem(q->contentItem(), QStringLiteral("RootFrame")))
            found = q;
    return found;
}

// The visible item of that name in it.
QQuickItem *Shown(const QString &name)
{
    QQuickWindow *window = AppWindow();
    return window ? FindItem(window->contentItem(), name, true) : nullptr;
}

bool Navigate(const char *type, const QString &param = {})
{
    if (!Root()) return false;
    QObject *before = Root()->Content();
    if (param.isEmpty() ? Root()->Navigate(QString::fromLatin1(type)) : Root()->Navigate(QString::fromLatin1(type), param))
        return true;
    // A posting page asks first (the test's answer: throw the draft away), then goes on.
    return test::WaitFor([before] { return Root()->Content() != before; }, 20000);
}

bool OpenModal(const char *type, const QString &param = {})
{
    auto *popups = PopupPageManager::Current();
    if (!popups) return false;
    const bool ok = param.isEmpty() ? popups->Frame()->Navigate(QString::fromLatin1(type))
                                    : popups->Frame()->Navigate(QString::fromLatin1(type), param);
    if (ok) popups->Show();
    return ok;
}

QString UserIdOf(const test::UploadFixture &world, const QString &name)
{
    const auto reply = world.Send("GET", QStringLiteral("/users/search/%1?st=mention").arg(name));
    for (const auto &r : reply.Data().value(QStringLiteral("records")).toArray())
        if (r.toObject().value(QStringLiteral("username")).toString() == name)
            return r.toObject().value(QStringLiteral("userId")).toVariant().toString();
    return {};
}

// The first post of the signed-in user's home feed, as the server has it.
QString FirstPostId(const test::UploadFixture &world)
{
    const auto reply = world.Send("GET", QStringLiteral("/timelines/graph?size=1"));
    const auto records = reply.Data().value(QStringLiteral("records")).toArray();
    return records.isEmpty() ? QString() : records.first().toObject().value(QStringLiteral("postId")).toVariant().toString();
}

// The upload page, from the home feed as a person starts a post.
bool OpenUpload()
{
    if (!Navigate(PageTypes::HomeTimelinePage) || !test::WaitFor([] { return Shown(QStringLiteral("ZupoMainList")) != nullptr; }, 20000))
        return false;
    return Navigate(PageTypes::UploadStartPage);
}

// A profile's controls are named after its user: they are checked once that user has come.
bool ProfileLoaded(const QString &user)
{
    return test::WaitFor(
        [&] {
            QQuickItem *name = Shown(QStringLiteral("ProfileName"));
            return name && name->property("text").toString() == user;
        },
        20000);
}

// From the upload page through the picker (it answers with the fixture's clip)
// and Next on each page to the page of that type, as a person posts.
bool WalkUpload(const char *target)
{
    if (!OpenUpload()) return false;
    const auto on = [](const char *type) {
        return test::WaitFor([type] { return platform::ui::PageRegistry::View(QString::fromLatin1(type)) == Root()->ContentView(); },
                               20000);
    };
    const auto press = [](const char *name) {
        QQuickItem *item = nullptr;
        // Pressed once laid out inside the window (a page just shown may still move).
        const auto ready = [&] {
            item = Shown(QString::fromLatin1(name));
            if (!item || !item->isEnabled()) return false;
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(0, 0, item->window()->width(), item->window()->height()).contains(r.center());
        };
        if (!test::WaitFor(ready, 20000)) return false;
        test::Click(AppWindow(), item);
        return true;
    };
    if (!on(PageTypes::UploadStartPage) || !press("ChooseAFileButton") || !on(PageTypes::UploadEditPage)) return false;
    if (QLatin1String(target) == QLatin1String(PageTypes::UploadEditPage)) return true;
    if (!press("Next") || !on(PageTypes::UploadDetailsPage)) return false;
    if (QLatin1String(target) == QLatin1String(PageTypes::UploadDetailsPage)) return true;
    return press("Next") && on(PageTypes::UploadSharePage);
}

// The page's caption box given the keyboard with a click, a mention begun in
// it, and its list of suggestions shown.
bool OpenSuggestions()
{
    QQuickWindow *window = AppWindow();
    QQuickItem *box = Shown(QStringLiteral("TextInputBox"));
    if (!window || !box || !test::WaitFor([box] { return test::ScrollIntoView(box); }, 5000)) return false;
    test::Click(window, box);
    if (!test::WaitFor([box] { return box->hasActiveFocus(); }, 5000)) return false;
    for (const char c : {' ', '@', 'b'}) QTest::keyClick(window, c);
    return test::WaitFor([] { return Shown(QStringLiteral("Suggestion0")) != nullptr; }, 20000);
}

// The caption editor of the signed-in user's newest post, as its menu opens it.
bool OpenEditCaption(const test::UploadFixture &world)
{
    const auto reply = world.Send("GET", QStringLiteral("/timelines/users/%1?size=1").arg(world.UserId));
    const auto records = reply.Data().value(QStringLiteral("records")).toArray();
    if (records.isEmpty()) return false;
    const QJsonObject post = records.first().toObject();
    JsonWriter w;
    w.BeginObject()
        .Member(u"$type", QStringLiteral("Zupo.Models.EditCaptionNavigationParamters, Zupo.Windows"))
        .Member(u"Description", post.value(QStringLiteral("description")).toString())
        .Member(u"ZupoId", post.value(QStringLiteral("postId")).toVariant().toString())
        .Name(u"Entities")
        .Raw(QStringLiteral("[]"))
        .Member(u"VideoUri", post.value(QStringLiteral("videoUrl")).toString())
        .Member(u"FallbackVideoUri", QString())
        .EndObject();
    return Navigate("Zupo.Views.EditCaptionPage", w.Text());
}

const QList<PageSpec> &Pages()
{
    using H = Host;
    static const QList<PageSpec> pages{
        {"home", PageTypes::HomeTimelinePage, {H::SignedIn, H::SignedOut},
         [](auto &) { return Navigate(PageTypes::HomeTimelinePage); }, "ZupoMainList"},
        {"search", SearchPage::TypeName, {H::SignedIn, H::SignedOut},
         [](auto &) { return Navigate(SearchPage::TypeName); }, "SearchTextBox"},
        {"activity", PageTypes::NotificationsPage, {H::SignedIn},
         [](auto &) { return Navigate(PageTypes::NotificationsPage); }},
        {"me", PageTypes::MePage, {H::SignedIn},
         [](auto &) { return Navigate(PageTypes::MePage) && ProfileLoaded(QStringLiteral("ann")); }},
        {"profile", PageTypes::ProfilePage, {H::SignedIn, H::SignedOut},
         [](auto &w) { return EntityHelper::tbUser_Tapped(UserIdOf(w, QStringLiteral("bob")), Root()) && ProfileLoaded(QStringLiteral("bob")); }},
        {"tag", PageTypes::ZupoTimelinePage, {H::SignedIn, H::SignedOut},
         [](auto &) { return EntityHelper::tbTag_Tapped(QStringLiteral("cats"), Root()); }, "ZupoMainList"},
        {"settings", SettingsPage::TypeName, {H::SignedIn}, [](auto &) { return Navigate(SettingsPage::TypeName); }},
        {"legal", LegalPage::TypeName, {H::SignedIn, H::SignedOut}, [](auto &) { return Navigate(LegalPage::TypeName); }},
        {"findfriends", PageTypes::FindFriendsPage, {H::SignedIn},
         [](auto &) { return Navigate(PageTypes::FindFriendsPage); }},
        {"fullfindfriends", FullFindFriendsPage::TypeName, {H::SignedIn},
         [](auto &) { return Navigate(FullFindFriendsPage::TypeName); }},
        {"likers", PageTypes::ZupoUserListPage, {H::SignedIn},
         [](auto &w) {
             UserListNavModel nav;
             nav.SetSource(ZupoUserListTypes::Likes);
             nav.SetPageTitle(QStringLiteral("Likes"));
             nav.SetZupoId(FirstPostId(w));
             return !nav.ZupoId().isEmpty() && Navigate(PageTypes::ZupoUserListPage, Serialization::SerializeType(&nav));
         }},
        {"restrictcomments", "Zupo.Views.FullScreenRestrictCommentsModal", {H::SignedIn},
         [](auto &w) {
             RestrictCommentsParam p;
             p.SetZupoId(FirstPostId(w));
             return !p.ZupoId().isEmpty()
                    && OpenModal("Zupo.Views.FullScreenRestrictCommentsModal", Serialization::SerializeType(&p));
         },
         nullptr, true},
        {"drafts", "Zupo.Views.DraftsPage", {H::SignedIn}, [](auto &) { return Navigate("Zupo.Views.DraftsPage"); }},
        {"signup", PageTypes::SignupPage, {H::SignedOut}, [](auto &) { return Navigate(PageTypes::SignupPage); }},
        {"kwazologin", PageTypes::KwazoLoginPage, {H::SignedOut},
         [](auto &) { return Navigate(PageTypes::KwazoLoginPage); }},
        {"importloggedout", PageTypes::ImportLoggedOutPage, {H::SignedOut},
         [](auto &) { return Navigate(PageTypes::ImportLoggedOutPage); }},
        {"sharewindow", PageTypes::ImportSharePage, {H::Share}, [](auto &) { return true; }, "ChannelGridView"},
        {"debug", PageTypes::DebugTestingPage, {H::SignedIn}, [](auto &) { return Navigate(PageTypes::DebugTestingPage); }},
        {"signin", PageTypes::FullScreenLoginModal, {H::SignedOut},
         [](auto &) {
             FullScreenLoginModal::Open(LoginModalPivotTypes::Login, nullptr);
             return true;
         },
         nullptr, true},
        {"verifyemail", "Zupo.Views.FullScreenVerifyEmailModal", {H::SignedIn},
         [](auto &) { return OpenModal("Zupo.Views.FullScreenVerifyEmailModal"); }, nullptr, true},
        {"verifyphone", "Zupo.Views.FullScreenVerifyPhoneModal", {H::SignedIn},
         [](auto &) { return OpenModal("Zupo.Views.FullScreenVerifyPhoneModal"); }, nullptr, true},
        {"blockandreport", "Zupo.Views.FullScreenBlockAndReportModal", {H::SignedIn},
         [](auto &w) {
             BlockAndReportParam p;
             p.SetUserId(UserIdOf(w, QStringLiteral("bob")));
             p.SetUserName(QStringLiteral("bob"));
             return OpenModal("Zupo.Views.FullScreenBlockAndReportModal", Serialization::SerializeType(&p));
         },
         nullptr, true},
        {"editavatar", "Zupo.Views.FullScreenEditAvatarModal", {H::SignedIn},
         [](auto &) { return OpenModal("Zupo.Views.FullScreenEditAvatarModal"); }, nullptr, true},
        {"uploadstart", PageTypes::UploadStartPage, {H::SignedIn}, [](auto &) { return OpenUpload(); },
         "ChooseAFileButton"},
        {"uploadedit", PageTypes::UploadEditPage, {H::SignedIn}, [](auto &) { return WalkUpload(PageTypes::UploadEditPage); },
         "Next"},
        {"uploaddetails", PageTypes::UploadDetailsPage, {H::SignedIn},
         [](auto &) { return WalkUpload(PageTypes::UploadDetailsPage); }, "TextInputBox", false, OpenSuggestions},
        {"uploadshare", PageTypes::UploadSharePage, {H::SignedIn}, [](auto &) { return WalkUpload(PageTypes::UploadSharePage); }},
        {"editcaption", "Zupo.Views.EditCaptionPage", {H::SignedIn}, [](auto &w) { return OpenEditCaption(w); },
         "TextInputBox", false, OpenSuggestions},
        {"browsersignin", "Zupo.Views.BrowserSignInOverlay", {H::SignedIn, H::SignedOut},
         [](auto &) { return Navigate(PageTypes::HomeTimelinePage) && OpenModal("Zupo.Views.BrowserSignInOverlay"); },
         "BrowserSignInCancel", true},
    };
    return pages;
}

// Registered types no row opens, and why.
const QMap<QString, QString> &NotOpened()
{
    static const QMap<QString, QString> why{
        {QString::fromLatin1(PageTypes::SplashPage), QStringLiteral("shown only while the app starts; it has no control")},
    };
    return why;
}

const PageSpec *SpecOf(const QString &name)
{
    for (const PageSpec &p : Pages())
        if (QLatin1String(p.Name) == name) return &p;
    return nullptr;
}

// --- reading the view ---

bool IsIgnored(QQuickItem *item)
{
    QObject *a = AccessibleOf(item);
    return a && a->property("ignored").toBool();
}

// The name assistive technology reads: the item's Accessible.name; a Quick
// Controls control has its role by its type and, without a name of its own,
// is named by its text (what Qt gives it once accessibility is on); any
// other item needs the role and the name set.
QString NameOf(QQuickItem *item)
{
    if (!item) return {};
    QObject *a = AccessibleOf(item);
    const QString name = a ? a->property("name").toString().trimmed() : QString();
    if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea"))
        return !name.isEmpty() ? name : item->property("placeholderText").toString().trimmed();
    if (item->inherits("QQuickControl")) {
        if (!name.isEmpty()) return name;
        if (item->inherits("QQuickAbstractButton")) return item->property("text").toString().trimmed();
        return {};
    }
    return a && a->property("role").toInt() != QAccessible::NoRole ? name : QString();
}

bool HasTapHandler(QQuickItem *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool()
            && (child->property("acceptedButtons").toInt() & Qt::LeftButton))
            return true;
    return false;
}

bool TakesPointer(QQuickItem *item)
{
    // The popups' layer passes presses on unless a modal popup dims it (the dimmer is its child).
    if (item->inherits("QQuickOverlay")) return false;
    return (item->acceptedMouseButtons() & Qt::LeftButton) || HasTapHandler(item);
}

bool IsControl(QQuickItem *item)
{
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickSlider") || item->inherits("QQuickComboBox"))
        return true;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return !item->property("readOnly").toBool() && item->isEnabled();
    if (item->inherits("QQuickMouseArea")) return item->acceptedMouseButtons() & Qt::LeftButton;
    return HasTapHandler(item);
}

double EffectiveOpacity(QQuickItem *item)
{
    double o = 1;
    for (; item; item = item->parentItem()) o *= item->opacity();
    return o;
}

// The part of the item a person can see: its rectangle in the window cut,
// along the directions each Flickable around it scrolls, by that Flickable's
// view (what is scrolled away is not shown; what sticks out sideways from a
// list that scrolls up and down is).
QRectF ShownRect(QQuickItem *item)
{
    QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        const QRectF view = p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        const int direction = p->property("flickableDirection").toInt(); // Auto 0, Horizontal 1, Vertical 2, Both 3
        const bool across = direction == 1 || direction == 3
                            || (direction == 0 && p->property("contentWidth").toDouble() > p->width() + 0.5);
        const bool down = direction == 2 || direction == 3
                          || (direction == 0 && p->property("contentHeight").toDouble() > p->height() + 0.5);
        if (across) r &= QRectF(view.left(), r.top(), view.width(), r.height());
        if (down) r &= QRectF(r.left(), view.top(), r.width(), view.height());
        if (r.isEmpty()) return r;
    }
    return r;
}

// What clipping ancestors leave of the rectangle (a control cut off by a
// non-scrolling clip is still partly outside what is shown).
QRectF ClippedRect(QQuickItem *item, QRectF r)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->clip() && !p->inherits("QQuickFlickable")) r &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    return r;
}

// The item that takes a press at `point`: the topmost visible, enabled item
// accepting the left button there, children above their parent, by z.
QQuickItem *TopmostAt(QQuickItem *item, QPointF point)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0) return nullptr;
    const QPointF local = item->mapFromScene(point);
    if (item->clip() && !item->contains(local)) return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem *hit = TopmostAt(*it, point)) return hit;
    if (TakesPointer(item) && item->contains(local)) return item;
    return nullptr;
}

bool IsInside(QQuickItem *item, QQuickItem *ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor) return true;
    return false;
}

QString Describe(QQuickItem *item)
{
    QString text = item->property("text").toString();
    if (text.isEmpty() && item->parentItem()) text = item->parentItem()->property("text").toString();
    QString d = QString::fromLatin1(item->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (!p->objectName().isEmpty()) {
            d += QStringLiteral(" in '%1'").arg(p->objectName());
            if (p == item) d = QStringLiteral("'%1' (%2)").arg(p->objectName(), d.section(QLatin1Char(' '), 0, 0));
            break;
        }
    if (!text.isEmpty()) d += QStringLiteral(" \"%1\"").arg(text.left(40));
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return d + QStringLiteral(" at %1,%2 %3x%4").arg(int(r.x())).arg(int(r.y())).arg(int(r.width())).arg(int(r.height()));
}

void CollectControls(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0) return;
    // An ignored item is none (a backdrop, a tap beside a box); what it holds may be.
    if (!IsIgnored(item) && IsControl(item) && item->width() > 0 && item->height() > 0) out << item;
    for (QQuickItem *child : item->childItems()) CollectControls(child, out);
}

// An icon the view tints (the app's own set): a mark that must read like text.
bool IsMark(QQuickItem *item)
{
    return item->inherits("QQuickIconImage") && !item->property("source").toUrl().isEmpty()
           && item->property("color").value<QColor>().alpha() > 0;
}

void CollectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || item->opacity() <= 0) return;
    const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
    if ((text && !item->property("text").toString().trimmed().isEmpty()) || IsMark(item)) out << item;
    for (QQuickItem *child : item->childItems()) CollectTexts(child, out);
}

double Luminance(QColor c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The median colour (by luminance) of the image under the rectangle.
std::optional<QColor> MedianColour(const QImage &image, QRect r)
{
    r &= image.rect();
    if (r.isEmpty()) return std::nullopt;
    QList<QColor> colours;
    const int step = std::max(1, int(std::sqrt(double(r.width()) * r.height() / 4000.0)));
    for (int y = r.top(); y <= r.bottom(); y += step)
        for (int x = r.left(); x <= r.right(); x += step) colours << image.pixelColor(x, y);
    std::nth_element(colours.begin(), colours.begin() + colours.size() / 2, colours.end(),
                     [](const QColor &a, const QColor &b) { return Luminance(a) < Luminance(b); });
    return colours[colours.size() / 2];
}

QColor Over(QColor top, double alpha, QColor below)
{
    const auto mix = [alpha](double t, double b) { return t * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())), float(mix(top.greenF(), below.greenF())),
                            float(mix(top.blueF(), below.blueF())));
}

// Whether an animation that comes to an end runs in the item's tree (one
// that loops for ever, a spinner's, never settles and is left alone).
// Walks the visual tree, not the object tree: a page made by the frame is
// an item of the window without being an object child of it, so its own
// fades (an OpacityAnimator declared in the page) are found only this way.
bool Animating(QQuickItem *root)
{
    const auto animations = root->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    if (std::any_of(animations.begin(), animations.end(), [](QObject *o) {
            return o->inherits("QQuickAbstractAnimation") && o->property("running").toBool()
                   && o->property("loops").toInt() >= 0;
        }))
        return true;
    const auto items = root->childItems();
    return std::any_of(items.begin(), items.end(), [](QQuickItem *child) { return Animating(child); });
}

struct Finding
{
    QQuickItem *Item;
    QString Reason;
};


// --- the keyboard ---

// The roles of what a person reaches with Tab and presses, checks or types into.
bool IsKeyRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// The role assistive technology is told for the item: its Accessible.role; a
// Quick Controls control without one has the role of its type (what Qt gives
// it once assistive technology is active).
QAccessible::Role RoleOf(QQuickItem *item)
{
    if (!item) return QAccessible::NoRole;
    QObject *a = AccessibleOf(item);
    if (const int role = a ? a->property("role").toInt() : 0; role != QAccessible::NoRole) return QAccessible::Role(role);
    if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea"))
        return item->property("readOnly").toBool() ? QAccessible::NoRole : QAccessible::EditableText;
    if (item->inherits("QQuickCheckBox") || item->inherits("QQuickSwitch")) return QAccessible::CheckBox;
    if (item->inherits("QQuickRadioButton")) return QAccessible::RadioButton;
    if (item->inherits("QQuickTabButton")) return QAccessible::PageTab;
    if (item->inherits("QQuickComboBox")) return QAccessible::ComboBox;
    if (item->inherits("QQuickAbstractButton")) return QAccessible::Button;
    return QAccessible::NoRole;
}

enum class Region { TitleBar, Pane, Page };

Region RegionOf(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->objectName() == QLatin1String("CustomTitleBar")) return Region::TitleBar;
        if (p->objectName() == QLatin1String("LeftNavPane")) return Region::Pane;
    }
    return Region::Page;
}

const char *RegionName(Region r)
{
    return r == Region::TitleBar ? "title bar" : r == Region::Pane ? "left pane" : "page";
}

// Where the item is seen, when a person sees it: mostly in view, inside the
// window and not under another item that takes the pointer.
std::optional<QRectF> SeenRect(QQuickItem *item)
{
    const QRectF shown = ShownRect(item);
    const QRectF whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (shown.width() < 1 || shown.height() < 1 || shown.width() * shown.height() < 0.5 * whole.width() * whole.height())
        return std::nullopt;
    const QRectF windowRect(0, 0, item->window()->width(), item->window()->height());
    if (!windowRect.intersects(shown) || ClippedRect(item, shown).isEmpty()) return std::nullopt;
    QQuickItem *hit = TopmostAt(item->window()->contentItem(), shown.center());
    if (hit && !IsInside(hit, item) && !IsInside(item, hit)) return std::nullopt;
    return shown;
}

// The visible, enabled items a person can reach with the keyboard (by their role).
void CollectKeyControls(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0 || IsIgnored(item)) return;
    if (IsKeyRole(RoleOf(item)) && item->width() > 0 && item->height() > 0 && SeenRect(item)) out << item;
    for (QQuickItem *child : item->childItems()) CollectKeyControls(child, out);
}

// The control a focused item stands for: itself or the nearest item around it
// among `controls`, else the nearest with a control's role.
QQuickItem *ControlOf(QQuickItem *focused, const QList<QQuickItem *> &controls)
{
    for (QQuickItem *p = focused; p; p = p->parentItem())
        if (controls.contains(p)) return p;
    for (QQuickItem *p = focused; p; p = p->parentItem())
        if (IsKeyRole(RoleOf(p))) return p;
    return focused;
}

// False when `b`, focused right after `a`, comes before it in reading order:
// in a row above (and not in a column to its right), or to its left in the same row.
bool ReadsAfter(const QRectF &a, const QRectF &b)
{
    constexpr double tolerance = 8;
    const bool above = b.bottom() <= a.top() + tolerance;
    const bool rightColumn = b.left() >= a.right() - tolerance;
    if (above) return rightColumn;
    const bool sameRow = b.top() < a.bottom() - tolerance && b.bottom() > a.top() + tolerance;
    return !(sameRow && b.right() <= a.left() + tolerance);
}

// One stop of the focus as Tab moves it.
struct TabStop
{
    QPointer<QQuickItem> Control;
    QString Description;
    Region Where;
    std::optional<QRectF> Rect; // where it was seen when it got the focus
};


// The first item a person sees that `match` accepts.
QQuickItem *FirstSeen(const std::function<bool(QQuickItem *)> &match)
{
    QQuickWindow *window = AppWindow();
    if (!window) return nullptr;
    for (QQuickItem *item : test::FindItems(window->contentItem(), match)) {
        bool visible = item->isEnabled();
        for (QQuickItem *p = item; p && visible; p = p->parentItem()) visible = p->isVisible() && p->opacity() > 0;
        if (visible && SeenRect(item)) return item;
    }
    return nullptr;
}

QQuickItem *FirstSeen(const QString &name)
{
    return FirstSeen([name](QQuickItem *i) { return i->objectName() == name; });
}

// The page the root frame shows (a page of the same type in its place counts as another).
QVariant ContentPage() { return QVariant::fromValue(quintptr(Root() ? Root()->Content() : nullptr)); }

// A control of each kind, the page it is on and what pressing it changes.
struct KeyTarget
{
    const char *Name;
    const char *Page; // a row of Pages()
    Host On;
    std::function<QQuickItem *()> Find;
    std::function<QVariant()> State;
    // On the feed Space is the feed's own (it plays and pauses the post) even
    // while a post's button has the focus: there only Enter presses the button.
    QList<Qt::Key> Keys = {Qt::Key_Space, Qt::Key_Return};
};

const QList<KeyTarget> &KeyTargets()
{
    static const QList<KeyTarget> targets{
        {"pane-search", "settings", Host::SignedIn, [] { return FirstSeen(QStringLiteral("Search")); }, [] { return ContentPage(); }},
        {"titlebar-back", "search", Host::SignedIn, [] { return FirstSeen(QStringLiteral("BackBtn")); },
         [] { return ContentPage(); }},
        {"post-like", "home", Host::SignedIn, [] { return FirstSeen(QStringLiteral("LikeButton")); },
         [] {
             QQuickItem *like = FirstSeen(QStringLiteral("LikeButton"));
             return like ? like->property("state") : QVariant();
         },
         {Qt::Key_Return}},
        {"post-comments", "home", Host::SignedIn, [] { return FirstSeen(QStringLiteral("CommentsButton")); },
         [] {
             return QVariant(FirstSeen(QStringLiteral("WideCommentClose")) != nullptr
                             || FirstSeen(QStringLiteral("NarrowCommentClose")) != nullptr);
         },
         {Qt::Key_Return}},
        // The profile's tab not chosen yet; pressing it chooses it.
        {"profile-tab", "profile", Host::SignedIn,
         [] {
             return FirstSeen([](QQuickItem *i) {
                 return (i->objectName() == QLatin1String("PostsTab") || i->objectName() == QLatin1String("LikesTab"))
                        && !i->property("isPressedIn").toBool();
             });
         },
         [] {
             QQuickItem *posts = FirstSeen(QStringLiteral("PostsTab"));
             return QVariant(posts && posts->property("isPressedIn").toBool());
         }},
        {"settings-checkbox", "settings", Host::SignedIn,
         [] { return FirstSeen([](QQuickItem *i) { return i->inherits("QQuickCheckBox"); }); },
         [] {
             QQuickItem *box = FirstSeen([](QQuickItem *i) { return i->inherits("QQuickCheckBox"); });
             return box ? QVariant(box->objectName() + QString::number(box->property("checked").toBool())) : QVariant();
         }},
        {"signin-tab", "signin", Host::SignedOut,
         [] { return FirstSeen(QStringLiteral("ShowSignUpTab")); },
         [] { return QVariant(Shown(QStringLiteral("LoginTab")) != nullptr); }},
    };
    return targets;
}

} // namespace

class TestViewCheck : public QObject
{
    Q_OBJECT
    test::WholeAppFixture _world;
    std::unique_ptr<AppHost> _host;
    std::optional<Host> _hostKind;
    int _flagged = 0;

    QQuickWindow *Window() const { return AppWindow(); }

    bool StartHost(Host kind)
    {
        if (_hostKind == kind && _host) return true;
        if (_host && _hostKind == Host::SignedIn && kind == Host::SignedOut) {
            // Signed out in the running app, as a person signs out.
            App::SetSignOutTileDelay(0);
            test::Await(App::SignOut());
            _hostKind = kind;
            return !ApplicationSettings::Current().ZupoSession()
                   && test::WaitFor([] { return Shown(QStringLiteral("ZupoMainList")) != nullptr; }, 30000);
        }
        _host.reset();
        _hostKind.reset();
        if (kind == Host::SignedOut) {
            ApplicationSettings::Current().SetZupoSession(nullptr);
        } else {
            auto token = std::make_shared<ZupoAuthToken>();
            token->SetUserId(_world.UserId);
            token->SetKey(_world.Key);
            ApplicationSettings::Current().SetZupoSession(token);
        }
        const QString clip = _world.Dir.filePath(QStringLiteral("shared.mp4"));
        if (kind == Host::Share && !QFile::exists(clip)) QFile::copy(_world.Clip, clip);
        _host = std::make_unique<AppHost>(kind == Host::Share ? QStringList{QStringLiteral("--share"), clip} : QStringList{});
        if (_host->Forwarded()) return false;
        _hostKind = kind;
        if (!test::WaitFor([this] { return Window() != nullptr; }, 20000)) return false;
        if (kind != Host::Share && !test::WaitFor([] { return Shown(QStringLiteral("ZupoMainList")) != nullptr; }, 30000))
            return false;
        return true;
    }

    // A row's end: each finding logged under the row's name, a modal the row
    // opened closed again, and the row failed with its findings under `heading`.
    static void EndRow(const PageSpec *spec, const QString &heading, const QStringList &findings)
    {
        for (const QString &line : findings) qInfo("%s %s", QTest::currentDataTag(), qPrintable(line));
        if (spec->Modal) {
            PopupPageManager::Current()->CloseAndForget(false);
            QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        }
        QVERIFY2(findings.isEmpty(), qPrintable(heading + QStringLiteral("\n  ") + findings.join(QStringLiteral("\n  "))));
    }

    // Waits until the controls stop moving and fading (lists filling, images
    // arriving, a modal fading in) and no animation that ends still runs (an
    // animator's fade shows only in the frame: the item's opacity is set when
    // it ends). Each look follows a drawn frame (a grab): rows, columns and
    // layouts place their items when the window polishes for a frame, so
    // positions read between frames can be stale however long they stay the
    // same.
    static void Settle(QQuickWindow *window)
    {
        QList<QRectF> last;
        int stable = 0;
        // A page that never holds still is checked as it stands.
        (void)test::WaitFor(
            [&] {
                window->grabWindow();
                QList<QQuickItem *> controls;
                CollectControls(window->contentItem(), controls);
                QList<QRectF> now;
                for (QQuickItem *c : controls)
                    now << c->mapRectToScene(QRectF(0, 0, c->width(), c->height())) << QRectF(EffectiveOpacity(c), 0, 0, 0);
                stable = now == last && !Animating(window->contentItem()) ? stable + 1 : 0;
                last = now;
                return stable >= 4;
            },
            8000);
        QTest::qWait(0);
    }

    QList<Finding> Check(QQuickWindow *window, bool modal)
    {
        // Places as drawn: a control shown or hidden since the last frame
        // (a pane's button after the page settled) is laid out at the next
        // polish, and read before it, it sits where its neighbour is.
        window->grabWindow();
        QList<Finding> findings;
        QQuickItem *scope = window->contentItem();
        QList<QQuickItem *> controls;
        for (QQuickItem *top : scope->childItems().first()->childItems()) {
            // A modal covers the pages below it: only its own and the title bar's controls count.
            if (modal && top->objectName() == QLatin1String("RootVisual")) continue;
            CollectControls(top, controls);
        }
        for (QQuickItem *top : scope->childItems().mid(1)) CollectControls(top, controls); // the popups of Controls

        const QRectF windowRect(0, 0, window->width(), window->height());
        QList<std::pair<QQuickItem *, QQuickItem *>> texts; // (control, text)
        for (QQuickItem *c : controls) {
            const QRectF shown = ShownRect(c);
            if (shown.width() < 1 || shown.height() < 1) continue; // scrolled away
            // Mostly scrolled away: a person scrolls to it first; only where it sits is checked.
            const QRectF whole = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
            const bool presented = shown.width() * shown.height() >= 0.5 * whole.width() * whole.height();
            const QRectF clipped = ClippedRect(c, shown);
            if (!windowRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown) || clipped.width() < shown.width() - 1
                || clipped.height() < shown.height() - 1) {
                findings << Finding{c, QStringLiteral("outside the window")};
                continue;
            }
            QQuickItem *hit = presented ? TopmostAt(window->contentItem(), shown.center()) : c;
            if (!IsInside(hit, c))
                findings << Finding{c, QStringLiteral("covered by %1").arg(hit ? Describe(hit) : QStringLiteral("nothing"))};
            const bool inPlace = c->inherits("QQuickMouseArea") || (!c->inherits("QQuickControl") && HasTapHandler(c));
            QString name = NameOf(c);
            if (name.isEmpty() && inPlace) name = NameOf(c->parentItem());
            if (name.isEmpty()) findings << Finding{c, QStringLiteral("no accessible name")};
            QList<QQuickItem *> own;
            CollectTexts(c, own);
            if (own.isEmpty() && c->inherits("QQuickMouseArea") && c->parentItem()) {
                QList<QQuickItem *> around;
                CollectTexts(c->parentItem(), around);
                for (QQuickItem *t : around)
                    if (shown.intersects(t->mapRectToScene(QRectF(0, 0, t->width(), t->height())))) own << t;
            }
            if (presented)
                for (QQuickItem *t : own) texts << std::pair{c, t};
        }

        // Contrast: the colour behind each text, read from the frame with every text hidden.
        QHash<QQuickItem *, double> opacities;
        for (const auto &[c, t] : texts) opacities.insert(t, t->opacity());
        for (auto it = opacities.cbegin(); it != opacities.cend(); ++it) it.key()->setOpacity(0);
        const QImage behind = window->grabWindow();
        for (auto it = opacities.cbegin(); it != opacities.cend(); ++it) it.key()->setOpacity(it.value());
        const double dpr = behind.devicePixelRatio();
        QSet<QQuickItem *> flaggedContrast;
        for (const auto &[c, t] : texts) {
            if (flaggedContrast.contains(c)) continue;
            QRectF r = t->mapRectToScene(QRectF(0, 0, t->width(), t->height())) & ShownRect(c);
            if (r.isEmpty()) continue;
            const auto bg = MedianColour(behind, QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect());
            if (!bg) continue;
            QColor colour = t->property("color").value<QColor>();
            const double alpha = colour.alphaF() * EffectiveOpacity(t) / std::max(1e-6, t->opacity()) * opacities.value(t);
            colour.setAlphaF(1);
            const QColor drawn = Over(colour, alpha, *bg);
            const double ratio = Contrast(drawn, *bg);
            // An icon is a graphic: 3:1 is its least contrast, text's is 4.5:1.
            const bool mark = IsMark(t);
            if (ratio < (mark ? 3.0 : 4.5)) {
                flaggedContrast.insert(c);
                const QString what = mark ? QStringLiteral("icon %1").arg(t->property("source").toUrl().fileName())
                                          : QStringLiteral("text \"%1\"").arg(t->property("text").toString().left(30));
                findings << Finding{c, QStringLiteral("%1 %2 on %3: contrast %4:1")
                                           .arg(what, drawn.name(), bg->name())
                                           .arg(ratio, 0, 'f', 2)};
            }
        }
        return findings;
    }

    // The stops of the focus, Tab after Tab with real key presses, from where it
    // is until it comes round again (the stops before the round are left off);
    // a press that does not move it, or no round at all, goes to `faults`.
    static QList<TabStop> TabRound(QQuickWindow *window, const QList<QQuickItem *> &controls, QStringList &faults)
    {
        QList<TabStop> stops;
        QList<QQuickItem *> focused;
        const int cap = 3 * int(controls.size()) + 40;
        for (int i = 0; i < cap; ++i) {
            QQuickItem *before = window->activeFocusItem();
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *now = window->activeFocusItem();
            if (!now || now == before) {
                faults << QStringLiteral("stuck: Tab leaves the focus on %1").arg(before ? Describe(before) : QStringLiteral("nothing"));
                return stops;
            }
            if (const auto j = focused.indexOf(now); j >= 0) return stops.mid(j);
            focused << now;
            QQuickItem *control = ControlOf(now, controls);
            stops << TabStop{control, Describe(control), RegionOf(control), SeenRect(control)};
        }
        faults << QStringLiteral("stuck: the focus does not come round within %1 presses of Tab").arg(cap);
        return stops;
    }

    // What a person can reach with the keyboard in the window now (a modal's and
    // the title bar's controls only, when a modal is open).
    static QList<QQuickItem *> KeyControls(QQuickWindow *window, bool modal)
    {
        QList<QQuickItem *> controls;
        QQuickItem *scope = window->contentItem();
        for (QQuickItem *top : scope->childItems().first()->childItems()) {
            if (modal && top->objectName() == QLatin1String("RootVisual")) continue;
            CollectKeyControls(top, controls);
        }
        for (QQuickItem *top : scope->childItems().mid(1)) CollectKeyControls(top, controls);
        return controls;
    }

    static bool Activate(QQuickWindow *window)
    {
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }

    // Opens the page of the row in the window at that size and waits until it settled.
    void ShowPage(const PageSpec &spec, Host host, QSize size)
    {
        QVERIFY(StartHost(host));
        QQuickWindow *window = Window();
        QVERIFY(window);
        if (auto *popups = PopupPageManager::Current(); popups && popups->IsOpen()) {
            popups->CloseAndForget(false);
            QTRY_VERIFY(!popups->IsOpen());
        }
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        QVERIFY2(spec.Open(_world), spec.Name);
        if (host != Host::Share && !spec.Modal)
            QTRY_VERIFY_WITH_TIMEOUT(Root()->Content()
                                         && QString::fromLatin1(Root()->Content()->metaObject()->className()).size() > 0
                                         && platform::ui::PageRegistry::View(QString::fromLatin1(spec.TypeName))
                                                == Root()->ContentView(),
                                     20000);
        if (spec.Modal) QTRY_VERIFY_WITH_TIMEOUT(PopupPageManager::Current()->IsOpen(), 10000);
        if (spec.Ready) QTRY_VERIFY_WITH_TIMEOUT(Shown(QString::fromLatin1(spec.Ready)) != nullptr, 30000);
        Settle(window);
        if (spec.Then) {
            QVERIFY2(spec.Then(), "the page's first steps did not take");
            Settle(window);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(_world.Start(), _world.Server ? qPrintable(_world.Server->ErrorString()) : "no server");
        // Controls name themselves (their text) for assistive technology once it is active.
        QAccessible::setActive(true);
        // Posts wait for a tap, play glyph shown: a post left playing plays
        // once and moves on, which on a slow machine came in the middle of a
        // row's check (the glyph's place is checked with the rest).
        ApplicationSettings::Current().SetValue(QStringLiteral("AutoPlayZupos"), false);
        // Leaving a posting page asks whether to keep the draft: a person here throws it away.
        platform::ui::DialogHost::SetTestResponder([](const platform::ui::DialogRequest &r) {
            return r.Title == ResourceHelper::GetString(QStringLiteral("Drafts")) && r.Commands.size() == 3 ? 1 : 0;
        });
        platform::storage::FilePicker::SetTestResponder([this](const QStringList &) -> std::optional<QString> {
            return _world.Clip;
        });
    }
    void cleanupTestCase()
    {
        // Off the last page first, as a person leaves it (a caption box's open
        // list outlived the app when the app ended under it).
        if (_host && _hostKind != Host::Share && Navigate(PageTypes::HomeTimelinePage)
            && !test::WaitFor([] { return Shown(QStringLiteral("ZupoMainList")) != nullptr; }, 20000))
            qWarning("view check: home did not show before the end");
        _host.reset();
        platform::storage::FilePicker::SetTestResponder(nullptr);
        qInfo("view check: %d controls flagged", _flagged);
    }

    // Every registered type is opened by a row or named with why it is not.
    void everyPageHasARow()
    {
        QVERIFY(StartHost(Host::SignedIn));
        QStringList missing;
        for (const QString &name : platform::ui::PageRegistry::Names()) {
            const bool opened = std::any_of(Pages().begin(), Pages().end(),
                                            [&](const PageSpec &p) { return QLatin1String(p.TypeName) == name; });
            if (!opened && !NotOpened().contains(name)) missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(", "))));
    }

    void views_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("host");
        QTest::addColumn<QSize>("size");
        // Signed in, then signed out in the same app, then the share window: one
        // start serves many rows.
        for (Host host : {Host::SignedIn, Host::SignedOut, Host::Share})
            for (const PageSpec &p : Pages()) {
                if (!p.Hosts.contains(host)) continue;
                for (const QSize size : {QSize(400, 500), QSize(1024, 720), QSize(1280, 800)}) {
                    const char *who = host == Host::SignedIn ? "in" : host == Host::SignedOut ? "out" : "share";
                    const QString tag = QStringLiteral("%1-%2-%3x%4").arg(QLatin1String(p.Name), QLatin1String(who))
                                            .arg(size.width()).arg(size.height());
                    QTest::newRow(qPrintable(tag)) << QString::fromLatin1(p.Name) << int(host) << size;
                }
            }
    }
    void views()
    {
        QFETCH(QString, page);
        QFETCH(int, host);
        QFETCH(QSize, size);
        const PageSpec *spec = SpecOf(page);
        QVERIFY(spec);
        ShowPage(*spec, Host(host), size);
        if (QTest::currentTestFailed()) return;
        QQuickWindow *window = Window();
        if (const QString dir = qEnvironmentVariable("ZUPO_VIEW_CHECK_SHOTS"); !dir.isEmpty())
            window->grabWindow().save(QDir(dir).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));

        const QList<Finding> findings = Check(window, spec->Modal);
        QStringList lines;
        for (const Finding &f : findings) lines << QStringLiteral("%1: %2").arg(Describe(f.Item), f.Reason);
        _flagged += int(findings.size());
        EndRow(spec, QStringLiteral("%1 at %2x%3, %4 controls flagged:").arg(page).arg(size.width()).arg(size.height()).arg(lines.size()),
               lines);
    }

    // Tab reaches every control a person sees, in reading order (the title bar,
    // the left pane and the page each in one run), and comes round.
    void keyboardReach_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("host");
        QTest::addColumn<QSize>("size");
        const QList<std::pair<const char *, Host>> pages{{"home", Host::SignedIn},     {"profile", Host::SignedIn},
                                                          {"search", Host::SignedIn},   {"activity", Host::SignedIn},
                                                          {"settings", Host::SignedIn}, {"signin", Host::SignedOut}};
        for (const auto &[page, host] : pages)
            for (const QSize size : {QSize(1024, 720), QSize(400, 500)})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2-%3x%4")
                                             .arg(QLatin1String(page), QLatin1String(host == Host::SignedIn ? "in" : "out"))
                                             .arg(size.width())
                                             .arg(size.height())))
                    << QString::fromLatin1(page) << int(host) << size;
    }
    void keyboardReach()
    {
        QFETCH(QString, page);
        QFETCH(int, host);
        QFETCH(QSize, size);
        const PageSpec *spec = SpecOf(page);
        QVERIFY(spec);
        ShowPage(*spec, Host(host), size);
        if (QTest::currentTestFailed()) return;
        QQuickWindow *window = Window();
        QVERIFY(Activate(window));
        const QList<QQuickItem *> controls = KeyControls(window, spec->Modal);
        QVERIFY2(!controls.isEmpty(), "no control seen");

        QStringList faults;
        QList<TabStop> round = TabRound(window, controls, faults);
        QSet<QQuickItem *> reached;
        for (const TabStop &stop : round) reached.insert(stop.Control);
        if (qEnvironmentVariableIsSet("ZUPO_KEYS_DEBUG"))
            for (const TabStop &stop : round) qInfo("stop %s", qPrintable(stop.Description));
        // A control the page hid during the round (the pane's sound button
        // once the search page's explore list came) is not one a person missed.
        const QList<QQuickItem *> still = KeyControls(window, spec->Modal);
        for (QQuickItem *c : controls)
            if (!reached.contains(c) && still.contains(c)) faults << QStringLiteral("unreached: %1").arg(Describe(c));
        for (const TabStop &stop : round)
            if (stop.Control && RoleOf(stop.Control) == QAccessible::NoRole)
                faults << QStringLiteral("no control: Tab stops on %1").arg(stop.Description);

        // Read the round from where one part of the window hands over to the next
        // (with one part only: from its first control in reading order).
        if (!round.isEmpty()) {
            qsizetype start = -1;
            for (qsizetype i = 0; i < round.size() && start < 0; ++i)
                if (round[i].Where != round[(i + round.size() - 1) % round.size()].Where) start = i;
            if (start < 0) {
                start = 0;
                for (qsizetype i = 1; i < round.size(); ++i)
                    if (round[i].Rect && (!round[start].Rect || !ReadsAfter(*round[start].Rect, *round[i].Rect))) start = i;
            }
            std::rotate(round.begin(), round.begin() + start, round.end());
        }
        QList<Region> runs;
        for (const TabStop &stop : round)
            if (runs.isEmpty() || runs.last() != stop.Where) runs << stop.Where;
        if (runs.size() > 1 && runs.first() == runs.last()) runs.removeLast();
        if (QSet<Region>(runs.begin(), runs.end()).size() != runs.size()) {
            QStringList names;
            for (Region r : runs) names << QString::fromLatin1(RegionName(r));
            faults << QStringLiteral("order: the parts of the window are visited in pieces: %1").arg(names.join(QLatin1String(", ")));
        }
        for (qsizetype i = 1; i < round.size(); ++i) {
            const TabStop &a = round[i - 1], &b = round[i];
            if (a.Where == b.Where && a.Rect && b.Rect && !ReadsAfter(*a.Rect, *b.Rect))
                faults << QStringLiteral("order: %1 comes after %2").arg(b.Description, a.Description);
        }

        EndRow(spec,
               QStringLiteral("%1 at %2x%3: %4 of %5 controls, %6 faults:")
                   .arg(page)
                   .arg(size.width())
                   .arg(size.height())
                   .arg(reached.size())
                   .arg(controls.size())
                   .arg(faults.size()),
               faults);
    }

    // Space and Enter on a control the focus reached with Tab do what a click does.
    void keyActivation_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        for (const KeyTarget &t : KeyTargets())
            for (const Qt::Key key : t.Keys)
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(t.Name),
                                                                     QLatin1String(key == Qt::Key_Space ? "space" : "return"))))
                    << QString::fromLatin1(t.Name) << int(key);
    }
    void keyActivation()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        const auto &targets = KeyTargets();
        const auto t = std::find_if(targets.begin(), targets.end(), [&](const KeyTarget &k) { return target == QLatin1String(k.Name); });
        QVERIFY(t != targets.end());
        const PageSpec *spec = SpecOf(QString::fromLatin1(t->Page));
        QVERIFY(spec);
        ShowPage(*spec, t->On, QSize(1024, 720));
        if (QTest::currentTestFailed()) return;
        QQuickWindow *window = Window();
        QVERIFY(Activate(window));
        QPointer<QQuickItem> control;
        QTRY_VERIFY_WITH_TIMEOUT((control = t->Find()) != nullptr, 20000);
        const QString what = Describe(control);
        const QVariant before = t->State();
        bool reached = false;
        for (int i = 0; i < 200 && !reached && control; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            reached = ControlOf(window->activeFocusItem(), {control}) == control;
        }
        QVERIFY2(reached, qPrintable(what + QStringLiteral(": not reached by Tab")));
        QTest::keyClick(window, Qt::Key(key));
        QTRY_VERIFY2_WITH_TIMEOUT(t->State() != before,
                                  qPrintable(QStringLiteral("%1: the key changed nothing (still %2)").arg(what, before.toString())),
                                  10000);
        if (spec->Modal && PopupPageManager::Current()->IsOpen()) {
            PopupPageManager::Current()->CloseAndForget(false);
            QTRY_VERIFY(!PopupPageManager::Current()->IsOpen());
        }
    }
};

ZUPO_TEST_MAIN(TestViewCheck)
#include "test_view_check.moc"

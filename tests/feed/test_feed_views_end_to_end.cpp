// The feed as a person uses it, in the whole app (its real start) in this
// process against the sample server, signed in as ann, with the real mouse:
// every control is first checked to lie inside the window and to take a
// press at its centre, then clicked there.
// - The promoted card above the first post of the home feed leaves that
//   post's author and like button free: the like goes out.
// - A post's author name and avatar open the author's profile; the
//   "re-posted by" line opens the re-poster's.
// - A user's list (a post of their profile): the user menu by the user's name
//   opens; Share profile shares, Block opens the block modal that blocks,
//   Unblock unblocks; on one's own list it offers Settings, which opens them.
// - The home feed at the smallest window, the default one, a square and a
//   tall one and a large one: every control of the first post, the card's
//   and the list's own lies inside the window, uncovered and apart from the
//   others, also with the comments open; the grid shows its title and its
//   tiles have no empty band under their text.
// - A like whose connection drops is taken back (the heart empty, also
//   under the pointer, the count as it was); one's own likes list's title
//   opens Me on its likes; the promoted card's × tells the server, keeps the
//   feed on its first post, and a reload brings no card.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "app/application/App.h"
#include "app/application/AppHost.h"
#include "app/navigation/ViewContext.h"
#include "platform/ui/Frame.h"
#include "feed/ZupoViewModel.h"
#include "models/ZupoListType.h"
#include "models/ZupoModel.h"
#include "models/ZupoUserModel.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/Dialogs.h"
#include "settings/ApplicationSettings.h"
#include "support/EndToEnd.h"
#include "support/PointerProbe.h"
#include "support/SampleWorld.h"
#include "support/TempAppData.h"
#include "support/TimeoutScale.h"

using namespace zupo;
using test::LogLines;
using test::WhyNotPressable;

namespace {

// The shown, visible items of that name in the window.
QList<QQuickItem *> Shown(QQuickWindow *window, const QString &name)
{
    return test::FindItems(window->contentItem(),
                           [&](QQuickItem *i) { return i->objectName() == name && i->isVisible() && i->opacity() > 0; });
}

// An item of the active post (its delegate is the one whose post is active).
QQuickItem *ActivePart(QQuickWindow *window, const QString &name)
{
    for (QQuickItem *i : Shown(window, name))
        for (QQuickItem *p = i; p; p = p->parentItem())
            if (p->property("isActive").toBool()) return i;
    return nullptr;
}

QString Describe(QQuickItem *item, const QString &name)
{
    return name + QStringLiteral(": ") + WhyNotPressable(item);
}

// Clicks the item at its centre once a person could: shown, inside the
// window, not covered. False (with why) otherwise.
bool ClickPressable(QQuickItem *item, QString *why)
{
    // the item may go while the window settles (a delegate made again)
    const QPointer<QQuickItem> target(item);
    if (!test::WaitFor([&] { return target && WhyNotPressable(target).isEmpty(); }, 5000)) {
        *why = target ? WhyNotPressable(target) : QStringLiteral("gone before it could be pressed");
        return false;
    }
    test::Click(target->window(), target);
    return true;
}

ZupoViewModel *Active(QObject *control) { return qobject_cast<ZupoViewModel *>(control->property("ActiveZupo").value<QObject *>()); }

// Empty while no post is active (a step before may have left the list without one).
QString ActivePostId(QObject *control)
{
    ZupoViewModel *post = control ? Active(control) : nullptr;
    return post ? post->PostId() : QString();
}

QString AuthorId(ZupoViewModel *post) { return post && post->Model() ? post->Model()->UserId() : QString(); }

} // namespace

class TestFeedViewsEndToEnd : public QObject
{
    Q_OBJECT
    test::SampleWorld _world;
    QString _me;
    QString _key;
    std::unique_ptr<AppHost> _host;
    QQuickWindow *_window = nullptr;
    QPointer<QObject> _control; // the list shown (the home feed's, once back home)
    QList<platform::ui::DialogRequest> _dialogs;

    int LogSize() const { return _world.LineCount(); }
    int WaitFor(int from, const QString &start) const { return _world.WaitForLine(start, from, 20000); }

    // The home feed (started once), signed in, its first post active.
    // The list the window shows, once it shows one.
    bool FindList()
    {
        QQuickItem *list = nullptr;
        if (!test::WaitFor([&] { return (list = test::FindShown(QStringLiteral("ZupoMainList"), &_window, true)); }, 20000))
            return false;
        _control = list->parentItem()->property("control").value<QObject *>();
        return _control;
    }

    bool OpenHome()
    {
        if (!_host) {
            _host = std::make_unique<AppHost>(QStringList{});
            if (!FindList()) return false;
            _window->requestActivate();
        }
        // on the home feed's list (a step that failed may have left another
        // page or the feed's grid shown), at its first post
        if (!test::FindShown(QStringLiteral("ZupoMainList"), &_window, true) && !LeaveHomeGrid() && !BackHome()) return false;
        if (!FindList() || !StopPlayback()) return false;
        for (int i = 0; i < 60 && _control->property("ActiveIndex").toInt() > 0; ++i) {
            const int index = _control->property("ActiveIndex").toInt();
            QTest::keyClick(_window, Qt::Key_Up);
            if (!test::WaitFor([&] { return _control->property("ActiveIndex").toInt() < index; }, 5000)) break;
        }
        return test::WaitFor([&] { return _control->property("ActiveIndex").toInt() == 0; }, 20000);
    }

    static bool HomeShown()
    {
        auto *frame = ViewContext::Main() ? ViewContext::Main()->RootFrame() : nullptr;
        return frame && frame->Content() && frame->Content()->TypeName() == QLatin1String(App::HomeTimelinePageType);
    }

    // The home feed's grid, when a step left it shown: back to the list by
    // its List button (Home on the grid only scrolls or reloads it).
    bool LeaveHomeGrid()
    {
        QQuickWindow *w = nullptr;
        QQuickItem *grid = test::FindShown(QStringLiteral("ZupoThumbnailsGridView"), &w, true);
        if (!grid || !HomeShown()) return false;
        _control = grid->parentItem()->property("control").value<QObject *>();
        if (!_control || !test::ClickShown(QStringLiteral("ShowGridButton"), &w)) return false;
        return test::WaitFor([&] { return _control && _control->property("IsListMode").toBool(); }, 10000)
               && test::WaitFor([&] { return _control && _control->property("ActiveIndex").toInt() >= 0; }, 10000);
    }

    // Nothing plays by itself in the steps that follow: back from the grid the
    // list plays by itself (its List button turns auto-play on, as a person
    // leaving the grid expects), and a post left playing moves on at its
    // clip's end, which a slow machine reaches in the middle of a step.
    // Auto-play goes off, and a post playing is paused with Space, as a
    // person does, once its player plays it (Space on a player still paused
    // from the post before would start it).
    bool StopPlayback()
    {
        _control->setProperty("AutoPlay", false);
        const auto playing = [&] {
            ZupoViewModel *post = _control ? Active(_control) : nullptr;
            return post && post->IsPlaying();
        };
        QObject *player = _control->property("Player").value<QObject *>();
        if (!playing() || !player) return true;
        const auto state = [&] { return platform::media::MediaElementState(player->property("CurrentState").toInt()); };
        // (a post it moves on to meanwhile waits for a tap: auto-play is off)
        if (!test::WaitFor([&] { return !playing() || state() == platform::media::MediaElementState::Playing; }, 20000))
            return false;
        if (!playing()) return true;
        QTest::keyClick(_window, Qt::Key_Space);
        return test::WaitFor([&] { return !playing(); }, 10000);
    }

    // Moves down the feed until a post passes `fits`.
    bool MoveTo(const std::function<bool(ZupoViewModel *)> &fits)
    {
        for (int i = 0; i < 40; ++i) {
            if (Active(_control) && fits(Active(_control))) return true;
            const int index = _control->property("ActiveIndex").toInt();
            QTest::keyClick(_window, Qt::Key_Down);
            if (!test::WaitFor([&] { return _control->property("ActiveIndex").toInt() == index + 1; }, 10000)) return false;
        }
        return false;
    }

    // Back to the home feed's first post by the pane's Home button.
    bool BackHome()
    {
        QQuickWindow *w = nullptr;
        // the profile's own post list, while it is still shown, is not the feed's
        QQuickItem *left = test::FindShown(QStringLiteral("ZupoMainList"), &w, true);
        if (!test::ClickShown(QStringLiteral("Home"), &w)) return false;
        QQuickItem *list = nullptr;
        if (!test::WaitFor([&] {
                return HomeShown() && (list = test::FindShown(QStringLiteral("ZupoMainList"), &_window, true)) && list != left;
            }, 20000))
            return false;
        _control = list->parentItem()->property("control").value<QObject *>();
        return _control && test::WaitFor([&] { return _control->property("ActiveIndex").toInt() >= 0; }, 20000);
    }

    // The profile control shown.
    QObject *Profile()
    {
        QQuickWindow *w = nullptr;
        QQuickItem *root = test::FindShown(QStringLiteral("ProfileControlRoot"), &w, true);
        return root ? root->property("control").value<QObject *>() : nullptr;
    }

    // The profile shown: its name, once loaded.
    QString ShownProfileName()
    {
        QQuickWindow *w = nullptr;
        QQuickItem *name = test::FindShown(QStringLiteral("ProfileName"), &w, true);
        return name ? name->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_world.Start());
        const auto session = _world.StartSignedIn(QStringLiteral("ann@example.com"));
        QVERIFY(session);
        _me = session->UserId;
        _key = session->Key;
        // The hints of a first start are over: the home feed brings its promoted card.
        ApplicationSettings::Current().SetValue(QStringLiteral("IsNewUser"), false);
        // Nothing plays by itself: a post left playing moves on after one
        // play (and the card goes with the first post), and on a slow machine
        // the steps below outlast a 2 s clip.
        ApplicationSettings::Current().SetValue(QStringLiteral("AutoPlayZupos"), false);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The end-of-service notice is closed; the share sheet is recorded.
        platform::ui::DialogHost::SetTestResponder([this](const platform::ui::DialogRequest &r) {
            _dialogs.append(r);
            return 0;
        });
    }
    void cleanupTestCase()
    {
        _host.reset();
        platform::ui::DialogHost::SetTestResponder(nullptr);
    }

    // The card stands above (or beside) the first post: the post's author and
    // like button are free, and the like goes out.
    void promotedCardLeavesTheFirstPostUsable()
    {
        QVERIFY(OpenHome());
        _window->resize(1024, 720);
        QQuickItem *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!(Shown(_window, QStringLiteral("TimelineInjectionCard"))).isEmpty(), 20000);
        card = Shown(_window, QStringLiteral("TimelineInjectionCard")).first();
        QTRY_VERIFY2(WhyNotPressable(test::FindItem(card, QStringLiteral("DismissInjectionButton"))).isEmpty(),
                     qPrintable(Describe(test::FindItem(card, QStringLiteral("DismissInjectionButton")), "dismiss")));
        QQuickItem *author = nullptr;
        QQuickItem *like = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((author = ActivePart(_window, QStringLiteral("AuthorName")))
                                     && (like = ActivePart(_window, QStringLiteral("LikeButton"))),
                                 20000);
        QTRY_VERIFY2(WhyNotPressable(author).isEmpty(), qPrintable(Describe(author, "author")));
        QTRY_VERIFY2(WhyNotPressable(like).isEmpty(), qPrintable(Describe(like, "like")));
        QVERIFY(!test::SceneRect(card).intersects(test::SceneRect(author)));
        QVERIFY(!test::SceneRect(card).intersects(test::SceneRect(like)));

        ZupoViewModel *post = Active(_control);
        const QString likes = QStringLiteral("/posts/") + post->PostId() + QStringLiteral("/likes");
        const bool liked = post->LikeButtonStateValue() == 1;
        const int from = LogSize();
        QString why;
        QVERIFY2(ClickPressable(like, &why), qPrintable(why));
        QVERIFY2(WaitFor(from, (liked ? QStringLiteral("DELETE ") : QStringLiteral("POST ")) + likes) >= 0,
                 qPrintable(_world.Dump()));
        // and back as it was
        QTRY_COMPARE_WITH_TIMEOUT(post->LikeButtonStateValue() == 1, !liked, 10000);
        QVERIFY2(ClickPressable(like, &why), qPrintable(why));
        QVERIFY(WaitFor(from, (liked ? QStringLiteral("POST ") : QStringLiteral("DELETE ")) + likes) >= 0);
    }

    // The home feed at every size: the first post's controls, the card's and
    // the list's own are inside the window, uncovered and apart, also with the
    // comments open; the grid has its title and no empty band under the tiles' text.
    void layoutHoldsAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        QTest::newRow("smallest 400x500") << QSize(400, 500) << QStringLiteral("Square");
        QTest::newRow("tall 420x900") << QSize(420, 900) << QStringLiteral("PortraitCrop");
        QTest::newRow("square 800x720") << QSize(800, 720) << QStringLiteral("Square");
        QTest::newRow("default 1024x720") << QSize(1024, 720) << QStringLiteral("Landscape");
        QTest::newRow("large 1920x1080") << QSize(1920, 1080) << QStringLiteral("Landscape");
    }
    void layoutHoldsAtEverySize()
    {
        QFETCH(QSize, size);
        QFETCH(QString, state);
        QVERIFY(OpenHome());
        _window->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(_control->property("LayoutState").toString(), state, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(_control->property("ActiveIndex").toInt(), 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!Shown(_window, QStringLiteral("TimelineInjectionCard")).isEmpty(), 20000);

        // Every control a person uses here, by name.
        const auto check = [&](const QStringList &postParts, const QStringList &listParts) {
            QList<QPair<QString, QQuickItem *>> items;
            for (const QString &n : postParts)
                if (QQuickItem *i = ActivePart(_window, n)) items.append({n, i});
                else items.append({n, nullptr});
            for (const QString &n : listParts) {
                const auto found = Shown(_window, n);
                items.append({n, found.isEmpty() ? nullptr : found.first()});
            }
            QStringList problems;
            // a disabled control (one's own post cannot be re-posted) still lies in the window
            for (const auto &[n, i] : items)
                if (const QString why = i && !i->isEnabled() ? test::WhyNotInWindow(i) : WhyNotPressable(i); !why.isEmpty())
                    problems << n + ": " + why;
            for (int a = 0; a < items.size(); ++a)
                for (int b = a + 1; b < items.size(); ++b) {
                    QQuickItem *x = items[a].second;
                    QQuickItem *y = items[b].second;
                    if (!x || !y || x->isAncestorOf(y) || y->isAncestorOf(x)) continue;
                    const QRectF overlap = test::SceneRect(x).intersected(test::SceneRect(y));
                    if (overlap.width() > 0.5 && overlap.height() > 0.5)
                        problems << QStringLiteral("%1 and %2 overlap").arg(items[a].first, items[b].first);
                }
            return problems;
        };
        QStringList post{QStringLiteral("AuthorName"),   QStringLiteral("AuthorAvatar"),  QStringLiteral("ContextMenuButton"),
                         QStringLiteral("LikeButton"),   QStringLiteral("LikeCount"),     QStringLiteral("RezupoButton"),
                         QStringLiteral("RezupoCount"),  QStringLiteral("CommentsButton"), QStringLiteral("CommentsCount"),
                         QStringLiteral("SimilarZuposButton")};
        if (ActivePart(_window, QStringLiteral("FollowButton"))) post << QStringLiteral("FollowButton");
        if (state != QLatin1String("Square")) post << QStringLiteral("NextZupoButton");
        const QStringList list{QStringLiteral("ShowGridButton"), QStringLiteral("DismissInjectionButton"),
                               QStringLiteral("WatchInjectionButton")};
        QStringList problems;
        // ZUPO_LAYOUT_SHOTS=folder: each size's list, comments and grid, to look at.
        const auto shot = [&](const QString &what) {
            if (const QString dir = qEnvironmentVariable("ZUPO_LAYOUT_SHOTS"); !dir.isEmpty())
                _window->grabWindow().save(QStringLiteral("%1/%2x%3-%4.png").arg(dir).arg(size.width()).arg(size.height()).arg(what));
        };
        QTest::qWait(qEnvironmentVariableIsSet("ZUPO_LAYOUT_SHOTS") ? 1500 : 0);
        shot("list");
        QTRY_VERIFY2_WITH_TIMEOUT((problems = check(post, list)).isEmpty(), qPrintable(problems.join("\n")), 10000);
        if (size == QSize(1024, 720)) {
            if (const QString shot = qEnvironmentVariable("ZUPO_HOME_SCREENSHOT"); !shot.isEmpty()) {
                QTest::qWait(1500); // pictures arrive
                QVERIFY(_window->grabWindow().save(shot));
            }
        }

        // The comments open: the pane's close button and box are free, also of the grid button.
        QString why;
        QVERIFY2(ClickPressable(ActivePart(_window, QStringLiteral("CommentsButton")), &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("IsCommentsActivated").toBool(), 10000);
        const bool wide = state == QLatin1String("Landscape");
        const QStringList pane{wide ? QStringLiteral("WideCommentClose") : QStringLiteral("NarrowCommentClose"),
                               wide ? QStringLiteral("TextInputBoxWide") : QStringLiteral("TextInputBoxNarrow")};
        QStringList withPane = pane;
        if (wide) withPane << QStringLiteral("CharsRemaining");
        QTest::qWait(qEnvironmentVariableIsSet("ZUPO_LAYOUT_SHOTS") ? 800 : 0);
        shot("comments");
        // beside the post the details stay above the pane
        const QStringList stay = wide ? QStringList{QStringLiteral("AuthorName"), QStringLiteral("LikeButton"),
                                                    QStringLiteral("CommentsButton")}
                                      : QStringList{};
        QTRY_VERIFY2_WITH_TIMEOUT((problems = check(stay, withPane + QStringList{QStringLiteral("ShowGridButton")})).isEmpty(),
                                  qPrintable(problems.join("\n")), 10000);
        QVERIFY2(ClickPressable(Shown(_window, pane.first()).first(), &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(!_control->property("IsCommentsActivated").toBool(), 10000);

        // The grid: its title, and tiles whose text fills the band under the picture.
        QVERIFY2(ClickPressable(Shown(_window, QStringLiteral("ShowGridButton")).first(), &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(!_control->property("IsListMode").toBool(), 10000);
        QQuickItem *gridTitle = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!(Shown(_window, QStringLiteral("GridTitle"))).isEmpty(), 10000);
        gridTitle = Shown(_window, QStringLiteral("GridTitle")).first();
        QCOMPARE(gridTitle->property("text").toString(), _control->property("GridTitle").toString());
        QVERIFY(!gridTitle->property("text").toString().isEmpty());
        QTest::qWait(qEnvironmentVariableIsSet("ZUPO_LAYOUT_SHOTS") ? 1000 : 0);
        shot("grid");
        QTRY_VERIFY_WITH_TIMEOUT(!Shown(_window, QStringLiteral("ZupoGridItem")).isEmpty(), 10000);
        // the card stands above the tiles, not over them
        const auto cards = Shown(_window, QStringLiteral("TimelineInjectionCard"));
        QCOMPARE(cards.size(), 1);
        QTRY_VERIFY2(WhyNotPressable(test::FindItem(cards.first(), QStringLiteral("DismissInjectionButton"))).isEmpty(),
                     qPrintable(Describe(test::FindItem(cards.first(), QStringLiteral("DismissInjectionButton")), "dismiss")));
        // The tiles in the window, once laid out at the grid's width (on a slow
        // machine they are checked while the grid still places them).
        const auto tileProblems = [&] {
            QStringList found;
            for (QQuickItem *tile : Shown(_window, QStringLiteral("ZupoGridItem"))) {
                if (!test::SceneRect(tile).intersects(QRectF(QPointF(0, 0), _window->size()))) continue;
                if (test::SceneRect(cards.first()).intersects(test::SceneRect(tile).adjusted(4, 4, -4, -4)))
                    found << QStringLiteral("the card lies over a tile");
                if (test::SceneRect(gridTitle).intersects(test::SceneRect(tile))) found << QStringLiteral("the grid's title lies over a tile");
                QQuickItem *text = test::FindItem(tile, QStringLiteral("GridTileText"));
                if (!text) {
                    found << QStringLiteral("a tile without its text");
                    continue;
                }
                double bottom = 0;
                QStringList parts;
                for (QQuickItem *child : text->childItems()) {
                    if (child->isVisible()) bottom = std::max(bottom, child->mapToItem(tile, QPointF(0, child->height())).y());
                    parts << QStringLiteral("%1+%2%3").arg(child->y()).arg(child->height()).arg(child->isVisible() ? "" : " hidden");
                }
                if (const double band = tile->height() - bottom; band > 24)
                    found << QStringLiteral("%1 px empty under a tile's text (tile %2x%3, text at %4+%5: %6)")
                                    .arg(band).arg(tile->width()).arg(tile->height()).arg(text->y()).arg(text->height())
                                    .arg(parts.join(", "));
            }
            return found;
        };
        QTRY_VERIFY2_WITH_TIMEOUT((problems = tileProblems()).isEmpty(), qPrintable(problems.join("\n")), 10000);
        // back to the list at its first post
        QVERIFY2(ClickPressable(Shown(_window, QStringLiteral("ShowGridButton")).first(), &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("IsListMode").toBool(), 10000);
    }
    // The author's name and avatar, and the re-posted-by line, open profiles.
    void authorAndReposterOpenTheirProfiles()
    {
        QVERIFY(OpenHome());
        _window->resize(1024, 720);
        QVERIFY2(MoveTo([&](ZupoViewModel *p) { return AuthorId(p) != _me; }), "no post of someone else");
        for (const QString &part : {QStringLiteral("AuthorName"), QStringLiteral("AuthorAvatar")}) {
            ZupoViewModel *post = Active(_control);
            const QString author = AuthorId(post);
            const QString name = post->UserName();
            QQuickItem *item = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((item = ActivePart(_window, part)) != nullptr, 10000);
            const int from = LogSize();
            QString why;
            QVERIFY2(ClickPressable(item, &why), qPrintable(part + ": " + why));
            QVERIFY2(WaitFor(from, QStringLiteral("GET /users/profiles/") + author) >= 0, qPrintable(_world.Dump()));
            QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), name, 20000);
            QVERIFY(BackHome());
            QVERIFY(MoveTo([&](ZupoViewModel *p) { return AuthorId(p) != _me; }));
        }

        // A post that someone ann follows re-posted: its line opens the re-poster.
        QVERIFY2(MoveTo([&](ZupoViewModel *p) { return p->IsRezupod(); }), "no re-posted post in the feed");
        ZupoViewModel *post = Active(_control);
        ZupoUserModel *by = post->Model()->Repost() ? post->Model()->Repost()->User() : nullptr;
        QVERIFY(by);
        const QString byId = by->UserId();
        const QString byName = by->Username();
        QQuickItem *line = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((line = ActivePart(_window, QStringLiteral("RezupodBy"))) != nullptr, 10000);
        QVERIFY2(line->property("text").toString().contains(byName), qPrintable(line->property("text").toString()));
        const int from = LogSize();
        QString why;
        QVERIFY2(ClickPressable(line, &why), qPrintable(why));
        QVERIFY2(WaitFor(from, QStringLiteral("GET /users/profiles/") + byId) >= 0, qPrintable(_world.Dump()));
        QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), byName, 20000);
        QVERIFY(BackHome());
    }

    // A user's list, opened from a post of their profile: the menu by their
    // name opens at the button and its entries act.
    void userMenuOpensAndActs()
    {
        QVERIFY(OpenHome());
        _window->resize(1024, 720);
        QVERIFY(MoveTo([&](ZupoViewModel *p) { return AuthorId(p) != _me; }));
        const QString user = AuthorId(Active(_control));
        const QString name = Active(_control)->UserName();
        QString why;
        QVERIFY2(ClickPressable(ActivePart(_window, QStringLiteral("AuthorName")), &why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), name, 20000);

        // A post of the profile: the user's list, with their name as its title.
        QQuickWindow *w = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("ProfileThumbnail"), &w, true) != nullptr, 20000);
        QVERIFY(test::ClickShown(QStringLiteral("ProfileThumbnail"), &w));
        QQuickItem *dropdown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dropdown = test::FindShown(QStringLiteral("DropdownMenuUser"), &w, true)) != nullptr, 20000);
        // The menu is the shown post's: wait for it.
        QVERIFY(FindList());
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("ActiveIndex").toInt() >= 0, 20000);
        QQuickItem *title = test::FindShown(QStringLiteral("PageTitle"), &w, true);
        QVERIFY(title);
        QVERIFY2(title->property("text").toString().contains(name), qPrintable(title->property("text").toString()));
        const auto openMenu = [&](const QString &item) -> QQuickItem * {
            QString why;
            QQuickItem *button = test::FindShown(QStringLiteral("DropdownMenuUser"), &w, true);
            if (!button || !ClickPressable(button, &why)) {
                qWarning("user menu button: %s", qPrintable(why));
                return nullptr;
            }
            QQuickItem *entry = nullptr;
            if (!test::WaitFor([&] { return (entry = test::FindShown(item, &w, true)) && WhyNotPressable(entry).isEmpty(); }, 10000)) {
                qWarning("%s: %s", qPrintable(item), qPrintable(entry ? WhyNotPressable(entry) : QStringLiteral("not shown")));
                return nullptr;
            }
            // The menu opens by its button.
            const QRectF at = test::SceneRect(button);
            const QRectF menu = test::SceneRect(entry);
            if (std::abs(menu.top() - at.top()) > 80 || menu.right() < at.left() - 160 || menu.left() > at.right()) {
                qWarning("the menu stands away from its button: button %s, entry %s", qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())),
                         qPrintable(QString("%1,%2").arg(menu.x()).arg(menu.y())));
                return nullptr;
            }
            return entry;
        };

        // Share profile: the share sheet with the user's name.
        QQuickItem *entry = openMenu(QStringLiteral("UnblockedUserFlyoutShareProfile_MenuItemClicked"));
        QVERIFY(entry);
        _dialogs.clear();
        test::Click(w, entry);
        QTRY_VERIFY_WITH_TIMEOUT(!_dialogs.isEmpty(), 10000);
        QVERIFY2((_dialogs.last().Title + _dialogs.last().Content).contains(name),
                 qPrintable(_dialogs.last().Title + " / " + _dialogs.last().Content));

        // Block: the block modal, which blocks.
        QVERIFY((entry = openMenu(QStringLiteral("UnblockedUserFlyoutBlockUser_MenuItemClicked"))));
        test::Click(w, entry);
        QQuickItem *block = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((block = test::FindShown(QStringLiteral("BlockCheck"), &w, true)) != nullptr, 20000);
        QTest::qWait(300); // the modal slides in
        if (!block->property("checked").toBool()) QVERIFY2(ClickPressable(block, &why), qPrintable(why));
        QTRY_VERIFY(block->property("checked").toBool());
        QQuickItem *submit = test::FindShown(QStringLiteral("SubmitButton"), &w, true);
        QVERIFY(submit);
        int from = LogSize();
        QVERIFY2(ClickPressable(submit, &why), qPrintable(why));
        QVERIFY2(WaitFor(from, QStringLiteral("POST /users/%1/blocked/%2").arg(_me, user)) >= 0, qPrintable(_world.Dump()));
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("BlockCheck"), &w, true) == nullptr, 20000);

        // Unblock, from the menu of a blocked user.
        QVERIFY((entry = openMenu(QStringLiteral("BlockedUserFlyoutUnblockUser_MenuItemClicked"))));
        from = LogSize();
        test::Click(w, entry);
        QVERIFY2(WaitFor(from, QStringLiteral("DELETE /users/%1/blocked/%2").arg(_me, user)) >= 0, qPrintable(_world.Dump()));

        // One's own list: Settings.
        QVERIFY(test::ClickShown(QStringLiteral("Me"), &w));
        QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), QStringLiteral("ann"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("ProfileThumbnail"), &w, true) != nullptr, 20000);
        QVERIFY(test::ClickShown(QStringLiteral("ProfileThumbnail"), &w));
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("DropdownMenuUser"), &w, true) != nullptr, 20000);
        QVERIFY(FindList());
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("ActiveIndex").toInt() >= 0, 20000);
        QVERIFY((entry = openMenu(QStringLiteral("CurrentUserFlyoutSettings_OnClick"))));
        test::Click(w, entry);
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("SettingsPageRoot"), &w, true) != nullptr, 20000);
        QVERIFY(BackHome());
    }

    // A like the server never gets (the connection drops) is taken back: the
    // heart is empty again, also under the pointer, and the count as it was;
    // the post is not liked at the server.
    void aLikeThatFailsIsTakenBack()
    {
        QVERIFY(OpenHome());
        _window->resize(1024, 720);
        QVERIFY(MoveTo([](ZupoViewModel *p) { return p->LikeButtonStateValue() != 1; }));
        ZupoViewModel *post = Active(_control);
        QQuickItem *like = nullptr;
        QQuickItem *count = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((like = ActivePart(_window, QStringLiteral("LikeButton")))
                                     && (count = ActivePart(_window, QStringLiteral("LikeCount"))),
                                 20000);
        const QString before = count->property("text").toString();
        QVERIFY(_world.AddFault(QByteArrayLiteral("{\"path\": \"/posts/*/likes\", \"method\": \"POST\", \"drop\": true, \"count\": -1}")));
        const int from = LogSize();
        QString why;
        QVERIFY2(ClickPressable(like, &why), qPrintable(why));
        QVERIFY2(WaitFor(from, QStringLiteral("POST /posts/") + post->PostId() + QStringLiteral("/likes")) >= 0,
                 qPrintable(_world.Dump()));
        QTRY_COMPARE_WITH_TIMEOUT(post->LikeButtonStateValue(), 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(count->property("text").toString(), before, 10000);
        // what the button shows, with the pointer still on it
        QQuickItem *glyph = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((glyph = test::FindItems(like, [](QQuickItem *i) {
                                              return i->isVisible() && !i->property("icon").toString().isEmpty()
                                                     && i->inherits("QQuickItem") && i->metaObject()->indexOfProperty("icon") >= 0;
                                          }).value(0)),
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(glyph->property("icon").toString(), QStringLiteral("like"), 10000);
        _world.ClearFaults();
        QVERIFY(!test::FetchPost(_world.BaseUrl(), post->PostId(), _key).value(QStringLiteral("liked")).toBool());
    }

    // One's own likes, opened from the Me page's likes tab: the list's title
    // opens Me on its likes, also when Me was left on its posts since.
    void ownLikesTitleOpensMeOnItsLikes()
    {
        QVERIFY(OpenHome());
        _window->resize(1024, 720);
        QQuickWindow *w = nullptr;
        QVERIFY(test::ClickShown(QStringLiteral("Me"), &w));
        QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), QStringLiteral("ann"), 20000);
        QVERIFY(test::ClickShown(QStringLiteral("LikesTab"), &w));
        QTRY_VERIFY_WITH_TIMEOUT(Profile() && Profile()->property("IsLikesChecked").toBool(), 20000);
        QVERIFY(test::ClickShown(QStringLiteral("ProfileThumbnail"), &w));
        QVERIFY(FindList());
        QTRY_COMPARE_WITH_TIMEOUT(_control->property("Source").toInt(), int(ZupoListTypes::LikeTimeline), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("ActiveIndex").toInt() >= 0, 20000);
        // Me left on its posts tab meanwhile, and Back to the likes.
        QVERIFY(test::ClickShown(QStringLiteral("Me"), &w));
        QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), QStringLiteral("ann"), 20000);
        QVERIFY(test::ClickShown(QStringLiteral("PostsTab"), &w));
        QTRY_VERIFY_WITH_TIMEOUT(Profile() && Profile()->property("IsPostsChecked").toBool(), 20000);
        QVERIFY(test::ClickShown(QStringLiteral("BackBtn"), &w));
        QVERIFY(FindList());
        QTRY_COMPARE_WITH_TIMEOUT(_control->property("Source").toInt(), int(ZupoListTypes::LikeTimeline), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("ActiveIndex").toInt() >= 0, 20000);
        QQuickItem *title = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((title = test::FindShown(QStringLiteral("PageTitle"), &w, true)) != nullptr, 20000);
        QString why;
        QVERIFY2(ClickPressable(title, &why), qPrintable(why));
        QTRY_VERIFY_WITH_TIMEOUT(test::FindShown(QStringLiteral("ZupoMainList"), &w, true) == nullptr, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ShownProfileName(), QStringLiteral("ann"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Profile() && Profile()->property("IsLikesChecked").toBool(), 20000);
        QVERIFY(!Profile()->property("IsPostsChecked").toBool());
        QCOMPARE(Profile()->property("ActiveThumbnails").value<QObject *>(), Profile()->property("Likes").value<QObject *>());
        QVERIFY(BackHome());
    }

    // The promoted card's ×: the dismissal goes to the server, the card goes
    // at once and the feed stays on its first post; a reload brings no card.
    // (Last: the server keeps the dismissal.)
    void dismissedCardStaysDismissed()
    {
        QVERIFY(OpenHome());
        _window->resize(1024, 720);
        QQuickItem *card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(!(Shown(_window, QStringLiteral("TimelineInjectionCard"))).isEmpty(), 20000);
        card = Shown(_window, QStringLiteral("TimelineInjectionCard")).first();
        QString first;
        QTRY_VERIFY_WITH_TIMEOUT(!(first = ActivePostId(_control)).isEmpty(), 20000);
        int from = LogSize();
        QString why;
        QVERIFY2(ClickPressable(test::FindItem(card, QStringLiteral("DismissInjectionButton")), &why), qPrintable(why));
        QVERIFY2(WaitFor(from, QStringLiteral("POST /feedback")) >= 0, qPrintable(_world.Dump()));
        QTRY_VERIFY_WITH_TIMEOUT(Shown(_window, QStringLiteral("TimelineInjectionCard")).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(_control->property("TimelineInjection").value<QObject *>() == nullptr, 10000);
        QCOMPARE(_control->property("ActiveIndex").toInt(), 0);
        QCOMPARE(ActivePostId(_control), first);
        // Home on the first post reloads the feed: no card comes back.
        from = LogSize();
        QQuickWindow *w = nullptr;
        QVERIFY(test::ClickShown(QStringLiteral("Home"), &w));
        QVERIFY2(WaitFor(from, QStringLiteral("GET /timelines/graph")) >= 0, qPrintable(_world.Dump()));
        QTRY_VERIFY_WITH_TIMEOUT(!_control->property("IsLoading").toBool() && _control->property("ActiveIndex").toInt() == 0, 20000);
        QCOMPARE(ActivePostId(_control), first);
        QVERIFY(!_control->property("ShowTimelineInjection").toBool());
        QVERIFY(Shown(_window, QStringLiteral("TimelineInjectionCard")).isEmpty());
    }

};

ZUPO_TEST_MAIN(TestFeedViewsEndToEnd)
#include "test_feed_views_end_to_end.moc"

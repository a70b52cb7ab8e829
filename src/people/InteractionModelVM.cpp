/*
 * Turns one activity record into what a list row binds: a template name, a glyph path and colour,
 * styled texts and picture sources. The record's kind is read at construction and drives the glyph
 * and colour, and the record belongs to the row from then on. Styled texts and picture sources are
 * made on first read and kept, so the mutable fields are a cache that const getters fill. A tapped
 * link comes back as a segment index into that same kept text, and ActivateSegment turns it into a
 * command call or a navigation.
 */
#include "people/InteractionModelVM.h"

#include "app/application/App.h"
#include "core/BitmapImageSource.h"
#include "core/Extensions.h"
#include "core/RelayCommand.h"
#include "core/ThemeResources.h"
#include "feed/ZupoViewModel.h"
#include "models/EntityHelper.h"
#include "models/WebSettings.h"

#include <QUrl>

namespace zupo {

namespace {
// Head and shoulders in a 53.33-unit square.
const char *PersonGlyph =
    "M 51.112,43.0627C 49.8,38.9 45.5,36.2 40.2,34.6C 37.6,33.8 35.1,33.1 33.6,31.9C 33.2,31.6 33,31.1 33.1,30.6"
    "C 36.2,28.4 38.5,24.4 38.5,19.6C 38.5,12.2 33.3,6.7 26.7,6.7C 20,6.7 14.8,12.2 14.8,19.6C 14.8,24.4 17.1,28.4 20.2,30.6"
    "C 20.3,31.1 20.1,31.6 19.7,31.9C 18.2,33.1 15.7,33.8 13.1,34.6C 7.8,36.2 3.5,38.9 2.2,43.0627C 1.7,44.7 1.5,46.5 1.5,48.3"
    "L 1.5,50L 51.8,50L 51.8,48.3C 51.8,46.5 51.6,44.7 51.112,43.0627Z";
// A speech bubble with three lines of text in a 12-unit square.
const char *BubbleGlyph =
    "M7,2C4.239,2,2,4.238,2,7C2,8.2,2.4,9.3,3.1,10.2L2.5,12L4.6,11.3C5.3,11.7,6.1,12,7,12C9.761,12,12,9.762,12,7"
    "C12,4.238,9.761,2,7,2ZM4.5,5.2H9.5V5.9H4.5ZM4.5,6.7H9.5V7.4H4.5ZM4.5,8.2H8V8.9H4.5Z";
// Two re-post arrows chasing each other, inside a circle of diameter 53.33.
const char *RepostGlyph =
    "M 8.39066,23.0574L 14.6,16.8L 20.8,23.0574L 16.7,23.0574L 16.7,32L 36.6,32L 40.6,36L 12.7,36L 12.7,23.0574Z"
    "M 44.94,30.27L 38.7,36.5L 32.5,30.27L 36.6,30.27L 36.6,21.3L 16.7,21.3L 12.7,17.3L 40.6,17.3L 40.6,30.27Z";

// The Dark dictionary is read whatever theme is showing, so these sizes and colours do not follow
// a theme switch.
QVariant Resource(const QString &key)
{
    return ThemeResources::Application().ThemeDictionaries.value(QStringLiteral("Dark")).value(key);
}
// The fallback applies when the resource does not convert to a number. A colour is turned down
// explicitly, so a key that names a brush cannot end up as a font size.
double FontSize(const char *key, double fallback)
{
    const QVariant v = Resource(QString::fromLatin1(key));
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && v.metaType().id() != QMetaType::QColor ? d : fallback;
}
// A value that is no colour comes out as an invalid QColor, which RichBody tests for before using
// it.
QColor Brush(const char *key) { return Resource(QString::fromLatin1(key)).value<QColor>(); }
} // namespace

// The model must not be null: its kind is read in the initializer list, before the body runs.
// Either command may be null, and the row then behaves as one without that command.
InteractionModelVM::InteractionModelVM(InteractionModel *model, const QString &secondaryBrush, Command *profileCommand,
                                       Command *tagCommand, QObject *parent)
    : NotifyObject(parent), _model(model), _type(model->InteractionType()), _secondaryBrush(secondaryBrush),
      _profileCommand(profileCommand),
      _tagCommand(tagCommand)
{
    // The record becomes a child of the row, so deleting the row frees both. Its former owner must
    // have let go of it first, as TakeRecords does for records from a reply.
    _model->setParent(this);
    if (_model->Post()) _post = new zupo::ZupoViewModel(_model->Post(), secondaryBrush, this);
}

InteractionModelVM::InteractionModelVM(InteractionModel *model, const QString &secondaryBrush, QObject *parent)
    : InteractionModelVM(model, secondaryBrush, nullptr, nullptr, parent)
{
}

InteractionModelVM::~InteractionModelVM() = default;

// The type text has to be set before the row is built, because the constructor reads the kind once
// and would miss a later change. The row has no parent, so the caller owns it.
InteractionModelVM *InteractionModelVM::Header(const QString &headerText, const QString &secondaryBrush)
{
    auto *model = new InteractionModel;
    model->SetType(QStringLiteral("Header"));
    model->SetHeaderText(headerText);
    return new InteractionModelVM(model, secondaryBrush);
}

QObject *InteractionModelVM::ZupoViewModelObject() const { return _post; }

// The order of the tests decides: a follow request keeps its own template even if it carries a
// milestone, and a milestone wins over the count and header kinds. The first test reads the
// record's notification type id, not the kind kept in the row.
QString InteractionModelVM::NotificationTemplate() const
{
    if (_model->NotificationTypeId() == InteractionTypes::FollowRequest) return QStringLiteral("FollowRequestTemplate");
    if (_model->Milestone()) return QStringLiteral("MilestoneTemplate");
    if (Type() == InteractionTypes::Count) return QStringLiteral("GroupCountTemplate");
    if (Type() == InteractionTypes::Header) return QStringLiteral("HeaderTemplate");
    return QStringLiteral("NotificationTemplate");
}

// An empty path means the row has no path glyph, and both glyph visibility getters rely on that. A
// like gets none here, since the heart has a visibility of its own.
QString InteractionModelVM::GlyphData() const
{
    // made once: every row that binds a glyph shares the same text
    static const QString person = QString::fromLatin1(PersonGlyph);
    static const QString bubble = QString::fromLatin1(BubbleGlyph);
    static const QString repost = QString::fromLatin1(RepostGlyph);
    switch (Type()) {
    case InteractionTypes::Followed: return person;
    case InteractionTypes::GroupedComment:
    case InteractionTypes::MentionedPost:
    case InteractionTypes::MentionedComment:
    case InteractionTypes::Mentioned: return bubble;
    case InteractionTypes::Reposted: return repost;
    default: return QString();
    }
}

QString InteractionModelVM::RichBodyText() const
{
    // the body is kept once made, and so is its styled text: a reused row
    // binds it again each time it shows the item
    if (!_richBodyText) _richBodyText = RichBody().ToStyledText();
    return *_richBodyText;
}

QString InteractionModelVM::RichCommentTextStyled() const
{
    if (!_richCommentText) _richCommentText = RichCommentText().ToStyledText();
    return *_richCommentText;
}

// Likes have a colour although GlyphData gives them no path. Kinds without a colour return an
// invalid QColor.
QColor InteractionModelVM::GlyphBrush() const
{
    switch (Type()) {
    case InteractionTypes::Followed: return Brush("ApplicationPageBackgroundThemeBrush");
    case InteractionTypes::Liked: return Brush("ZupoYellowBrush");
    case InteractionTypes::GroupedComment:
    case InteractionTypes::MentionedPost:
    case InteractionTypes::MentionedComment:
    case InteractionTypes::Mentioned: return Brush("ZupoPurpleBrush");
    case InteractionTypes::Reposted: return Brush("ZupoGreenElectricBrush");
    default: return QColor();
    }
}

bool InteractionModelVM::FollowVisibility() const
{
    const auto t = Type();
    return (t == InteractionTypes::KwazoFriendJoined || t == InteractionTypes::AddressBookFriendJoined
            || t == InteractionTypes::Followed)
           && _model->User();
}

// A post takes precedence: a row with both a post and a user is not a profile row. Without either,
// one user among the body's entities is enough.
bool InteractionModelVM::IsProfile() const
{
    if (_model->Post()) return false;
    if (_model->User()) return true;
    for (const Entity *e : _model->Entities())
        if (e && e->EntityType() == EntityTypes::user) return true;
    return false;
}

// Zero ticks mean that no last activity was recorded, so the creation time is shown instead.
QString InteractionModelVM::CreatedText() const
{
    const DateTime &last = _model->LastActivityTime();
    return Extensions::ToZupoTime(last.Ticks() != 0 ? last : _model->Created());
}

// The session key rides along only for a private post's images, and only to Zupo's own hosts.
QString InteractionModelVM::WithSessionKey(const QString &url) const
{
    if (url.isEmpty() || !_model->Post() || !_model->Post()->Private()) return url;
    const auto session = WebSettings::Session();
    if (!session || session->Key.isEmpty() || !WebSettings::IsZupoHost(QUrl(url))) return url;
    // An address that already has a query gets "&", one without gets "?": "a.jpg?w=80" continues
    // with "&zupo-session-id=". The key is percent-encoded so that a character such as "&" in it
    // cannot end the parameter early.
    const QChar separator = url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return url + separator + QStringLiteral("zupo-session-id=") + QString::fromLatin1(QUrl::toPercentEncoding(session->Key));
}

QString InteractionModelVM::PostThumbnailUrl() const
{
    if (!_model->Post()) return QString();
    return WithSessionKey(_model->Post()->ThumbnailUrl());
}

// The source is created even for an empty address, so a binding gets an object, not null. The row
// is its parent and frees it, and the const_cast is there because a QObject parent cannot be
// const.
BitmapImageSource *InteractionModelVM::PostThumbnailBitmapSource() const
{
    if (!_thumbnail) {
        const QString url = PostThumbnailUrl();
        _thumbnail = new BitmapImageSource(url.isEmpty() ? QUrl() : QUrl(url), QUrl(),
                                           const_cast<InteractionModelVM *>(this));
    }
    return _thumbnail;
}
QObject *InteractionModelVM::PostThumbnailBitmapSourceObject() const { return PostThumbnailBitmapSource(); }

// WithSessionKey looks at the row's post, not at the milestone, so a milestone without a private
// post keeps its address unchanged.
QString InteractionModelVM::MilestoneThumbUrl() const
{
    if (!_model->Milestone()) return QString();
    return WithSessionKey(_model->Milestone()->BackgroundImageUrl());
}

BitmapImageSource *InteractionModelVM::AvatarBitmapSource() const
{
    if (!_avatar) {
        const QString url = _model->AvatarUrl();
        _avatar = new BitmapImageSource(url.isEmpty() ? QUrl() : QUrl(url), QUrl(ZupoUserModel::DefaultAvatarUrl()),
                                        const_cast<InteractionModelVM *>(this));
    }
    return _avatar;
}
QObject *InteractionModelVM::AvatarBitmapSourceObject() const { return AvatarBitmapSource(); }

// Built once, including the relative time at its end, so that time does not advance while the row
// lives.
const RichText &InteractionModelVM::RichBody() const
{
    if (!_richBody) {
        RichTextSegment time = RichTextSegment::Run(CreatedText());
        time.FontSize = FontSize("ExtraSmallFontSize", 14);
        time.FontWeight = 400;
        if (const QColor c = Brush("ZupoGrayMediumSoftBrush"); c.isValid()) time.Foreground = c;
        EntityHelper::RichTextOptions options;
        options.FontSize = FontSize("SmallFontSize", 16);
        options.FontWeight = 400;
        options.TrailingRun = time;
        // Only the existence of a command is passed on. The command itself is looked up at tap
        // time in ActivateSegment.
        options.UserCommand = _profileCommand != nullptr;
        options.TagCommand = _tagCommand != nullptr;
        options.TrimWithEllipsis = true;
        // Follow requests show the full body, and so do rows whose short body is empty. Each text
        // must go with its own entity list, because the entities describe that text.
        const bool full = Type() == InteractionTypes::FollowRequest || _model->ShortBody().isEmpty();
        _richBody = full ? EntityHelper::RichTextBlock(_model->Body(), _model->Entities(), options)
                         : EntityHelper::RichTextBlock(_model->ShortBody(), _model->ShortBodyEntities(), options);
    }
    return *_richBody;
}

const RichText &InteractionModelVM::RichCommentText() const
{
    if (!_richComment) {
        EntityHelper::RichTextOptions options;
        options.FontSize = FontSize("TextStyleMediumFontSize", 15);
        options.FontWeight = 400;
        _richComment = EntityHelper::RichTextBlock(_model->CommentText(), _model->CommentTextEntities(), options);
    }
    return *_richComment;
}

// The index arrives as text from the view and counts segments of the given text, so it must come
// from the styled form of that same RichText. Anything that is not a number within the list is
// ignored.
void InteractionModelVM::ActivateSegment(const RichText &text, const QString &index)
{
    bool ok = false;
    const int i = index.toInt(&ok);
    if (!ok || i < 0 || i >= text.Segments.size()) return;
    const RichTextSegment &s = text.Segments[i];
    if (s.Action == RichTextSegment::LinkAction::Command) {
        // Tags go to the tag command and other command links to the profile command. The QPointers
        // read null once a command is destroyed. The tap then does nothing, and the return below
        // keeps it from falling through to ActivateLink.
        Command *command = s.LinkType == EntityTypes::tag ? _tagCommand.data() : _profileCommand.data();
        if (command && command->CanExecute()) command->Execute(s.CommandParameter);
        return;
    }
    EntityHelper::ActivateLink(s, App::RootFrame());
}

// Body and comment number their segments separately, so each handler has to pass its own text.
void InteractionModelVM::BodyLinkActivated(const QString &index) { ActivateSegment(RichBody(), index); }
void InteractionModelVM::CommentLinkActivated(const QString &index) { ActivateSegment(RichCommentText(), index); }

// Does nothing for a row without a user id or without a profile command, as with follow requests
// and headers.
void InteractionModelVM::ToProfile()
{
    const QString id = _model->User() ? _model->User()->UserId() : QString();
    if (id.isEmpty() || !_profileCommand || !_profileCommand->CanExecute()) return;
    _profileCommand->Execute(id);
}

void InteractionModelVM::AvatarShown(bool shown)
{
    // This may create the source on the first call, even when the avatar is being hidden.
    BitmapImageSource *avatar = AvatarBitmapSource();
    if (!shown) avatar->CleanUp();
    // a picture never let go is already on its way: asking again would start its load over
    else if (avatar->Source().isEmpty()) avatar->Refresh();
}

} // namespace zupo

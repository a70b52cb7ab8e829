#pragma once
// One row of the activity list: an activity item, a follow request or a
// header. It picks the row's template, glyph and visible parts, and builds
// the body (with tappable user and tag links and the relative time), the
// comment text, the avatar and the post thumbnail.

#include "core/NotifyObject.h"
#include "models/InteractionModel.h"
#include "models/RichText.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace zupo {

class BitmapImageSource;
class Command;
class ZupoViewModel;

class InteractionModelVM : public NotifyObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *Model READ ModelObject CONSTANT)
    Q_PROPERTY(QObject *ZupoViewModel READ ZupoViewModelObject CONSTANT)
    Q_PROPERTY(QString NotificationTemplate READ NotificationTemplate CONSTANT)
    Q_PROPERTY(QString GlyphData READ GlyphData CONSTANT)
    Q_PROPERTY(QColor GlyphBrush READ GlyphBrush CONSTANT)
    Q_PROPERTY(bool GlyphVisibility READ GlyphVisibility CONSTANT)
    Q_PROPERTY(bool GlyphFollowedVisibility READ GlyphFollowedVisibility CONSTANT)
    Q_PROPERTY(bool HeartGlyphVisibility READ HeartGlyphVisibility CONSTANT)
    Q_PROPERTY(bool UsernameVisible READ UsernameVisible CONSTANT)
    Q_PROPERTY(bool FollowVisibility READ FollowVisibility CONSTANT)
    Q_PROPERTY(bool IsApprovedFollowRequest READ IsApprovedFollowRequest CONSTANT)
    Q_PROPERTY(bool HasPost READ HasPost CONSTANT)
    Q_PROPERTY(bool IsProfile READ IsProfile CONSTANT)
    Q_PROPERTY(bool IsHeader READ IsHeader CONSTANT)
    Q_PROPERTY(QString HeaderText READ HeaderText CONSTANT)
    Q_PROPERTY(QString CreatedText READ CreatedText CONSTANT)
    Q_PROPERTY(QString PostThumbnailUrl READ PostThumbnailUrl CONSTANT)
    Q_PROPERTY(QObject *PostThumbnailBitmapSource READ PostThumbnailBitmapSourceObject CONSTANT)
    Q_PROPERTY(QString MilestoneThumbUrl READ MilestoneThumbUrl CONSTANT)
    Q_PROPERTY(QObject *AvatarBitmapSource READ AvatarBitmapSourceObject CONSTANT)
    Q_PROPERTY(QString RichBodyText READ RichBodyText CONSTANT)
    Q_PROPERTY(QString RichCommentText READ RichCommentTextStyled CONSTANT)
    Q_PROPERTY(bool HasCommentText READ HasCommentText CONSTANT)
public:
    // The rows of a notifications page: the links and the avatar run the commands.
    InteractionModelVM(InteractionModel *model, const QString &secondaryBrush, Command *profileCommand,
                       Command *tagCommand, QObject *parent = nullptr);
    // Follow requests and headers: links keep their own handling.
    InteractionModelVM(InteractionModel *model, const QString &secondaryBrush, QObject *parent = nullptr);
    ~InteractionModelVM() override;

    // A header row over a new record ("Header") with that text.
    static InteractionModelVM *Header(const QString &headerText, const QString &secondaryBrush);

    InteractionModel *Model() const { return _model; }
    QObject *ModelObject() const { return _model; }
    zupo::ZupoViewModel *ZupoViewModel() const { return _post; }
    QObject *ZupoViewModelObject() const;
    // read once: the record's kind is parsed from its text, and every visible part asks for it
    zupo::InteractionType Type() const { return _type; }

    QString NotificationTemplate() const;
    QString GlyphData() const;
    QColor GlyphBrush() const;
    bool GlyphVisibility() const { return !GlyphData().isEmpty() && Type() != InteractionTypes::Followed; }
    bool GlyphFollowedVisibility() const { return !GlyphData().isEmpty() && Type() == InteractionTypes::Followed; }
    bool HeartGlyphVisibility() const { return Type() == InteractionTypes::Liked || Type() == InteractionTypes::RepostLike; }
    bool UsernameVisible() const { return Type() != InteractionTypes::Recommendation; }
    bool FollowVisibility() const;
    bool IsApprovedFollowRequest() const { return Type() == InteractionTypes::FollowApproved; }
    bool HasPost() const { return _model->Post() != nullptr; }
    bool IsProfile() const;
    bool IsHeader() const { return Type() == InteractionTypes::Header; }
    QString HeaderText() const { return _model->HeaderText(); }
    QString CreatedText() const;
    QString PostThumbnailUrl() const;
    BitmapImageSource *PostThumbnailBitmapSource() const;
    QObject *PostThumbnailBitmapSourceObject() const;
    QString MilestoneThumbUrl() const;
    BitmapImageSource *AvatarBitmapSource() const;
    QObject *AvatarBitmapSourceObject() const;
    const RichText &RichBody() const;
    QString RichBodyText() const;
    const RichText &RichCommentText() const;
    QString RichCommentTextStyled() const;
    bool HasCommentText() const { return !_model->CommentText().isEmpty(); }

    // A link of the body (segment index of the styled text) was tapped.
    Q_INVOKABLE void BodyLinkActivated(const QString &index);
    Q_INVOKABLE void CommentLinkActivated(const QString &index);
    // The avatar: shows the row's user through the profile command.
    Q_INVOKABLE void ToProfile();
    // An avatar shows this row's picture (asked for unless on its way) or stops showing it (let go).
    Q_INVOKABLE void AvatarShown(bool shown);

private:
    void ActivateSegment(const RichText &text, const QString &index);
    QString WithSessionKey(const QString &url) const;
    InteractionModel *_model;
    zupo::InteractionType _type;
    QString _secondaryBrush;
    zupo::ZupoViewModel *_post = nullptr;
    QPointer<Command> _profileCommand;
    QPointer<Command> _tagCommand;
    mutable BitmapImageSource *_thumbnail = nullptr;
    mutable BitmapImageSource *_avatar = nullptr;
    mutable std::optional<RichText> _richBody;
    mutable std::optional<RichText> _richComment;
    mutable std::optional<QString> _richBodyText;
    mutable std::optional<QString> _richCommentText;
};

} // namespace zupo

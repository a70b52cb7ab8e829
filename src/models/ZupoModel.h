#pragma once
// A post of a timeline (also a mosaic or an action record the server puts
// into a timeline), with its nested count and credit records.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/Entity.h"
#include "models/ModelEnums.h"
#include "models/ZupoUserModel.h"

namespace zupo {

class ZupoStatModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(qint64, Count)
public:
    Q_INVOKABLE explicit ZupoStatModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class ZupoLoopModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(qint64, Count)      // may arrive with a fraction; the whole part is kept
    ZUPO_PROPERTY(double, Velocity)   // the rate of new loops as the server reports it
    ZUPO_PROPERTY(bool, OnFire)
public:
    Q_INVOKABLE explicit ZupoLoopModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class RepostModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, RepostId)
    ZUPO_PROPERTY(zupo::ZupoUserModel *, User)  // who re-posted
public:
    Q_INVOKABLE explicit RepostModel(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class Track : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, ArtistName)
    ZUPO_PROPERTY(QString, TrackName)
    ZUPO_PROPERTY(QString, AlbumArtist)
public:
    Q_INVOKABLE explicit Track(QObject *parent = nullptr) : NotifyObject(parent) {}
};

class AudioTracks : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(zupo::Track *, Track)
public:
    Q_INVOKABLE explicit AudioTracks(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::AudioTracks)

namespace zupo {

class ZupoModel : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, UserName)
    ZUPO_PROPERTY(QString, AvatarUrl)
    ZUPO_PROPERTY(QString, ProfileBackground)  // "0x" and six hexadecimal digits
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(bool, Liked)
    ZUPO_PROPERTY(bool, Private)  // its thumbnail needs the session
    ZUPO_PROPERTY(QString, MyRepostId)
    ZUPO_PROPERTY(QString, ThumbnailUrl)
    ZUPO_PROPERTY(QString, VideoUrl)
    ZUPO_PROPERTY(QString, VideoLowUrl)
    ZUPO_PROPERTY(QString, ShareUrl)
    ZUPO_PROPERTY(QString, Description)
    ZUPO_PROPERTY(QString, PermalinkUrl)
    ZUPO_PROPERTY(QString, VenueName)
    ZUPO_PROPERTY(QString, CommentSettings)
    ZUPO_PROPERTY(zupo::DateTime, Created)
    ZUPO_PROPERTY(zupo::RepostModel *, Repost)
    ZUPO_PROPERTY(zupo::ZupoStatModel *, Likes)
    ZUPO_PROPERTY(zupo::ZupoStatModel *, Reposts)
    ZUPO_PROPERTY(zupo::ZupoStatModel *, Comments)
    ZUPO_PROPERTY(zupo::ZupoLoopModel *, Loops)
    ZUPO_PROPERTY(bool, Following)
    Q_CLASSINFO("json:AudioTracks", "audio_tracks")
    ZUPO_PROPERTY(QList<zupo::AudioTracks *>, AudioTracks)
    ZUPO_PROPERTY(QList<zupo::Entity *>, Entities)
    ZUPO_PROPERTY(QString, Reference)  // of a record the server inserted; sent back on dismissal
    ZUPO_PROPERTY(QString, MosaicType)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QList<zupo::ZupoModel *>, Records)
    ZUPO_PROPERTY(QString, Link)
    ZUPO_PROPERTY(QString, Type)  // read through RecordType
    ZUPO_PROPERTY(int, Page)
    ZUPO_PROPERTY(int, Size)
    ZUPO_PROPERTY(QString, ApiAnchor)
    Q_PROPERTY(int RecordType READ RecordTypeValue NOTIFY TypeChanged)
    Q_PROPERTY(QString ThumbnailUrlAuth READ ThumbnailUrlAuth NOTIFY ThumbnailUrlChanged)

public:
    Q_INVOKABLE explicit ZupoModel(QObject *parent = nullptr) : NotifyObject(parent) {}

    // Post when Type is empty; else Type as a RecordType name, any case; Unknown otherwise.
    zupo::RecordType RecordType() const;
    // The thumbnail to load: a private post's carries the session key, but
    // only to a Zupo host.
    QString ThumbnailUrlAuth() const;

private:
    int RecordTypeValue() const { return RecordType(); }
};

} // namespace zupo

ZUPO_JSON_LIST(zupo::ZupoModel)

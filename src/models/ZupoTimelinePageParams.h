/*
 * Collects what the timeline page needs to show a list: the list type, the ids, tag or path that
 * select its content, and display choices such as title, colour and grid mode. Type starts as
 * None, and IsGridMode is optional, so a choice that was not made stays distinct from an explicit
 * false.
 */
#pragma once
// Navigation parameter of the timeline page; travels as type-named JSON in
// the frame's history and in launch targets.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "models/ZupoListType.h"

namespace zupo {

class ZupoTimelinePageParams : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, Sort)
    ZUPO_PROPERTY(bool, AreRezuposHidden)
    ZUPO_PROPERTY(bool, HasCustomTitle)
    ZUPO_PROPERTY(QString, UserId)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QString, SubTitle)
    ZUPO_PROPERTY_INIT(zupo::ZupoListTypes::ZupoListType, Type, ZupoListTypes::None)
    ZUPO_PROPERTY(QString, Color)
    ZUPO_PROPERTY(QString, ChannelId)
    ZUPO_PROPERTY(bool, ChannelShowRecent)
    ZUPO_PROPERTY(QString, PostId)
    ZUPO_PROPERTY(QString, SearchTag)
    ZUPO_PROPERTY(QString, TimelinePath)
    ZUPO_PROPERTY(bool, HideExploreHeader)
    ZUPO_PROPERTY(std::optional<bool>, IsGridMode)
    ZUPO_PROPERTY(QString, InitialAnchor)
    ZUPO_PROPERTY(bool, ShowComments)

public:
    Q_INVOKABLE explicit ZupoTimelinePageParams(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

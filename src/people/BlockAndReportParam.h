#pragma once
// Navigation parameter of the block-and-report modal: who and what it is about.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"
#include "people/ReportType.h"

namespace zupo {

class BlockAndReportParam : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, UserId)         // blocked, reported (users) or the post's author
    ZUPO_PROPERTY(QString, UserName)
    ZUPO_PROPERTY_INIT(zupo::ReportTypes::ReportType, ReportType, ReportTypes::User)
    ZUPO_PROPERTY(QString, ZupoId)         // the post reported
    ZUPO_PROPERTY(QString, RezupoUserName)
    ZUPO_PROPERTY(QString, RezupoUserId)   // empty when the post is no re-post
public:
    Q_INVOKABLE explicit BlockAndReportParam(QObject *parent = nullptr) : NotifyObject(parent) {}
};

} // namespace zupo

#pragma once
// What the block-and-report modal reports.

#include <QObject>

namespace zupo {

class ReportTypes
{
    Q_GADGET
public:
    enum ReportType : int {
        User = 0,
        Post = 1,
        Comment = 2,
    };
    Q_ENUM(ReportType)
};

using ReportType = ReportTypes::ReportType;

} // namespace zupo

#pragma once
// The decoration of a milestone activity item, as the server sends it.

#include "core/NotifyObject.h"
#include "core/json/Serialization.h"

#include <optional>

namespace zupo {

class Milestone : public NotifyObject
{
    Q_OBJECT
    ZUPO_PROPERTY(QString, OverlayColor)  // "0x" and six hexadecimal digits
    ZUPO_PROPERTY(QString, BackgroundImageUrl)
    ZUPO_PROPERTY(QString, Title)
    ZUPO_PROPERTY(QString, OverlayAlpha)  // a decimal fraction as text
    ZUPO_PROPERTY(QString, IconUrl)
    ZUPO_PROPERTY(QString, GaussianBlurRadius)
    ZUPO_PROPERTY(QString, BackgroundVideoUrl)
    ZUPO_PROPERTY(QString, MilestoneUrl)
    Q_PROPERTY(double OverlayOpacity READ OverlayOpacityOrZero NOTIFY OverlayAlphaChanged)
    Q_PROPERTY(QString OverlayHex READ OverlayHex NOTIFY OverlayColorChanged)
public:
    Q_INVOKABLE explicit Milestone(QObject *parent = nullptr) : NotifyObject(parent) {}
    // OverlayAlpha as an invariant number; none when it is missing or not a number.
    std::optional<double> OverlayOpacity() const
    {
        bool ok = false;
        const double v = OverlayAlpha().trimmed().toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    // OverlayColor with every "0x" made "#"; none when there is no colour.
    QString OverlayHex() const { return OverlayColor().isNull() ? QString() : QString(OverlayColor()).replace(QLatin1String("0x"), QLatin1String("#")); }

private:
    double OverlayOpacityOrZero() const { return OverlayOpacity().value_or(0.0); }
};

} // namespace zupo

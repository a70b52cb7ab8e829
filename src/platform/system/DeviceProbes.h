#pragma once
// What the device can tell about itself: battery, connection kind, firmware
// identity, preferred languages and time zone. Each probe answers "unknown"
// (an empty optional, an empty text, ConnectionKind::None) when the machine
// has no battery, no network-information backend or no DMI data, and never
// throws. Tests replace the whole set with SetCurrent().

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace platform {

struct BatteryReport
{
    std::optional<double> FullChargeCapacity; // summed over every battery
    std::optional<double> RemainingCapacity;
};

enum class ConnectionKind {
    None,  // no connection that reaches the internet
    Wlan,  // Wi-Fi
    Wwan,  // mobile broadband
    Other, // wired, Bluetooth, anything else
};

struct DeviceIdentity
{
    QString Manufacturer;  // DMI sys_vendor
    QString ProductName;   // DMI product_name
    QString Sku;           // DMI product_sku
    QString OperatingSystem;
    QString SystemFamily;  // "Desktop" on a PC
    QString SystemVersion; // four dotted numbers
    QString Architecture;
};

class IDeviceProbes
{
public:
    virtual ~IDeviceProbes() = default;
    virtual std::optional<BatteryReport> Battery() const = 0;
    virtual ConnectionKind Connection() const = 0;
    virtual QString MobileOperatorName() const = 0;
    virtual DeviceIdentity Identity() const = 0;
    virtual QStringList PreferredLanguages() const = 0;
    virtual QString TimeZoneId() const = 0;
};

// The real probes: /sys/class/power_supply, /sys/class/dmi/id (under a root
// that tests may move), QNetworkInformation, QLocale, QTimeZone.
class SystemDeviceProbes : public IDeviceProbes
{
public:
    explicit SystemDeviceProbes(QString sysRoot = QStringLiteral("/sys"));
    std::optional<BatteryReport> Battery() const override;
    ConnectionKind Connection() const override;
    QString MobileOperatorName() const override;
    DeviceIdentity Identity() const override;
    QStringList PreferredLanguages() const override;
    QString TimeZoneId() const override;

private:
    QString _sysRoot;
};

namespace DeviceProbes {
// The probes in use; SystemDeviceProbes until SetCurrent replaces them.
IDeviceProbes &Current();
// Replaces the probes (nullptr restores the real ones).
void SetCurrent(std::shared_ptr<IDeviceProbes> probes);
// "6.1.0-13-amd64" -> "6.1.0.13": up to four numbers, missing ones 0.
QString FourPartVersion(const QString &text);
} // namespace DeviceProbes

} // namespace platform

/*
 * Answers questions about the device from small text files under a sysfs root and from Qt, giving
 * an empty value for a file that cannot be read. Battery() and Identity() go through the two file
 * readers; Connection(), the languages and the time zone ask Qt. One shared probe object, guarded
 * by a mutex, is made by Current() when there is none and swapped by SetCurrent().
 */
#include "platform/system/DeviceProbes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

namespace platform {

namespace {

// A file that cannot be opened and an empty one both give an empty string. Trimming drops the line
// break that ends a sysfs value.
QString ReadSysText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

std::optional<double> ReadSysNumber(const QString &path)
{
    bool ok = false;
    const double v = ReadSysText(path).toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QMutex g_probesLock;
std::shared_ptr<IDeviceProbes> g_probes;

} // namespace

SystemDeviceProbes::SystemDeviceProbes(QString sysRoot) : _sysRoot(std::move(sysRoot)) {}

std::optional<BatteryReport> SystemDeviceProbes::Battery() const
{
    // The aggregate of every battery, like a laptop with two packs reports it.
    const QDir dir(_sysRoot + QStringLiteral("/class/power_supply"));
    std::optional<double> full, remaining;
    bool any = false;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString base = dir.filePath(name) + QLatin1Char('/');
        // A missing type file reads as empty and is skipped like a mains adapter.
        if (ReadSysText(base + QStringLiteral("type")).compare(QLatin1String("Battery"), Qt::CaseInsensitive) != 0)
            continue;
        std::optional<double> f, r;
        // Both figures come from the same pair, so they share a unit; the charge files are tried
        // only when energy_full gives no number.
        for (const auto &[fullName, nowName] : { std::pair{ "energy_full", "energy_now" },
                                                 std::pair{ "charge_full", "charge_now" } }) {
            f = ReadSysNumber(base + QLatin1String(fullName));
            if (f) {
                r = ReadSysNumber(base + QLatin1String(nowName));
                break;
            }
        }
        if (!f) {
            // Some drivers only give a percentage.
            if (auto pct = ReadSysNumber(base + QStringLiteral("capacity"))) {
                // A capacity of 57 becomes 57 out of 100, which keeps the ratio.
                f = 100.0;
                r = *pct;
            }
        }
        if (!f) continue;
        any = true;
        // Packs of 50 and 30 holding 20 and 10 add up to 80 and 30.
        full = full.value_or(0) + *f;
        if (r) remaining = remaining.value_or(0) + *r;
    }
    if (!any) return std::nullopt;
    return BatteryReport{ full, remaining };
}

ConnectionKind SystemDeviceProbes::Connection() const
{
    // The backend is loaded once, on the first call; a failed load is remembered and not tried
    // again.
    static const bool loaded = [] {
        return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability
                                                          | QNetworkInformation::Feature::TransportMedium);
    }();
    if (!loaded) return ConnectionKind::None;
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return ConnectionKind::None;
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi: return ConnectionKind::Wlan;
    case QNetworkInformation::TransportMedium::Cellular: return ConnectionKind::Wwan;
    default: return ConnectionKind::Other;
    }
}

QString SystemDeviceProbes::MobileOperatorName() const
{
    // Qt reports no operator; a desktop has none to tell.
    return {};
}

DeviceIdentity SystemDeviceProbes::Identity() const
{
    const QString dmi = _sysRoot + QStringLiteral("/class/dmi/id/");
    DeviceIdentity id;
    id.Manufacturer = ReadSysText(dmi + QStringLiteral("sys_vendor"));
    id.ProductName = ReadSysText(dmi + QStringLiteral("product_name"));
    id.Sku = ReadSysText(dmi + QStringLiteral("product_sku"));
    id.OperatingSystem = QSysInfo::productType();
    id.SystemFamily = QStringLiteral("Desktop");
    id.SystemVersion = DeviceProbes::FourPartVersion(QSysInfo::kernelVersion());
    id.Architecture = QSysInfo::currentCpuArchitecture();
    return id;
}

QStringList SystemDeviceProbes::PreferredLanguages() const
{
    return QLocale::system().uiLanguages();
}

QString SystemDeviceProbes::TimeZoneId() const
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return QString::fromUtf8(id);
}

namespace DeviceProbes {

IDeviceProbes &Current()
{
    QMutexLocker lock(&g_probesLock);
    if (!g_probes) g_probes = std::make_shared<SystemDeviceProbes>();
    return *g_probes;
}

void SetCurrent(std::shared_ptr<IDeviceProbes> probes)
{
    QMutexLocker lock(&g_probesLock);
    // After a null, the next Current() finds the pointer empty and makes a new SystemDeviceProbes.
    g_probes = std::move(probes);
}

QString FourPartVersion(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QStringList parts;
    auto it = digits.globalMatch(text);
    while (it.hasNext() && parts.size() < 4) parts << QString::number(it.next().captured(0).toULongLong() & 0xFFFF);
    while (parts.size() < 4) parts << QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

} // namespace DeviceProbes
} // namespace platform

#include "platform/focus/gnome/gnomefocuswatcher.h"

#include "platform/focus/dbusreport/dbusreportwatcher.h"

#include <QCoreApplication>
#include <QDBusReply>
#include <QVariantMap>

namespace
{

QString translated(const char *text)
{
    return QCoreApplication::translate("FocusWatcher", text);
}

// GNOME Shell's extension states (js/misc/extensionUtils.js): 1 is enabled.
constexpr int ExtensionEnabled = 1;

class GnomeFocusWatcher final : public DBusReportWatcher
{
public:
    explicit GnomeFocusWatcher(const GnomeFocusOptions &options)
        : DBusReportWatcher(options.busAddress, QStringLiteral("org.gnome.Shell"),
                            QStringLiteral("GNOME Shell"))
    {
    }

    QString name() const override { return QStringLiteral("gnome"); }

protected:
    bool startReporting(QString *error) override;
};

bool GnomeFocusWatcher::startReporting(QString *error)
{
    const QString uuid = QLatin1String(GnomeFocusExtensionUuid);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"));
    message.setArguments({uuid});
    const QDBusReply<QVariantMap> info = bus().call(message, QDBus::Block, CallTimeoutMs);
    QString reason;
    if (!info.isValid())
        reason = translated("GNOME Shell did not say whether the extension %1 is enabled: %2")
                     .arg(uuid, info.error().message());
    else if (info.value().isEmpty())
        reason = translated("The GNOME Shell extension %1 is not installed").arg(uuid);
    else if (bool known = false;
             info.value().value(QStringLiteral("state")).toDouble(&known) != ExtensionEnabled ||
             !known)
        reason =
            translated("The GNOME Shell extension %1 is not enabled (gnome-extensions enable %1)")
                .arg(uuid);
    else
        return true;
    if (error)
        *error = reason;
    return false;
}

} // namespace

std::unique_ptr<FocusWatcher> createGnomeFocusWatcher(const GnomeFocusOptions &options)
{
    return std::make_unique<GnomeFocusWatcher>(options);
}

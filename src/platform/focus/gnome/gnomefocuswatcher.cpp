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

const QString ShellService = QStringLiteral("org.gnome.Shell");
const QString ShellPath = QStringLiteral("/org/gnome/Shell");
const QString ExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");

bool isEnabled(const QVariantMap &info)
{
    bool known = false;
    const double state = info.value(QStringLiteral("state")).toDouble(&known);
    return known && int(state) == ExtensionEnabled;
}

class GnomeFocusWatcher final : public DBusReportWatcher
{
    Q_OBJECT

public:
    explicit GnomeFocusWatcher(const GnomeFocusOptions &options)
        : DBusReportWatcher(options.busAddress, ShellService, QStringLiteral("GNOME Shell"))
    {
    }

    QString name() const override { return QStringLiteral("gnome"); }

protected:
    bool startReporting(QString *error) override;

private slots:
    // Disabled by the user (or failed): its reports stop, so its last
    // focus no longer holds. Enabled again, it reports everything anew.
    void extensionStateChanged(const QString &uuid, const QVariantMap &info)
    {
        if (uuid == QLatin1String(GnomeFocusExtensionUuid) && !isEnabled(info))
            forgetWindows();
    }

private:
    // QtDBus delivers the signal only from the owner of ShellService.
    bool listenForStateChanges()
    {
        if (!m_listening)
            m_listening = bus().connect(ShellService, ShellPath, ExtensionsInterface,
                                        QStringLiteral("ExtensionStateChanged"), this,
                                        SLOT(extensionStateChanged(QString, QVariantMap)));
        return m_listening;
    }

    bool m_listening = false;
};

bool GnomeFocusWatcher::startReporting(QString *error)
{
    const QString uuid = QLatin1String(GnomeFocusExtensionUuid);
    QDBusMessage message = QDBusMessage::createMethodCall(
        ShellService, ShellPath, ExtensionsInterface, QStringLiteral("GetExtensionInfo"));
    message.setArguments({uuid});
    const QDBusReply<QVariantMap> info = bus().call(message, QDBus::Block, CallTimeoutMs);
    QString reason;
    if (!info.isValid())
        reason = translated("GNOME Shell did not say whether the extension %1 is enabled: %2")
                     .arg(uuid, info.error().message());
    else if (info.value().isEmpty())
        reason = translated("The GNOME Shell extension %1 is not installed").arg(uuid);
    else if (!isEnabled(info.value()))
        reason =
            translated("The GNOME Shell extension %1 is not enabled (gnome-extensions enable %1)")
                .arg(uuid);
    else if (!listenForStateChanges())
        reason = translated("Cannot follow the GNOME Shell extension's state: %1")
                     .arg(bus().lastError().message());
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

#include "gnomefocuswatcher.moc"

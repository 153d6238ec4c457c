#include "platform/focus/kwin/kwinfocuswatcher.h"

#include "platform/focus/dbusreport/dbusreportwatcher.h"

#include <QCoreApplication>
#include <QDBusReply>
#include <QFileInfo>
#include <QLoggingCategory>

namespace
{

Q_LOGGING_CATEGORY(lcKWin, "qx.focus.kwin")

const QString KWinService = QStringLiteral("org.kde.KWin");
const QString ScriptingPath = QStringLiteral("/Scripting");
const QString ScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

QString translated(const char *text)
{
    return QCoreApplication::translate("FocusWatcher", text);
}

class KWinFocusWatcher final : public DBusReportWatcher
{
public:
    explicit KWinFocusWatcher(const KWinFocusOptions &options)
        : DBusReportWatcher(options.busAddress, KWinService, QStringLiteral("KWin")),
          m_scriptPath(options.scriptPath)
    {
    }
    ~KWinFocusWatcher() override { unload(); }

    QString name() const override { return QStringLiteral("kwin"); }

protected:
    bool startReporting(QString *error) override;
    void desktopRestarted() override;

private:
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QList<QVariant> &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(KWinService, path, interface, method);
        message.setArguments(arguments);
        return bus().call(message, QDBus::Block, CallTimeoutMs);
    }
    void unload();

    QString m_scriptPath;
    bool m_loaded = false;
};

bool KWinFocusWatcher::startReporting(QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!QFileInfo(m_scriptPath).isReadable())
        return fail(translated("The KWin script %1 is missing").arg(m_scriptPath));
    const QString scriptName = QLatin1String(KWinFocusScriptName);
    // A script left loaded by a watcher that did not end cleanly.
    const QDBusReply<bool> stale =
        call(ScriptingPath, ScriptingInterface, QStringLiteral("isScriptLoaded"), {scriptName});
    if (stale.isValid() && stale.value())
        call(ScriptingPath, ScriptingInterface, QStringLiteral("unloadScript"), {scriptName});

    const QDBusReply<int> id = call(ScriptingPath, ScriptingInterface, QStringLiteral("loadScript"),
                                    {m_scriptPath, scriptName});
    if (!id.isValid())
        return fail(translated("KWin did not load the script %1: %2")
                        .arg(m_scriptPath, id.error().message()));
    if (id.value() < 0)
        return fail(translated("KWin did not load the script %1: %2")
                        .arg(m_scriptPath, QStringLiteral("loadScript %1").arg(id.value())));
    m_loaded = true;
    // Each loaded script has an object with run(): at /<id> in Plasma 5, at
    // /Scripting/Script<id> in Plasma 6. Failing both, start() runs every
    // loaded script.
    const QString number = QString::number(id.value());
    for (const QString &path :
         {QLatin1Char('/') + number, ScriptingPath + QStringLiteral("/Script") + number}) {
        const QDBusMessage run =
            call(path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"));
        if (run.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    const QDBusMessage started = call(ScriptingPath, ScriptingInterface, QStringLiteral("start"));
    if (started.type() == QDBusMessage::ReplyMessage)
        return true;
    unload();
    return fail(
        translated("KWin did not run the script %1: %2").arg(m_scriptPath, started.errorMessage()));
}

void KWinFocusWatcher::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    const QDBusReply<bool> unloaded =
        call(ScriptingPath, ScriptingInterface, QStringLiteral("unloadScript"),
             {QLatin1String(KWinFocusScriptName)});
    if (!unloaded.isValid() || !unloaded.value())
        qCDebug(lcKWin, "KWin did not unload the script: %s",
                qUtf8Printable(unloaded.error().message()));
}

void KWinFocusWatcher::desktopRestarted()
{
    m_loaded = false;
    QString error;
    if (!startReporting(&error))
        qCWarning(lcKWin, "%s", qUtf8Printable(error));
}

} // namespace

std::unique_ptr<FocusWatcher> createKWinFocusWatcher(const KWinFocusOptions &options)
{
    return std::make_unique<KWinFocusWatcher>(options);
}

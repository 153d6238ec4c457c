// Stands in for KWin or GNOME Shell on a private session bus, for the focus
// watchers' tests:
//   qxtest-fakedesktop kwin|kwin6 ADDRESS   (a loaded script's object at
//                                           /<id> as in Plasma 5, or at
//                                           /Scripting/Script<id> as in 6)
//   qxtest-fakedesktop gnome ADDRESS STATE   (STATE -1: extension not installed)
// (GNOME: the input line "State<TAB>N" emits ExtensionStateChanged instead.)
// It owns the desktop's service name and answers the calls the watchers
// make, printing one line per call ("loaded PATH NAME", "run ID",
// "unloaded NAME", "info UUID"). Each line read from standard input,
// "Method<TAB>arg<TAB>...", is sent to the watcher as the desktop's script
// would send it; the answer is printed as "reply Method ok" or
// "reply Method error NAME".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSocketNotifier>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>

namespace
{

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QDBusConnection bus()
{
    return QDBusConnection(QStringLiteral("desktop"));
}

} // namespace

class Script : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")
public:
    explicit Script(int id, QObject *parent) : QObject(parent), m_id(id) {}
public slots:
    void run() { say(QStringLiteral("run %1").arg(m_id)); }
    void stop() { say(QStringLiteral("stop %1").arg(m_id)); }

private:
    int m_id;
};

class Scripting : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    explicit Scripting(QString scriptPrefix) : m_scriptPrefix(std::move(scriptPrefix)) {}
public slots:
    int loadScript(const QString &path, const QString &name)
    {
        say(QStringLiteral("loaded %1 %2").arg(path, name));
        if (m_scripts.contains(name))
            return -1;
        const int id = ++m_lastId;
        auto *script = new Script(id, this);
        m_scripts.insert(name, script);
        bus().registerObject(m_scriptPrefix + QString::number(id), script,
                             QDBusConnection::ExportAllSlots);
        return id;
    }
    bool unloadScript(const QString &name)
    {
        say(QStringLiteral("unloaded %1").arg(name));
        Script *script = m_scripts.take(name);
        delete script;
        return script != nullptr;
    }
    bool isScriptLoaded(const QString &name) { return m_scripts.contains(name); }
    void start() { say(QStringLiteral("start")); }

private:
    QString m_scriptPrefix;
    QHash<QString, Script *> m_scripts;
    int m_lastId = 0;
};

class Extensions : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Extensions")
public:
    explicit Extensions(double state) : m_state(state) {}
public slots:
    QVariantMap GetExtensionInfo(const QString &uuid)
    {
        say(QStringLiteral("info %1").arg(uuid));
        if (m_state < 0)
            return {};
        return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("state"), m_state}};
    }

private:
    double m_state;
};

// Sends each line of standard input to the watcher.
class Reporter : public QObject
{
public:
    Reporter() : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Reporter::readInput);
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        m_input.append(chunk, got);
        qsizetype end;
        while ((end = m_input.indexOf('\n')) >= 0) {
            send(QString::fromUtf8(m_input.left(end)).split(QLatin1Char('\t')));
            m_input.remove(0, end + 1);
        }
    }

    void send(QStringList fields)
    {
        const QString method = fields.takeFirst();
        if (method == QLatin1String("State") && fields.size() == 2) {
            QDBusMessage changed = QDBusMessage::createSignal(
                QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.gnome.Shell.Extensions"),
                QStringLiteral("ExtensionStateChanged"));
            changed.setArguments(
                {fields[0], QVariantMap{{QStringLiteral("state"), fields[1].toDouble()}}});
            bus().send(changed);
            say(QStringLiteral("reply State ok"));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("io.github.vantor_mouse.FocusWatcher"),
            QStringLiteral("/io/github/vantor_mouse/FocusWatcher"),
            QStringLiteral("io.github.vantor_mouse.FocusWatcher"), method);
        QList<QVariant> arguments;
        for (const QString &field : std::as_const(fields))
            arguments.append(field);
        call.setArguments(arguments);
        auto *watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
        connect(
            watcher, &QDBusPendingCallWatcher::finished, this,
            [method](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                say(finished->isError()
                        ? QStringLiteral("reply %1 error %2").arg(method, finished->error().name())
                        : QStringLiteral("reply %1 ok").arg(method));
            });
    }

    QSocketNotifier m_notifier;
    QByteArray m_input;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool kwin6 = arguments.size() == 3 && arguments[1] == QLatin1String("kwin6");
    const bool kwin = kwin6 || (arguments.size() == 3 && arguments[1] == QLatin1String("kwin"));
    const bool gnome = arguments.size() == 4 && arguments[1] == QLatin1String("gnome");
    if (!kwin && !gnome)
        return 2;
    QDBusConnection connection =
        QDBusConnection::connectToBus(arguments[2], QStringLiteral("desktop"));
    if (!connection.isConnected())
        return 1;
    Scripting scripting(kwin6 ? QStringLiteral("/Scripting/Script") : QStringLiteral("/"));
    Extensions extensions(gnome ? arguments[3].toDouble() : 0);
    if (kwin) {
        connection.registerObject(QStringLiteral("/Scripting"), &scripting,
                                  QDBusConnection::ExportAllSlots);
        if (!connection.registerService(QStringLiteral("org.kde.KWin")))
            return 1;
    } else {
        connection.registerObject(QStringLiteral("/org/gnome/Shell"), &extensions,
                                  QDBusConnection::ExportAllSlots);
        if (!connection.registerService(QStringLiteral("org.gnome.Shell")))
            return 1;
    }
    Reporter reporter;
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fakedesktop.moc"

#include "platform/pointer/x11/x11pointer.h"

#include "platform/pointer/pointermapping.h"
#include "platform/pointer/x11/xsettings.h"

#include <QCoreApplication>

#include <atomic>

// Xlib after Qt: its macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{

const QString ControlKey = QStringLiteral("pointer-control");
const QString DoubleClickKey = QStringLiteral("Net/DoubleClickTime");
constexpr char DoubleClickName[] = "Net/DoubleClickTime";

// Own connection per call: Xlib connections are not shared between threads.
class Connection
{
public:
    explicit Connection(const QByteArray &name)
        : m_display(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()))
    {
    }
    ~Connection()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    Display *get() const { return m_display; }

    // The XSETTINGS manager's window of the default screen, or None.
    Window settingsManager() const
    {
        const QByteArray selection = "_XSETTINGS_S" + QByteArray::number(DefaultScreen(m_display));
        return XGetSelectionOwner(m_display, XInternAtom(m_display, selection.constData(), False));
    }

private:
    Display *m_display;
};

// The X server starts afresh, forgetting the pointer control, when its last
// client leaves. Without a window of another client (a desktop, a window
// manager, our own window) this program is that client: a change would be
// gone the moment it ends.
bool otherClientsKeepTheServer(Display *display)
{
    Window root = None, parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return count > 0;
}

std::optional<XSettingsBlock> readSettings(Display *display, Window manager)
{
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, manager, property, 0, 0x100000, False, property, &type, &format,
                           &count, &remaining, &data) != Success)
        return std::nullopt;
    std::optional<XSettingsBlock> block;
    if (type == property && format == 8 && remaining == 0)
        block = parseXSettings(
            QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(count)));
    else if (type == None)
        block = XSettingsBlock{}; // a manager that publishes nothing yet
    if (data)
        XFree(data);
    return block;
}

class X11PointerSettings : public NativePointerSettings
{
public:
    X11PointerSettings(PointerPreviousValues previous, QByteArray displayName, bool manager,
                       bool alone)
        : NativePointerSettings(std::move(previous)), m_displayName(std::move(displayName)),
          m_managerAtStart(manager), m_alone(alone)
    {
    }

    QString name() const override { return QStringLiteral("x11"); }

    bool setAccelerationLevel(int level) override
    {
        std::lock_guard lock(m_mutex);
        m_level = level;
        return applyControl();
    }

    bool setMouseSpeed(int speed) override
    {
        std::lock_guard lock(m_mutex);
        m_speed = speed;
        return applyControl();
    }

    bool setWheelScrollLines(int) override { return false; }

    bool setDoubleClickTime(int ms) override { return change(DoubleClickKey, QString::number(ms)); }

    QStringList unsupported() const override
    {
        QStringList texts{QCoreApplication::translate(
            "PointerSettings", "X11 has no setting for the wheel scroll lines")};
        if (!m_managerAtStart)
            texts << QCoreApplication::translate(
                "PointerSettings",
                "No XSETTINGS manager is running; the double-click time cannot be set");
        if (m_alone)
            texts << QCoreApplication::translate(
                "PointerSettings",
                "No other program uses the X server; it would forget the pointer speed and "
                "acceleration when this program ends, so they are left unchanged");
        return texts;
    }

protected:
    QStringList nativeKeys() const override { return {ControlKey, DoubleClickKey}; }

    std::optional<QString> readNative(const QString &key) override
    {
        Connection connection(m_displayName);
        Display *display = connection.get();
        if (!display)
            return std::nullopt;
        if (key == ControlKey) {
            int numerator = 0, denominator = 0, threshold = 0;
            XGetPointerControl(display, &numerator, &denominator, &threshold);
            return QStringLiteral("%1/%2/%3").arg(numerator).arg(denominator).arg(threshold);
        }
        if (key == DoubleClickKey) {
            const Window manager = connection.settingsManager();
            if (manager == None)
                return std::nullopt;
            const std::optional<XSettingsBlock> block = readSettings(display, manager);
            if (!block)
                return std::nullopt;
            // Not published: clients use their own default; "" brings that back.
            const std::optional<std::int32_t> ms = xsettingsInteger(*block, DoubleClickName);
            return ms ? QString::number(*ms) : QString();
        }
        return std::nullopt;
    }

    bool writeNative(const QString &key, const QString &value) override
    {
        Connection connection(m_displayName);
        Display *display = connection.get();
        if (!display)
            return false;
        if (key == ControlKey) {
            const QStringList parts = value.split(QLatin1Char('/'));
            if (parts.size() != 3)
                return false;
            bool ok[3] = {};
            const int numerator = parts[0].toInt(&ok[0]);
            const int denominator = parts[1].toInt(&ok[1]);
            const int threshold = parts[2].toInt(&ok[2]);
            if (!ok[0] || !ok[1] || !ok[2] || numerator < 1 || denominator < 1 || threshold < 0)
                return false;
            XChangePointerControl(display, True, True, numerator, denominator, threshold);
            XSync(display, False);
            return true;
        }
        if (key == DoubleClickKey)
            return writeDoubleClick(connection, value);
        return false;
    }

private:
    bool applyControl()
    {
        const std::optional<pointermapping::XPointerControl> control =
            pointermapping::xPointerControl(m_level, m_speed);
        if (!control)
            return false;
        {
            Connection connection(m_displayName);
            if (!connection.get())
                return false;
            m_alone = !otherClientsKeepTheServer(connection.get());
            if (m_alone)
                return false;
        }
        return change(ControlKey, QStringLiteral("%1/%2/%3")
                                      .arg(control->numerator)
                                      .arg(control->denominator)
                                      .arg(control->threshold));
    }

    // The XSETTINGS protocol gives clients no way to ask the manager for a
    // change; its clients follow the property on the manager's window, so
    // that is what we update (the manager may publish its own value again).
    static bool writeDoubleClick(const Connection &connection, const QString &value)
    {
        Display *display = connection.get();
        XGrabServer(display); // nobody changes the property between read and write
        const Window manager = connection.settingsManager();
        std::optional<XSettingsBlock> block;
        if (manager != None)
            block = readSettings(display, manager);
        bool ok = false;
        if (block) {
            if (value.isEmpty()) {
                std::erase_if(block->settings,
                              [](const XSetting &s) { return s.name == DoubleClickName; });
                ++block->serial;
                ok = true;
            } else {
                const int ms = value.toInt(&ok);
                if (ok)
                    setXSettingsInteger(*block, DoubleClickName, ms);
            }
        }
        if (ok) {
            const QByteArray bytes = serializeXSettings(*block);
            const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
            XChangeProperty(display, manager, property, property, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(bytes.constData()),
                            static_cast<int>(bytes.size()));
        }
        XUngrabServer(display);
        XSync(display, False);
        return ok;
    }

    QByteArray m_displayName;
    bool m_managerAtStart;
    // Set when no other client kept the server when we last looked.
    std::atomic<bool> m_alone;
    // Acceleration and speed make one pointer control; until the apply
    // gives one of them the factory values stand in.
    int m_level = 1;
    int m_speed = 10;
};

} // namespace

std::unique_ptr<PointerSettingsAdapter> createX11PointerSettings(PointerPreviousValues previous,
                                                                 const QString &displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    Connection connection(name);
    if (!connection.get())
        return nullptr;
    const bool manager = connection.settingsManager() != None;
    const bool alone = !otherClientsKeepTheServer(connection.get());
    return std::make_unique<X11PointerSettings>(std::move(previous), name, manager, alone);
}

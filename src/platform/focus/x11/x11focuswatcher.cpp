#include "platform/focus/x11/x11focuswatcher.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace
{

Q_LOGGING_CATEGORY(lcX11Focus, "qx.focus.x11")

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

QString translated(const char *text)
{
    return QCoreApplication::translate("FocusWatcher", text);
}

class X11FocusWatcher : public FocusWatcher
{
public:
    ~X11FocusWatcher() override { closeConnection(); }

    QString name() const override { return QStringLiteral("x11"); }
    bool start(QString *error) override;
    FocusedApplication current() const override { return m_current; }
    QList<FocusedApplication> runningApplications() const override;

private:
    enum Atom {
        NetActiveWindow,
        NetClientList,
        NetSupportingWmCheck,
        NetSupported,
        NetWmName,
        Utf8String,
        AtomCount
    };

    bool refuse(QString *error, const char *text);
    void closeConnection();
    bool internAtoms();
    bool hasEwmhWindowManager() const;
    // The windows a property of type WINDOW or ATOM lists; empty when the
    // window has gone or the property is not set.
    QList<quint32> listProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    xcb_window_t activeWindow() const;
    // All requests go out before the first reply is awaited. A window that
    // vanished meanwhile gives an empty entry.
    QList<FocusedApplication> applicationsOf(const QList<quint32> &windows) const;
    void readEvents();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    std::unique_ptr<QSocketNotifier> m_notifier;
    FocusedApplication m_current;
};

bool X11FocusWatcher::refuse(QString *error, const char *text)
{
    closeConnection();
    if (error)
        *error = translated(text);
    return false;
}

void X11FocusWatcher::closeConnection()
{
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

bool X11FocusWatcher::start(QString *error)
{
    if (m_connection)
        return true;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return refuse(error, QT_TRANSLATE_NOOP("FocusWatcher",
                                               "The X display cannot be opened; the focused "
                                               "application cannot be followed"));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return refuse(error, QT_TRANSLATE_NOOP("FocusWatcher",
                                               "The X display cannot be opened; the focused "
                                               "application cannot be followed"));
    m_root = screens.data->root;
    if (!internAtoms() || !hasEwmhWindowManager())
        return refuse(error, QT_TRANSLATE_NOOP("FocusWatcher",
                                               "The window manager does not announce the active "
                                               "window (EWMH); the focused application cannot be "
                                               "followed"));
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (XcbPtr<xcb_generic_error_t> failed{xcb_request_check(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask))})
        return refuse(error, QT_TRANSLATE_NOOP("FocusWatcher",
                                               "The X display cannot be opened; the focused "
                                               "application cannot be followed"));
    m_current = applicationsOf({activeWindow()}).value(0);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                   QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    // Events read from the socket together with the replies above are queued
    // already: the notifier would not wake for them.
    readEvents();
    return true;
}

bool X11FocusWatcher::internAtoms()
{
    static constexpr std::array<const char *, AtomCount> names = {
        "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_SUPPORTING_WM_CHECK",
        "_NET_SUPPORTED",     "_NET_WM_NAME",     "UTF8_STRING"};
    std::array<xcb_intern_atom_cookie_t, AtomCount> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] =
            xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(names[i])), names[i]);
    bool all = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        XcbPtr<xcb_intern_atom_reply_t> reply{
            xcb_intern_atom_reply(m_connection, cookies[i], nullptr)};
        all = all && reply;
        m_atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return all;
}

bool X11FocusWatcher::hasEwmhWindowManager() const
{
    // The manager's check window names itself; a stale property left by a
    // manager that died names a window that is gone or says otherwise.
    const QList<quint32> check =
        listProperty(m_root, m_atoms[NetSupportingWmCheck], XCB_ATOM_WINDOW);
    if (check.isEmpty() ||
        listProperty(check.first(), m_atoms[NetSupportingWmCheck], XCB_ATOM_WINDOW) != check)
        return false;
    return listProperty(m_root, m_atoms[NetSupported], XCB_ATOM_ATOM)
        .contains(m_atoms[NetActiveWindow]);
}

QList<quint32> X11FocusWatcher::listProperty(xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type) const
{
    // Far more than any desktop has windows; the rest would be left unread.
    constexpr quint32 MaxItems = 1u << 16;
    xcb_generic_error_t *error = nullptr;
    XcbPtr<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, MaxItems),
        &error)};
    std::free(error);
    QList<quint32> items;
    if (!reply || reply->type != type || reply->format != 32)
        return items;
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        items.append(values[i]);
    return items;
}

xcb_window_t X11FocusWatcher::activeWindow() const
{
    return listProperty(m_root, m_atoms[NetActiveWindow], XCB_ATOM_WINDOW).value(0, XCB_NONE);
}

QList<FocusedApplication> X11FocusWatcher::applicationsOf(const QList<quint32> &windows) const
{
    struct Cookies {
        xcb_get_property_cookie_t wmClass, netName, name;
    };
    // In 32-bit units: WM_CLASS and titles longer than this are cut.
    constexpr quint32 ClassUnits = 128;
    constexpr quint32 TitleUnits = 256;
    QList<Cookies> cookies;
    for (const quint32 window : windows) {
        if (window == XCB_NONE) {
            cookies.append(Cookies{});
            continue;
        }
        cookies.append({xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS,
                                         XCB_ATOM_STRING, 0, ClassUnits),
                        xcb_get_property(m_connection, 0, window, m_atoms[NetWmName],
                                         m_atoms[Utf8String], 0, TitleUnits),
                        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                                         0, TitleUnits)});
    }
    auto valueOf = [this](xcb_get_property_cookie_t cookie) {
        xcb_generic_error_t *error = nullptr; // BadWindow: the window has gone
        XcbPtr<xcb_get_property_reply_t> reply{
            xcb_get_property_reply(m_connection, cookie, &error)};
        std::free(error);
        if (!reply || reply->format != 8)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    QList<FocusedApplication> applications;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        FocusedApplication application;
        if (windows[i] != XCB_NONE) {
            // WM_CLASS: instance and class, each ended by a zero byte.
            for (const QByteArray &part : valueOf(cookies[i].wmClass).split('\0').mid(0, 2)) {
                const QString id = QString::fromLatin1(part);
                if (!id.isEmpty() && !application.ids.contains(id))
                    application.ids.append(id);
            }
            const QByteArray netName = valueOf(cookies[i].netName);
            const QByteArray name = valueOf(cookies[i].name);
            application.title =
                netName.isEmpty() ? QString::fromLatin1(name) : QString::fromUtf8(netName);
        }
        applications.append(application);
    }
    return applications;
}

QList<FocusedApplication> X11FocusWatcher::runningApplications() const
{
    QList<FocusedApplication> running;
    if (!m_connection)
        return running;
    for (const FocusedApplication &application :
         applicationsOf(listProperty(m_root, m_atoms[NetClientList], XCB_ATOM_WINDOW))) {
        const bool known = std::any_of(running.cbegin(), running.cend(), [&](const auto &other) {
            return other.ids == application.ids;
        });
        if (!application.isEmpty() && !known)
            running.append(application);
    }
    return running;
}

void X11FocusWatcher::readEvents()
{
    for (;;) {
        bool activeChanged = false;
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            // Errors (type 0) need nothing: every request that can fail
            // waits for its own reply.
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *changed =
                reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            activeChanged = activeChanged || (changed->window == m_root &&
                                              changed->atom == m_atoms[NetActiveWindow]);
        }
        if (xcb_connection_has_error(m_connection)) {
            qCWarning(lcX11Focus) << "the connection to the X display was lost";
            // This runs in the notifier's own signal: it goes later.
            m_notifier->setEnabled(false);
            m_notifier.release()->deleteLater();
            closeConnection();
            return;
        }
        if (!activeChanged)
            return;
        // The replies read here may queue further events: look again.
        FocusedApplication now = applicationsOf({activeWindow()}).value(0);
        const bool otherApplication = now.ids != m_current.ids;
        m_current = std::move(now);
        if (otherApplication)
            emit focusChanged(m_current);
    }
}

} // namespace

std::unique_ptr<FocusWatcher> createX11FocusWatcher()
{
    return std::make_unique<X11FocusWatcher>();
}

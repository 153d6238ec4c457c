#include "platform/focus/wlr/wlrfocuswatcher.h"

#include "platform/focus/toplevels/toplevellist.h"
#include "platform/focus/wlr/toplevelprotocol.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace
{

Q_LOGGING_CATEGORY(lcWlr, "qx.focus.wlr")

QString translated(const char *text)
{
    return QCoreApplication::translate("FocusWatcher", text);
}

// What one toplevel handle has announced; title, app id and state take
// effect together at its done event.
struct Toplevel {
    wl_proxy *handle = nullptr;
    QString title, appId;
    bool activated = false;
};

class WlrFocusWatcher final : public FocusWatcher
{
public:
    WlrFocusWatcher() = default;
    ~WlrFocusWatcher() override { disconnectDisplay(); }

    QString name() const override { return QStringLiteral("wlroots"); }
    bool start(QString *error) override;
    FocusedApplication current() const override { return m_windows.focused(); }
    QList<FocusedApplication> runningApplications() const override { return m_windows.running(); }

private:
    static const wl_registry_listener registryListener;
    static const wlrtoplevel::ManagerListener managerListener;
    static const wlrtoplevel::HandleListener handleListener;

    static QString keyOf(const wl_proxy *handle)
    {
        return QString::number(reinterpret_cast<quintptr>(handle));
    }
    Toplevel *find(const wl_proxy *handle);

    void onGlobal(wl_registry *registry, uint32_t id, const char *interface, uint32_t version);
    void onToplevel(wl_proxy *handle);
    void onDone(Toplevel &toplevel);
    void onClosed(wl_proxy *handle);
    void onFinished();

    void readEvents();
    void flush();
    void lost(const char *why);
    void disconnectDisplay();
    void reportChange();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_proxy *m_manager = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    bool m_started = false; // changes are signalled only after start()
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    ToplevelList m_windows;
};

const wl_registry_listener WlrFocusWatcher::registryListener = {
    [](void *data, wl_registry *registry, uint32_t id, const char *interface, uint32_t version) {
        static_cast<WlrFocusWatcher *>(data)->onGlobal(registry, id, interface, version);
    },
    [](void *, wl_registry *, uint32_t) {},
};

const wlrtoplevel::ManagerListener WlrFocusWatcher::managerListener = {
    [](void *data, wl_proxy *, wl_proxy *handle) {
        static_cast<WlrFocusWatcher *>(data)->onToplevel(handle);
    },
    [](void *data, wl_proxy *) { static_cast<WlrFocusWatcher *>(data)->onFinished(); },
};

const wlrtoplevel::HandleListener WlrFocusWatcher::handleListener = {
    [](void *data, wl_proxy *handle, const char *title) {
        if (Toplevel *toplevel = static_cast<WlrFocusWatcher *>(data)->find(handle))
            toplevel->title = QString::fromUtf8(title ? title : "");
    },
    [](void *data, wl_proxy *handle, const char *appId) {
        if (Toplevel *toplevel = static_cast<WlrFocusWatcher *>(data)->find(handle))
            toplevel->appId = QString::fromUtf8(appId ? appId : "");
    },
    [](void *, wl_proxy *, wl_proxy *) {},
    [](void *, wl_proxy *, wl_proxy *) {},
    [](void *data, wl_proxy *handle, wl_array *state) {
        Toplevel *toplevel = static_cast<WlrFocusWatcher *>(data)->find(handle);
        if (!toplevel)
            return;
        // An array of uint32 values; a partial trailing value is ignored.
        const std::span<const uint32_t> values(static_cast<const uint32_t *>(state->data),
                                               state->size / sizeof(uint32_t));
        toplevel->activated = std::find(values.begin(), values.end(),
                                        uint32_t(wlrtoplevel::Activated)) != values.end();
    },
    [](void *data, wl_proxy *handle) {
        auto *self = static_cast<WlrFocusWatcher *>(data);
        if (Toplevel *toplevel = self->find(handle))
            self->onDone(*toplevel);
    },
    [](void *data, wl_proxy *handle) { static_cast<WlrFocusWatcher *>(data)->onClosed(handle); },
    [](void *, wl_proxy *, wl_proxy *) {},
};

Toplevel *WlrFocusWatcher::find(const wl_proxy *handle)
{
    for (const auto &toplevel : m_toplevels) {
        if (toplevel->handle == handle)
            return toplevel.get();
    }
    return nullptr;
}

void WlrFocusWatcher::onGlobal(wl_registry *registry, uint32_t id, const char *interface,
                               uint32_t version)
{
    if (m_manager || std::strcmp(interface, wlrtoplevel::ManagerName) != 0)
        return;
    m_manager = static_cast<wl_proxy *>(wl_registry_bind(
        registry, id, &wlrtoplevel::managerInterface, std::min(version, wlrtoplevel::Version)));
    if (m_manager)
        wl_proxy_add_listener(m_manager,
                              reinterpret_cast<void (**)()>(
                                  const_cast<wlrtoplevel::ManagerListener *>(&managerListener)),
                              this);
}

void WlrFocusWatcher::onToplevel(wl_proxy *handle)
{
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->handle = handle;
    wl_proxy_add_listener(
        handle,
        reinterpret_cast<void (**)()>(const_cast<wlrtoplevel::HandleListener *>(&handleListener)),
        this);
    m_toplevels.push_back(std::move(toplevel));
}

void WlrFocusWatcher::onDone(Toplevel &toplevel)
{
    const QString key = keyOf(toplevel.handle);
    FocusedApplication application;
    if (!toplevel.appId.isEmpty())
        application.ids = QStringList{toplevel.appId};
    application.title = toplevel.title;
    m_windows.set(key, application);
    if (toplevel.activated)
        m_windows.activate(key);
    else
        m_windows.deactivate(key);
}

void WlrFocusWatcher::onClosed(wl_proxy *handle)
{
    m_windows.remove(keyOf(handle));
    std::erase_if(m_toplevels, [&](const auto &toplevel) { return toplevel->handle == handle; });
    // The handle is inert now; destroying it tells the compositor to forget it.
    wl_proxy_marshal_flags(handle, wlrtoplevel::HandleDestroy, nullptr,
                           wl_proxy_get_version(handle), WL_MARSHAL_FLAG_DESTROY);
}

void WlrFocusWatcher::onFinished()
{
    // The compositor stopped sending toplevels; the manager is inert.
    qCDebug(lcWlr, "the compositor finished the toplevel manager");
    wl_proxy_destroy(m_manager);
    m_manager = nullptr;
}

void WlrFocusWatcher::reportChange()
{
    if (m_started && m_windows.takeFocusChange())
        emit focusChanged(m_windows.focused());
}

bool WlrFocusWatcher::start(QString *error)
{
    m_started = false;
    disconnectDisplay();
    const auto fail = [&](const QString &reason) {
        disconnectDisplay();
        if (error)
            *error = reason;
        return false;
    };
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return fail(translated("Not a Wayland session (WAYLAND_DISPLAY is not set)"));
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return fail(translated("Cannot connect to the Wayland compositor: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // One round trip lists the globals; a second delivers the toplevels the
    // manager announces at once, so current() is right when start returns.
    if (wl_display_roundtrip(m_display) < 0)
        return fail(
            translated("Cannot connect to the Wayland compositor: %1")
                .arg(QString::fromLocal8Bit(std::strerror(wl_display_get_error(m_display)))));
    if (!m_manager)
        return fail(
            translated("This Wayland compositor does not tell other programs which window is "
                       "active (no wlroots foreign toplevel manager)"));
    if (wl_display_roundtrip(m_display) < 0)
        return fail(
            translated("Cannot connect to the Wayland compositor: %1")
                .arg(QString::fromLocal8Bit(std::strerror(wl_display_get_error(m_display)))));
    // What is focused at the start is current(), not a change.
    m_windows.takeFocusChange();
    m_started = true;
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WlrFocusWatcher::readEvents);
    if (error)
        error->clear();
    return true;
}

void WlrFocusWatcher::readEvents()
{
    // Events another call already queued are dispatched before reading:
    // prepare_read refuses while the queue is not empty.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return lost("dispatch");
    }
    if (wl_display_read_events(m_display) < 0)
        return lost("read");
    if (wl_display_dispatch_pending(m_display) < 0)
        return lost("dispatch");
    flush();
    // Once per batch: a compositor deactivates the old window and activates
    // the new one in separate done events, and the moment between them is
    // no focus change.
    if (m_display)
        reportChange();
}

void WlrFocusWatcher::flush()
{
    // Requests (destroying closed handles) are small; a full socket buffer
    // (EAGAIN) is flushed with the next batch of events.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
        lost("flush");
}

void WlrFocusWatcher::lost(const char *why)
{
    qCWarning(lcWlr, "the Wayland connection failed (%s): %s", why,
              std::strerror(wl_display_get_error(m_display)));
    disconnectDisplay();
    reportChange();
    m_started = false;
}

void WlrFocusWatcher::disconnectDisplay()
{
    delete m_notifier;
    m_notifier = nullptr;
    m_windows.clear();
    if (!m_display)
        return;
    for (const auto &toplevel : m_toplevels)
        wl_proxy_destroy(toplevel->handle);
    m_toplevels.clear();
    if (m_manager)
        wl_proxy_destroy(m_manager);
    m_manager = nullptr;
    if (m_registry)
        wl_registry_destroy(m_registry);
    m_registry = nullptr;
    wl_display_disconnect(m_display);
    m_display = nullptr;
}

} // namespace

std::unique_ptr<FocusWatcher> createWlrFocusWatcher()
{
    return std::make_unique<WlrFocusWatcher>();
}

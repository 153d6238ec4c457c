// A private X desktop for one test or benchmark: Xvfb with a real EWMH
// window manager (openbox), and plain windows of a chosen WM_CLASS that the
// test activates as a pager would (a _NET_ACTIVE_WINDOW client message).
#pragma once

#include "waituntil.h"
#include "xvfbserver.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qxtest
{

class X11Desktop
{
public:
    static bool installed()
    {
        return XvfbServer::installed() &&
               !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
    }

    ~X11Desktop()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(XvfbServer::PatienceMs))
                m_manager.kill();
            m_manager.waitForFinished(XvfbServer::PatienceMs);
        }
    }

    // Xvfb (DISPLAY points at it) and, when asked, openbox managing it.
    bool start(std::string *error, bool windowManager = true)
    {
        if (!m_server.start(error))
            return false;
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            *error = "cannot connect to Xvfb";
            return false;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
        if (!windowManager)
            return true;
        m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager.start(QStandardPaths::findExecutable(QStringLiteral("openbox")),
                        {QStringLiteral("--sm-disable")});
        if (!m_manager.waitForStarted(XvfbServer::PatienceMs)) {
            *error = "openbox did not start";
            return false;
        }
        // The manager is up once it names its check window on the root.
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        if (!waitUntil([&] { return windowProperty(m_root, check) != XCB_NONE; })) {
            *error = "openbox did not take the display";
            return false;
        }
        return true;
    }

    // A mapped top-level window with WM_CLASS (instance, class); the window
    // manager usually focuses it at once.
    xcb_window_t createWindow(const char *instance, const char *windowClass)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        std::string value = std::string(instance) + '\0' + windowClass + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<quint32>(value.size()), value.data());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<quint32>(std::strlen(instance)),
                            instance);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }

    void destroyWindow(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }

    // Asks the window manager to activate the window, as a pager does.
    void activate(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_activeAtom;
        event.data.data32[0] = 2; // source: a pager, which focus stealing rules let through
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

    xcb_window_t activeWindow() { return windowProperty(m_root, m_activeAtom); }

    // Without a window manager: the test plays one, announcing itself as
    // EWMH says and naming the active window itself.
    void actAsWindowManager()
    {
        const xcb_window_t check = createWindow("check", "Check");
        const xcb_atom_t checkAtom = atom("_NET_SUPPORTING_WM_CHECK");
        for (const xcb_window_t window : {m_root, check})
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, checkAtom,
                                XCB_ATOM_WINDOW, 32, 1, &check);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_SUPPORTED"),
                            XCB_ATOM_ATOM, 32, 1, &m_activeAtom);
        xcb_flush(m_connection);
    }
    void setActiveWindow(xcb_window_t window)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_activeAtom,
                            XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(m_connection);
    }

    // Activates the window until the manager says it is active (a window
    // just mapped may not be managed yet). False when that never happens.
    bool bringToFront(xcb_window_t window)
    {
        return waitUntil([&] {
            if (activeWindow() == window)
                return true;
            activate(window);
            return false;
        });
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = XCB_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&value, xcb_get_property_value(reply), 4);
        std::free(reply);
        return value;
    }

    XvfbServer m_server;
    QProcess m_manager;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
};

} // namespace qxtest

#include "platform/inject/uinput/uinputinjector.h"
#include "platform/inject/openonceinjector.h"

#include "shared/records/evdevkeys.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

// What the rule file is called, for the message that asks for it.
constexpr char RuleName[] = "61-vantor-mouse-uinput.rules";

class UinputInjector : public OpenOnceInjector
{
public:
    explicit UinputInjector(std::string path) : m_path(std::move(path)) {}
    ~UinputInjector() override
    {
        if (m_fd >= 0) {
            // Removing the device releases whatever is still held down.
            ::ioctl(m_fd, UI_DEV_DESTROY);
            ::close(m_fd);
        }
    }
    UinputInjector(const UinputInjector &) = delete;
    UinputInjector &operator=(const UinputInjector &) = delete;

    QString name() const override { return QStringLiteral("uinput"); }

    bool keyDown(int virtualKey, bool extended) override { return key(virtualKey, extended, 1); }
    bool keyUp(int virtualKey, bool extended) override { return key(virtualKey, extended, 0); }

    bool mouseButton(int button, bool down) override
    {
        int code = 0;
        switch (button) {
        case InjectLeftButton:
            code = BTN_LEFT;
            break;
        case InjectRightButton:
            code = BTN_RIGHT;
            break;
        case InjectMiddleButton:
            code = BTN_MIDDLE;
            break;
        default:
            return false;
        }
        const input_event events[] = {event(EV_KEY, code, down ? 1 : 0), sync()};
        return send(events, 2);
    }

    bool wheel(int delta) override
    {
        if (delta == 0)
            return true;
        // Whole notches, as a wheel reports them; a part of one counts as one.
        const int notches = (std::abs(delta) + InjectWheelNotch - 1) / InjectWheelNotch;
        const int sign = delta > 0 ? 1 : -1;
        // Readers that know high-resolution wheels take the second value and
        // ignore the first; the others take the first.
        const input_event events[] = {
            event(EV_REL, REL_WHEEL, sign * notches),
            event(EV_REL, REL_WHEEL_HI_RES, sign * notches * InjectWheelNotch), sync()};
        return send(events, 3);
    }

private:
    static input_event event(int type, int code, int value)
    {
        input_event e{};
        e.type = static_cast<__u16>(type);
        e.code = static_cast<__u16>(code);
        e.value = value;
        return e;
    }
    static input_event sync() { return event(EV_SYN, SYN_REPORT, 0); }

    bool key(int virtualKey, bool extended, int value)
    {
        if (virtualKey < 0)
            return false;
        const int code = VKCodeToEvdevCode(static_cast<std::uint32_t>(virtualKey), extended);
        if (code == 0)
            return false;
        const input_event events[] = {event(EV_KEY, code, value), sync()};
        return send(events, 2);
    }

    // One write per report, so that a report is never split between threads.
    bool send(const input_event *events, std::size_t count)
    {
        std::lock_guard lock(mutex());
        if (!ensureOpen())
            return false;
        const std::size_t size = count * sizeof(input_event);
        ssize_t written = -1;
        do {
            written = ::write(m_fd, events, size);
        } while (written < 0 && errno == EINTR);
        return written == static_cast<ssize_t>(size);
    }

    bool open(QString *reason) override
    {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) {
            const int error = errno;
            if (error == EACCES || error == EPERM || error == ENOENT || error == ENODEV ||
                error == ENXIO) {
                *reason = QCoreApplication::translate(
                              "InputInjector",
                              "Macros cannot be played: this user may not use %1. Install the "
                              "udev rule %2 (it comes with the vantor-mouse package) and log "
                              "in again.")
                              .arg(QString::fromStdString(m_path), QString::fromLatin1(RuleName));
            } else {
                *reason = failedText(error);
            }
            return false;
        }
        const int error = createDevice();
        if (error != 0) {
            ::close(m_fd);
            m_fd = -1;
            *reason = failedText(error);
            return false;
        }
        return true;
    }

    QString failedText(int error) const
    {
        return QCoreApplication::translate("InputInjector",
                                           "The virtual keyboard cannot be created through %1 "
                                           "(%2); macros cannot be played")
            .arg(QString::fromStdString(m_path), QString::fromLocal8Bit(std::strerror(error)));
    }

    // Declares every key of the table, the three mouse buttons and the wheel,
    // then creates the device; 0 or the errno of the step that failed.
    int createDevice()
    {
        const auto set = [this](unsigned long request, int value) {
            return ::ioctl(m_fd, request, value) == 0;
        };
        bool ok =
            set(UI_SET_EVBIT, EV_SYN) && set(UI_SET_EVBIT, EV_KEY) && set(UI_SET_EVBIT, EV_REL);
        for (int vk = 0; ok && vk < 255; ++vk) {
            for (const int extended : {0, 1}) {
                const int code = VKCodeToEvdevCode(static_cast<std::uint32_t>(vk), extended);
                if (code != 0)
                    ok = ok && set(UI_SET_KEYBIT, code);
            }
        }
        // Pointer motion axes are declared (never sent) so that desktops
        // take the device for a mouse and accept its buttons and wheel.
        for (const int code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
            ok = ok && set(UI_SET_KEYBIT, code);
        for (const int code : {REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES})
            ok = ok && set(UI_SET_RELBIT, code);
        if (!ok)
            return errno;

        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        // A pid.codes test ID, not the mouse's: the mouse's udev rule leaves
        // this device alone.
        setup.id.vendor = 0x1209;
        setup.id.product = 0x0003;
        setup.id.version = 1;
        std::strncpy(setup.name, UinputDeviceName, UINPUT_MAX_NAME_SIZE - 1);
        if (::ioctl(m_fd, UI_DEV_SETUP, &setup) != 0 || ::ioctl(m_fd, UI_DEV_CREATE) != 0)
            return errno;
        return 0;
    }

    const std::string m_path;
    int m_fd = -1;
};

} // namespace

std::unique_ptr<InputInjector> createUinputInputInjector(const char *devicePath)
{
    return std::make_unique<UinputInjector>(devicePath);
}

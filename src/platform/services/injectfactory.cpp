#include "platform/inject/inputinjector.h"
#include "platform/inject/uinput/uinputinjector.h"
#include "platform/inject/x11/x11injector.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

namespace
{

// Stands in where input is not to be synthesised at all: every call fails.
class UnavailableInjector : public InputInjector
{
public:
    explicit UnavailableInjector(QString reason) : m_reason(std::move(reason)) {}

    QString name() const override { return QStringLiteral("none"); }
    bool isAvailable() override { return false; }
    QString unavailableReason() override { return m_reason; }
    bool keyDown(int, bool) override { return false; }
    bool keyUp(int, bool) override { return false; }
    bool mouseButton(int, bool) override { return false; }
    bool wheel(int) override { return false; }

private:
    QString m_reason;
};

bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The automatic choice. XTest reaches every client of an X11 session; in a
// Wayland session it would reach only the X clients of XWayland, so the
// virtual keyboard comes first there and XTest is only the fallback.
std::unique_ptr<InputInjector> chooseForSession()
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!display)
        return createUinputInputInjector();
    if (!waylandSession()) {
        auto x11 = createX11InputInjector();
        if (x11->isAvailable())
            return x11;
        return createUinputInputInjector();
    }
    auto uinput = createUinputInputInjector();
    if (uinput->isAvailable())
        return uinput;
    auto x11 = createX11InputInjector();
    if (x11->isAvailable())
        return x11;
    // The reason worth reading is how to get the virtual keyboard.
    return uinput;
}

} // namespace

std::unique_ptr<InputInjector> createInputInjector(QString *why)
{
    const QString choice = qEnvironmentVariable("QXMOUSE_INJECTOR");
    if (choice.isEmpty())
        return chooseForSession();
    if (choice == QLatin1String("xtest"))
        return createX11InputInjector();
    if (choice == QLatin1String("uinput"))
        return createUinputInputInjector();
    const QString reason =
        choice == QLatin1String("none")
            ? QCoreApplication::translate("InputInjector",
                                          "Synthesised input is turned off "
                                          "(QXMOUSE_INJECTOR is none); macros cannot be played")
            : QCoreApplication::translate("InputInjector",
                                          "Unknown input backend \"%1\" (use xtest, uinput or "
                                          "none); macros cannot be played")
                  .arg(choice);
    if (why)
        *why = reason;
    return std::make_unique<UnavailableInjector>(reason);
}

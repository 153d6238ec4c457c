#include "platform/inject/inputinjector.h"
#include "platform/inject/x11/x11injector.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

namespace
{

// Stands in where the session cannot synthesise input: every call fails.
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

} // namespace

std::unique_ptr<InputInjector> createInputInjector(QString *why)
{
    // With an X display (XWayland included) XTest reaches the X clients; a
    // pure Wayland session offers programs no way to synthesise input.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return createX11InputInjector();
    const QString reason =
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            ? QCoreApplication::translate("InputInjector",
                                          "No X display is available; macros cannot be played")
            : QCoreApplication::translate("InputInjector",
                                          "This Wayland session does not allow programs to "
                                          "synthesise input; macros cannot be played");
    if (why)
        *why = reason;
    return std::make_unique<UnavailableInjector>(reason);
}

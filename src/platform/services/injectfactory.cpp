#include "platform/inject/inputinjector.h"
#include "platform/inject/uinput/uinputinjector.h"
#include "platform/inject/xtestmodule.h"
#include "platform/plugin/pluginfiles.h"
#include "platform/services/adapterfactories.h"

#include <QCoreApplication>

namespace
{

// Stands in where input is not to be synthesised at all: every call fails.
class UnavailableInjector : public InputInjector
{
public:
    explicit UnavailableInjector(QString reason, QString name = QStringLiteral("none"))
        : m_name(std::move(name)), m_reason(std::move(reason))
    {
    }

    QString name() const override { return m_name; }
    bool isAvailable() override { return false; }
    QString unavailableReason() override { return m_reason; }
    bool keyDown(int, bool) override { return false; }
    bool keyUp(int, bool) override { return false; }
    bool mouseButton(int, bool) override { return false; }
    bool wheel(int) override { return false; }

private:
    QString m_name;
    QString m_reason;
};

bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<InputInjector> xtestInjector()
{
    return loadXTestModule(
        Plugin::searchPaths(Plugin::fileName(QString::fromLatin1(XTestModule::BaseName))));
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
        auto x11 = xtestInjector();
        if (x11->isAvailable())
            return x11;
        return createUinputInputInjector();
    }
    auto uinput = createUinputInputInjector();
    if (uinput->isAvailable())
        return uinput;
    auto x11 = xtestInjector();
    if (x11->isAvailable())
        return x11;
    // The reason worth reading is how to get the virtual keyboard.
    return uinput;
}

} // namespace

std::unique_ptr<InputInjector> loadXTestModule(const QStringList &candidates)
{
    Plugin::ModuleFailure failure;
    if (InputInjector *injector = Plugin::callModule<InputInjector>(
            candidates, XTestModule::CreateSymbol, XTestModule::Version, failure))
        return std::unique_ptr<InputInjector>(injector);
    // An X11 injector that cannot serve, as one whose display does not open.
    return std::make_unique<UnavailableInjector>(
        failure.loaded ? QCoreApplication::translate("InputInjector",
                                                     "The XTest module %1 belongs to another "
                                                     "version of this program; macros cannot be "
                                                     "played")
                             .arg(failure.detail)
                       : QCoreApplication::translate("InputInjector",
                                                     "The XTest module cannot be loaded (%1); "
                                                     "macros cannot be played")
                             .arg(failure.detail),
        QStringLiteral("x11"));
}

std::unique_ptr<InputInjector> createInputInjector(QString *why)
{
    const QString choice = qEnvironmentVariable("QXMOUSE_INJECTOR");
    if (choice.isEmpty())
        return chooseForSession();
    if (choice == QLatin1String("xtest"))
        return xtestInjector();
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

#include "cli/appprofilecommands.h"

#include "cli/clisession.h"
#include "platform/focus/focuswatcher.h"
#include "shared/appprofiles/appprofilerules.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Cli
{

namespace
{

// Profile 1 and 2 are memory locations 0 and 1, as on the window's buttons.
QString profileName(int location)
{
    return location == 0 ? tr("Profile 1") : tr("Profile 2");
}

struct WatcherState {
    QString name; // "none" where no watcher works
    QString reason;
};

// Whether the monitor can follow the focus on this desktop: qxctl runs in
// the same session and starts the same watcher once.
WatcherState watcherState()
{
    FocusWatcher *watcher = platform().focusWatcher.get();
    WatcherState state{QStringLiteral("none"), {}};
    if (watcher && watcher->start(&state.reason))
        state.name = watcher->name();
    return state;
}

int list(bool json, const AppProfileSettings &settings)
{
    const WatcherState watcher = watcherState();
    if (json) {
        QJsonArray rules;
        for (const AppProfileRule &rule : settings.rules)
            rules.append(QJsonObject{{QStringLiteral("id"), rule.appId},
                                     {QStringLiteral("profile"), rule.location + 1}});
        printJson({{QStringLiteral("watcher"), watcher.name},
                   {QStringLiteral("watcherProblem"),
                    watcher.reason.isEmpty() ? QJsonValue() : QJsonValue(watcher.reason)},
                   {QStringLiteral("paused"), settings.paused},
                   {QStringLiteral("rules"), rules}});
        return Success;
    }
    if (watcher.reason.isEmpty())
        out() << tr("Focus watcher: %1").arg(watcher.name) << '\n';
    else
        out() << tr("No focus watcher works here: %1").arg(watcher.reason) << '\n';
    out() << (settings.paused ? tr("Automatic switching is paused.")
                              : tr("Automatic switching is on."))
          << '\n';
    if (settings.rules.isEmpty())
        out() << tr("No application has a profile.") << '\n';
    for (const AppProfileRule &rule : settings.rules)
        out() << QStringLiteral("  ") << rule.appId << QStringLiteral("  ")
              << profileName(rule.location) << '\n';
    out().flush();
    return Success;
}

} // namespace

int cmdAppProfile(QStringList args)
{
    const bool json = takeJsonFlag(args);
    const QString what = args.value(0);
    const QStringList rest = args.mid(1);
    const bool known =
        (what == QLatin1String("list") && rest.isEmpty()) ||
        (what == QLatin1String("add") && rest.size() == 2) ||
        (what == QLatin1String("remove") && rest.size() == 1) ||
        ((what == QLatin1String("pause") || what == QLatin1String("resume")) && rest.isEmpty());
    if (!known || (json && what != QLatin1String("list")))
        return usage(tr("app-profile takes list [--json], add ID 1|2, remove ID, pause or "
                        "resume."));
    return withSession([&](Session &s) {
        AppProfileRules rules(*s.registry);
        if (what == QLatin1String("list"))
            return list(json, rules.load());
        if (what == QLatin1String("add")) {
            if (const AppIdProblem problem = AppProfileRules::checkId(rest[0]);
                problem != AppIdProblem::Valid)
                return fail(Refused, AppProfileRules::problemText(problem));
            if (rest[1] != QLatin1String("1") && rest[1] != QLatin1String("2"))
                return fail(Refused, tr("The profile must be 1 or 2."));
            rules.setRule(rest[0], rest[1].toInt() - 1);
            return int(Success);
        }
        if (what == QLatin1String("remove")) {
            if (!rules.removeRule(rest[0]))
                return fail(Refused, tr("No application profile for %1.").arg(rest[0]));
            return int(Success);
        }
        rules.setPaused(what == QLatin1String("pause"));
        return int(Success);
    });
}

} // namespace Cli

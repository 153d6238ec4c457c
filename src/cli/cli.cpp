#include "cli/cli.h"

#include "cli/appprofilecommands.h"
#include "cli/clisession.h"
#include "cli/devicecommands.h"
#include "cli/pointercommands.h"

#include "cli/profiletext.h"
#include "platform/registry/registrystore.h"
#include "shared/lang/uilanguage.h"
#include "shared/profiles/profiledefaults.h"
#include "shared/profiles/profileedits.h"
#include "shared/profiles/profilefiles.h"
#include "shared/profiles/profilemanager.h"
#include "shared/records/assignment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace Cli
{

namespace
{

// Each line is its own text: the language file holds one line per text.
QString helpText()
{
    struct Line {
        const char *syntax;
        const char *meaning;
    };
    static const Line profileLines[] = {
        {"show [--json]", QT_TRANSLATE_NOOP("qxctl", "the current profile in words")},
        {"export [--json] FILE",
         QT_TRANSLATE_NOOP("qxctl", "save the current profile as a .pfd file (or JSON)")},
        {"import FILE",
         QT_TRANSLATE_NOOP("qxctl", "make a .pfd or .json file the current profile")},
        {"restore", QT_TRANSLATE_NOOP("qxctl", "factory settings for the current profile")},
        {"set dpi LEVEL X [Y]",
         QT_TRANSLATE_NOOP("qxctl", "DPI level 1..4, 50..8200 in steps of 50")},
        {"set dpi-enable LEVEL on|off", QT_TRANSLATE_NOOP("qxctl", "turn a DPI level on or off")},
        {"set link LEVEL on|off", QT_TRANSLATE_NOOP("qxctl", "link X and Y of a DPI level")},
        {"set rate 125|250|500|1000",
         QT_TRANSLATE_NOOP("qxctl", "polling rate in Hz (all profiles)")},
        {"set pointer 1..20", QT_TRANSLATE_NOOP("qxctl", "pointer speed")},
        {"set accel 0..3", QT_TRANSLATE_NOOP("qxctl", "pointer acceleration")},
        {"set scroll 1..10", QT_TRANSLATE_NOOP("qxctl", "wheel scroll lines")},
        {"set dblclick 200..900", QT_TRANSLATE_NOOP("qxctl", "double-click time in ms")},
        {"set led RRGGBB", QT_TRANSLATE_NOOP("qxctl", "LED colour")},
        {"set brightness 0..3", QT_TRANSLATE_NOOP("qxctl", "LED brightness (0: off)")},
        {"set breath 0..3", QT_TRANSLATE_NOOP("qxctl", "LED breathing speed (0: off)")},
        {"set button POS ID [--key VK[:EXT]] [--combo MOD:VK1[:EXT1][,VK2[:EXT2]]]",
         QT_TRANSLATE_NOOP("qxctl", "give button POS (0..8) the function of menu item ID")},
        {"lang [--json] [CODE]", QT_TRANSLATE_NOOP("qxctl", "show or set the language")},
        {"devices [--json]", QT_TRANSLATE_NOOP("qxctl", "the mouse's HID collections")},
        {"apply",
         QT_TRANSLATE_NOOP("qxctl", "save all profiles and write profiles 1 and 2 into the mouse")},
        {"switch 0|1", QT_TRANSLATE_NOOP("qxctl", "switch the mouse to memory location 0 or 1")},
        {"encode [--json] FILE.pfd [--location 0|1]",
         QT_TRANSLATE_NOOP("qxctl", "the blocks apply would write for that profile")},
        {"dump [--json] [--location 0|1]",
         QT_TRANSLATE_NOOP("qxctl", "read a memory location back from the mouse")},
        {"verify [--json] [--location 0|1]",
         QT_TRANSLATE_NOOP("qxctl", "compare the mouse with the saved profiles")},
        {"pointer show [--json]", QT_TRANSLATE_NOOP("qxctl", "the desktop's pointer settings")},
        {"pointer restore",
         QT_TRANSLATE_NOOP("qxctl", "put back the pointer settings the suite replaced")},
        {"app-profile list [--json]",
         QT_TRANSLATE_NOOP("qxctl", "the application profiles and this desktop's focus watcher")},
        {"app-profile add ID 1|2",
         QT_TRANSLATE_NOOP("qxctl", "the application ID switches the mouse to profile 1 or 2")},
        {"app-profile remove ID", QT_TRANSLATE_NOOP("qxctl", "remove the application's profile")},
        {"app-profile pause|resume",
         QT_TRANSLATE_NOOP("qxctl", "stop or resume switching profiles by application")},
    };
    static const Line optionLines[] = {
        {"--device BACKEND", QT_TRANSLATE_NOOP("qxctl", "hid (default), sim or sim:SOCKET")},
        {"-h, --help", QT_TRANSLATE_NOOP("qxctl", "this text")},
        {"--version", QT_TRANSLATE_NOOP("qxctl", "the version")},
    };
    QString text =
        tr("Usage: qxctl [--device BACKEND] COMMAND [ARGUMENTS]") + QStringLiteral("\n\n");
    auto addLines = [&](const char *heading, const auto &lines) {
        text += tr(heading) + QLatin1Char('\n');
        for (const Line &line : lines) {
            const QString syntax = QString::fromLatin1(line.syntax);
            text += QStringLiteral("  ") + syntax;
            text += syntax.size() < 30 ? QString(30 - syntax.size(), QLatin1Char(' '))
                                       : QStringLiteral("\n") + QString(32, QLatin1Char(' '));
            text += tr(line.meaning) + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    };
    addLines(QT_TRANSLATE_NOOP("qxctl", "Commands:"), profileLines);
    addLines(QT_TRANSLATE_NOOP("qxctl", "Options:"), optionLines);
    text += tr("Exit codes: 0 success, 1 usage error, 2 no mouse, 3 refused input, 4 I/O error.");
    return text;
}

std::optional<bool> parseOnOff(const QString &text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// --- show, export, import, restore ----------------------------------------

int cmdShow(QStringList args)
{
    const bool json = takeJsonFlag(args);
    if (!args.isEmpty())
        return usage(tr("Unknown argument: %1").arg(args.first()));
    return withSession([&](Session &s) {
        if (json) {
            printJson(ProfileText::toJson(s.dm()));
        } else {
            out() << ProfileText::toText(s.dm());
            out().flush();
        }
        return int(Success);
    });
}

// The file dialogs of a window, answered by a path given on the command line.
class PathDialogs : public ProfileFileDialogs
{
public:
    explicit PathDialogs(QString path) : m_path(std::move(path)) {}
    QString openFile(const QString &) override { return m_path; }
    QString saveFile(const QString &) override { return m_path; }
    void showMessage(const QString &text) override { m_message = text; }
    QString message() const { return m_message; }

private:
    QString m_path;
    QString m_message;
};

int cmdExport(QStringList args)
{
    const bool json = takeJsonFlag(args);
    if (args.size() != 1)
        return usage(tr("export takes one file name."));
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    // A folder, FIFO or device in the way is named, not replaced.
    if (const QFileInfo target(path); (target.exists() || target.isSymLink()) && !target.isFile())
        return fail(IoError, profileFileProblem(path));
    return withSession([&](Session &s) {
        PathDialogs dialogs(path);
        return finish(s.profiles->exportProfile(dialogs, QFileInfo(path).absolutePath(), json));
    });
}

int cmdImport(const QStringList &args)
{
    if (args.size() != 1)
        return usage(tr("import takes one file name."));
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    if (const QString problem = profileFileProblem(path); !problem.isEmpty())
        return fail(IoError, problem);
    return withSession([&](Session &s) {
        PathDialogs dialogs(path);
        // A profile the mouse cannot take is refused with what is wrong.
        return finish(s.profiles->importProfile(dialogs, QFileInfo(path).absolutePath()));
    });
}

int cmdRestore(const QStringList &args)
{
    if (!args.isEmpty())
        return usage(tr("restore takes no arguments."));
    return withSession([&](Session &s) { return finish(s.profiles->restoreCurrentProfile()); });
}

// --- set --------------------------------------------------------------------

// "VK[:EXT]": a virtual-key code (decimal or 0x..) and its extended flag.
std::optional<std::pair<Word, Word>> parseKey(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return std::nullopt;
    const auto vk = parseNumber(parts[0]);
    const auto ext = parts.size() == 2 ? parseNumber(parts[1]) : std::optional<int>(0);
    if (!vk || !ext || *vk < 1 || *vk > 254)
        return std::nullopt;
    if (*ext != 0 && *ext != 1 && *ext != 0xE0 && *ext != 0xE1)
        return std::nullopt;
    return std::make_pair(static_cast<Word>(*vk), static_cast<Word>(*ext));
}

// "MOD:VK1[:EXT1][,VK2[:EXT2]]", MOD the modifier bits 1 Alt, 2 Ctrl, 4 Shift, 8 Win.
std::optional<TCOMBOKEYINFO> parseCombo(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const auto modifier = parseNumber(text.left(colon));
    if (!modifier || *modifier < 0 || *modifier > 15)
        return std::nullopt;
    const QStringList keys = text.mid(colon + 1).split(QLatin1Char(','));
    if (keys.isEmpty() || keys.size() > 2)
        return std::nullopt;
    TCOMBOKEYINFO combo{};
    combo.nModifier = static_cast<Word>(*modifier);
    const auto first = parseKey(keys[0]);
    if (!first)
        return std::nullopt;
    combo.nKeyValue1 = first->first;
    combo.nKey1Extended = first->second;
    if (keys.size() == 2) {
        const auto second = parseKey(keys[1]);
        if (!second)
            return std::nullopt;
        combo.nKeyValue2 = second->first;
        combo.nKey2Extended = second->second;
    }
    return combo;
}

int setButton(const QStringList &args)
{
    if (args.size() < 2)
        return usage(tr("set button takes a position and a menu item ID."));
    const auto pos = parseNumber(args[0]);
    const auto id = parseNumber(args[1]);
    if (!pos || !id)
        return usage(tr("set button takes a position and a menu item ID."));
    if (*pos < 0 || *pos > 8)
        return fail(Refused, tr("The button position must be 0 to 8."));
    CapturedKeys captured;
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args[i];
        if ((a == QLatin1String("--key") || a == QLatin1String("--combo")) && i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == QLatin1String("--key")) {
                const auto key = parseKey(value);
                if (!key)
                    return fail(Refused, tr("Not a key: %1").arg(value));
                captured.singleKey = TSINGLEKEYINFO{key->first, key->second};
            } else {
                const auto combo = parseCombo(value);
                if (!combo)
                    return fail(Refused, tr("Not a key combination: %1").arg(value));
                captured.comboKey = *combo;
            }
        } else {
            return usage(tr("Unknown argument: %1").arg(a));
        }
    }
    return withSession([&](Session &s) {
        AssignResult assigned = AssignResult::UnknownCommand;
        const SessionOutcome result =
            s.profiles->editCurrentProfile([&](TMouseProfileInfo &profile) {
                assigned = assignButtonFunction(profile, *pos, *id, captured);
                return assigned == AssignResult::Assigned ? SessionResult::Done
                                                          : SessionResult::OutOfRange;
            });
        switch (assigned) {
        case AssignResult::Assigned:
            return finish(result);
        case AssignResult::NotConfirmed:
            return fail(Refused, *id == 6 ? tr("\"Single Key\" needs --key.")
                                          : tr("\"Combo Key\" needs --combo."));
        case AssignResult::Refused5Macros:
            return fail(Refused,
                        QCoreApplication::translate(
                            "qxctl", "You can assign macros to buttons shall not exceed 5 ."));
        case AssignResult::NoSuchMacro:
            return fail(Refused, tr("The profile has no macro for item %1.").arg(*id));
        case AssignResult::UnknownCommand:
        case AssignResult::InvalidPosition:
            break;
        }
        return fail(Refused, tr("%1 is not a function of the button menu.").arg(*id));
    });
}

// set <what> with one or more integer arguments applied to the current profile.
int setProfileValue(const QString &what, const QStringList &args)
{
    using namespace ProfileEdits;
    auto number = [&](int i) {
        return i < args.size() ? parseNumber(args[i]) : std::nullopt;
    };
    auto onOff = [&](int i) {
        return i < args.size() ? parseOnOff(args[i]) : std::nullopt;
    };

    std::function<Result(TMouseProfileInfo &)> edit;
    if (what == QLatin1String("dpi")) {
        const auto level = number(0), x = number(1);
        const auto y = args.size() > 2 ? number(2) : std::optional<int>();
        if (!level || !x || (args.size() > 2 && !y) || args.size() > 3)
            return usage(tr("set dpi takes LEVEL X [Y]."));
        edit = [=](TMouseProfileInfo &profile) {
            return setDpi(profile, *level - 1, *x, y);
        };
    } else if (what == QLatin1String("dpi-enable") || what == QLatin1String("link")) {
        const auto level = number(0);
        const auto on = onOff(1);
        if (!level || !on || args.size() != 2)
            return usage(tr("set %1 takes LEVEL on|off.").arg(what));
        const bool enable = what == QLatin1String("dpi-enable");
        edit = [=](TMouseProfileInfo &profile) {
            return enable ? setDpiEnabled(profile, *level - 1, *on)
                          : setLinkXY(profile, *level - 1, *on);
        };
    } else if (what == QLatin1String("rate")) {
        const auto hz = number(0);
        if (!hz || args.size() != 1)
            return usage(tr("set rate takes 125, 250, 500 or 1000."));
        return withSession([&](Session &s) { return finish(s.profiles->setReportRate(*hz)); });
    } else if (what == QLatin1String("led")) {
        const QString hex = args.value(0);
        bool ok = hex.size() == 6 && args.size() == 1;
        const uint rgb = ok ? hex.toUInt(&ok, 16) : 0;
        if (!ok)
            return usage(tr("set led takes a colour as RRGGBB."));
        edit = [=](TMouseProfileInfo &profile) {
            return setLedColor(profile, static_cast<Byte>(rgb >> 16), static_cast<Byte>(rgb >> 8),
                               static_cast<Byte>(rgb));
        };
    } else {
        using Setter = Result (*)(TMouseProfileInfo &, int);
        const std::pair<const char *, Setter> setters[] = {
            {"pointer", setPointerSpeed},  {"accel", setAcceleration},
            {"scroll", setScrollLines},    {"dblclick", setDoubleClickTime},
            {"brightness", setBrightness}, {"breath", setBreathing},
        };
        Setter setter = nullptr;
        for (const auto &[name, fn] : setters)
            if (what == QLatin1String(name))
                setter = fn;
        if (!setter)
            return usage(tr("Unknown setting: %1").arg(what));
        const auto value = number(0);
        if (!value || args.size() != 1)
            return usage(tr("set %1 takes one number.").arg(what));
        edit = [=](TMouseProfileInfo &profile) {
            return setter(profile, *value);
        };
    }
    return withSession([&](Session &s) {
        const SessionOutcome result = s.profiles->editCurrentProfile(
            [&](TMouseProfileInfo &profile) { return sessionResult(edit(profile)); });
        // The window gives the desktop the double-click time at once.
        if (result.ok() && what == QLatin1String("dblclick"))
            giveDoubleClickTime(s.profiles->currentProfile().ConfigInfo.DoubleClickSpeed);
        return finish(result);
    });
}

int cmdSet(const QStringList &args)
{
    if (args.isEmpty())
        return usage(tr("set needs a setting."));
    const QString what = args.first();
    const QStringList rest = args.mid(1);
    if (what == QLatin1String("button"))
        return setButton(rest);
    return setProfileValue(what, rest);
}

// --- lang -------------------------------------------------------------------

int cmdLang(QStringList args)
{
    const bool json = takeJsonFlag(args);
    if (args.size() > 1 || (json && !args.isEmpty()))
        return usage(tr("lang takes at most one language code."));
    return withSession([&](Session &s) {
        const QStringList codes = s.language->languageCodes();
        if (args.isEmpty()) {
            const int current = s.dm().FAllProfileSettingInfo.CurrentLanguage;
            QJsonArray languages;
            for (int i = 0; i < codes.size(); ++i) {
                const QString name = TuiLanguage::GetLanguageLongNameByShortID(codes[i]);
                if (json)
                    languages.append(QJsonObject{{QStringLiteral("code"), codes[i]},
                                                 {QStringLiteral("name"), name},
                                                 {QStringLiteral("current"), i == current}});
                else
                    out() << (i == current ? QStringLiteral("* ") : QStringLiteral("  "))
                          << codes[i] << QStringLiteral("  ") << name << '\n';
            }
            if (json)
                printJson({{QStringLiteral("current"), codes.value(current)},
                           {QStringLiteral("languages"), languages}});
            out().flush();
            return int(Success);
        }
        const int index = s.language->GetLanguageIndexByShortID(args.first().toUpper());
        if (index < 0)
            return fail(Refused, tr("Unknown language: %1 (available: %2)")
                                     .arg(args.first(), codes.join(QStringLiteral(", "))));
        const SessionOutcome result = s.profiles->setLanguage(index);
        s.applyStoredLanguage();
        return finish(result);
    });
}

} // namespace

std::optional<Invocation> parseInvocation(const QStringList &arguments, int &code)
{
    Invocation invocation;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            invocation.help = true;
            return invocation;
        }
        if (a == QLatin1String("--version")) {
            invocation.version = true;
            return invocation;
        }
        if (a == QLatin1String("--device")) {
            if (i + 1 >= arguments.size()) {
                code = usage(tr("--device needs a value."));
                return std::nullopt;
            }
            invocation.device = arguments[++i];
            continue;
        }
        if (a.startsWith(QLatin1String("--device="))) {
            invocation.device = a.mid(9);
            continue;
        }
        invocation.command << a;
    }
    return invocation;
}

int run(const Invocation &invocation, ProgramStart &start, TuiLanguage &language)
{
    if (invocation.help) {
        // Help changes nothing on disk: it speaks the user's language.
        out() << helpText() << Qt::endl;
        return Success;
    }
    if (invocation.version) {
        out() << QStringLiteral("qxctl ") << QCoreApplication::applicationVersion() << Qt::endl;
        return Success;
    }
    const PlatformScope platform(start, language);
    QStringList args = invocation.command;
    if (args.isEmpty())
        return usage(tr("No command given."));
    const QString command = args.takeFirst();
    if (command == QLatin1String("show"))
        return cmdShow(args);
    if (command == QLatin1String("export"))
        return cmdExport(args);
    if (command == QLatin1String("import"))
        return cmdImport(args);
    if (command == QLatin1String("restore"))
        return cmdRestore(args);
    if (command == QLatin1String("set"))
        return cmdSet(args);
    if (command == QLatin1String("lang"))
        return cmdLang(args);
    if (command == QLatin1String("devices"))
        return cmdDevices(args);
    if (command == QLatin1String("apply"))
        return cmdApply(args);
    if (command == QLatin1String("switch"))
        return cmdSwitch(args);
    if (command == QLatin1String("encode"))
        return cmdEncode(args);
    if (command == QLatin1String("dump"))
        return cmdDump(args);
    if (command == QLatin1String("verify"))
        return cmdVerify(args);
    if (command == QLatin1String("pointer"))
        return cmdPointer(args);
    if (command == QLatin1String("app-profile"))
        return cmdAppProfile(args);
    return usage(tr("Unknown command: %1").arg(command));
}

} // namespace Cli

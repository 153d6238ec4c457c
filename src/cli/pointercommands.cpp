#include "cli/pointercommands.h"

#include "cli/clisession.h"
#include "platform/pointer/pointersettings.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Cli
{

void sayUnsupportedPointerSettings(const PointerSettingsAdapter &adapter)
{
    for (const QString &note : adapter.unsupported())
        err() << QStringLiteral("qxctl: ") << note << Qt::endl;
}

void giveDoubleClickTime(int ms)
{
    const std::shared_ptr<PointerSettingsAdapter> adapter = platform().pointerSettings;
    if (!adapter) {
        err() << QStringLiteral("qxctl: ")
              << noticeText(platformNotices(), PlatformNotice::Topic::PointerSettings) << Qt::endl;
        return;
    }
    if (!adapter->setDoubleClickTime(ms))
        sayUnsupportedPointerSettings(*adapter);
}

int cmdPointer(QStringList args)
{
    const bool json = takeJsonFlag(args);
    const QString what = args.size() == 1 ? args.first() : QString();
    if (what != QLatin1String("show") && (what != QLatin1String("restore") || json))
        return usage(tr("pointer takes show or restore."));
    return withSession([&](Session &) {
        const std::shared_ptr<PointerSettingsAdapter> adapter = platform().pointerSettings;
        if (!adapter)
            return fail(Refused,
                        noticeText(platformNotices(), PlatformNotice::Topic::PointerSettings));
        if (what == QLatin1String("show")) {
            const auto values = adapter->currentValues();
            if (json) {
                QJsonObject settings;
                for (const auto &[key, value] : values)
                    settings[key] = value.isEmpty() ? QJsonValue() : QJsonValue(value);
                printJson({{QStringLiteral("desktop"), adapter->name()},
                           {QStringLiteral("values"), settings},
                           {QStringLiteral("unsupported"),
                            QJsonArray::fromStringList(adapter->unsupported())}});
                return int(Success);
            }
            out() << tr("Desktop:") << ' ' << adapter->name() << '\n';
            for (const auto &[key, value] : values)
                out() << QStringLiteral("  ") << key << QStringLiteral(" = ")
                      << (value.isEmpty() ? tr("(not set)") : value) << '\n';
            out().flush();
            sayUnsupportedPointerSettings(*adapter);
            return int(Success);
        }
        int restored = 0;
        const bool ok = adapter->restorePrevious(&restored);
        out() << tr("Pointer settings put back: %1").arg(restored) << Qt::endl;
        if (!ok)
            return fail(IoError, tr("Some pointer settings could not be put back; they stay "
                                    "recorded for the next try."));
        return int(Success);
    });
}

} // namespace Cli

// mkudevrule: writes the udev rule for the mouse's hidraw node, or the
// AppStream data with the mouse's modaliases, from the hardware IDs in
// config.ini [IncludeHIDDeviceList].
//
//   mkudevrule <config.ini> <output.rules>
//   mkudevrule --metainfo <template> <output.metainfo.xml> <config.ini>
//
// IDs that name no vendor cannot be matched; they are listed on stderr.

#include "udevrule.h"

#include "shared/common/programconfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace
{

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool readFile(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "mkudevrule: " << path << ": " << file.errorString() << '\n';
        return false;
    }
    *content = file.readAll();
    return true;
}

bool writeFile(const QString &path, const QString &text)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        err() << "mkudevrule: " << path << ": " << out.errorString() << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool metainfo = args.size() == 4 && args.at(0) == QLatin1String("--metainfo");
    if (!metainfo && args.size() != 2) {
        err() << "usage: mkudevrule <config.ini> <output.rules>\n"
                 "       mkudevrule --metainfo <template> <output.metainfo.xml> <config.ini>\n";
        return 2;
    }
    QByteArray ini;
    if (!readFile(metainfo ? args.at(3) : args.at(0), &ini))
        return 1;
    const QStringList ids = ProgramConfig(ini).hidFilter();

    if (metainfo) {
        QByteArray templateText;
        if (!readFile(args.at(1), &templateText))
            return 1;
        const QString text =
            UdevRule::fillMetainfo(QString::fromUtf8(templateText), UdevRule::modaliases(ids));
        return writeFile(args.at(2), text) ? 0 : 1;
    }
    QStringList unusable;
    const QString text = UdevRule::ruleText(ids, &unusable);
    for (const QString &id : unusable)
        err() << "mkudevrule: no vendor in hardware ID " << id << ", left out of the rule\n";
    return writeFile(args.at(1), text) ? 0 : 1;
}

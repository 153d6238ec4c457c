#include "platform/registry/registrykey.h"

#include <QCoreApplication>

namespace RegistryKey
{

QString normalizedPath(const QString &keyPath)
{
    return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

QString matchKey(const QString &text)
{
    return text.toCaseFolded();
}

QStringList pathAndAncestors(const QString &normalizedPath)
{
    QStringList result;
    if (normalizedPath.isEmpty())
        return result;
    const QStringList parts = normalizedPath.split(QLatin1Char('\\'));
    QString path;
    for (const QString &part : parts) {
        if (!path.isEmpty())
            path += QLatin1Char('\\');
        path += part;
        result.append(path);
    }
    return result;
}

QByteArray dwordBytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

quint32 dwordFromBytes(const QByteArray &bytes)
{
    quint32 value = 0;
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        value |= static_cast<quint32>(static_cast<quint8>(bytes[i])) << (8 * i);
    return value;
}

void throwWrongType(const QString &name, RegistryValueType wanted)
{
    const QString message =
        wanted == RegistryValueType::Binary
            ? QCoreApplication::translate("RegistryStore",
                                          "The registry value \"%1\" is not binary data.")
            : QCoreApplication::translate("RegistryStore",
                                          "The registry value \"%1\" is not a 32-bit number.");
    throw RegistryError(message.arg(name).toStdString());
}

} // namespace RegistryKey

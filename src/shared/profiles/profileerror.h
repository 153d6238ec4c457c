// Failures of the profile storage that are not turned into a result: a file
// that exists but cannot be read, a write that fails, a folder that cannot be
// created. Registry failures arrive as RegistryError. The text is the
// translated sentence to show (UTF-8 in what()).
#pragma once

#include <QCoreApplication>
#include <QString>

#include <stdexcept>
#include <string>

class ProfileStorageError : public std::runtime_error
{
public:
    explicit ProfileStorageError(const QString &text) : std::runtime_error(text.toStdString()) {}

    QString text() const { return QString::fromUtf8(what()); }

    // The translated sentence for one of the texts below, with its arguments.
    static QString tr(const char *text) { return QCoreApplication::translate("Profiles", text); }
};

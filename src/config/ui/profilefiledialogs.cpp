#include "config/ui/profilefiledialogs.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace
{

QString filter()
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(ProfileFileFilterName),
                                         QString::fromLatin1(ProfileFileFilterPattern));
}

} // namespace

QtProfileFileDialogs::QtProfileFileDialogs(QWidget *parent,
                                           std::function<void(const QString &)> showMessage)
    : m_parent(parent), m_showMessage(std::move(showMessage))
{
}

QString QtProfileFileDialogs::openFile(const QString &folder)
{
    return QFileDialog::getOpenFileName(
        m_parent, QCoreApplication::translate("TQXCfgMain", "Load File"), folder, filter());
}

QString QtProfileFileDialogs::saveFile(const QString &folder)
{
    QFileDialog dialog(m_parent, QCoreApplication::translate("TQXCfgMain", "Save As"), folder,
                       filter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(ProfileFileExtension));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void QtProfileFileDialogs::showMessage(const QString &text)
{
    // The shared layer hands its text over as it is; every shown text is
    // translated here.
    if (m_showMessage)
        m_showMessage(QCoreApplication::translate("Profiles", text.toUtf8().constData()));
}

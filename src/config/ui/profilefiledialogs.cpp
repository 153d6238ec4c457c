#include "config/ui/profilefiledialogs.h"

#include "shared/profiles/profilejson.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace
{

QString pfdFilter()
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(ProfileFileFilterName),
                                         QString::fromLatin1(ProfileFileFilterPattern));
}

QString jsonFilter()
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(ProfileJson::FilterName),
                                         QString::fromLatin1(ProfileJson::FilterPattern));
}

} // namespace

QtProfileFileDialogs::QtProfileFileDialogs(QWidget *parent,
                                           std::function<void(const QString &)> showMessage)
    : m_parent(parent), m_showMessage(std::move(showMessage))
{
}

QString QtProfileFileDialogs::openFile(const QString &folder)
{
    // Both kinds at once first; the file's extension tells them apart.
    const QString both = QStringLiteral("%1, %2 (%3 %4)")
                             .arg(QString::fromLatin1(ProfileFileFilterName),
                                  QString::fromLatin1(ProfileJson::FilterName),
                                  QString::fromLatin1(ProfileFileFilterPattern),
                                  QString::fromLatin1(ProfileJson::FilterPattern));
    return QFileDialog::getOpenFileName(
        m_parent, QCoreApplication::translate("TQXCfgMain", "Load File"), folder,
        QStringList{both, pfdFilter(), jsonFilter()}.join(QStringLiteral(";;")));
}

QString QtProfileFileDialogs::saveFile(const QString &folder)
{
    QFileDialog dialog(m_parent, QCoreApplication::translate("TQXCfgMain", "Save As"), folder);
    dialog.setNameFilters({pfdFilter(), jsonFilter()});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(ProfileFileExtension));
    // A name typed without an extension gets that of the chosen kind.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &f) {
        dialog.setDefaultSuffix(
            QString::fromLatin1(f == jsonFilter() ? ProfileJson::Extension : ProfileFileExtension));
    });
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

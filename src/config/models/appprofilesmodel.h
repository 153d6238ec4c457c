// The Applications dialog's working copy of the per-application rules: a
// table of application ids and their profiles, and the pause switch. Nothing
// reaches the store until commit(), which writes only what was edited.
#pragma once

#include "shared/appprofiles/appprofilerules.h"

#include <QAbstractTableModel>
#include <QString>

class RegistryStore;

class AppProfilesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, ProfileColumn, ColumnCount };

    struct Added {
        // The row of the new or changed rule; -1 when the id was refused.
        int row = -1;
        // Why the id was refused (translated); empty when it was not.
        QString problem;
    };

    explicit AppProfilesModel(AppProfileSettings saved, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A rule for the id (blanks around it dropped), or the location for the
    // rule that has the id in any case.
    Added add(const QString &appId, int location);
    void setLocation(int row, int location);
    void remove(int row);
    void setPaused(bool paused);

    bool paused() const { return m_edited.paused; }
    // The location of a row's rule; -1 for no row.
    int location(int row) const;
    const AppProfileSettings &edited() const { return m_edited; }
    bool isChanged() const;

    // Writes the edits into the store in one transaction, all or nothing:
    // rules removed here are removed, rules added or changed here are set,
    // the pause switch when it changed. Rules another program changed
    // meanwhile and that were not edited here stay. Holds the store's lock
    // for these writes only. Throws RegistryError.
    void commit(RegistryStore &store) const;

    // "Profile 1" or "Profile 2", translated.
    static QString locationName(int location);
    // The texts follow a language change.
    void retranslate();

private:
    AppProfileSettings m_saved;
    AppProfileSettings m_edited;
};

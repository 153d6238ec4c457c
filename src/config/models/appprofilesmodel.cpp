#include "config/models/appprofilesmodel.h"

#include "platform/registry/registrystore.h"

#include <algorithm>

namespace
{

bool sameId(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const AppProfileRule *findRule(const QList<AppProfileRule> &rules, const QString &appId)
{
    const auto it = std::find_if(rules.cbegin(), rules.cend(),
                                 [&](const AppProfileRule &r) { return sameId(r.appId, appId); });
    return it == rules.cend() ? nullptr : &*it;
}

} // namespace

AppProfilesModel::AppProfilesModel(AppProfileSettings saved, QObject *parent)
    : QAbstractTableModel(parent), m_saved(std::move(saved)), m_edited(m_saved)
{
}

int AppProfilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_edited.rules.size());
}

int AppProfilesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AppProfilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_edited.rules.size())
        return {};
    const AppProfileRule &rule = m_edited.rules[index.row()];
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return index.column() == IdColumn ? rule.appId : locationName(rule.location);
}

QVariant AppProfilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == IdColumn ? tr("Application") : tr("Profile");
}

AppProfilesModel::Added AppProfilesModel::add(const QString &appId, int location)
{
    const QString id = appId.trimmed();
    const AppIdProblem problem = AppProfileRules::checkId(id);
    if (problem != AppIdProblem::Valid)
        return {-1, AppProfileRules::problemText(problem)};
    auto &rules = m_edited.rules;
    for (int row = 0; row < rules.size(); ++row) {
        if (sameId(rules[row].appId, id)) {
            // The spelling typed last is the one kept, as in the store.
            rules[row] = {id, location};
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
            return {row, {}};
        }
    }
    const auto at = std::find_if(rules.cbegin(), rules.cend(), [&](const AppProfileRule &r) {
        return r.appId.compare(id, Qt::CaseInsensitive) > 0;
    });
    const int row = static_cast<int>(at - rules.cbegin());
    beginInsertRows({}, row, row);
    rules.insert(row, {id, location});
    endInsertRows();
    return {row, {}};
}

void AppProfilesModel::setLocation(int row, int location)
{
    if (row < 0 || row >= m_edited.rules.size() || (location != 0 && location != 1))
        return;
    m_edited.rules[row].location = location;
    emit dataChanged(index(row, ProfileColumn), index(row, ProfileColumn));
}

void AppProfilesModel::remove(int row)
{
    if (row < 0 || row >= m_edited.rules.size())
        return;
    beginRemoveRows({}, row, row);
    m_edited.rules.removeAt(row);
    endRemoveRows();
}

void AppProfilesModel::setPaused(bool paused)
{
    m_edited.paused = paused;
}

int AppProfilesModel::location(int row) const
{
    return row >= 0 && row < m_edited.rules.size() ? m_edited.rules[row].location : -1;
}

bool AppProfilesModel::isChanged() const
{
    return m_edited.rules != m_saved.rules || m_edited.paused != m_saved.paused;
}

void AppProfilesModel::commit(RegistryStore &store) const
{
    RegistryExclusiveLock lock(store);
    RegistryTransaction transaction(store);
    AppProfileRules rules(store);
    for (const AppProfileRule &old : m_saved.rules)
        if (!findRule(m_edited.rules, old.appId))
            rules.removeRule(old.appId);
    for (const AppProfileRule &rule : m_edited.rules) {
        const AppProfileRule *old = findRule(m_saved.rules, rule.appId);
        if (!old || *old != rule)
            rules.setRule(rule.appId, rule.location);
    }
    if (m_edited.paused != m_saved.paused)
        rules.setPaused(m_edited.paused);
    transaction.commit();
}

QString AppProfilesModel::locationName(int location)
{
    return location == 0 ? tr("Profile 1") : tr("Profile 2");
}

void AppProfilesModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_edited.rules.isEmpty())
        emit dataChanged(index(0, ProfileColumn), index(rowCount() - 1, ProfileColumn));
}

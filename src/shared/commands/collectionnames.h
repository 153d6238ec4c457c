// The naming rule of our item collections: an item added without a name
// gets "<prefix><n>" with the smallest n >= 1 that no item holds yet,
// compared without regard to case.
#pragma once

#include <QString>
#include <QStringList>

namespace CollectionNames
{

// The smallest n >= 1 such that prefix + n is not among `taken`.
int firstFreeNumber(const QString &prefix, const QStringList &taken);

} // namespace CollectionNames

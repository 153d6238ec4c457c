#include "shared/commands/namedcollection.h"

namespace CollectionNames
{

int firstFreeNumber(const QString &prefix, const QStringList &taken)
{
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!taken.contains(candidate, Qt::CaseInsensitive))
            return n;
    }
}

} // namespace CollectionNames

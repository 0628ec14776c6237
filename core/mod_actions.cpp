#include "core/mod_actions.h"

namespace zp {

bool IsActionCode(int actionType)
{
    return actionType >= AddBefore && actionType <= Delete;
}

int ActionCodeOf(const OptNumber& stored)
{
    return stored && *stored >= AddBefore && *stored <= Delete ? int(*stored) : -1;
}

QString InstanceName(const OptNumber& instance)
{
    if (!instance)
        return QString();
    return *instance == 0 ? QStringLiteral("All") : QString::number(*instance);
}

QString ActionName(int actionType)
{
    static const QString names[] = {
        QStringLiteral("Add Before"),
        QStringLiteral("Add After"),
        QStringLiteral("Insert"),
        QStringLiteral("Append"),
        QStringLiteral("Replace"),
        QStringLiteral("Delete"),
    };
    return IsActionCode(actionType) ? names[actionType] : QString();
}

} // namespace zp

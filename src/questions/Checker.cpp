#include "questions/Checker.h"

namespace bravikon {

int RunChecker(const QStringList& arguments)
{
    Q_UNUSED(arguments);
    return 2;
}

} // namespace bravikon

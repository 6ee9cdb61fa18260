#include "questions/Location.h"

namespace bravikon {

QString TeacherHost()
{
    return QStringLiteral(BRAVIKON_TEACHER_HOST);
}

} // namespace bravikon

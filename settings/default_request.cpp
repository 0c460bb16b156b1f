/*
 * Supplies the starting value of Settings::Request; the macro must expand to a quoted literal,
 * because QStringLiteral accepts nothing else.
 */
#include "settings/settings.h"

namespace korvalen {

QString DefaultRequest() { return QStringLiteral(KORVALEN_DEFAULT_REQUEST); }

}  // namespace korvalen

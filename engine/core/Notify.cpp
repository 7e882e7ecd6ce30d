/*
 * Resets the value fields of a notification record; adr keeps its value.
 */
#include "engine/core/Notify.h"

namespace torv {

void NotifyInfoRec::Clear() {
    bool_ = false;
    card = 0;
    str.clear();
}

} // namespace torv

/*
 * Defines the one shared settings record and the automatic-setting flag, zero at start.
 */
#include "main/history.h"

namespace horavane {

THistory History;
std::int32_t autoSetActive = 0;

} // namespace horavane

#include "history.h"

THistory History;
std::int32_t autoSetActive = 0;

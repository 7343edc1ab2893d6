#include "history.h"

THistory History;

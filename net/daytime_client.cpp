#include "daytime_client.h"

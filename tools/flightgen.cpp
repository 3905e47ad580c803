#include "flightgen.h"

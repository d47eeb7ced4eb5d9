#include "capture/AdapterInfo.h"

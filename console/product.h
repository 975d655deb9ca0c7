// The product name and the console's own version (base/version.h), shown
// in every screen header.
#pragma once

#include "app/app-config.h"
#include "base/version.h"

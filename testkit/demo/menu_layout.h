// The front end's model layout, which the demo data tool writes its files by.
#pragma once

#include "menu/menu_layout.h"

// The menu item tables and their builders.
#include "menu/menu_items.h"

#include "digitize/tablet.h"

TabletSettings tablet_settings{-1, 0, 300, 300, 0};

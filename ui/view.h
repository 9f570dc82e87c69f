// Views: the services other components use of the view module.
#pragma once

// Rounds a coordinate to the grid of the given step and origin.
void view_snap(double* value, double step, double origin);

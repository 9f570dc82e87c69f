// Banded printing of a collected layer: points snapped to the device grid
// go to the device's point output; a filled layer too large for one
// polygon is printed in bands, each clipped on the device and every path
// clipped to the band so that the fill stays right inside it.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathLayer;

// Prints the layer of the object on the print device.
void prn_band_layer(DocContext* ctx, DocObject* obj, PathLayer* layer);
// When filling is on: asks whether to go on without filling (clears fill;
// "no" sets the abort switch); the user's choice, 1 when fill was off.
int16_t prn_fill_question();

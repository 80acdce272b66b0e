// The rasteriser's shared colour-table pointers, blend mask and drawing origin.
#include "graphics/raster_state.h"

const std::uint8_t* InverseColourTable = nullptr;
const std::uint8_t* AverageTable = nullptr;
const std::uint8_t* ModulateTable = nullptr;
const std::uint16_t* PixelTable = nullptr;
const std::uint16_t* ShadeTable16 = nullptr;

std::uint32_t BlendMask = 0;

RasterOriginState RasterOrigin = {0, 0};

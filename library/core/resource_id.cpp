// The table of resource type codes.
#include "core/resource_id.h"

// Maps type numbers to four-character codes by position and compares types through them, so the
// entries must stay in the order of the ResourceType constants.
const std::uint32_t g_ResourceTypeCodes[ResourceType::kCount] = {
    FourCC("NONE"), FourCC("INT "), FourCC("STRG"), FourCC("BOOL"), FourCC("IMAG"), FourCC("PAL "),
    FourCC("COL "), FourCC("LIST"), FourCC("RES "), FourCC("ZRLE"), FourCC("BTMP"), FourCC("PTCH"),
    FourCC("EFF "), FourCC("TUNE"), FourCC("BIN "), FourCC("TXTR"), FourCC("CLUT"), FourCC("FRAM"),
    FourCC("MOVI"), FourCC("FUNB"), FourCC("FUNC"), FourCC("CTR1"), FourCC("DIRC"), FourCC("LIST"),
    FourCC("LIST"), FourCC("ANY "),
};

std::uint32_t ResourceTypeCode(std::uint32_t type) {
    return type < ResourceType::kCount ? g_ResourceTypeCodes[type] : 0;
}

// Types 7 and 24 match, both being "LIST". A number from 26 up matches nothing, not even itself.
bool SameResourceType(std::uint32_t a, std::uint32_t b) {
    return a < ResourceType::kCount && b < ResourceType::kCount &&
           g_ResourceTypeCodes[a] == g_ResourceTypeCodes[b];
}

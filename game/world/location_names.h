// The names of the 239 Locations, by Location number.
#pragma once

#include "world/locations.h"

// Holds the display names as string literals in a fixed table whose row position is the Location
// number. locations.cpp copies the pointers into g_Locations at start-up, which is sound because
// literals live as long as the program. The numbers at the row ends are mere comments, so a row
// inserted or removed shifts the names after it. Too many rows fail to compile, but a missing row
// or a lost comma, which joins two names into one, compiles and leaves the last pointer null.
// Names are not unique: 60 and 62 are both "Slow Drift Tube Room", so a name cannot serve as a
// key.
inline constexpr const char* kLocationNames[kLocationCount] = {
    "The Void",                      // 0
    "Visitors Quarters",             // 1
    "Life Support Center",           // 2
    "Life Support Node Room",        // 3
    "Geodome Washroom",              // 4
    "High Security Cell",            // 5
    "Gardener's Quarters",           // 6
    "Observatory",                   // 7
    "Garden Tools Store",            // 8
    "Green House",                   // 9
    "Navigator's Quarters",          // 10
    "Pillar Garden",                 // 11
    "Fountain Garden",               // 12
    "Cinema",                        // 13
    "Video Recreation Room",         // 14
    "Sapling Room",                  // 15
    "Hydroponics Room",              // 16
    "Gymnasium",                     // 17
    "Environment Control",           // 18
    "Tree Growth Room",              // 19
    "Seedling Room",                 // 20
    "Water Tank House",              // 21
    "Water Storage Unit",            // 22
    "Water Recycling Center",        // 23
    "Water Pump House",              // 24
    "Observation Deck",              // 25
    "Pure LOxy Room",                // 26
    "Filter LOxy Room",              // 27
    "Reclaimed LOxy Room",           // 28
    "Cleansing LOxy Room",           // 29
    "Auxiliary LOxy Room",           // 30
    "Relaxation Room",               // 31
    "Bridge",                        // 32
    "Captain's Quarters",            // 33
    "Captain's Office",              // 34
    "Vazid Room",                    // 35
    "Captain's Mess",                // 36
    "Data Bank Cluster",             // 37
    "Star Lab",                      // 38
    "Star Lab Prep Room",            // 39
    "Science Store",                 // 40
    "Kenyon Research Lab",           // 41
    "Ancillary Research",            // 42
    "Research Washroom",             // 43
    "Kenyon Trap Control",           // 44
    "Fast Drift Tube Room",          // 45
    "Research Vending Room",         // 46
    "Science Lecture Room",          // 47
    "Research Fan Room",             // 48
    "Air Conditioning Center",       // 49
    "Research Pump Room",            // 50
    "Main Science Area",             // 51
    "Jurell's Quarters",             // 52
    "Vazid Terminal Room",           // 53
    "Womak's Quarters",              // 54
    "Po and Drassan's Quarters",     // 55
    "Astronomy Lab",                 // 56
    "Mass Spectrometer Lab",         // 57
    "Matter Analysis Lab",           // 58
    "Medical Vending Room",          // 59
    "Slow Drift Tube Room",          // 60
    "Slow Kenyon Trap Room",         // 61
    "Slow Drift Tube Room",          // 62
    "Fast Kenyon Trap Room",         // 63
    "Particle Analysis Lab",         // 64
    "Sickbay",                       // 65
    "Medical Analysis Ward",         // 66
    "Azirra's Quarters",             // 67
    "Medical Research Lab",          // 68
    "Hayz's Quarters",               // 69
    "Gallahi's Quarters",            // 70
    "Thryst's Quarters",             // 71
    "Holding Cell",                  // 72
    "Pharmacy",                      // 73
    "Kenyon Analysis Lab",           // 74
    "Malichek's Quarters",           // 75
    "Lunjoy's Quarters",             // 76
    "Magum's Quarters",              // 77
    "Camik's Quarters",              // 78
    "Vazid Relay Room",              // 79
    "Downle and Kata's Quarters",    // 80
    "Kee and Medler's Quarters",     // 81
    "Lucis' Quarters",               // 82
    "Crump's Quarters",              // 83
    "Leece's Quarters",              // 84
    "Ware's Quarters",               // 85
    "Voosto's Quarters",             // 86
    "Drum's Quarters",               // 87
    "Kinkane's Quarters",            // 88
    "Shavell's Quarters",            // 89
    "Ancillary Analysis",            // 90
    "Lower Holding Cell",            // 91
    "Garrilac's Quarters",           // 92
    "Roth's Quarters",               // 93
    "Rhodey's Quarters",             // 94
    "Lopan's Quarters",              // 95
    "Bauth's Quarters",              // 96
    "Yorry's Quarters",              // 97
    "Port Jet Monitor",              // 98
    "Main Engineering Lab",          // 99
    "Stern Jet Monitor",             // 100
    "Opil's Quarters",               // 101
    "Nurtle's Quarters",             // 102
    "Keevan's Quarters",             // 103
    "Aztik's Quarters",              // 104
    "Immil's Quarters",              // 105
    "Manoo and Drazzle's Quarters",  // 106
    "Aft Jet Monitor",               // 107
    "Auxiliary Engine Room",         // 108
    "Starboard Jet Monitor",         // 109
    "Particle Capture Unit",         // 110
    "Engineering Washroom",          // 111
    "Engineering Vending",           // 112
    "Kenyon Collection Room",        // 113
    "Vazid Interface Center",        // 114
    "Telemetry Control Room",        // 115
    "Gunny's Quarters",              // 116
    "Giassa's Quarters",             // 117
    "Evinroh and Bartle's Quarters", // 118
    "Marfic and Geller's Quarters",  // 119
    "Vrite and Karjenum's Quarters", // 120
    "Tan and Clich's Quarters",      // 121
    "Phlaxomil's Quarters",          // 122
    "Mandana's Quarters",            // 123
    "Security Bridge",               // 124
    "Security Operation Room",       // 125
    "Kenyon Store Room",             // 126
    "Deceleration Lab",              // 127
    "Port Laser Station",            // 128
    "Lower Washroom",                // 129
    "Starboard Laser Station",       // 130
    "Lower Vending Room",            // 131
    "OffPort Laser Sation",          // 132
    "Energy Control Center",         // 133
    "Offboard Laser Station",        // 134
    "Web Control Center",            // 135
    "Engineering Fan Room",          // 136
    "Hull Temp Control",             // 137
    "Engineering Pump Room",         // 138
    "Shielding Control Room",        // 139
    "Main Drive Room",               // 140
    "Main Engine Room",              // 141
    "Jigrette Quarters",             // 142
    "Chavarik's Quarters",           // 143
    "Shield Generator Room",         // 144
    "Subsidiary Drive Room",         // 145
    "Drax's Quarters",               // 146
    "Store Room",                    // 147
    "Stabelli's Quarters",           // 148
    "Slab Meltdown Foundry",         // 149
    "BackUp Drive Room",             // 150
    "Secondary Engine Room",         // 151
    "Heat Distribution Room",        // 152
    "Web Runner Bay",                // 153
    "Heat Collection Room",          // 154
    "Emergency Drive Room",          // 155
    "Shield Distribution Room",      // 156
    "Shield Focus Center",           // 157
    "Shield Room",                   // 158
    "Slab PreMelt Room",             // 159
    "Melt Discharge Room",           // 160
    "PreMelt Discharge Room",        // 161
    "Primary Slab Store",            // 162
    "OutBound Slab Store",           // 163
    "Auxiliary Bridge",              // 164
    "Auxiliary Storage Room",        // 165
    "Communications Center",         // 166
    "Kenyon Storage Room",           // 167
    "Kenyon Viewing Room",           // 168
    "Cryogenics Center",             // 169
    "Auxillary Cryogenics",          // 170
    "Auxiliary Engine Room",         // 171
    "Vazid Core Board Room",         // 172
    "Kenyon Viewing Site",           // 173
    "Departure Lounge 1",            // 174
    "Departure Lounge 2",            // 175
    "Docking Bay",                   // 176
    "Service Area",                  // 177
    "Docking Control Room",          // 178
    "Main Guest Quarters",           // 179
    "Guest Quarters",                // 180
    "Air Lock",                      // 181
    "Q. Lock 1",                     // 182
    "Q. Lock 2",                     // 183
    "Medical Research Area",         // 184
    "End of VR Maze",                // 185
    "W.R.Doorway",                   // 186
    "Circuit Control Area",          // 187
    "Aztik's Shower",                // 188
    "Lucis' Shower",                 // 189
    "West Lift",                     // 190
    "East Lift",                     // 191
    "Senator's Shower",              // 192
    "Docking Chamber",               // 193
    "Particle Storage Room",         // 194
    "Outside Senator's Quarters",    // 195
    "Ta's Shower",                   // 196
    "Captain's Shower",              // 197
    "Po and Drassan's Shower",       // 198
    "Malichek's Shower",             // 199
    "Lunjoy's Shower",               // 200
    "Magum's Shower",                // 201
    "Camik's Shower",                // 202
    "Downle and Kata's Shower",      // 203
    "Kee and Medler's Shower",       // 204
    "Crump's Shower",                // 205
    "Leece's Shower",                // 206
    "Ware's Shower",                 // 207
    "Voosto's Shower",               // 208
    "Drum's Shower",                 // 209
    "Kinkane's Shower",              // 210
    "Shavell's Shower",              // 211
    "Roth's Shower",                 // 212
    "Rhodey's Shower",               // 213
    "Lopan's Shower",                // 214
    "Bauth's Shower",                // 215
    "Yorry's Shower",                // 216
    "Opil's Shower",                 // 217
    "Nurtle's Shower",               // 218
    "Keevan's Shower",               // 219
    "Immil's Shower",                // 220
    "Giassa's Shower",               // 221
    "Evinroh and Bartle's Shower",   // 222
    "Marfic and Geller's Shower",    // 223
    "Vrite and Karjenum's Shower",   // 224
    "Tan and Clich's Shower",        // 225
    "Phlaxomil's Shower",            // 226
    "Mandana's Shower",              // 227
    "Jigrette Shower",               // 228
    "Chavarik's Shower",             // 229
    "Drax's Shower",                 // 230
    "Stabelli's Shower",             // 231
    "Outside Medical Research",      // 232
    "Service Area Exit1",            // 233
    "Service Area Exit2",            // 234
    "Outside Senator's Passage",     // 235
    "Navigation Chamber",            // 236
    "Inside Q. Lock 1",              // 237
    "Inside Q. Lock 2",              // 238
};

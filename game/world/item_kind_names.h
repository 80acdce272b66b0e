// The names of the 221 item kinds, by kind number, and the program's own record of kind 220.
#pragma once

#include "world/items.h"

// Gives each item kind its name by position alone: the entry's place in the table is the kind
// number, and the numbers at the line ends are only notes. Inserting or removing a row therefore
// shifts the name of each kind after it, and a missing row at the end leaves a null pointer, while
// a surplus row does not compile. Names are not unique, so a kind cannot be found by its name:
// "rubble" stands at 155, 156 and 172, "steam spray" at 175 and 219, "Microwave Oven" at 124 and
// 209. FixedKind220 takes its name from the last entry, so the two must stay in step.
inline constexpr const char* kItemKindNames[kItemKindCount] = {
    "Energy Grid",                  // 0
    "Ion Decelerator 1",            // 1
    "Ion Decelerator 2",            // 2
    "Matter Collector",             // 3
    "Collection Regulatory Board",  // 4
    "Energy Control Panel",         // 5
    "Transporter Control Unit",     // 6
    "Security Control Board",       // 7
    "Telemetry Control Board",      // 8
    "Telemeter",                    // 9
    "Aft Swing Thruster",           // 10
    "Stern Swing Thruster",         // 11
    "Port Roll Thruster",           // 12
    "Starboard Roll Thruster",      // 13
    "Engine Coolant System",        // 14
    "Engine Coolant Control",       // 15
    "Thrust synchronizer",          // 16
    "Sync Control Board",           // 17
    "Temperature Control",          // 18
    "Slab Feeder",                  // 19
    "Carbide Melting Control",      // 20
    "Heat Collection Unit",         // 21
    "Engineering Heat Drain",       // 22
    "Research Heat Drain",          // 23
    "Geodome Heat Drain",           // 24
    "Shield Focuser",               // 25
    "Heat Shield Generator",        // 26
    "Magnetic Shield Generator",    // 27
    "Magnetic Shield Distributor",  // 28
    "Heat Shield Distributor",      // 29
    "Docking Control Panel",        // 30
    "Web Control Unit",             // 31
    "Main Line Mining Web",         // 32
    "Deceleration Tube",            // 33
    "Fast Kenyon Collector",        // 34
    "Medium Kenyon Collector",      // 35
    "Slow Kenyon Collector",        // 36
    "Collector Switch Mechanism",   // 37
    "V.U.V.U.V. Control Panel",     // 38
    "V.U.V.U.V. data bank board",   // 39
    "Surge Filtration Unit",        // 40
    "V.U.V.U.V. Core Board",        // 41
    "V.U.V.U.V. terminal #1",       // 42
    "V.U.V.U.V. terminal #2",       // 43
    "V.U.V.U.V. terminal #3",       // 44
    "Chief Scientist's terminal",   // 45
    "Science Subprocessor",         // 46
    "Library Subprocessor",         // 47
    "Targeting Subprocessor",       // 48
    "Chief Doctor's terminal",      // 49
    "Captain's terminal",           // 50
    "Science terminal",             // 51
    "Medical terminal",             // 52
    "Security terminal",            // 53
    "Engineering terminal",         // 54
    "Armaments Console",            // 55
    "Instrument Trunk",             // 56
    "Radiation Detection Unit",     // 57
    "Spectrum Analysis Unit",       // 58
    "Research Simulator",           // 59
    "Solar System Monitor",         // 60
    "Kenyon Analysis Unit",         // 61
    "Kenyon Research Tank",         // 62
    "Radio Wave Detection Unit",    // 63
    "Matter Analysis Unit",         // 64
    "Stasis Projection Unit",       // 65
    "Culture Analysis Unit",        // 66
    "Tissue Analyzer",              // 67
    "Radiation Therapy Unit",       // 68
    "Personnel Diagnostic Unit",    // 69
    "Surgical Unit",                // 70
    "Xray/Cat Scanner",             // 71
    "Engineering Atmos Pump",       // 72
    "Research Atmos Pump",          // 73
    "Geodome Atmos Pump",           // 74
    "Atmosphere Exchanger",         // 75
    "O2 Cooling Unit",              // 76
    "H2O Reclamation Unit",         // 77
    "CO2 Collection Unit",          // 78
    "CO2 Recycling Unit",           // 79
    "H2O Recycling Unit",           // 80
    "Pure H2O Tank",                // 81
    "Reclaimed H2O Tank",           // 82
    "Geodome Water Pump",           // 83
    "Research Water Pump",          // 84
    "Mainline Water Pump",          // 85
    "Water Purification Unit",      // 86
    "Water Collector",              // 87
    "Engineering Water Pump",       // 88
    "Engineering Light Relay",      // 89
    "Research Light Relay",         // 90
    "Main Light Relay Board",       // 91
    "Research Comms Relay",         // 92
    "Mainline Comms Relay",         // 93
    "Geodome Comms Relay",          // 94
    "Geodome Light Relay",          // 95
    "Nutrient Tanks",               // 96
    "Botany Control Board",         // 97
    "Food Storage Control Panel",   // 98
    "Food Preparation Console",     // 99
    "Lecture Hall Control Panel",   // 100
    "Gym Equipment Panel",          // 101
    "Projector",                    // 102
    "Video Recreation Board",       // 103
    "Life Support Control Board",   // 104
    "Shielding Control Board",      // 105
    "Engineering Comms Relay",      // 106
    "Machine Flux Inhibitor",       // 107
    "Holographic Sequencer",        // 108
    "V.U.V.U.V. Node",              // 109
    "Instruments Node",             // 110
    "Medical Node",                 // 111
    "Utilities Node",               // 112
    "Food & Recreation Node",       // 113
    "Mining Node",                  // 114
    "Weaponry Node",                // 115
    "Atmosphere Node",              // 116
    "Shielding Node",               // 117
    "Thrusters Node",               // 118
    "Dock Door Control",            // 119
    "Environment Monitor",          // 120
    "Aux Engine Control",           // 121
    "Chamber Access Panel",         // 122
    "strange panel",                // 123
    "Microwave Oven",               // 124
    "Irradiator Control",           // 125
    "Undefined#1",                  // 126
    "Undefined#2",                  // 127
    "Undefined#3",                  // 128
    "Undefined#4",                  // 129
    "Undefined#5",                  // 130
    "Undefined#6",                  // 131
    "Undefined#7",                  // 132
    "Undefined#8",                  // 133
    "Master Repair Kit",            // 134
    "environment suit",             // 135
    "medical scanner",              // 136
    "night vision goggles",         // 137
    "radiation detector",           // 138
    "clock",                        // 139
    "Dania's note",                 // 140
    "Elysium",                      // 141
    "Tachyon tracer",               // 142
    "Temporal Tracker",             // 143
    "complete irradiation report",  // 144
    "Codename ShatterJack file",    // 145
    "time management data",         // 146
    "installation manifest",        // 147
    "security report",              // 148
    "note from Garrilac to Jurrel", // 149
    "note from Jurrel to Dania",    // 150
    "poison food",                  // 151
    "electrical repair kit",        // 152
    "mechanical repair kit",        // 153
    "stimulant",                    // 154
    "rubble",                       // 155
    "rubble",                       // 156
    "canister of Kenyons",          // 157
    "First Aid kit",                // 158
    "activation key",               // 159
    "inactive override panel",      // 160
    "active override panel",        // 161
    "radiation report",             // 162
    "Kenyon report",                // 163
    "Medical pass",                 // 164
    "unformatted disk",             // 165
    "Orbital disk",                 // 166
    "Vazid disk",                   // 167
    "Correction Plan disk",         // 168
    "Science Dossier",              // 169
    "Azzira's Report",              // 170
    "credentials",                  // 171
    "rubble",                       // 172
    "fire",                         // 173
    "water spray",                  // 174
    "steam spray",                  // 175
    "strange glow",                 // 176
    "shower",                       // 177
    "locked security file",         // 178
    "evidence recording",           // 179
    "flow inhibitor",               // 180
    "message printout",             // 181
    "pesticide",                    // 182
    "Kenyon collection case",       // 183
    "Braille book",                 // 184
    "computer override device",     // 185
    "hard drive",                   // 186
    "Yacht Beacon",                 // 187
    "food",                         // 188
    "fungus",                       // 189
    "fungus",                       // 190
    "fungus",                       // 191
    "fungus",                       // 192
    "force field",                  // 193
    "gold chain",                   // 194
    "picture of a rabbit",          // 195
    "picture of a rabbit",          // 196
    "picture of a rabbit",          // 197
    "picture of a rabbit",          // 198
    "picture of a rabbit",          // 199
    "picture of a rabbit",          // 200
    "picture of a rabbit",          // 201
    "picture of a rabbit",          // 202
    "picture of a rabbit",          // 203
    "picture of a rabbit",          // 204
    "picture of a rabbit",          // 205
    "picture of a rabbit",          // 206
    "Mobile Scanner",               // 207
    "Launch Key",                   // 208
    "Microwave Oven",               // 209
    "battery pack",                 // 210
    "Bull Whip",                    // 211
    "electronic game",              // 212
    "handcuffs",                    // 213
    "hand grenade",                 // 214
    "inactive button",              // 215
    "active button",                // 216
    "smoke",                        // 217
    "flame jet",                    // 218
    "steam spray",                  // 219
    "teleport field",               // 220
};

// Kind 220, a teleport field shown by scene emitter definition 12: the program's own record,
// never read from the game data.
inline ItemKind FixedKind220() {
    // The record is built afresh and returned by value, so a caller can change its copy without
    // touching another's. Fields not set here keep what ItemKind starts them with. The model
    // number 252 selects an emitter, not a model in the pack: numbers from 240 on are emitters,
    // and 252 - 240 = 12 is the definition. The same 12 picks the height in kEmitterHeights, so
    // the field stands 160 above the floor. Changing the model number thus changes both the effect
    // and its height, and a value below 240 would be looked up in the table of pack sectors
    // instead.
    ItemKind kind;
    kind.number = 220;
    kind.flags = 1;
    kind.name = kItemKindNames[220];
    kind.model = 252;
    kind.groupByte = 255;
    kind.itemClass = 16;
    kind.value = 3;
    kind.weight = 255;
    return kind;
}

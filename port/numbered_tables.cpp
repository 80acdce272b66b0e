// The game's numbered-file tables: the resource id of each file number and the console's file
// and folder names that the numbers stood for.
#include "port/numbered_data.h"

// Numbers 0 to 84 are five files per deck (.DAT, .PCK, .DB, .DIR, MACH.PCK); 94 and 131 have
// no resource here; from 143 on the names no longer describe the resource the id names; 160
// to 173 are model files and 174 to 182 films.
const ResourceId ResourceIdList[kNumberedFileCount + 1] = {
    0x38000D, // 0 HANG.DAT
    0x370014, // 1 HANG.PCK
    0x370013, // 2 HANG.DB
    0x38000E, // 3 HANG.DIR
    0x370015, // 4 HANGMACH.PCK
    0x380005, // 5 EPT.DAT
    0x370008, // 6 EPT.PCK
    0x370007, // 7 EPT.DB
    0x380006, // 8 EPT.DIR
    0x370009, // 9 EPTMACH.PCK
    0x380003, // 10 EPL.DAT
    0x370005, // 11 EPL.PCK
    0x370004, // 12 EPL.DB
    0x380004, // 13 EPL.DIR
    0x370006, // 14 EPLMACH.PCK
    0x380001, // 15 DOCK.DAT
    0x370002, // 16 DOCK.PCK
    0x370001, // 17 DOCK.DB
    0x380002, // 18 DOCK.DIR
    0x370003, // 19 DOCKMACH.PCK
    0x38000B, // 20 GEOT.DAT
    0x370011, // 21 GEOT.PCK
    0x370010, // 22 GEOT.DB
    0x38000C, // 23 GEOT.DIR
    0x370012, // 24 GEOTMACH.PCK
    0x380009, // 25 GEOM.DAT
    0x37000E, // 26 GEOM.PCK
    0x37000D, // 27 GEOM.DB
    0x38000A, // 28 GEOM.DIR
    0x37000F, // 29 GEOMMACH.PCK
    0x380007, // 30 GEOB.DAT
    0x37000B, // 31 GEOB.PCK
    0x37000A, // 32 GEOB.DB
    0x380008, // 33 GEOB.DIR
    0x37000C, // 34 GEOBMACH.PCK
    0x3A000D, // 35 REST.DAT
    0x390014, // 36 REST.PCK
    0x390013, // 37 REST.DB
    0x3A000E, // 38 REST.DIR
    0x390015, // 39 RESTMACH.PCK
    0x3A000B, // 40 RESM.DAT
    0x390011, // 41 RESM.PCK
    0x390010, // 42 RESM.DB
    0x3A000C, // 43 RESM.DIR
    0x390012, // 44 RESMMACH.PCK
    0x3A0009, // 45 RESB.DAT
    0x39000E, // 46 RESB.PCK
    0x39000D, // 47 RESB.DB
    0x3A000A, // 48 RESB.DIR
    0x39000F, // 49 RESBMACH.PCK
    0x3A0005, // 50 ENGT.DAT
    0x390008, // 51 ENGT.PCK
    0x390007, // 52 ENGT.DB
    0x3A0006, // 53 ENGT.DIR
    0x390009, // 54 ENGTMACH.PCK
    0x3A0003, // 55 ENGM.DAT
    0x390005, // 56 ENGM.PCK
    0x390004, // 57 ENGM.DB
    0x3A0004, // 58 ENGM.DIR
    0x390006, // 59 ENGMMACH.PCK
    0x3A0001, // 60 ENGB.DAT
    0x390002, // 61 ENGB.PCK
    0x390001, // 62 ENGB.DB
    0x3A0002, // 63 ENGB.DIR
    0x390003, // 64 ENGBMACH.PCK
    0x38000F, // 65 MAZA.DAT
    0x370017, // 66 MAZA.PCK
    0x370016, // 67 MAZA.DB
    0x380010, // 68 MAZA.DIR
    0x370018, // 69 MAZAMACH.PCK
    0x380011, // 70 MAZB.DAT
    0x37001A, // 71 MAZB.PCK
    0x370019, // 72 MAZB.DB
    0x380012, // 73 MAZB.DIR
    0x37001B, // 74 MAZBMACH.PCK
    0x3A0007, // 75 MAZC.DAT
    0x39000B, // 76 MAZC.PCK
    0x39000A, // 77 MAZC.DB
    0x3A0008, // 78 MAZC.DIR
    0x39000C, // 79 MAZCMACH.PCK
    0x3A000F, // 80 VRM.DAT
    0x390017, // 81 VRM.PCK
    0x390016, // 82 VRM.DB
    0x3A0010, // 83 VRM.DIR
    0x390018, // 84 VRMMACH.PCK
    0x360001, // 85 CHARS\ANIM.ASC
    0x360002, // 86 CHARS\TOLMA.PCK
    0x360008, // 87 CHARS\MALE.SQS
    0x360004, // 88 CHARS\FEMALE.SQS
    0x360005, // 89 CHARS\LIMBS.DB
    0x360006, // 90 CHARS\LIMBS.DIR
    0x360007, // 91 CHARS\LIMBS.PCK
    0x3B0001, // 92 HIPE\PHRASES.DAT
    0x3D0007, // 93 MISC\JOBS.DAT
    0,        // 94 NTSC\LOADING.TIM
    0x3D0011, // 95 MISC\KALVENOR.FNT
    0x3D0013, // 96 MISC\TEMP.DB
    0x3D0014, // 97 MISC\TEMP.DIR
    0x3D0015, // 98 MISC\TEST.POM
    0x400001, // 99 SOUND\COMMSFX.SMP
    0x3D000D, // 100 MISC\ROUTING.DAT
    0x3B0002, // 101 HIPE\SCRIPT.DAT
    0x3B0003, // 102 HIPE\SCRIPT.OUT
    0x3D000F, // 103 MISC\SCEMATIC.PSX
    0x3D0010, // 104 MISC\SCHEMO.DAT
    0x3D0001, // 105 MISC\CODEBOOK.DAT
    0x540001, // 106 FILMS\END1.FXA
    0x510001, // 107 FILMS\DREAM1.FXA
    0x360003, // 108 CHARS\DROID.SQS
    0x3D000B, // 109 MISC\MOCKUP.PCK
    0x3D000C, // 110 MISC\OBJECTS.PCK
    0x3D0002, // 111 MISC\COMPS.PCK
    0x3D000E, // 112 MISC\SAVEGAME.DAT
    0x3D0012, // 113 MISC\VAZID.HYP
    0x3D0006, // 114 MISC\INIT.DAT
    0x40000F, // 115 SOUND\KALVSND.DAT
    0x40000B, // 116 SOUND\HANG.SMP
    0x400007, // 117 SOUND\EPT.SMP
    0x400006, // 118 SOUND\EPL.SMP
    0x400002, // 119 SOUND\DOCK.SMP
    0x40000A, // 120 SOUND\GEOT.SMP
    0x400009, // 121 SOUND\GEOM.SMP
    0x400008, // 122 SOUND\GEOB.SMP
    0x40000E, // 123 SOUND\REST.SMP
    0x40000D, // 124 SOUND\RESM.SMP
    0x40000C, // 125 SOUND\RESB.SMP
    0x400005, // 126 SOUND\ENGT.SMP
    0x400004, // 127 SOUND\ENGM.SMP
    0x400003, // 128 SOUND\ENGB.SMP
    0x550001, // 129 FILMS\END2.FXA
    0x5A0001, // 130 FILMS\END5.FXA
    0,        // 131 MISC\MERVALIN.N
    0x3C0002, // 132 MAPS\ENGBOT.POM
    0x3C0003, // 133 MAPS\ENGMID.POM
    0x3C0004, // 134 MAPS\ENGTOP.POM
    0x3C000B, // 135 MAPS\RESBOT.POM
    0x3C000C, // 136 MAPS\RESMID.POM
    0x3C000D, // 137 MAPS\RESTOP.POM
    0x3C0005, // 138 MAPS\GEOBOT.POM
    0x3C0006, // 139 MAPS\GEOMID.POM
    0x3C0007, // 140 MAPS\GEOTOP.POM
    0x3C000A, // 141 MAPS\PODTOP.POM
    0x3C0001, // 142 MAPS\DOCK.POM
    0x3C0008, // 143 MAPDATA.FUK
    0x4F0001, // 144 FILMS\TRAILER.FXA
    0x590001, // 145 FILMS\END4.FXA
    0x5D0001, // 146 FILMS\INTRO.FXA
    0x500001, // 147 FILMS\DESTRUCT.FXA
    0x5C0001, // 148 FILMS\FLASH1.FXA
    0x520001, // 149 FILMS\DREAM2.FXA
    0x3E0004, // 150 NTSC\WARNING.TIM
    0x560001, // 151 FILMS\END3A.FXA
    0x580001, // 152 FILMS\END3C.FXA
    0x5B0001, // 153 FILMS\END6.FXA
    0x3D0008, // 154 MISC\LOADSAVE.DB
    0x3D0009, // 155 MISC\LOADSAVE.DIR
    0x3D000A, // 156 MISC\LOADSAVE.PCK
    0x3E0002, // 157 FILMS\VR.FXA
    0x3F0002, // 158 FILMS\END3B.FXA
    0x44000A, // 159 FILMS\DREAM2.FXA
    0x440007, // 160
    0x440009, // 161
    0x440008, // 162
    0x44000F, // 163
    0x44000C, // 164
    0x44000E, // 165
    0x44000D, // 166
    0x440001, // 167
    0x440002, // 168
    0x440003, // 169
    0x440004, // 170
    0x490002, // 171
    0x490003, // 172
    0x490001, // 173
    0x570001, // 174
    0x580001, // 175
    0x530001, // 176
    0x620001, // 177
    0x4E0001, // 178
    0x5F0001, // 179
    0x600001, // 180
    0x610001, // 181
    0x5E0001, // 182
    kResourceListEnd,
};

const char* const CdFileTable[kCdFileNameCount + 1] = {
    "DECKDAT2\\HANG.DAT",     // 0
    "DECKDAT1\\HANG.PCK",     // 1
    "DECKDAT1\\HANG.DB",      // 2
    "DECKDAT2\\HANG.DIR",     // 3
    "DECKDAT1\\HANGMACH.PCK", // 4
    "DECKDAT2\\EPT.DAT",      // 5
    "DECKDAT1\\EPT.PCK",      // 6
    "DECKDAT1\\EPT.DB",       // 7
    "DECKDAT2\\EPT.DIR",      // 8
    "DECKDAT1\\EPTMACH.PCK",  // 9
    "DECKDAT2\\EPL.DAT",      // 10
    "DECKDAT1\\EPL.PCK",      // 11
    "DECKDAT1\\EPL.DB",       // 12
    "DECKDAT2\\EPL.DIR",      // 13
    "DECKDAT1\\EPLMACH.PCK",  // 14
    "DECKDAT2\\DOCK.DAT",     // 15
    "DECKDAT1\\DOCK.PCK",     // 16
    "DECKDAT1\\DOCK.DB",      // 17
    "DECKDAT2\\DOCK.DIR",     // 18
    "DECKDAT1\\DOCKMACH.PCK", // 19
    "DECKDAT2\\GEOT.DAT",     // 20
    "DECKDAT1\\GEOT.PCK",     // 21
    "DECKDAT1\\GEOT.DB",      // 22
    "DECKDAT2\\GEOT.DIR",     // 23
    "DECKDAT1\\GEOTMACH.PCK", // 24
    "DECKDAT2\\GEOM.DAT",     // 25
    "DECKDAT1\\GEOM.PCK",     // 26
    "DECKDAT1\\GEOM.DB",      // 27
    "DECKDAT2\\GEOM.DIR",     // 28
    "DECKDAT1\\GEOMMACH.PCK", // 29
    "DECKDAT2\\GEOB.DAT",     // 30
    "DECKDAT1\\GEOB.PCK",     // 31
    "DECKDAT1\\GEOB.DB",      // 32
    "DECKDAT2\\GEOB.DIR",     // 33
    "DECKDAT1\\GEOBMACH.PCK", // 34
    "DECKDAT2\\REST.DAT",     // 35
    "DECKDAT1\\REST.PCK",     // 36
    "DECKDAT1\\REST.DB",      // 37
    "DECKDAT2\\REST.DIR",     // 38
    "DECKDAT1\\RESTMACH.PCK", // 39
    "DECKDAT2\\RESM.DAT",     // 40
    "DECKDAT1\\RESM.PCK",     // 41
    "DECKDAT1\\RESM.DB",      // 42
    "DECKDAT2\\RESM.DIR",     // 43
    "DECKDAT1\\RESMMACH.PCK", // 44
    "DECKDAT2\\RESB.DAT",     // 45
    "DECKDAT1\\RESB.PCK",     // 46
    "DECKDAT1\\RESB.DB",      // 47
    "DECKDAT2\\RESB.DIR",     // 48
    "DECKDAT1\\RESBMACH.PCK", // 49
    "DECKDAT2\\ENGT.DAT",     // 50
    "DECKDAT1\\ENGT.PCK",     // 51
    "DECKDAT1\\ENGT.DB",      // 52
    "DECKDAT2\\ENGT.DIR",     // 53
    "DECKDAT1\\ENGTMACH.PCK", // 54
    "DECKDAT2\\ENGM.DAT",     // 55
    "DECKDAT1\\ENGM.PCK",     // 56
    "DECKDAT1\\ENGM.DB",      // 57
    "DECKDAT2\\ENGM.DIR",     // 58
    "DECKDAT1\\ENGMMACH.PCK", // 59
    "DECKDAT2\\ENGB.DAT",     // 60
    "DECKDAT1\\ENGB.PCK",     // 61
    "DECKDAT1\\ENGB.DB",      // 62
    "DECKDAT2\\ENGB.DIR",     // 63
    "DECKDAT1\\ENGBMACH.PCK", // 64
    "DECKDAT2\\MAZA.DAT",     // 65
    "DECKDAT1\\MAZA.PCK",     // 66
    "DECKDAT1\\MAZA.DB",      // 67
    "DECKDAT2\\MAZA.DIR",     // 68
    "DECKDAT1\\MAZAMACH.PCK", // 69
    "DECKDAT2\\MAZB.DAT",     // 70
    "DECKDAT1\\MAZB.PCK",     // 71
    "DECKDAT1\\MAZB.DB",      // 72
    "DECKDAT2\\MAZB.DIR",     // 73
    "DECKDAT1\\MAZBMACH.PCK", // 74
    "DECKDAT2\\MAZC.DAT",     // 75
    "DECKDAT1\\MAZC.PCK",     // 76
    "DECKDAT1\\MAZC.DB",      // 77
    "DECKDAT2\\MAZC.DIR",     // 78
    "DECKDAT1\\MAZCMACH.PCK", // 79
    "DECKDAT2\\VRM.DAT",      // 80
    "DECKDAT1\\VRM.PCK",      // 81
    "DECKDAT1\\VRM.DB",       // 82
    "DECKDAT2\\VRM.DIR",      // 83
    "DECKDAT1\\VRMMACH.PCK",  // 84
    "CHARS\\ANIM.ASC",        // 85
    "CHARS\\TOLMA.PCK",       // 86
    "CHARS\\MALE.SQS",        // 87
    "CHARS\\FEMALE.SQS",      // 88
    "CHARS\\LIMBS.DB",        // 89
    "CHARS\\LIMBS.DIR",       // 90
    "CHARS\\LIMBS.PCK",       // 91
    "HIPE\\PHRASES.DAT",      // 92
    "MISC\\JOBS.DAT",         // 93
    "NTSC\\LOADING.TIM",      // 94
    "MISC\\KALVENOR.FNT",     // 95
    "MISC\\TEMP.DB",          // 96
    "MISC\\TEMP.DIR",         // 97
    "MISC\\TEST.POM",         // 98
    "SOUND\\COMMSFX.SMP",     // 99
    "MISC\\ROUTING.DAT",      // 100
    "HIPE\\SCRIPT.DAT",       // 101
    "HIPE\\SCRIPT.OUT",       // 102
    "MISC\\SCEMATIC.PSX",     // 103
    "MISC\\SCHEMO.DAT",       // 104
    "MISC\\CODEBOOK.DAT",     // 105
    "FILMS\\END1.FXA",        // 106
    "FILMS\\DREAM1.FXA",      // 107
    "CHARS\\DROID.SQS",       // 108
    "MISC\\MOCKUP.PCK",       // 109
    "MISC\\OBJECTS.PCK",      // 110
    "MISC\\COMPS.PCK",        // 111
    "MISC\\SAVEGAME.DAT",     // 112
    "MISC\\VAZID.HYP",        // 113
    "MISC\\INIT.DAT",         // 114
    "SOUND\\KALVSND.DAT",     // 115
    "SOUND\\HANG.SMP",        // 116
    "SOUND\\EPT.SMP",         // 117
    "SOUND\\EPL.SMP",         // 118
    "SOUND\\DOCK.SMP",        // 119
    "SOUND\\GEOT.SMP",        // 120
    "SOUND\\GEOM.SMP",        // 121
    "SOUND\\GEOB.SMP",        // 122
    "SOUND\\REST.SMP",        // 123
    "SOUND\\RESM.SMP",        // 124
    "SOUND\\RESB.SMP",        // 125
    "SOUND\\ENGT.SMP",        // 126
    "SOUND\\ENGM.SMP",        // 127
    "SOUND\\ENGB.SMP",        // 128
    "FILMS\\END2.FXA",        // 129
    "FILMS\\END5.FXA",        // 130
    "MISC\\MERVALIN.N",       // 131
    "MAPS\\ENGBOT.POM",       // 132
    "MAPS\\ENGMID.POM",       // 133
    "MAPS\\ENGTOP.POM",       // 134
    "MAPS\\RESBOT.POM",       // 135
    "MAPS\\RESMID.POM",       // 136
    "MAPS\\RESTOP.POM",       // 137
    "MAPS\\GEOBOT.POM",       // 138
    "MAPS\\GEOMID.POM",       // 139
    "MAPS\\GEOTOP.POM",       // 140
    "MAPS\\PODTOP.POM",       // 141
    "MAPS\\DOCK.POM",         // 142
    "MAPDATA.FUK",            // 143
    "FILMS\\TRAILER.FXA",     // 144
    "FILMS\\END4.FXA",        // 145
    "FILMS\\INTRO.FXA",       // 146
    "FILMS\\DESTRUCT.FXA",    // 147
    "FILMS\\FLASH1.FXA",      // 148
    "FILMS\\DREAM2.FXA",      // 149
    "NTSC\\WARNING.TIM",      // 150
    "FILMS\\END3A.FXA",       // 151
    "FILMS\\END3C.FXA",       // 152
    "FILMS\\END6.FXA",        // 153
    "MISC\\LOADSAVE.DB",      // 154
    "MISC\\LOADSAVE.DIR",     // 155
    "MISC\\LOADSAVE.PCK",     // 156
    "FILMS\\VR.FXA",          // 157
    "FILMS\\END3B.FXA",       // 158
    "FILMS\\DREAM2.FXA",      // 159
    "",
};

const char* const CdFolderTable[kCdFolderCount + 1] = {
    "DECKDAT1", "DAKKDAT1", "DECKDAT2", "DAKKDAT2", "MISC", "FILMS",
    "MAPS",     "CHARS",    "HIPE",     "SOUND",    "",
};

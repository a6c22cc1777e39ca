// The script compiler's message texts, packed by tools/pawn_packtexts.py from tools/pawn_messages.txt; do not edit.
#include "stvcc/pawn/sc.h"

const unsigned char errstr_table[128][2] = {
    {101, 32}, {115, 32}, {116, 32}, {110, 111}, {111, 110}, {116, 104}, {101, 100}, {105, 129},
    {97, 110}, {131, 130}, {37, 115}, {97, 32}, {105, 110}, {97, 114}, {101, 114}, {34, 32},
    {34, 138}, {97, 116}, {133, 128}, {97, 108}, {105, 132}, {101, 110}, {144, 143}, {111, 114},
    {115, 116}, {134, 32}, {100, 32}, {109, 149}, {148, 32}, {121, 32}, {135, 137}, {99, 116},
    {118, 147}, {114, 101}, {117, 110}, {100, 101}, {115, 105}, {151, 32}, {99, 136}, {114, 97},
    {136, 32}, {166, 137}, {111, 102}, {101, 108}, {105, 116}, {142, 32}, {170, 32}, {117, 115},
    {141, 167}, {108, 111}, {98, 128}, {102, 162}, {155, 130}, {179, 159}, {99, 104}, {152, 145},
    {97, 129}, {101, 129}, {98, 108}, {102, 105}, {103, 117}, {105, 115}, {131, 32}, {181, 156},
    {111, 32}, {141, 188}, {150, 135}, {160, 105}, {160, 117}, {176, 157}, {177, 119}, {97, 103},
    {97, 115}, {109, 145}, {111, 112}, {58, 32}, {99, 132}, {101, 120}, {104, 184}, {105, 99},
    {112, 111}, {144, 34}, {99, 108}, {104, 142}, {169, 178}, {193, 180}, {211, 101}, {99, 111},
    {111, 108}, {111, 117}, {140, 32}, {140, 103}, {142, 145}, {155, 116}, {158, 195}, {163, 102},
    {97, 99}, {100, 105}, {110, 101}, {116, 199}, {147, 198}, {164, 122}, {206, 190}, {34, 35},
    {97, 117}, {100, 128}, {101, 102}, {101, 115}, {108, 101}, {112, 117}, {112, 161}, {117, 109},
    {136, 154}, {141, 145}, {151, 128}, {152, 136}, {163, 210}, {183, 128}, {201, 182}, {204, 243},
    {244, 241}, {100, 129}, {109, 175}, {110, 32}, {115, 101}, {117, 114}, {132, 128}, {134, 129},
};

const unsigned char* const errmsg[] = {
    reinterpret_cast<const unsigned char*>(""),  // 0
    reinterpret_cast<const unsigned char*>("\xcdpe\x9f\x99\xd1, fo\xa2\x9a\xd1"),  // 1
    reinterpret_cast<const unsigned char*>("\x8b" "c\xc8\x80\xa5\xdf\xe8l\x82lab\xab \xfa\x82\xb2" "f\xd8\xc6\x99" "b\x9d\x8b\xb7" "e\xdd"),  // 2
    reinterpret_cast<const unsigned char*>("\x8b\xf8\x9c\x9e\xe4\x99\xd6"),  // 3
    reinterpret_cast<const unsigned char*>("\xbf\x96\xe6\xdf\x8c\xac\x94"),  // 4
    reinterpret_cast<const unsigned char*>("\x85\x87\xbftak\xb9\xbe\xc1\xdds"),  // 5
    reinterpret_cast<const unsigned char*>("\xa8\xc5\xa5\x98r\xdb \xd4\xc8\xa4gn\x99\xd6"),  // 6
    reinterpret_cast<const unsigned char*>("\x85\x87\xca\xdc\xa5\xd4r\x86\xea\x8c\x86"),  // 7
    reinterpret_cast<const unsigned char*>("\x8b\xf7\x82\xcd\xeess\x9c\x87\xa1quir\x86"),  // 8
    reinterpret_cast<const unsigned char*>("\xc5\xe5\x80\xfa\x82\xb2\x8b\xd0\xa4tiv\x80\xf7t"),  // 9
    reinterpret_cast<const unsigned char*>("\x89\x8b\xc3\x9a\xbf\xa5\xf8\x94"),  // 10
    reinterpret_cast<const unsigned char*>("\x8blab\xab \x9e\xe4\x99\xd6"),  // 11
    reinterpret_cast<const unsigned char*>("\x96\xd4" "c\x93l\x86\xcbi\x82\x9e\x8b\xb5\x94"),  // 12
    reinterpret_cast<const unsigned char*>("\xbe\x95tr\x9d\xd0\x8ct\xcb\x92prog\xa7m \xe2\xff\x22ma\x8c\x8f\xa5\x8b\xed\xba\xcf \xb5\x94"),  // 13
    reinterpret_cast<const unsigned char*>("\x85\x87\xb7" "e\xb4" "b\xab\x84g\x81\x8c\xa4\xe9\x8bsw\xac\xb6"),  // 14
    reinterpret_cast<const unsigned char*>("\x22\xdf\xe8lt\x8f\xfa\x82\xb2\x92l\xc8\x82" "c\xc8\x80\xae\x8bsw\xac\xb6"),  // 15
    reinterpret_cast<const unsigned char*>("\x8bsw\xac\xb6 \xe4\x81\xfe\x22\xdf\xe8lt\x8f\x84ly"),  // 16
    reinterpret_cast<const unsigned char*>("\x96\x9e\xdf\x8c\x86"),  // 17
    reinterpret_cast<const unsigned char*>("\x92\x8c\xaci\x93\xbd\xadh\xd8\xf9m\xf2\xc4\xb9\x85\xa8\x92\xb0y"),  // 18
    reinterpret_cast<const unsigned char*>("\x96\x9e\x8blab\xab"),  // 19
    reinterpret_cast<const unsigned char*>("\x96\x9e\x8b\xc3\x9aname"),  // 20
    reinterpret_cast<const unsigned char*>("\xc2\x93\xa1" "ad\x9d\xdf\x8c\x86"),  // 21
    reinterpret_cast<const unsigned char*>("\x96\xd4\xc8\xa4gn\x99(\x89\xa8l-\xc4\x80\xa5\xf7t)"),  // 22
    reinterpret_cast<const unsigned char*>("\xa8\xc5\xa9tak\x80\x8b\xd7m\xd0\xa2\x9a\xc8\xa4gn\xdd"),  // 23
    reinterpret_cast<const unsigned char*>("\x22" "b\xa1" "ak\x8f\xa5\x22\xcct\x8cue\x8f\xd9t\xa4\xe9\xae\x8b\xb1\xca"),  // 24
    reinterpret_cast<const unsigned char*>("\x92\xbfhead\xdb do\xb9\x89\xf6 \xac\x81\xf8\x94"),  // 25
    reinterpret_cast<const unsigned char*>("\xe7\xab\xfc\x22, \xe7\xab\xfcif\x8f\xa5\xe7\x95\xe1" "f\x8fwi\x85\xd9\x82\xe7if\x22"),  // 26
    reinterpret_cast<const unsigned char*>("\xb6\x8d" "a\x9f\xad\xf7\x82\xa5\xeb" "cap\x80\xde" "d"),  // 27
    reinterpret_cast<const unsigned char*>("\x96\xe6" "f\xfd\x85\xad\xe1\x9bs\x9ct\xc0\x8c\xa3x"),  // 28
    reinterpret_cast<const unsigned char*>("\x92\xcd\xeess\x9c\xa5\xc4\x80\xde\x9a\xd6"),  // 29
    reinterpret_cast<const unsigned char*>("\xd7m\xd0\xa2\x9a\xb7" "e\xb4" "from l\x8c\x80%\x9a\x9e" "c\xb1s\x86"),  // 30
    reinterpret_cast<const unsigned char*>("\xe1\xa1\x9fiv\x80\x96\x9ek\x83wn"),  // 31
    reinterpret_cast<const unsigned char*>("\x8c\xa3x \xd9\x82\xae\x92" "bo\xa2\xf9\xae\xc5\xd1"),  // 32
    reinterpret_cast<const unsigned char*>("\xc5\x96\xe2\xff\xa8\x8c\xa3x \xd6"),  // 33
    reinterpret_cast<const unsigned char*>("\xd5%\x9a\xe6\xdf\xe8l\x82\xc4" "e"),  // 34
    reinterpret_cast<const unsigned char*>("\xd5%\x9a" "do\xb9\x89\xf6 \xac\x81\xf8\x94"),  // 35
    reinterpret_cast<const unsigned char*>("\xa8" "empt\x9d\xb7" "e\xb4\x9e\xe4\x99\xd6"),  // 36
    reinterpret_cast<const unsigned char*>("\x92\x98r\xdb \x9e" "c\xb1s\x99\xa5\x89\xc3" "d"),  // 37
    reinterpret_cast<const unsigned char*>("\xa2\xcdpe\x9f\x99t\xcd\x82" "a\x82\x92\x95\x9a\xae\x92l\x8c" "e"),  // 38
    reinterpret_cast<const unsigned char*>("\x8b\xf7\x82\xe6\xe5" "e"),  // 39
    reinterpret_cast<const unsigned char*>("c\xc8\x80\xc4\x80%\x81\x87giv\x95 tw\xcf" "e"),  // 40
    reinterpret_cast<const unsigned char*>("\xa8\xc5wi\x85 \xbek\x83w\xfb\xe5\x80\xa9tak\x80\x22...\x22"),  // 41
    reinterpret_cast<const unsigned char*>("\x85\xeb\x80\x98\x97\xc7\x80\xd2\xc8s\xb9\xd4\xd7mb\x8c\x86"),  // 42
    reinterpret_cast<const unsigned char*>("\xb6\x8d" "a\x9f\xad\xf7\x82\xd9\x82\xaer\x88ge"),  // 43
    reinterpret_cast<const unsigned char*>("\x8b\xd0\xa4t\x94\x93 \xd5\xa9" "f\xd8\xc6 \x8bnam\x99\x84" "e"),  // 44
    reinterpret_cast<const unsigned char*>("\x8b\xbftak\xb9" "a\x82mos\x82" "127 \xc1\xdds"),  // 45
    reinterpret_cast<const unsigned char*>("\x92\xe5\x80\xae\x92\xc5\x9ek\x83wn"),  // 46
    reinterpret_cast<const unsigned char*>("\xc5\xe5\xb9\xa5\x8c\xa3x \xe3\x81" "d\xc0\x89\xf6"),  // 47
    reinterpret_cast<const unsigned char*>("\xc5\xe1\x9bs\x94\x81" "d\xc0\x89\xf6"),  // 48
    reinterpret_cast<const unsigned char*>("\x8b\xcct\x8cu\x91\x9cl\x8c\x80\xa5\xd7m\xb4\x9e" "c\xb1s\x86"),  // 49
    reinterpret_cast<const unsigned char*>("\x92" "c\xc8\x80r\x88g\x80\x87" "empt\x9d\xa5\x89\xc3" "d"),  // 50
    reinterpret_cast<const unsigned char*>("\x8b\xbb\xab\x9as\xab" "e\x9f\xa5\xa5\x22{\x8f\xde\x9a\x84 \x85\x87\xb0y"),  // 51
    reinterpret_cast<const unsigned char*>("\x92\x8c\xaci\x93\xbd\xadh\xd8\xf9" "few\xad\xab" "e\xdd\x81\x85\xa8\xe2\x86\x86"),  // 52
    reinterpret_cast<const unsigned char*>("to\xc0m\x88\x9d\xc5\xe1\x9bs\x94s"),  // 53
    reinterpret_cast<const unsigned char*>("\x22}\x8fwi\x85\xd9\x82\x8b\xf6\xdb \x22{\x22"),  // 54
    reinterpret_cast<const unsigned char*>("\x8b\xbf" "bod\x9d\xfa\x82" "f\xd8\xc6 \xac\x81head\xdb"),  // 55
    reinterpret_cast<const unsigned char*>("\xa8\xc5\xd4\xed\xba\xcf"),  // 56
    reinterpret_cast<const unsigned char*>("\x92\xcd\xeess\x9c" "b\xea\xf2\x85\x87\xd0\x8c\x82\x9e" "f\x8c\xbdh\x86"),  // 57
    reinterpret_cast<const unsigned char*>("\xd5\xc2giv\x95 tw\xcf" "e"),  // 58
    reinterpret_cast<const unsigned char*>("\xd5\x96\xae\x8b\xed\xba\xcf \xbf\xa9hav\x80\x8b\xdf\xe8l\x82\xc4" "e"),  // 59
    reinterpret_cast<const unsigned char*>("\xe7\xab\xfc\x8f" "appe\x8d\x81tw\xcf\x80\x84 \xfe\xecv\xab"),  // 60
    reinterpret_cast<const unsigned char*>("\xe7\xab\xfcif\x8f" "aft\xad\xe7\xab\xfc\x22"),  // 61
    reinterpret_cast<const unsigned char*>("wr\x84g n\xef" "b\xad\xae\xca\x8e\x88\xf9" "f\xa5\x92\xca\xdc\x97"),  // 62
    reinterpret_cast<const unsigned char*>("\x92\xca\xdc\xa5\xe2\xff\x92\xa1sul\x82\xe3 \xd1"),  // 63
    reinterpret_cast<const unsigned char*>("\xa8\xca\xdc\xa5\xa6 \x84l\x9d\xb2r\x86\xea\x8c\x99" "f\xa5\xe3g\x99\xca\x8e\x88" "ds"),  // 64
    reinterpret_cast<const unsigned char*>("\xd5%\x9a\xae\xca\xdc\xa5\x96\xce%\x9a\xe3s, \xfe" "a\x82mos\x82\x87\xe4\x86"),  // 65
    reinterpret_cast<const unsigned char*>("\xa8\xca\xdc\xa5\xd5\xfa\x82\xb2\x8bpla\xdav\x8dia\xba" "e"),  // 66
    reinterpret_cast<const unsigned char*>("\x8b\xa1" "f\x8e\x95" "c\x80\xd5\xa9hav\x80\xe1\x9bs\x94s"),  // 67
    reinterpret_cast<const unsigned char*>("\xbbx\x99\xd0\x8c\x82\xee" "c\xbd\x9c\xde" "d"),  // 68
    reinterpret_cast<const unsigned char*>("\x92\xbbx\x99\xd0\x8c\x82" "f\x97ma\x82w\xb8\x93\xa1" "ad\x9d\xfc\x82\xe1" "ff\x8e\x95tly"),  // 69
    reinterpret_cast<const unsigned char*>("\x8br\x91\x94\x93 n\xef" "b\xad\xe2\xff\x8br\x91\x94\x93 \xe3"),  // 70
    reinterpret_cast<const unsigned char*>("\xc2\xaf\x99" "b\xea\xf2\xac\x81\xf8\x94"),  // 71
    reinterpret_cast<const unsigned char*>("\x8b\xbf\xd4\xaf\x99\xd6"),  // 72
    reinterpret_cast<const unsigned char*>("\x92\xbbrs\x82\xd5\xae\x92\xa3\x98ru\x9f\xa5\xfa\x82\xb2\xa8\xb0y"),  // 73
    reinterpret_cast<const unsigned char*>("\x92m\xe0r\xc0p\x91t\x8e\xfb\xfa\x82\x98\x8d\x82wi\x85 \x8b\xectt\x8e"),  // 74
    reinterpret_cast<const unsigned char*>("\x92\x8c\xed\x82l\x8c\x80\x87to\xc0l\x84g"),  // 75
    reinterpret_cast<const unsigned char*>("\x92\xcd\xeess\x9c\xde\x9a\xd6"),  // 76
    reinterpret_cast<const unsigned char*>("\x92\xbbl\x80\x96\xde\x9aUTF-8"),  // 77
    reinterpret_cast<const unsigned char*>("\x8b\xbf\xa9" "bo\x85 \xa1t\xfd\xfb\x8b\xc4\x80\xf0\xa1t\xfd\xfb\x83\x85\xdb"),  // 78
    reinterpret_cast<const unsigned char*>("\x8b\xbf\xa9\xa1t\xfd\xfb\xa8\xc5\xda\xfepl\xe0\x80\xf0\x89\xda" "a\x83\x85\x8e"),  // 79
    reinterpret_cast<const unsigned char*>("\x96\x9e\x8b\xbb\xab\x9a\xae\x85\x87\xb0y"),  // 80
    reinterpret_cast<const unsigned char*>("\xc2\x8b\xe3 \xf0\xd4\xaf\x99\xb8\x8bnam\x80\xd6"),  // 81
    reinterpret_cast<const unsigned char*>("\x8b\xf5l\xbd\x82\x9e\xe4\x99\xd6"),  // 82
    reinterpret_cast<const unsigned char*>("\xbf\x96mix\xb9\xb7\xb9\xae\xe1" "ff\x8e\x95\x82\xe8to\xc9" "a"),  // 83
    reinterpret_cast<const unsigned char*>("\xbf\xc2imp\xec\xdd\x99tw\xcf\x80" "f\xa5\xfe\xb7" "e"),  // 84
    reinterpret_cast<const unsigned char*>("\x92\xf5l\xbd\x82\xde" "d"),  // 85
    reinterpret_cast<const unsigned char*>("\xe8to\xc9\x84 \x96" "do\xb9\x89\xcdi\x98"),  // 86
    reinterpret_cast<const unsigned char*>("\xf5\x96" "do\xb9\x89\xcd\xbd\x82\xda\xe8to\xc9\x84 \xd1"),  // 87
    reinterpret_cast<const unsigned char*>("\x8b\xed\xba\xcf v\x8dia\xba\x80\xa9hav\x80\xb7\xeb"),  // 88
    reinterpret_cast<const unsigned char*>("\x8b\xf5v\x8dia\xba\x80\xa9hav\x80\xa8\x8c\xaci\x93\xbd\x8e"),  // 89
    reinterpret_cast<const unsigned char*>("\x8b\xed\xba\xcf \xbf\xa9\xa1t\xfd\xfb\xa8\xb0y"),  // 90
    reinterpret_cast<const unsigned char*>("\x92\xbbrs\x82\x95\xef\xdc\x9cmemb\xad\xe2\xff\x8b\xc4" "e"),  // 91
    reinterpret_cast<const unsigned char*>("n\xef" "b\xad\x96\xde" "d"),  // 92
    reinterpret_cast<const unsigned char*>("\x92\xbb\xab\xf9\xae\x92\xc5\x8d\x80\x89\xcc\xfc" "cutive"),  // 93
    reinterpret_cast<const unsigned char*>("\x96\xe6nam\x99\x8c" "d\xcf\xeb"),  // 94
    reinterpret_cast<const unsigned char*>("\x84l\x9d\xfe\x98\x8d\x82\xbf\x87\xe4\x86"),  // 95
    reinterpret_cast<const unsigned char*>("w\x8dn\xdb\x81w\x8e\x80p\xafh\x99\xf0\x89p\xcap\x86"),  // 96
    reinterpret_cast<const unsigned char*>("\xbew\x8dn\xdb \xf5w\xb8p\xafh\x86"),  // 97
};
const int errmsg_count = 98;

const unsigned char* const fatalmsg[] = {
    reinterpret_cast<const unsigned char*>("\xa9\xa1" "a\x9a" "from \xbb\xec\xcb\xd1"),  // 100
    reinterpret_cast<const unsigned char*>("\xa9wr\xac\x80t\xc0\xbb\xec\xcb\xd1"),  // 101
    reinterpret_cast<const unsigned char*>("\x92%\x81\x87" "full"),  // 102
    reinterpret_cast<const unsigned char*>("\x89" "e\x83ugh mem\x97y"),  // 103
    reinterpret_cast<const unsigned char*>("\xcat\x9c%\x81\xde" "d\xcb\x8a"),  // 104
    reinterpret_cast<const unsigned char*>("n\xef\x8e\xcf ov\x8e" "f\xc6 \xda\x8b\xe5" "e"),  // 105
    reinterpret_cast<const unsigned char*>("\x92prog\xa7m \xe2\xff%ll\x9a" "byt\xb9m\xf2\x85\xa8\xe4\x86"),  // 106
    reinterpret_cast<const unsigned char*>("to\xc0m\x88\x9d\x8er\x97\x81\x84 \xfel\x8c" "e"),  // 107
    reinterpret_cast<const unsigned char*>("\xd7\xe9p\xc7\x80\xbbl\x80\x96\xd4\xb1" "ad\x86"),  // 108
    reinterpret_cast<const unsigned char*>("pa\x85 \x96\xde" "d"),  // 109
    reinterpret_cast<const unsigned char*>("\xc8s\x8et\x9c" "fail\x86\xcb\x8a"),  // 110
    reinterpret_cast<const unsigned char*>("\xaf\xad\x8er\x97\xcb\x8a"),  // 111
    reinterpret_cast<const unsigned char*>("ov\x8ela\x9d\x96\xcd" "ce\xff\x92" "buff\xad" "b\x9d%ll\x9a" "byt\xeb"),  // 112
};
const int fatalmsg_count = 13;

const unsigned char* const warnmsg[] = {
    reinterpret_cast<const unsigned char*>("\xc2" "cu\x82t\xc0%\x9a\xb6\x8d" "a\x9f\x8es"),  // 200
    reinterpret_cast<const unsigned char*>("\xc2r\x86\xea\x8c\x86"),  // 201
    reinterpret_cast<const unsigned char*>("\x92n\xef" "b\xad\xae\xc1\xdd\x81" "do\xb9\x89\xf6 \x92\xf8\x94"),  // 202
    reinterpret_cast<const unsigned char*>("\xc2\xe2v\xad\xaf\x86"),  // 203
    reinterpret_cast<const unsigned char*>("\xc2\xc8\xa4gn\x99\x8b\xc4\x80\x85" "a\x82\x87\xe2v\xad\xaf\x86"),  // 204
    reinterpret_cast<const unsigned char*>("\x92\xd7\xe9\xd4\xa1" "a\xb6\x86"),  // 205
    reinterpret_cast<const unsigned char*>("\x92t\xeb\x82\xce\x8b\xf7\x82\xa1sult"),  // 206
    reinterpret_cast<const unsigned char*>("\xe7p\xa7gm\x8b\x8a\x8f\x9ek\x83wn"),  // 207
    reinterpret_cast<const unsigned char*>("\x96\xa1t\xfdn\x81\x8b\xe3g\x99\xc4\x80\xf0\x87\xaf\x99" "b\xea\xf2\xac\x81\xdf\x8c\xac\x94\xcb\x92\xbbl\x80\x87\xa1" "a\x9a\xc7" "a\x8c"),  // 208
    reinterpret_cast<const unsigned char*>("\x96sh\xd9l\x9a\xa1t\xfd\xfb\x8b\xc4" "e"),  // 209
    reinterpret_cast<const unsigned char*>("\x96ma\x9d\xb2\xaf\x99" "b\xea\xf2i\x82\xce\x8b\xc4" "e"),  // 210
    reinterpret_cast<const unsigned char*>("\xa8\xc8\xa4gn\xb4\xda\x8bt\xeb\x82\x87\xd0s\xa4\xba\x9d\xa2\x8ct\x95" "d\x86"),  // 211
    reinterpret_cast<const unsigned char*>("\x8b" "b\xacw\xbd\x80\xca\xdc\xa5" "be\xa4\xe9\x8b\xd7mp\x8d\xbd\x84 \x87\xd0s\xa4\xba\x9d\xa2\x8ct\x95" "d\x86"),  // 212
    reinterpret_cast<const unsigned char*>("\x92\xe3\x81" "d\xc0\x89\xf6"),  // 213
    reinterpret_cast<const unsigned char*>("\x8b\xf7\x82\xc5\xd5\x87\xd0s\xa4\xba\x9d\x8ct\x95" "d\x86\xcb\xd1"),  // 214
    reinterpret_cast<const unsigned char*>("\x92\xcd\xeess\x9c\xe6\xea" "fe\x9f"),  // 215
    reinterpret_cast<const unsigned char*>("\x8b\xd7m\xb4\x87\xca\x95\x99\x8c\xa4\xe9\x8b\xd7m\xdd"),  // 216
    reinterpret_cast<const unsigned char*>("\x92\x8c" "d\x95t\x91\x9c\x9e\xcc\xa4\x98\x95t"),  // 217
    reinterpret_cast<const unsigned char*>("\x92\xd8\x9a\x98yl\x80\xae\xf8\x9c\x87\xaf\x86"),  // 218
    reinterpret_cast<const unsigned char*>("\x96hi\xa3\x81\x8bsymb\xd8 \xae\xa8\xd9t\xad\xecv\xab"),  // 219
    reinterpret_cast<const unsigned char*>("\x8a"),  // 220
    reinterpret_cast<const unsigned char*>("\xc2" "bo\x85 \x8blab\xab nam\x80\xf0\x8b\xe3"),  // 221
    reinterpret_cast<const unsigned char*>("m\xf2\xa3" "cim\x93\x81\x85\xa8\x92\xbbx\x99\xd0\x8c\x82\xee" "c\xbd\x94"),  // 222
    reinterpret_cast<const unsigned char*>("\x22\xe5" "e\xaa\x8f\xae\x8bv\x8dia\xba\x80\xd5l\xbd\x82\x9e\xdf\x8c\x86"),  // 223
    reinterpret_cast<const unsigned char*>("\x96\xe6\xbbx\x99\xe5" "e\xcb\xac\x81\xe5\x80\x87\xa8" "e\x98i\xc9" "e"),  // 224
    reinterpret_cast<const unsigned char*>("\x92\xd7\xe9\xd4\xa1" "a\xb6\x86"),  // 225
    reinterpret_cast<const unsigned char*>("\xc2\xc8\xa4gn\x99t\xc0\xacs\xab" "f"),  // 226
    reinterpret_cast<const unsigned char*>("\x92\x8c\xaci\x93\xbd\xadh\xd8\xf9m\xf2\xc4\xb9\x85\xa8\x92\x95\xef\xdc\x94"),  // 227
    reinterpret_cast<const unsigned char*>("\x92\x8c\xaci\x93\xbd\xadh\xd8\xf9" "few\xad\xc4\xb9\x85\xa8\x92\x95\xef\xdc\x94"),  // 228
    reinterpret_cast<const unsigned char*>("p\xe0k\x99\xf0\xa2p\xe0k\x99\xb0y\x81\x8d\x80mix\x86"),  // 229
    reinterpret_cast<const unsigned char*>("\xf5\x96\xe6imp\xec\xdd\x91\x9c\xae\x96\xf0\xbe" "f\x93l-b\xe0k"),  // 230
    reinterpret_cast<const unsigned char*>("\x8b\xf5l\xbd\x82\x9e\xe4\x99\xd6"),  // 231
    reinterpret_cast<const unsigned char*>("\xbeimp\xec\xdd\x91\x9c\xae\x92\xd9t\xed\x82\x87k\x83wn"),  // 232
    reinterpret_cast<const unsigned char*>("\x92\xf5v\x8dia\xba\x80\xc2\xaf\x99\xda\x8b\xb7\xab\xeb\x81\xb5\x94"),  // 233
    reinterpret_cast<const unsigned char*>("\xc2\xa3\xee" "c\x91\x86\xcb\x8a"),  // 234
    reinterpret_cast<const unsigned char*>("\xed\xba\xcf \xbf\x96\xe6" "f\x97w\x8d\x9a\xf8\x94"),  // 235
    reinterpret_cast<const unsigned char*>("\x8bm\xe0r\xc0p\x8d" "amet\xad\x87\xaf\x99\xda\x92sub\x98\xacut\x9cwi\x85\xd9\x82" "be\xdb \xda\x92p\x91t\x8en"),  // 236
    reinterpret_cast<const unsigned char*>("\x96" "c\x93l\x81\xacs\xab" "f\xcb\x92\x98\xe0k e\x98i\xc9\x80\x9e\xa1lia\xba" "e"),  // 237
    reinterpret_cast<const unsigned char*>("\x8bp\xe0k\x99\x98r\xdb \x87mix\x99wi\x85 \xa2p\xe0k\x99\xb6\x8d" "a\x9f\x8es"),  // 238
    reinterpret_cast<const unsigned char*>("\x8c\xd2u\xe9\xbc\x8d\x9a\x96\xae\x96\x93s\xc0\xf6\xb9\xd1"),  // 239
    reinterpret_cast<const unsigned char*>("\xbbl\x80\xc2\x8c\xd2ud\x99\xc7" "a\xda\xb8\xd1"),  // 240
};
const int warnmsg_count = 41;

const unsigned char* const noticemsg[] = {
    reinterpret_cast<const unsigned char*>(""),  // 0
    reinterpret_cast<const unsigned char*>("\xe1\x9ay\xd9 me\xa8\xd1\x3f"),  // 1
    reinterpret_cast<const unsigned char*>("\x92t\xcd\x82\x85" "a\x82" "f\xd8\xc6\x81\x87skipp\x86"),  // 2
    reinterpret_cast<const unsigned char*>("\x92\xb7" "e\xb4" "b\xab\x84g\x81t\xc0\xd1"),  // 3
};
const int noticemsg_count = 4;

// Packed form of the peephole rule set: rule records and the byte-pair table their patterns use.
#pragma once
// The peephole rule set as stored: patterns packed with their own table of byte pairs.

struct peephole_packed_rule {
    const unsigned char* find;      // a first byte of 3 or below marks the start of a level
    const unsigned char* replace;
    short savesize[2];              // their sum is the number of cells the rule saves
};

extern const unsigned char peephole_pairs[128][2];
extern const peephole_packed_rule peephole_packed[];
extern const int peephole_packed_count;

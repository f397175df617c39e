// The scan's passes over a BGEN genotype file.
#pragma once

// Learns genolength (three values per sample) from the file's first variant. Prints nothing.
void bgenFirstPass();

// Prints the reader's summary line, then for every variant fills the current-marker record
// and gdata (pAA, pAB, pBB per individual) and runs markerStatistics().
void bgenMainPass();

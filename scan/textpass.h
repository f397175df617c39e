// The marker pass over genotype text, plain or gzip: the text cut into jobs of whole lines,
// each parsed and analysed on a worker (scan/markerpass.h).
#pragma once

// The marker pass over Genoname (plain, or gzip when gzip is set), filling the current-marker
// record and gdata and running markerStatistics() per marker. A plain file of bytes on disk is
// cut into byte ranges that the workers read themselves (scan/textranges.h); gzip text, and
// a plain file whose size the system does not give (one of /proc, say), is read in pieces of
// buffersize bytes into buffer on the read-ahead thread and cut into jobs on this one. Ends the process
// with status 1 on any read or format error, after the rows of the markers before it.
void genotypeTextPass(char* buffer, bool gzip);

// Ends the run with "Error reading genotype file <Genoname>: <reason>" on standard output: a
// read error after the file opened, in the first-line check or the marker pass.
[[noreturn]] void failReadingGenotypes(const char* reason);

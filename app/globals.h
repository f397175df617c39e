// Program-wide state shared by the front end and the modes. Every mode and every step of the
// scan takes no arguments: they meet through these variables.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <string>

// The chosen mode's (option word, value) pairs in command-line order.
extern QStringList Switches;
// The same elements as the command line's bytes, at the same positions: the table utilities
// use values as given, never decoded.
extern QList<QByteArray> SwitchBytes;

// Scan settings, written once by switches().
extern QString Phenoname, Genoname, Outname, Statsname, Delim, Missing;
extern int64_t buffersize;
extern int statistic;  // the main statistic: one of the three below
constexpr int kStatisticR2 = 0, kStatisticT = 1, kStatisticP = 2;
extern int statsonly, info, info2, hzyg, summary;
extern int progstep;
extern double slope_lim, mac_lim, stat_lim, se_lim;

// Phenotype data and sizes.
extern int phenorows;    // traits
extern int phenolength;  // individuals
extern int genolength;   // genotype values per marker, three per individual
extern char** phenoNames;
extern double** phenoMat;
extern const double na_value;

// Current-marker record, one per thread: the scan's worker threads each work on markers of
// their own (scan/markerpass.h); the main thread's record serves a run without workers. The
// texts grow to any length and keep their capacity from one marker to the next, so a scan
// allocates for them only while they grow.
extern thread_local std::string chrom;
extern thread_local std::string rsnumber;
extern thread_local std::string rsposition;
extern thread_local std::string alleleA;
extern thread_local std::string alleleB;
extern thread_local float* gdata;
extern thread_local float *countAA, *countAB, *countBB;
extern thread_local float* individual;
extern thread_local float AA, AB, BB;
extern thread_local int XX;
extern thread_local float MAC;
extern thread_local float INFOSCORE;
extern thread_local int progress;  // number of the current marker, from 1

// The probabilities of the individuals one trait uses, packed from entry 0, that getInfo2
// reads. Nothing in the scan packs them, so they are never allocated: the regression's
// accumulate pass sums the info-score terms of the individuals each trait uses as it goes
// (LaneSums infoS and infoT, scan/ols.h), and Info_pheno is infoScoreFromSums of those sums.
extern thread_local float *countAA2, *countAB2, *countBB2;

// The analysed markers since the last progress line: the main thread's alone, as the lines
// come out in marker order.
extern int progress_block;

// Result files. A worker's point at the memory its markers' rows go to until the main
// thread writes them to the files in marker order.
extern thread_local FILE* sF;
extern thread_local FILE* sF2;

// Student t reference tables: a p column and a t column per degree of freedom.
extern QList<double> p10, p20, p40, p65, p100, p150, p250, p500, p1000, p5000, p10000, p50000;
extern QList<double> t10, t20, t40, t65, t100, t150, t250, t500, t1000, t5000, t10000, t50000;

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
extern int statistic;  // 0 = R2, 1 = T, 2 = P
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

// Current-marker record. The texts grow to any length and keep their capacity from one
// marker to the next, so a scan allocates for them only while they grow.
extern std::string chrom;
extern std::string rsnumber;
extern std::string rsposition;
extern std::string alleleA;
extern std::string alleleB;
extern float* gdata;
extern float *countAA, *countAB, *countBB;
extern float* individual;
extern float AA, AB, BB;
extern int XX;
extern float MAC;
extern float INFOSCORE;
extern int progress;

// Per-trait working state.
extern float *countAA2, *countAB2, *countBB2;
extern int progress_block;

// Result files.
extern FILE* sF;
extern FILE* sF2;

// Student t reference tables: a p column and a t column per degree of freedom.
extern QList<double> p10, p20, p40, p65, p100, p150, p250, p500, p1000, p5000, p10000, p50000;
extern QList<double> t10, t20, t40, t65, t100, t150, t250, t500, t1000, t5000, t10000, t50000;

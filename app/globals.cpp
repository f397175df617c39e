/*
 * Defines the storage that app/globals.h declares, with the starting values a run begins from.
 */
#include "app/globals.h"

// Objects are constructed in definition order within this file (and destroyed in reverse):
// the table columns, then the file-name strings, then Switches and its bytes.
QList<double> p10, p20, p40, p65, p100, p150, p250, p500, p1000, p5000, p10000, p50000;
QList<double> t10, t20, t40, t65, t100, t150, t250, t500, t1000, t5000, t10000, t50000;
QString Phenoname, Genoname, Outname, Statsname, Delim, Missing;
QStringList Switches;
QList<QByteArray> SwitchBytes;

int64_t buffersize = 100000000;
int statistic = 0;
int statsonly = 0, info = 0, info2 = 0, hzyg = 0, summary = 0;
int progstep = 0;
double slope_lim = 0, mac_lim = 0, stat_lim = 0, se_lim = 0;

int phenorows = 0;
int phenolength = 0;
int genolength = 0;
char** phenoNames = nullptr;
double** phenoMat = nullptr;
const double na_value = -99.99;

// Each thread, worker or main, gets its own copies, starting from the values here. A worker's
// rsnumber starts as "RS", its INFOSCORE as -1 and its pointers as null, whatever the main thread
// holds.
thread_local std::string chrom;
thread_local std::string rsnumber = "RS";
thread_local std::string rsposition;
thread_local std::string alleleA;
thread_local std::string alleleB;
thread_local float* gdata = nullptr;
thread_local float *countAA = nullptr, *countAB = nullptr, *countBB = nullptr;
thread_local float* individual = nullptr;
thread_local float AA = 0, AB = 0, BB = 0;
thread_local int XX = 0;
thread_local float MAC = 0;
thread_local float INFOSCORE = -1.0f;
thread_local int progress = 0;

thread_local float *countAA2 = nullptr, *countAB2 = nullptr, *countBB2 = nullptr;
// Not thread_local, unlike the record around it: there is one counter for the whole process.
int progress_block = 0;

thread_local FILE* sF = nullptr;
thread_local FILE* sF2 = nullptr;

// The association scan's steps. Each works on the program-wide state of app/globals.h; the
// current-marker record there is one per thread, so that worker threads each analyse markers
// of their own.
//
// The road of a scan, file by file:
//   options.cpp      switches(): the options, the settings block, then getData()
//   getdata.cpp      getData(): the inputs in order (genotype values per marker, phenotype
//                    count, individuals check, arrays, phenotype values), the result files,
//                    initializeAnalysis(), one marker pass, the end of the scan
//     lines.cpp        line reader and field counter of the first-line checks
//     phenotype.cpp    the phenotype file: counting and values (lines parsed on workers)
//   initialize.cpp   initializeAnalysis(): reference tables, header lines
//   the marker pass, one of:
//     textpass.cpp     plain or gzip genotype text in jobs of whole lines, parsed
//                      (genotext.cpp) on the workers: a plain file in byte ranges that each
//                      worker reads itself (textranges.cpp); gzip inflated on one thread by
//                      genfile/gzip_readahead.cpp and cut into lines on the main thread
//                      (textreadahead.cpp: the same for a plain file of no size)
//     bgenpass.cpp     BGEN through genfile/: variants read on the main thread, inflated and
//                      decoded on the workers
//   markerpass.cpp   the jobs of consecutive markers on the worker threads (app/workers.h:
//                    the one mechanism of worker threads, read-aheads included),
//                    their rows, progress lines and failures written in marker order
//   markerstats.cpp  markerStatistics(): the marker's genotype sums, then statsOnly() or
//                    dataAnalysis()
//   infoscores.cpp   getInfo(), getInfo2(): the info scores (genostats.cpp: the arithmetic)
//   regression.cpp   dataAnalysis(): the markers of a job in blocks, per trait the fit
//                    (ols.cpp: both passes over the phenotypes for a block at once), limits,
//                    P (pvalue.cpp), rows and the summary
//   results.cpp      the result files' layouts: header lines and row writers (numtext.cpp:
//                    numbers written as printf writes them)
//   largearrays.cpp  the megabyte arrays, in huge pages where given
// Every failure ends the run through app/fail.h, on the main thread.
#pragma once

#include <vector>

void switches();            // options and settings, then getData()
void getData();             // the whole scan: inputs, checks, marker pass, orderly end
void initializeAnalysis();  // reference tables and header lines
void markerStatistics();    // per-marker genotype statistics, then statsOnly() or dataAnalysis()
float getInfo();            // info score over all individuals; NaN when undefined
void statsOnly();           // the genotype-statistics row of a stats-only run
void dataAnalysis();        // per-trait regression, limits and result rows
float getInfo2(int last);   // info score over the packed entries 0..last; NaN when undefined
void phenotypesChanged();   // phenoMat, phenorows or phenolength changed: dataAnalysis re-reads them

// dataAnalysis() may hold markers back to analyse several in one pass over the phenotypes:
// from analyseInBlocks(n, analysed) on, this thread's dataAnalysis() queues the current
// marker and analyses the queue when n are held (n 1: each at once, as without a call);
// finishAnalyses() analyses what is held. Rows come out in marker order either way. With
// analysed, an analysed marker's number goes there rather than counting towards a progress
// line; countProgress() counts it, in marker order, on the main thread.
void analyseInBlocks(int markers, std::vector<int>* analysed);
void finishAnalyses();
void countProgress(int marker);
void prepareAnalysis();     // what dataAnalysis reads, made before worker threads start

// The association scan's steps. Each works on the program-wide state of app/globals.h.
#pragma once

void switches();            // options and settings, then getData()
void getData();             // the whole scan: inputs, checks, marker pass, orderly end
void initializeAnalysis();  // reference tables and header lines
void markerStatistics();    // per-marker genotype statistics, then statsOnly() or dataAnalysis()
float getInfo();            // info score over all individuals; NaN when undefined
void statsOnly();           // the genotype-statistics row of a stats-only run
void dataAnalysis();        // per-trait regression, limits and result rows
float getInfo2(int last);   // info score over the packed entries 0..last; NaN when undefined
void phenotypesChanged();   // phenoMat, phenorows or phenolength changed: dataAnalysis re-reads them

// The table utility modes. Each reads its options from Switches and ends the process with
// status 1 on its own errors.
#pragma once

void extract();
void combiTable();
void transpose();
void fragmentRows();
void singleMath();
void changeDelim();
void remSeqDup();
void multiCount();
void findBetter();
void multiFilter();
void combiFilter();
void extractID();

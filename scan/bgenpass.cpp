#include "scan/bgenpass.h"

#include <cstdio>
#include <cstdlib>

// Not built yet.
void bgenFirstPass() {
  printf("BGEN genotype files are not supported yet\n");
  exit(1);
}

void bgenMainPass() {}

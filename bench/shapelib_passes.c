/* The two recalculation passes written as a C programmer would with shapelib's DBF API:
 * CENAM = CENA_PZ * 1.1 and CENA2M = CENAM * (1 + rate/100), rounded to cents, for every
 * record not marked deleted. A peer for the end-to-end benchmark only. */
#include <math.h>
#include <shapefil.h>
#include <stdio.h>
#include <stdlib.h>

static double cents(double x) {
  return x < 0 ? -floor(-x * 100 + 0.5) / 100 : floor(x * 100 + 0.5) / 100;
}

int main(int argc, char** argv) {
  DBFHandle dbf = DBFOpen(argc > 1 ? argv[1] : "AS.DBF", "rb+");
  if (!dbf) {
    fprintf(stderr, "cannot open table\n");
    return 1;
  }
  int n = DBFGetRecordCount(dbf);
  int pz = DBFGetFieldIndex(dbf, "CENA_PZ"), m = DBFGetFieldIndex(dbf, "CENAM");
  int rate = DBFGetFieldIndex(dbf, "PODATEK0"), m2 = DBFGetFieldIndex(dbf, "CENA2M");
  for (int i = 0; i < n; ++i) {
    if (DBFIsRecordDeleted(dbf, i)) continue;
    DBFWriteDoubleAttribute(dbf, i, m, cents(1.1 * DBFReadDoubleAttribute(dbf, i, pz)));
  }
  for (int i = 0; i < n; ++i) {
    if (DBFIsRecordDeleted(dbf, i)) continue;
    double r = atof(DBFReadStringAttribute(dbf, i, rate));
    DBFWriteDoubleAttribute(dbf, i, m2, cents(DBFReadDoubleAttribute(dbf, i, m) * (r / 100 + 1)));
  }
  DBFClose(dbf);
  return 0;
}

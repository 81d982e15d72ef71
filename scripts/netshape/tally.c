/*
 * Counts packet outcomes one at a time and prints the totals with loss rate and mean run length.
 */
#include "tally.h"

void tally_add(struct tally *t, bool lost) {
  t->packets++;
  if (lost) {
    t->lost++;
    /* Only a run's first loss counts: lost, lost, kept, lost gives 2 runs, mean 1.5. */
    if (!t->last_lost) t->runs++;
  }
  t->last_lost = lost;
}

void tally_print(FILE *out, const char *label, const struct tally *t) {
  double rate = t->packets ? 100.0 * (double)t->lost / (double)t->packets : 0;
  double mean_run = t->runs ? (double)t->lost / (double)t->runs : 0;
  fprintf(out, "%s: packets %llu lost %llu (%.3f %%) runs %llu (mean %.3f)\n", label,
          (unsigned long long)t->packets, (unsigned long long)t->lost, rate,
          (unsigned long long)t->runs, mean_run);
  fflush(out);
}

/* Counts of packets and losses, and runs of consecutive losses, as printed by both modes. */
#ifndef NETSHAPE_TALLY_H
#define NETSHAPE_TALLY_H

#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>

struct tally {
  uint64_t packets;
  uint64_t lost;
  uint64_t runs;
  bool last_lost;
};

void tally_add(struct tally *t, bool lost);
/* One line: "<label>: packets N lost N (P %) runs N (mean M)". */
void tally_print(FILE *out, const char *label, const struct tally *t);

#endif

/* What happens to one packet on the shaped path: lost or not (random and Gilbert–Elliott bursty
 * loss), and how long it is held (delay plus jitter). Deterministic for a seed, so a run can be
 * repeated and the same packets are lost; loss and jitter draw from separate streams, so changing
 * the jitter leaves the loss pattern as it was. */
#ifndef NETSHAPE_MODEL_H
#define NETSHAPE_MODEL_H

#include <stdbool.h>
#include <stdint.h>

enum jitter_shape { JITTER_UNIFORM, JITTER_NORMAL };

struct model_config {
  double delay_ms;
  double jitter_ms; /* uniform: ± this much; normal: this standard deviation */
  enum jitter_shape jitter_shape;
  double random_loss;   /* probability 0..1, independent per packet */
  bool gilbert;         /* Gilbert–Elliott bursty loss on top of the random loss */
  double good_to_bad;   /* probability per packet of entering the bad state */
  double bad_to_good;   /* probability per packet of leaving it */
  double bad_loss;      /* loss probability while in the bad state */
  uint64_t seed;
};

struct model {
  struct model_config config;
  uint64_t loss_rng;
  uint64_t delay_rng;
  bool bad;
};

void model_init(struct model *m, const struct model_config *config);
/* Draws the fate of the next packet: true when it is to be dropped. */
bool model_lose(struct model *m);
/* Draws the next packet's holding time in nanoseconds (never negative). */
int64_t model_hold_ns(struct model *m);
/* Gilbert–Elliott parameters for a mean loss rate (0..1) and a mean run of consecutive losses. */
void model_bursty(struct model_config *config, double loss, double mean_burst);

#endif

#include "model.h"

#include <math.h>

/* splitmix64: small, fast, and good enough for simulating a network; one state per stream. */
static uint64_t next_u64(uint64_t *state) {
  uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

/* Uniform in [0, 1). */
static double next_unit(uint64_t *state) { return (double)(next_u64(state) >> 11) * 0x1.0p-53; }

void model_init(struct model *m, const struct model_config *config) {
  m->config = *config;
  m->loss_rng = config->seed;
  m->delay_rng = config->seed ^ 0x5851f42d4c957f2dULL;
  m->bad = false;
}

bool model_lose(struct model *m) {
  const struct model_config *c = &m->config;
  /* Every packet draws the same number of values, so the loss pattern depends on the seed alone. */
  double burst_draw = next_unit(&m->loss_rng);
  double move_draw = next_unit(&m->loss_rng);
  double random_draw = next_unit(&m->loss_rng);
  bool lost = random_draw < c->random_loss;
  if (c->gilbert) {
    /* The packet meets the state the channel is in, then the channel moves on. */
    lost = lost || (m->bad && burst_draw < c->bad_loss);
    m->bad = m->bad ? !(move_draw < c->bad_to_good) : move_draw < c->good_to_bad;
  }
  return lost;
}

int64_t model_hold_ns(struct model *m) {
  const struct model_config *c = &m->config;
  double ms = c->delay_ms;
  if (c->jitter_ms > 0) {
    if (c->jitter_shape == JITTER_UNIFORM) {
      ms += c->jitter_ms * (2.0 * next_unit(&m->delay_rng) - 1.0);
    } else {
      /* Box–Muller; 1 - u keeps the logarithm finite. */
      double u1 = 1.0 - next_unit(&m->delay_rng);
      double u2 = next_unit(&m->delay_rng);
      ms += c->jitter_ms * sqrt(-2.0 * log(u1)) * cos(2.0 * M_PI * u2);
    }
  }
  return ms > 0 ? (int64_t)llround(ms * 1e6) : 0;
}

void model_bursty(struct model_config *config, double loss, double mean_burst) {
  /* With every packet lost in the bad state, runs of losses last 1 / bad_to_good packets on average
   * and the channel is bad for good_to_bad / (good_to_bad + bad_to_good) of the packets. */
  config->gilbert = true;
  config->bad_loss = 1.0;
  config->bad_to_good = 1.0 / mean_burst;
  config->good_to_bad = config->bad_to_good * loss / (1.0 - loss);
}

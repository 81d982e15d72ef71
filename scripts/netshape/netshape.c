/* netshape: per-packet delay, jitter and loss for traffic that iptables hands to an NFQUEUE, for
 * kernels without netem. Packets are held in a time-ordered queue and accepted at their due time,
 * or dropped. SIGTERM accepts whatever is still held and ends the program; with --queue-bypass on
 * the rule, traffic then flows unshaped. SIGUSR1 prints the figures so far.
 *
 *   netshape --queue N [--delay MS] [--jitter MS] [--normal] [--loss PCT]
 *            [--bursty PCT,MEAN_RUN | --gilbert P_ENTER,P_LEAVE[,LOSS_BAD] (percent)] [--seed N]
 *            [--no-realtime]
 *   netshape --simulate PACKETS [same model options] [--print-lost]
 *
 * --simulate runs the model without netfilter or root and prints the realised loss rate and mean
 * run of consecutive losses (and, with --print-lost, which packets were lost), so the model can be
 * checked on its own and a live run compared packet by packet. */
#include <errno.h>
#include <getopt.h>
#include <math.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>

#include "model.h"
#include "shaper.h"
#include "tally.h"

struct options {
  struct model_config model;
  int queue;
  long long simulate;
  bool print_lost;
  bool realtime;
};

static void usage(FILE *out) {
  fputs("usage: netshape --queue N [--delay MS] [--jitter MS] [--normal] [--loss PCT]\n"
        "                [--bursty PCT,MEAN_RUN | --gilbert P_ENTER,P_LEAVE[,LOSS_BAD]] [--seed N]\n"
        "                [--no-realtime]\n"
        "       netshape --simulate PACKETS [model options] [--print-lost]\n",
        out);
}

static bool percent(const char *text, double *out) {
  char *end;
  double v = strtod(text, &end);
  if (end == text || (*end != '\0' && *end != ',') || !(v >= 0 && v <= 100)) return false;
  *out = v / 100.0;
  return true;
}

/* "P_ENTER,P_LEAVE[,LOSS_BAD]" in percent; the bad state loses everything unless told otherwise. */
static bool parse_gilbert(const char *text, struct model_config *m) {
  double bad_loss = 1.0;
  const char *second = strchr(text, ',');
  const char *third = second ? strchr(second + 1, ',') : NULL;
  if (!second || !percent(text, &m->good_to_bad) || !percent(second + 1, &m->bad_to_good)) return false;
  if (third && !percent(third + 1, &bad_loss)) return false;
  m->gilbert = true;
  m->bad_loss = bad_loss;
  return m->bad_to_good > 0;
}

/* "PCT,MEAN_RUN": mean loss and mean run of consecutive losses in packets. */
static bool parse_bursty(const char *text, struct model_config *m) {
  double loss;
  const char *second = strchr(text, ',');
  if (!second || !percent(text, &loss) || loss >= 1.0) return false;
  char *end;
  double run = strtod(second + 1, &end);
  if (*end != '\0' || !(run >= 1.0)) return false;
  model_bursty(m, loss, run);
  return true;
}

static bool number(const char *text, double min, double *out) {
  char *end;
  double v = strtod(text, &end);
  *out = v;
  return end != text && *end == '\0' && v >= min && isfinite(v);
}

static bool parse_one(int c, const char *arg, struct options *o) {
  double v;
  switch (c) {
  case 'q': return number(arg, 0, &v) && v <= 65535 && (o->queue = (int)v, true);
  case 'd': return number(arg, 0, &o->model.delay_ms);
  case 'j': return number(arg, 0, &o->model.jitter_ms);
  case 'n': o->model.jitter_shape = JITTER_NORMAL; return true;
  case 'l': return percent(arg, &o->model.random_loss) && !strchr(arg, ',');
  case 'b': return parse_bursty(arg, &o->model);
  case 'g': return parse_gilbert(arg, &o->model);
  case 's': return number(arg, 0, &v) && (o->model.seed = strtoull(arg, NULL, 10), true);
  case 'S': return number(arg, 1, &v) && (o->simulate = (long long)v, true);
  case 'p': o->print_lost = true; return true;
  case 'R': o->realtime = false; return true;
  default: return false;
  }
}

static bool parse(int argc, char **argv, struct options *o) {
  static const struct option longs[] = {
      {"queue", required_argument, 0, 'q'},  {"delay", required_argument, 0, 'd'},
      {"jitter", required_argument, 0, 'j'}, {"normal", no_argument, 0, 'n'},
      {"loss", required_argument, 0, 'l'},   {"bursty", required_argument, 0, 'b'},
      {"gilbert", required_argument, 0, 'g'}, {"seed", required_argument, 0, 's'},
      {"simulate", required_argument, 0, 'S'}, {"print-lost", no_argument, 0, 'p'},
      {"no-realtime", no_argument, 0, 'R'},  {"help", no_argument, 0, 'h'},
      {0, 0, 0, 0},
  };
  *o = (struct options){.queue = -1, .realtime = true, .model = {.seed = 1}};
  int c;
  while ((c = getopt_long(argc, argv, "", longs, NULL)) != -1) {
    if (c == 'h') {
      usage(stdout);
      exit(0);
    }
    if (!parse_one(c, optarg, o)) {
      if (optarg) fprintf(stderr, "netshape: bad value '%s'\n", optarg);
      return false;
    }
  }
  return optind == argc && (o->simulate > 0) != (o->queue >= 0);
}

static int simulate(const struct options *o) {
  struct model m;
  struct tally t = {0};
  double sum = 0, sum2 = 0, lo = INFINITY, hi = 0;
  model_init(&m, &o->model);
  for (long long i = 0; i < o->simulate; i++) {
    bool lost = model_lose(&m);
    tally_add(&t, lost);
    if (lost) {
      if (o->print_lost) printf("lost %lld\n", i);
      continue;
    }
    double ms = (double)model_hold_ns(&m) / 1e6;
    sum += ms;
    sum2 += ms * ms;
    lo = fmin(lo, ms);
    hi = fmax(hi, ms);
  }
  uint64_t kept = t.packets - t.lost;
  double mean = kept ? sum / (double)kept : 0;
  double sd = kept ? sqrt(fmax(0, sum2 / (double)kept - mean * mean)) : 0;
  tally_print(stdout, "simulated", &t);
  printf("hold mean %.3f ms sd %.3f min %.3f max %.3f\n", mean, sd, kept ? lo : 0, hi);
  return 0;
}

/* Real-time priority keeps the wake-ups at the due times from waiting behind other work. */
static void become_realtime(void) {
  struct sched_param p = {.sched_priority = 20};
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  if (sched_setscheduler(0, SCHED_FIFO, &p) != 0) {
    fprintf(stderr, "netshape: no real-time priority (%s); delays may run late under load\n",
            strerror(errno));
  }
}

int main(int argc, char **argv) {
  struct options o;
  if (!parse(argc, argv, &o)) {
    usage(stderr);
    return 2;
  }
  if (o.simulate > 0) return simulate(&o);
  if (o.realtime) become_realtime();
  return shaper_run(o.queue, &o.model);
}

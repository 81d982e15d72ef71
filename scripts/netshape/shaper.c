/*
 * Runs a single-threaded loop that waits for queued packets or the next due time, whichever comes
 * first. Reading the socket calls on_packet, which asks the model for each packet's fate and then
 * drops it, accepts it at once or puts its ID in the heap. After each wait, release accepts the
 * packets that have come due. The signal handlers just set flags, which the loop in shaper_run
 * acts on between waits.
 */
#include "shaper.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>
#include <linux/netlink.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

#include "hold.h"
#include "tally.h"

#ifndef SOL_NETLINK
#define SOL_NETLINK 270
#endif

struct shaper {
  struct model model;
  struct hold hold;
  struct tally tally;
  struct nfq_q_handle *qh;
  size_t most_held;
  int failed;
};

static volatile sig_atomic_t stopping;
static volatile sig_atomic_t report;

static void on_stop(int sig) {
  (void)sig;
  stopping = 1;
}

static void on_report(int sig) {
  (void)sig;
  report = 1;
}

static int64_t now_ns(void) {
  struct timespec ts;
  /* Due times are compared with later readings, so the clock must not jump when the wall time is
     set. */
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static void verdict(struct shaper *s, uint32_t id, uint32_t v) {
  /* Zero length and NULL leave the payload as it is. */
  if (nfq_set_verdict(s->qh, id, v, 0, NULL) < 0) {
    fprintf(stderr, "netshape: verdict for packet %u failed: %s\n", id, strerror(errno));
  }
}

static int on_packet(struct nfq_q_handle *qh, struct nfgenmsg *msg, struct nfq_data *nfa, void *data) {
  (void)qh;
  (void)msg;
  struct shaper *s = data;
  struct nfqnl_msg_packet_hdr *ph = nfq_get_msg_packet_hdr(nfa);
  if (!ph) return 0;
  uint32_t id = ntohl(ph->packet_id);
  bool lost = model_lose(&s->model);
  tally_add(&s->tally, lost);
  if (lost) {
    verdict(s, id, NF_DROP);
    return 0;
  }
  /* Drawn for surviving packets alone, as in the simulation, so both modes use the delay stream in
     the same order. */
  int64_t hold = model_hold_ns(&s->model);
  /* When the heap cannot grow, the packet is let through without delay instead of being left
     without a verdict. */
  if (hold == 0 || hold_push(&s->hold, now_ns() + hold, id) != 0) {
    verdict(s, id, NF_ACCEPT);
    return 0;
  }
  if (s->hold.count > s->most_held) s->most_held = s->hold.count;
  return 0;
}

/* Accepts every held packet due by `until` (all of them when until is INT64_MAX). */
static void release(struct shaper *s, int64_t until) {
  const struct held *h;
  while ((h = hold_peek(&s->hold)) && h->due_ns <= until) {
    /* The verdict must come before the pop, which overwrites the slot h points to. */
    verdict(s, h->id, NF_ACCEPT);
    hold_pop(&s->hold);
  }
}

/* Reads whatever the kernel has queued; false on a fatal socket error. */
static bool drain(struct nfq_handle *h, int fd) {
  char buf[65536] __attribute__((aligned));
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      nfq_handle_packet(h, buf, (int)n);
      continue;
    }
    /* An empty socket is the normal way out. After an interruption, unread data makes the next
       poll return immediately. */
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    if (n < 0 && errno == ENOBUFS) {
      fprintf(stderr, "netshape: netlink buffer overrun; some packets were handed over late\n");
      continue;
    }
    fprintf(stderr, "netshape: reading the queue failed: %s\n", n < 0 ? strerror(errno) : "closed");
    return false;
  }
}

static struct nfq_q_handle *open_queue(struct nfq_handle *h, int queue, struct shaper *s) {
  struct nfq_q_handle *qh = nfq_create_queue(h, (uint16_t)queue, on_packet, s);
  if (!qh) {
    fprintf(stderr, "netshape: cannot bind queue %d: %s\n", queue, strerror(errno));
    return NULL;
  }
  /* Only the verdict matters, not the payload. A full queue lets packets pass rather than drop. */
  if (nfq_set_mode(qh, NFQNL_COPY_META, 0) < 0) nfq_set_mode(qh, NFQNL_COPY_PACKET, 64);
  nfq_set_queue_maxlen(qh, 16384);
  nfq_set_queue_flags(qh, NFQA_CFG_F_FAIL_OPEN, NFQA_CFG_F_FAIL_OPEN);
  return qh;
}

static void wait_and_serve(struct shaper *s, struct nfq_handle *h, int fd, const sigset_t *open) {
  const struct held *next = hold_peek(&s->hold);
  struct timespec ts, *timeout = NULL;
  if (next) {
    int64_t wait = next->due_ns - now_ns();
    /* A packet already overdue gives a zero timeout, so the socket is still polled once before the
       release. */
    if (wait < 0) wait = 0;
    /* A wait of 1500000000 ns becomes 1 s and 500000000 ns, keeping tv_nsec below one second as
       ppoll requires. With nothing held, timeout stays NULL and the wait ends only on traffic or a
       signal. */
    ts = (struct timespec){.tv_sec = wait / 1000000000, .tv_nsec = wait % 1000000000};
    timeout = &ts;
  }
  struct pollfd p = {.fd = fd, .events = POLLIN};
  /* Swaps in the open mask atomically for the length of the wait. Timeouts and interruptions skip
     the read but still reach the release below. */
  int n = ppoll(&p, 1, timeout, open);
  if (n > 0 && !drain(h, fd)) s->failed = 1;
  release(s, now_ns());
}

static void install_signals(sigset_t *open) {
  struct sigaction stop = {.sa_handler = on_stop}, rep = {.sa_handler = on_report};
  sigaction(SIGTERM, &stop, NULL);
  sigaction(SIGINT, &stop, NULL);
  sigaction(SIGUSR1, &rep, NULL);
  /* The signals are held back except while waiting, so none is missed between check and wait. */
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGUSR1);
  sigprocmask(SIG_BLOCK, &blocked, open);
  /* Removing the three signals lets them through during the wait even if the process inherited
     them blocked. */
  sigdelset(open, SIGTERM);
  sigdelset(open, SIGINT);
  sigdelset(open, SIGUSR1);
}

int shaper_run(int queue, const struct model_config *config) {
  /* Static storage starts zeroed, which gives an empty heap, zero counts and a clear failure flag;
     only the model needs setting up. */
  static struct shaper s;
  char label[32];
  snprintf(label, sizeof label, "queue %d", queue);
  model_init(&s.model, config);
  struct nfq_handle *h = nfq_open();
  if (!h) {
    fprintf(stderr, "netshape: cannot open netfilter queue: %s\n", strerror(errno));
    return 1;
  }
  if (!(s.qh = open_queue(h, queue, &s))) return nfq_close(h), 1;
  nfnl_rcvbufsiz(nfq_nfnlh(h), 8u << 20);
  int fd = nfq_fd(h), one = 1;
  /* Asks the kernel not to report receive overruns on this socket as ENOBUFS. */
  setsockopt(fd, SOL_NETLINK, NETLINK_NO_ENOBUFS, &one, sizeof one);
  sigset_t open;
  install_signals(&open);
  printf("%s: shaping\n", label);
  fflush(stdout);
  while (!stopping && !s.failed) {
    wait_and_serve(&s, h, fd, &open);
    if (report) report = 0, tally_print(stdout, label, &s.tally);
  }
  /* Must run before the queue is destroyed, since the verdicts go through its handle. INT64_MAX
     makes every held packet count as due. */
  release(&s, INT64_MAX);
  tally_print(stdout, label, &s.tally);
  printf("%s: held at most %zu\n", label, s.most_held);
  nfq_destroy_queue(s.qh);
  nfq_close(h);
  hold_free(&s.hold);
  return s.failed;
}

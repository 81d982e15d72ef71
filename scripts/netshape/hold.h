/* Packets held until their due time: a binary min-heap on (due time, arrival order), so packets
 * with the same due time leave in the order they came and only jitter can reorder them. */
#ifndef NETSHAPE_HOLD_H
#define NETSHAPE_HOLD_H

#include <stddef.h>
#include <stdint.h>

struct held {
  int64_t due_ns;
  uint64_t order;
  uint32_t id;
};

struct hold {
  struct held *items;
  size_t count;
  size_t capacity;
  uint64_t next_order;
};

/* 0 on success, -1 when out of memory. */
int hold_push(struct hold *h, int64_t due_ns, uint32_t id);
/* The earliest packet, or NULL when nothing is held. */
const struct held *hold_peek(const struct hold *h);
void hold_pop(struct hold *h);
void hold_free(struct hold *h);

#endif

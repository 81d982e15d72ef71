/*
 * Keeps the heap in one growing array, where the children of slot i sit at 2i + 1 and 2i + 2. A
 * push appends and sifts up, a pop moves the last item to the root and sifts down. A peeked
 * pointer refers into that array, so it must not be used after a push or pop.
 */
#include "hold.h"

#include <stdbool.h>
#include <stdlib.h>

static bool before(const struct held *a, const struct held *b) {
  return a->due_ns != b->due_ns ? a->due_ns < b->due_ns : a->order < b->order;
}

static void swap(struct held *a, struct held *b) {
  struct held t = *a;
  *a = *b;
  *b = t;
}

int hold_push(struct hold *h, int64_t due_ns, uint32_t id) {
  if (h->count == h->capacity) {
    size_t capacity = h->capacity ? h->capacity * 2 : 256;
    struct held *items = realloc(h->items, capacity * sizeof *items);
    /* On failure the old array and count are untouched, so packets already held stay valid. */
    if (!items) return -1;
    h->items = items;
    h->capacity = capacity;
  }
  size_t i = h->count++;
  h->items[i] = (struct held){.due_ns = due_ns, .order = h->next_order++, .id = id};
  while (i > 0 && before(&h->items[i], &h->items[(i - 1) / 2])) {
    swap(&h->items[i], &h->items[(i - 1) / 2]);
    i = (i - 1) / 2;
  }
  return 0;
}

const struct held *hold_peek(const struct hold *h) { return h->count ? &h->items[0] : NULL; }

void hold_pop(struct hold *h) {
  if (!h->count) return;
  /* With one item left this copies the slot onto itself, and the loop then ends at once. */
  h->items[0] = h->items[--h->count];
  size_t i = 0;
  for (;;) {
    size_t least = i, l = 2 * i + 1, r = l + 1;
    if (l < h->count && before(&h->items[l], &h->items[least])) least = l;
    if (r < h->count && before(&h->items[r], &h->items[least])) least = r;
    if (least == i) return;
    swap(&h->items[i], &h->items[least]);
    i = least;
  }
}

void hold_free(struct hold *h) {
  free(h->items);
  *h = (struct hold){0};
}

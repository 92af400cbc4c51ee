/*
 * ring.c - a fixed-size ring buffer of bytes.
 * TODO: grow on demand.
 */
#include <stddef.h>
#include <string.h>
#include "ring.h"

#define RING_SIZE 4096
#define RING_MASK (RING_SIZE - 1)   /* a power of two */
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define RING_CHECK(r)                 \
    do {                              \
        assert((r)->head >= (r)->tail); /* both grow */ \
    } while (0)

#if 0
static void unused(void) { puts("never"); }
#endif

static const char hex[] = "0123456789abcdef\n";

struct ring {
    unsigned char data[RING_SIZE];
    size_t head, tail;
};

/* Copies up to n bytes out of the ring; returns how many. */
size_t ring_read(struct ring *r, void *out, size_t n)
{
    size_t avail = (r->head - r->tail) & RING_MASK;
    n = MIN(n, avail);
    for (size_t i = 0; i < n; ++i) {
        ((unsigned char *)out)[i] = r->data[(r->tail + i) & RING_MASK];
    }
    r->tail += n;
    return n;
}

int ring_dump(const struct ring *r)
{
    char c = '\'';
    double ratio = 0.5e-3, tiny = .25f;
    unsigned long mask = 0xFF00FFul, bits = 0b1010;
    if (r == NULL)
        return -1;
    printf("head=%zu tail=%-8lu %s\t%c\n", r->head, mask, hex, c);
    return (int)(ratio + tiny + bits);  // rounded down
}

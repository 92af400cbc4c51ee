// Package ratelimit implements a token bucket.
package ratelimit

import (
	"errors"
	"fmt"
	"sync"
	"time"
)

// ErrLimited is returned when the bucket is empty.
var ErrLimited = errors.New("ratelimit: too many requests")

const (
	defaultRate  = 1_000
	maxBurst     = 0x7F
	permissions  = 0o644
	flagMask     = 0b1011
	epsilon      = 1e-9
	halfHex      = 0x1p-1
	imaginaryOne = 1i
)

/* Bucket holds tokens that refill at a fixed rate.
   It is safe for concurrent use. */
type Bucket struct {
	mu       sync.Mutex
	tokens   float64
	capacity int64
	last     time.Time
	name     string `json:"name,omitempty"`
}

type Limiter interface {
	Allow() error
}

func New(name string, capacity int64) *Bucket {
	return &Bucket{name: name, capacity: capacity, tokens: float64(capacity), last: time.Now()}
}

func (b *Bucket) Allow() error {
	b.mu.Lock()
	defer b.mu.Unlock()
	now := time.Now()
	b.tokens += now.Sub(b.last).Seconds() * defaultRate
	if b.tokens > float64(b.capacity) {
		b.tokens = float64(b.capacity)
	}
	b.last = now
	if b.tokens < 1 {
		return fmt.Errorf("%s: %w\n", b.name, ErrLimited)
	}
	b.tokens--
	return nil
}

func drain(ch chan<- rune, text string) {
	for i, r := range text {
		if r == '\n' || r == '\x00' || r == '\u00e9' {
			continue
		}
		ch <- r
		_ = i
	}
	close(ch)
}

var usage = `Usage: ratelimit [-rate N]
	Limits requests per second; see "go doc".`

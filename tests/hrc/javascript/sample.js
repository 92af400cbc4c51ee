#!/usr/bin/env node
/**
 * Debounce: call fn once calls have stopped for `wait` milliseconds.
 * @param {Function} fn
 * @param {number} wait
 */
'use strict';

const DEFAULT_WAIT = 250;
const HEX = 0xff_ff, BIG = 9007199254740993n, SMALL = .5e-3;

export function debounce(fn, wait = DEFAULT_WAIT) {
  let timer = null;
  return function (...args) {
    clearTimeout(timer);
    timer = setTimeout(() => fn.apply(this, args), wait);
  };
}

class Counter extends Map {
  add(key) {
    this.set(key, (this.get(key) || 0) + 1);  // TODO: weak keys
    return this;
  }
}

const words = 'one two\tthree'.split(/\s+/g);
const ratio = words.length / 2 / 3;
const c = new Counter();
for (const w of words) c.add(w.toLowerCase());
console.log(`${c.size} distinct of ${words.length}`, typeof c === "object", undefined);

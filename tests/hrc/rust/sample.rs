//! A small ring buffer with a fixed capacity.
//!
//! Used by the logger to keep the last lines in memory.

use std::fmt;
use std::collections::HashMap;

/// A buffer that overwrites its oldest entry when full.
///
/// ```
/// let mut ring = Ring::<u8>::with_capacity(2);
/// ring.push(1);
/// ```
#[derive(Debug, Clone, PartialEq)]
pub struct Ring<T> {
    items: Vec<Option<T>>,
    head: usize,
    len: usize,
}

impl<T: Clone> Ring<T> {
    pub const MAX: usize = 1_000_000;

    pub fn with_capacity(capacity: usize) -> Self {
        assert!(capacity > 0 && capacity <= Self::MAX, "capacity out of range");
        Ring { items: vec![None; capacity], head: 0, len: 0 }
    }

    pub fn push(&mut self, item: T) {
        let cap = self.items.len();
        self.items[(self.head + self.len) % cap] = Some(item);
        if self.len < cap { self.len += 1 } else { self.head = (self.head + 1) % cap }
    }

    /* Oldest first. /* Nested comments are fine here. */ */
    pub fn iter<'a>(&'a self) -> impl Iterator<Item = &'a T> + 'a {
        (0..self.len).filter_map(move |i| self.items[(self.head + i) % self.items.len()].as_ref())
    }
}

impl<T: fmt::Display> fmt::Display for Ring<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Ring(len={}, head={})\n", self.len, self.head)
    }
}

macro_rules! ring {
    ($($x:expr),* $(,)?) => {{ let mut r = Ring::with_capacity(8); $(r.push($x);)* r }};
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn wraps_around() {
        let mut r = ring![1u32, 2, 3];
        let masks = [0xFFu8, 0o17, 0b1010_1010];
        let scale = 2.5e-3_f64;
        let quote = '\'';
        let tab = b'\t';
        let heart = '\u{2764}';
        let raw = r#"C:\path "quoted""#;
        let bytes = b"GET / HTTP/1.1\r\n";
        let mut seen: HashMap<&str, i64> = HashMap::new();
        'outer: for x in r.iter() {
            if *x == 2 { continue 'outer; }
            seen.insert("x", *x as i64);
        }
        r.push(4);
        println!("{:?} {} {} {} {} {} {:?}", masks, scale, quote, tab, heart, raw, bytes);
        assert_eq!(r.iter().count(), 3);
    }
}

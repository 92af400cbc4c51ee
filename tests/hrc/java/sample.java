/*
 * Copyright (c) the contributors. Licensed under the Apache License 2.0.
 */
package org.example.cache;

import java.util.LinkedHashMap;
import java.util.Map;
import java.util.function.Function;

/**
 * A least-recently-used cache with a fixed capacity.
 *
 * @param <K> the type of keys
 * @param <V> the type of values
 * @see java.util.LinkedHashMap
 */
@SuppressWarnings("serial")
public final class LruCache<K, V> extends LinkedHashMap<K, V> {
    private static final long DEFAULT_CAPACITY = 1_024L;
    private static final float LOAD = 0.75f;
    private static final int MASK = 0xFF_FF, FLAGS = 0b1010_0101, MODE = 0755;
    private static final double TINY = 1.5e-10, HALF = 0x1.0p-1d;
    private final int capacity;

    public LruCache(int capacity) {
        super(16, LOAD, true);
        if (capacity <= 0) throw new IllegalArgumentException("capacity must be > 0: " + capacity);
        this.capacity = capacity;
    }

    @Override
    protected boolean removeEldestEntry(Map.Entry<K, V> eldest) {
        return size() > capacity; // TODO: notify listeners
    }

    public V getOrCompute(K key, Function<? super K, ? extends V> loader) {
        V value = get(key);
        if (value == null) {
            value = loader.apply(key);
            put(key, value);
        }
        return value;
    }

    public String describe() {
        char sep = '\t', quote = '\'', omega = '\u03A9';
        String help = """
            Cache "%s":
              capacity\t%d
            """.formatted(getClass().getSimpleName(), capacity);
        return help + sep + quote + omega + "\n";
    }

    sealed interface Event permits Hit, Miss {}
    record Hit(Object key) implements Event {}
    record Miss(Object key) implements Event {}

    static String label(Event e) {
        return switch (e) {
            case Hit h -> "hit " + h.key();
            case Miss m -> "miss " + m.key();
        };
    }
}

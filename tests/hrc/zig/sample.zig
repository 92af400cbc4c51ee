//! A fixed-size stack allocator for short-lived scratch data.

const std = @import("std");
const builtin = @import("builtin");
const Allocator = std.mem.Allocator;

/// Bytes handed out from one buffer, freed all at once by `reset`.
pub const Scratch = struct {
    buffer: []u8,
    end: usize = 0,
    flags: u3 = 0b101,

    pub const max_align: u29 = 16;

    pub fn init(buffer: []u8) Scratch {
        return .{ .buffer = buffer };
    }

    /// Returns null when the buffer is full.
    pub fn alloc(self: *Scratch, n: usize, comptime alignment: u29) ?[]u8 {
        const start = std.mem.alignForward(usize, self.end, alignment);
        if (start + n > self.buffer.len) return null;
        defer self.end = start + n;
        return self.buffer[start .. start + n];
    }

    pub fn reset(self: *Scratch) void {
        self.end = 0;
    }
};

const Error = error{ OutOfMemory, TooLong };

fn greet(writer: anytype, name: []const u8) !void {
    const banner =
        \\Scratch demo
        \\  "raw" lines keep \n as written
    ;
    try writer.print("{s}\nhello, {s}!\t\x41\u{1F600}\n", .{ banner, name });
}

test "alloc and reset" {
    var storage: [0x100]u8 = undefined;
    var s = Scratch.init(&storage);
    const a = s.alloc(10, 8) orelse unreachable;
    try std.testing.expect(a.len == 10);
    const ratio: f64 = 1.5e3 + 0x1.8p1 + 1_000;
    const letter: u8 = 'z';
    const newline = '\n';
    _ = .{ ratio, letter, newline, 0o755 };
    s.reset();
    if (builtin.mode == .Debug) {
        const n = @as(u32, @intCast(s.end));
        std.debug.assert(n == 0);
    }
    // TODO: cover the overflow case
    while (s.alloc(64, 16)) |chunk| {
        @memset(chunk, 0xAA);
    } else {}
}

#!/usr/bin/env lua
--[[
  Queue with a ring buffer.
  TODO: grow the buffer.
]]

local Queue = {}
Queue.__index = Queue

--[==[ A long comment that holds ]] without ending. ]==]

local MAX = 0x40
local RATIO = 0.75
local SCALE = 1e3
local HEX_FLOAT = 0x1.8p1

function Queue.new(size)
  local self = setmetatable({}, Queue)
  self.size = size or MAX
  self.first, self.last = 1, 0
  self.items = {}
  return self
end

function Queue:push(value)
  if self.last - self.first + 1 >= self.size then
    error(("queue full (%d items)"):format(self.size), 2)
  end
  self.last = self.last + 1
  self.items[self.last % self.size] = value
end

function Queue:pop()
  if self.first > self.last then return nil end
  local value = self.items[self.first % self.size]
  self.first = self.first + 1
  return value
end

local q = Queue.new(4)
for i = 1, 3 do q:push(i * RATIO) end
local banner = [[
Queue demo: "quotes" and 'apostrophes' stay literal.
]]
io.write(banner, 'tab\there\n', "unicode \u{48}\x49\65\n")
while true do
  local v = q:pop()
  if not v then goto done end
  print(string.format("%5.2f", v), #q.items, v // 1, v ~= 0)
end
::done::
print(SCALE, HEX_FLOAT, .5, type(q) == "table" and 'yes' or 'no')

#!/usr/bin/env ruby
# frozen_string_literal: true

=begin
Inventory report: reads items and prints a summary.
TODO: read the prices from a file.
=end

require 'json'
require_relative 'lib/format'

module Inventory
  VERSION = '1.4.2'
  LIMITS = { small: 10, large: 1_000, ratio: 0.25, mask: 0xFF_FF, bits: 0b1010 }.freeze

  class Item
    attr_reader :name, :count, :price

    def initialize(name, count = 0, price = 1.5e2)
      @name = name
      @count = Integer(count)
      @price = price.to_r
      @@created ||= 0
      @@created += 1
    end

    def to_s = "#{@name} x#{@count} (#@price)\t#{format('%.2f', total)}"

    def total
      count * price
    end

    def small? = count < LIMITS[:small]
  end

  def self.parse(text)
    text.each_line.map do |line|
      next if line =~ /\A\s*(#|$)/
      name, count = line.split(/\s*,\s*/, 2)
      Item.new(name.strip, count.to_i)
    end.compact
  end
end

words = %w[apple pear plum]
sql = <<~SQL
  SELECT name, count
  FROM items
  WHERE name = '#{words.first}'
SQL
raw = <<-'EOS'
    No #{interpolation} here, \n stays.
    EOS

items = Inventory.parse(File.read(ARGV[0] || 'items.csv'))
items.each { |item| puts item unless item.small? }
printf("%d items, %s\n", items.size, $PROGRAM_NAME)
mark = ?x
puts [sql, raw, mark, :done, %q(single 'quoted'), `uname -s`.chomp].inspect
exit items.empty? ? 1 : 0

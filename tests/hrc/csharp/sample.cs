// Copyright (c) the contributors. MIT License.
#nullable enable
using System;
using System.Collections.Generic;
using System.Text;
using System.Threading.Tasks;

namespace Example.Inventory
{
    /// <summary>A stock item with a quantity on hand.</summary>
    /// <param name="Sku">The stock-keeping unit.</param>
    public sealed record Item(string Sku, decimal Price, int Quantity);

    [Serializable]
    public class Inventory
    {
        private const int MaxItems = 10_000;
        private const uint Mask = 0xFFFF_0000u;
        private const long Flags = 0b1010_1010L;
        private static readonly double Tiny = 1.5e-10;
        private readonly Dictionary<string, Item> _items = new();

        #region Queries
        public int Count => _items.Count;

        public decimal TotalValue()
        {
            decimal total = 0m;
            foreach (var item in _items.Values)
                total += item.Price * item.Quantity;
            return total;
        }
        #endregion

        [Obsolete("Use TryAdd instead")]
        public void Add(Item item)
        {
            if (_items.Count >= MaxItems)
                throw new InvalidOperationException($"Inventory is full ({MaxItems} items)");
            _items[item.Sku] = item ?? throw new ArgumentNullException(nameof(item));
        }

        public string Report()
        {
            var sb = new StringBuilder();
            char tab = '\t', quote = '\'';
            string path = @"C:\inventory\""main"".csv";
            sb.AppendLine($@"File: {path} {{raw}}");
            foreach (var (sku, item) in _items)
            {
                sb.Append($"{sku,-10}{tab}{item.Quantity:D4}{quote}\n");
            }
            /* Raw literals keep quotes and braces as written. */
            var json = """
                { "count": 3, "note": "\n stays" }
                """;
            return sb.ToString() + json;
        }

        public async Task<bool> SaveAsync(string file)
        {
#if DEBUG
            Console.WriteLine("Saving " + file);
#endif
            await Task.Delay(10);
            return Count is > 0 and < MaxItems;
        }
    }
}

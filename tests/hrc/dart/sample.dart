/// Utilities for a shopping cart.
library cart;

import 'dart:async';
import 'dart:convert' show jsonEncode;

/* Prices are kept in cents.
   /* Dart block comments nest. */ */
const int maxItems = 1000;
const hexMask = 0xFF00;
const double taxRate = 0.19;
const tiny = 1.5e-10;

enum Category { food, books, other }

abstract class Priced {
  int get cents;
}

/// One line of the cart.
class Line implements Priced {
  final String name;
  final int unitCents;
  final int quantity;
  final Category category;

  const Line(this.name, this.unitCents, {this.quantity = 1, this.category = Category.other});

  @override
  int get cents => unitCents * quantity;

  @override
  String toString() => '$name x$quantity = ${(cents / 100).toStringAsFixed(2)} EUR';
}

class Cart {
  final List<Line> _lines = [];
  final _changes = StreamController<int>.broadcast();

  Stream<int> get changes => _changes.stream;

  void add(Line line) {
    if (_lines.length >= maxItems) {
      throw StateError("cart is full ($maxItems lines)");
    }
    _lines.add(line);
    _changes.add(total);
  }

  int get total => _lines.fold(0, (sum, line) => sum + line.cents);

  Future<String> receipt() async {
    await Future<void>.delayed(const Duration(milliseconds: 10));
    final buffer = StringBuffer('''Receipt
"Thanks for shopping"\n''');
    for (final line in _lines) {
      buffer.writeln('\t$line');
    }
    buffer.write(r'Raw: no $interpolation or \n here');
    return buffer.toString();
  }

  String toJson() => jsonEncode({'lines': _lines.length, 'total': total, 'empty': _lines.isEmpty});
}

Future<void> main() async {
  final cart = Cart()..add(const Line('Tea', 450, quantity: 2, category: Category.food));
  cart.changes.listen((t) => print('total now $t'));
  print(await cart.receipt()); // TODO: print tax separately
  var nothing = null;
  print(nothing ?? "no value");
}

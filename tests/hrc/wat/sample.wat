;; Add two numbers
(module
  (func $add (export "add") (param $a i32) (param $b i32) (result i32)
    local.get $a
    local.get $b
    i32.add)
  (; a block comment ;)
  (memory 1)
  (data (i32.const 0) "hello")
  (global $count (mut i64) (i64.const 0x10)))

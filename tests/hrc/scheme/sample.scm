; Map over a list
(define (square x) (* x x))
(define (my-map f lst)
  (cond ((null? lst) '())
        (else (cons (f (car lst)) (my-map f (cdr lst))))))
#| block |#
(display (my-map square '(1 2 3)))
(newline)
(if #t "yes" #\n)

;;; Factorial
(defun factorial (n)
  "The factorial of N."
  (if (<= n 1)
      1
      (* n (factorial (- n 1)))))
#| a block
   comment |#
(defparameter *limit* 20)
(format t "~a ~a~%" (factorial 10) #\a)
(let ((x :key) (y nil)) (list x y 3.5))

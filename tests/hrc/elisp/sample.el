;;; init.el --- my settings  -*- lexical-binding: t -*-
;; Commentary: a few settings
(require 'package)
(setq inhibit-startup-screen t
      fill-column 100)
(defun my/greet (name)
  "Greet NAME."
  (interactive "sName: ")
  (message "Hello, %s!" name))
(global-set-key (kbd "C-c g") #'my/greet)
(when (eq ?a 97) (add-hook 'prog-mode-hook :append nil))

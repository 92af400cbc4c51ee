;; A tiny web handler
(ns app.core
  (:require [clojure.string :as str]))

(defn greet
  "Says hello."
  [name]
  (if (str/blank? name)
    "Hello, nobody"
    (str "Hello, " name \!)))

(def answers {:yes 1 :no 0 :ratio 3/4})
(println (greet "Ada") nil true)

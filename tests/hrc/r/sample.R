#!/usr/bin/env Rscript
# Summarise a measurement file by group.

#' Read the measurements
#'
#' @param path a CSV file with columns group and value
#' @return a data frame
read_measurements <- function(path, sep = ",") {
  if (!file.exists(path)) {
    stop(sprintf("no such file: '%s'\n", path))
  }
  df <- read.csv(path, sep = sep, stringsAsFactors = FALSE)
  df[!is.na(df$value), , drop = FALSE]
}

summarise <- function(df, trim = 0.1) {
  groups <- split(df$value, df$group)
  out <- vapply(groups, function(x) mean(x, trim = trim), numeric(1))
  data.frame(group = names(out), mean = unname(out), n = lengths(groups))
}

limits <- c(low = 1e-3, high = 2.5E2, count = 10L, mask = 0xFFL, z = 3i)
pattern <- r"(\d+\.\d*)"
label <- 'single \'quoted\''
`odd name` <- TRUE

args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args) > 0) args[[1]] else "data.csv"
result <- tryCatch(
  summarise(read_measurements(path)),
  error = function(e) {
    message("failed: ", conditionMessage(e))
    NULL
  }
)

if (is.null(result)) quit(status = 1)
result <- result[order(-result$mean), ]
result$flag <- result$mean > limits[["high"]] | result$n < 3
print(result, row.names = FALSE)
cat(sprintf("%-10s %8.3f\n", result$group, result$mean), sep = "")
counts <- table(result$flag) %>% as.vector()
sapply(1:3, \(i) i^2) |> sum()
for (i in seq_len(nrow(result))) {
  next
}
repeat break
while (FALSE) NA
invisible(list(pattern, label, `odd name`, Inf, NaN, NA_character_, .5))

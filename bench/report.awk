# The report of scripts/bench.sh: reads its results.txt, one line per set of scores
#   NAME FILES OBJECTS MEMBERS IN_BYTES OUT_BYTES WALL_S PEAK_KIB XMLLINT_S XMLLINT_PEAK_KIB
# prints the table and checks the performance targets; exit status 1 when one is missed.
{ n[$1] = $2; obj[$1] = $3; mem[$1] = $4; inb[$1] = $5; outb[$1] = $6; t[$1] = $7; rss[$1] = $8
  lint[$1] = $9; lrss[$1] = $10; order[NR] = $1 }
END {
  printf "\nConversion against xmllint --noout on the same output (best of 3 runs each)\n\n"
  printf "%-8s %6s %10s %9s %12s %12s %9s %11s %9s %9s %9s %8s\n", "set", "files",
    "in bytes", "objects", "+members", "out bytes", "wall s", "objects/s", "out MB/s",
    "peak MiB", "xmllint s", "ratio"
  for (i = 1; i <= NR; ++i) {
    k = order[i]
    printf "%-8s %6d %10d %9d %12d %12d %9.3f %11.0f %9.1f %9.1f %9.3f %8.3f\n", k, n[k],
      inb[k], obj[k], mem[k], outb[k], t[k], obj[k] / t[k], outb[k] / 1e6 / t[k],
      rss[k] / 1024, lint[k], t[k] / lint[k]
  }
  printf "\n(objects: staff objects of the object lists; +members: chord members besides)\n"
  printf "(xmllint peak memory: large %.1f MiB, batch %.1f MiB)\n\n", lrss["large"] / 1024,
    lrss["batch"] / 1024
  fail = 0
  r = t["large"] / lint["large"]
  fail += check(r <= 0.10, sprintf("large plain: conversion / xmllint = %.3f (target <= 0.100)", r))
  r = t["large_z"] / t["large"]
  fail += check(r <= 1.2, sprintf("compressed / plain = %.3f (target <= 1.2)", r))
  split("large large_z batch", sets, " ")
  for (j = 1; j <= 3; ++j) {
    k = sets[j]
    per = obj[k] / n[k] # the batch is one process: its budget is that of one score
    budget = 32 * 1024 * 1024 + 100 * per
    fail += check(rss[k] * 1024 <= budget,
      sprintf("%s: peak memory %.1f MiB (target <= %.1f MiB = 32 MiB + 100 B x %d objects)",
        k, rss[k] / 1024, budget / 1048576, per))
  }
  r = t["batch"] / n["batch"] * 1000
  fail += check(r <= 1.0, sprintf("batch: %.3f ms per score (target <= 1 ms)", r))
  exit fail ? 1 : 0
}
function check(ok, text) { printf "%s  %s\n", ok ? "PASS" : "FAIL", text; return ok ? 0 : 1 }

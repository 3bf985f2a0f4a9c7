# The report of scripts/bench.sh: reads its results.txt, one line per set of scores
#   NAME FILES OBJECTS MEMBERS IN_BYTES OUT_BYTES WALL_S PEAK_KIB FLOOR_S
# (FLOOR_S 0 where the I/O floor was not measured), prints the table and checks every goal;
# exit status 1 when one is missed. Variables: cpus (the machine's CPU count), speedup (one job's
# time over that of -j 0 on the batch folder).
{ n[$1] = $2; obj[$1] = $3; mem[$1] = $4; inb[$1] = $5; outb[$1] = $6; t[$1] = $7; rss[$1] = $8
  floor[$1] = $9; order[NR] = $1 }
END {
  printf "\nConversions (best of 5 runs each)\n\n"
  printf "%-9s %6s %10s %9s %9s %12s %8s %11s %9s %9s %8s\n", "set", "files", "in bytes",
    "objects", "+members", "out bytes", "wall s", "objects/s", "out MB/s", "peak MiB", "floor s"
  for (i = 1; i <= NR; ++i) {
    k = order[i]
    printf "%-9s %6d %10d %9d %9d %12d %8.3f %11.0f %9.1f %9.1f %8s\n", k, n[k], inb[k],
      obj[k], mem[k], outb[k], t[k], (obj[k] + mem[k]) / t[k], outb[k] / 1e6 / t[k],
      rss[k] / 1024, (floor[k] > 0 ? sprintf("%.3f", floor[k]) : "-")
  }
  printf "\n(objects: staff objects of the object lists; +members: chord members besides)\n\n"
  fail = 0
  r = t["large"] / floor["large"]
  fail += check(r <= 5, sprintf("large plain: %.3f s / I/O floor %.3f s = %.2f (goal <= 5)",
    t["large"], floor["large"], r))
  r = t["large_z"] / t["large"]
  fail += check(r <= 1.1, sprintf("compressed / plain = %.3f (goal <= 1.1)", r))
  split("large large_z chords", sets, " ")
  for (j = 1; j <= 3; ++j) {
    k = sets[j]
    per = obj[k] + mem[k] # every object counts, chord members included
    budget = 16 * 1048576 + 48 * per
    fail += check(rss[k] * 1024 <= budget,
      sprintf("%s: peak memory %.1f MiB (goal <= %.1f MiB = 16 MiB + 48 B x %d objects)",
        k, rss[k] / 1024, budget / 1048576, per))
  }
  r = t["batch"] / n["batch"] * 1000
  fail += check(r <= 1.0, sprintf("batch: %.3f ms per score in one process (goal <= 1 ms)", r))
  want = 0.5 * (cpus < 8 ? cpus : 8)
  fail += check(speedup >= want,
    sprintf("batch: -j 0 %.2f times as fast as one job (goal >= %.1f = 0.5 x min(CPUs, 8))",
      speedup, want))
  exit fail ? 1 : 0
}
function check(ok, text) { printf "%s  %s\n", ok ? "PASS" : "FAIL", text; return ok ? 0 : 1 }

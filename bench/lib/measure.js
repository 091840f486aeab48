// The timing loop the rule benchmarks share.

/** Mean milliseconds of `run`, after a warm-up, over at least 5 runs and 300 ms. */
export function measure(run) {
  run();
  run();
  let runs = 0;
  const start = performance.now();
  while (runs < 5 || performance.now() - start < 300) {
    run();
    runs += 1;
  }
  return (performance.now() - start) / runs;
}

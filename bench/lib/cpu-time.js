// CPU-time measurement for the rule benches: the process's CPU time (user + system, so collector
// threads count too) is on a shared, busy machine far steadier than wall-clock time, and every
// measure starts after a full collection, so a measure and its baseline see the same heap.

import v8 from "node:v8";
import vm from "node:vm";

v8.setFlagsFromString("--expose-gc");
const collect = vm.runInNewContext("gc");

function cpuMilliseconds() {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
}

/** [CPU milliseconds of `run`, after a full collection; what it answered]. */
export function timed(run) {
  collect();
  const start = cpuMilliseconds();
  const value = run();
  return [cpuMilliseconds() - start, value];
}

// Command-line options and the summary figures the benchmarks share.

/** The value of `--name=value` on the command line, or fallback when it is not given. */
export const option = (name, fallback) =>
  process.argv.find((arg) => arg.startsWith(`--${name}=`))?.slice(name.length + 3) ?? fallback;

/** How many measured runs: `--runs=N`, fallback when not given, never fewer than least. */
export const runsOption = (fallback, least) => Math.max(least, Number(option('runs', fallback)));

/** The median; the mean of the two middle values for an even count. */
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Hybrid logical clock stamps: the wall time in milliseconds, a counter for events within one
// millisecond (or while the wall clock lags behind a stamp already seen), and the device that
// made the stamp. A stamp made after another was seen is always greater than it, whatever the
// computers' clocks say, so replaying operations in stamp order never puts an effect before its
// cause; the device settles a tie, so every device orders the same operations alike.

/**
 * @typedef {object} Stamp
 * @property {number} wall milliseconds since the epoch, as the device's clock (or a later stamp) gave
 * @property {number} count events within the same `wall`
 * @property {string} device the device that made it
 */

/**
 * The stamp before any event of a device.
 * @param {string} device
 * @returns {Stamp}
 */
export function zeroStamp(device) {
  return { wall: 0, count: 0, device };
}

/**
 * The stamp of a new event on the device whose last stamp is `last`, at wall time `now`.
 * @param {Stamp} last
 * @param {number} now
 * @returns {Stamp}
 */
export function tick(last, now) {
  if (now > last.wall) return { wall: now, count: 0, device: last.device };
  return { wall: last.wall, count: last.count + 1, device: last.device };
}

/**
 * The device's last stamp after it has seen `remote` at wall time `now`: greater than both.
 * @param {Stamp} last
 * @param {Stamp} remote
 * @param {number} now
 * @returns {Stamp}
 */
export function receive(last, remote, now) {
  const wall = Math.max(last.wall, remote.wall, now);
  let count = 0;
  if (wall === last.wall && wall === remote.wall) count = Math.max(last.count, remote.count) + 1;
  else if (wall === last.wall) count = last.count + 1;
  else if (wall === remote.wall) count = remote.count + 1;
  return { wall, count, device: last.device };
}

/**
 * Negative when `a` comes first, positive when `b` does, zero for the same stamp.
 * @param {Stamp} a
 * @param {Stamp} b
 */
export function compareStamps(a, b) {
  if (a.wall !== b.wall) return a.wall - b.wall;
  if (a.count !== b.count) return a.count - b.count;
  return a.device < b.device ? -1 : a.device > b.device ? 1 : 0;
}

/**
 * Whether a value is a stamp: whole non-negative numbers and a device id.
 * @param {unknown} value
 * @returns {value is Stamp}
 */
export function isStamp(value) {
  if (typeof value !== "object" || value === null) return false;
  const { wall, count, device } = /** @type {Record<string, unknown>} */ (value);
  return (
    Number.isSafeInteger(wall) &&
    Number(wall) >= 0 &&
    Number.isSafeInteger(count) &&
    Number(count) >= 0 &&
    typeof device === "string" &&
    device !== ""
  );
}

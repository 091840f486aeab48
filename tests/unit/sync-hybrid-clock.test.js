// Hybrid clock stamps: a stamp made after another was seen comes after it, whatever the
// computers' wall clocks say, and two devices never make equal stamps.

import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { compareStamps, receive, tick, zeroStamp } from "../../frontend/sync/hybrid-clock.js";

const seed = Number(process.env.PROPERTY_SEED ?? Math.floor(Math.random() * 2 ** 31));

test("every stamp a device makes comes after all it made and all it saw, with clocks that jump back", () => {
  const event = fc.record({ device: fc.nat(2), from: fc.nat(2), sees: fc.boolean(), wall: fc.nat(50) });
  try {
    fc.assert(
      fc.property(fc.array(event, { maxLength: 60 }), (events) => {
        const last = ["A", "B", "C"].map(zeroStamp);
        /** every stamp made, to find equal ones */
        const made = new Set();
        for (const { device, from, sees, wall } of events) {
          const before = last[device];
          const seen = last[from];
          const next = sees ? receive(before, seen, wall) : tick(before, wall);
          assert.ok(compareStamps(next, before) > 0, "after its own last stamp");
          if (sees) assert.ok(compareStamps(next, seen) > 0, "after what it saw");
          assert.equal(next.device, before.device);
          const key = `${next.wall}.${next.count}.${next.device}`;
          assert.ok(!made.has(key), "no stamp made twice");
          made.add(key);
          last[device] = next;
        }
      }),
      { seed, numRuns: 300 },
    );
  } catch (error) {
    throw new Error(`PROPERTY_SEED=${seed}: ${error.message}`, { cause: error });
  }
});

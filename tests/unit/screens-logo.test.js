import test from "node:test";
import assert from "node:assert/strict";

import {
  LOGO_MAX_BYTES,
  NO_DIMENSIONS,
  TOO_LARGE,
  UNREADABLE,
  WRONG_FILE,
  logoSize,
  prepareLogo,
} from "../../frontend/app/screens/logo.js";
import { rules } from "./screens-fixtures.js";

const PNG = "data:image/png;base64,iVBORw0KGgo=";

/** Image facilities that decode to the given size and encode to `encoded`. */
function images({ width = 100, height = 40, encoded = PNG, decodeFails = false } = {}) {
  const seen = { encodedAt: null };
  return {
    seen,
    async decode() {
      if (decodeFails) throw new Error("broken");
      return { width, height };
    },
    dimensions: (image) => image,
    encodePNG(_image, size) {
      seen.encodedAt = size;
      return encoded;
    },
  };
}

const file = (type, size = 1000) => ({ type, size });

test("the logo's longer side becomes at most 256 pixels, never enlarged", () => {
  const cases = [
    [1000, 500, 256, 128],
    [100, 40, 100, 40],
    [500, 1000, 128, 256],
    [256, 256, 256, 256],
    [10000, 1, 256, 1],
    [3, 1000, 1, 256],
  ];
  for (const [width, height, w, h] of cases) assert.deepEqual(logoSize(width, height), { width: w, height: h });
});

test("a PNG, JPEG or WebP up to 5 MB becomes a PNG logo at its scaled size", async () => {
  for (const type of ["image/png", "image/jpeg", "image/webp"]) {
    const facility = images({ width: 1000, height: 500 });
    assert.equal(await prepareLogo(file(type, LOGO_MAX_BYTES), rules, facility), PNG);
    assert.deepEqual(facility.seen.encodedAt, { width: 256, height: 128 });
  }
});

test("each refusal of the preparation has its sentence", async () => {
  const cases = [
    ["one byte over 5 MB", file("image/jpeg", LOGO_MAX_BYTES + 1), images(), WRONG_FILE],
    ["a GIF", file("image/gif", 10), images(), WRONG_FILE],
    ["no type", file("", 10), images(), WRONG_FILE],
    ["undecodable", file("image/png"), images({ decodeFails: true }), UNREADABLE],
    ["zero width", file("image/png"), images({ width: 0 }), NO_DIMENSIONS],
    ["result over 400,000 characters", file("image/png"), images({ encoded: `data:image/png;base64,${"A".repeat(400_000)}` }), TOO_LARGE],
    ["result not a logo", file("image/png"), images({ encoded: "data:," }), TOO_LARGE],
  ];
  for (const [name, chosen, facility, message] of cases) {
    await assert.rejects(prepareLogo(chosen, rules, facility), { message }, name);
  }
});

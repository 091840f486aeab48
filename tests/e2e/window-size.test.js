// The window opens within the screen it is shown on, however small: on a 1024×768 screen the
// described 1366×900 would leave the page's bottom, and its buttons, out of reach.

import { test } from "node:test";
import assert from "node:assert/strict";
import { dialogsOf } from "./dialogs.js";
import { useApp } from "./harness.js";

const screen = { width: 1024, height: 768 };
const e2e = useApp({ screen: `${screen.width}x${screen.height}x24` });
const { xdotool } = dialogsOf(e2e);

test("on a 1024×768 screen the window opens whole within it", async () => {
  const run = await e2e.runDirect();
  const id = await run.waitForWindow();
  const geometry = Object.fromEntries(
    (await xdotool("getwindowgeometry", "--shell", String(id)))
      .split("\n")
      .map((line) => line.split("="))
      .map(([key, value]) => [key, Number(value)]),
  );
  const { X: x, Y: y, WIDTH: width, HEIGHT: height } = geometry;
  assert.ok(x >= 0 && y >= 0, JSON.stringify(geometry));
  assert.ok(x + width <= screen.width && y + height <= screen.height, JSON.stringify(geometry));
  assert.ok(width >= 900 && height >= 640, `no smaller than it needs: ${JSON.stringify(geometry)}`);
  await run.closeWindow();
});
